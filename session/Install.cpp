#include "session/Install.h"

#include "base/hooks.h"
#include "client/hooks.h"
#include "graphics/hooks.h"
#include "gui/ClientServices.h"
#include "gui/controls/GuiKelnoCtrl.h"
#include "session/ChatBar.h"
#include "session/Connection.h"
#include "session/Frame.h"
#include "session/Game.h"
#include "session/InputRoutingInstall.h"
#include "session/MapInput.h"
#include "session/ServerChange.h"
#include "session/Shutdown.h"
#include "session/WindowKeys.h"
#include "session/WorldViewInput.h"

namespace {

class SessionGraphicsResources final : public GraphicsResources {
public:
    void freeAllResources() override { freeCachedResources(); }
};

}  // namespace

void installSession() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    static SessionGraphicsResources resources;
    Seam<GraphicsResources>::install(&resources);

    SessionSteps& steps = sessionSteps();
    steps.shutdownBeforeQuit = shutdownGame;
    steps.setChat = setChatFromScript;

    ClientNetworkHooks& network = clientNetworkHooks();
    network.connectToServer = server_change::connectToServer;
    network.clearGameWorld = server_change::clearGameWorld;

    GuiClientServices& gui = guiClientServices();
    gui.gameTimer = [] {
        if (currentGame) Game_Timer(currentGame);
    };
    gui.gameKeyDown = [](const GuiEvent& event) { return Game_onKeyDown(worldViewKeyOf(event)); };

    WorldViewRoutes& worldView = worldViewRoutes();
    worldView.createGame = createGame;
    worldView.deleteGame = deleteGame;
    worldView.draw = Game_Draw;
    worldView.mouseButton = Game_onMouseButton;
    worldView.mouseWheel = Game_onMouseWheel;
    worldView.updateMapTooltip = Game_updateMapTooltip;
    worldView.keyUp = Game_onKeyUp;

    installInputRouting();
}

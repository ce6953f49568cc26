/*
 * Plugs the game session into the engine: small adapters forward shutdown, chat, timer, key and
 * resource calls to session functions, and one installer registers them in their seams. It then
 * runs the input routing and script function installers, which its run-once flag covers too.
 */
#include "session/Install.h"

#include "base/hooks.h"
#include "client/hooks.h"
#include "graphics/hooks.h"
#include "gui/ClientServices.h"
#include "session/ChatBar.h"
#include "session/Connection.h"
#include "session/Frame.h"
#include "session/Game.h"
#include "session/InputRoutingInstall.h"
#include "session/Providers.h"
#include "session/ScriptInputFunctions.h"
#include "session/SessionWorldView.h"
#include "session/Shutdown.h"
#include "session/WorldViewInput.h"

namespace {

class SessionGraphicsResources final : public GraphicsResources {
public:
    void freeAllResources() override { freeCachedResources(); }
};

}  // namespace
void GameSessionSteps::shutdownBeforeQuit() {
    shutdownGame();
}

void GameSessionSteps::setChat(const TString& text) {
    setChatFromScript(text);
}

void GameGuiServices::gameTimer() {
    // Frames can come while no game exists, and they are skipped here because the timer works on
    // the game it is given.
    if (currentGame) Game_Timer(currentGame);
}

bool GameGuiServices::gameKeyDown(const GuiEvent& event) {
    return Game_onKeyDown(worldViewKeyOf(event));
}

void installSession() {
    static bool installed = false;
    if (installed) return;
    // Set before the installs, so a repeated or nested call returns at once and leaves the seams
    // as they are.
    installed = true;

    static SessionGraphicsResources resources;
    Seam<GraphicsResources>::install(&resources);

    static GameSessionSteps steps;
    Seam<SessionSteps>::install(&steps);
    static GameGuiServices gui;
    Seam<GuiClientServices>::install(&gui);

    static SessionWorldView worldView;
    Seam<WorldViewGame>::install(&worldView);

    installInputRouting();
    registerScriptInputFunctions();
}

#include "session/ServerChange.h"

#include <unordered_set>
#include <vector>

#include "actors/TServerPlayer.h"
#include "anim/KaniLoader.h"
#include "anim/StandardAnimations.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "client/ConnectMessage.h"
#include "client/SessionState.h"
#include "client/StartScripts.h"
#include "client/TextMeasure.h"
#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/NamedControls.h"
#include "level/TServerLevel.h"
#include "level/TileDefinitions.h"
#include "net/FileTransfers.h"
#include "net/Lookups.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "net/hooks.h"
#include "player/TPlayer.h"
#include "script/TScriptUniverse.h"
#include "session/FirstGui.h"
#include "session/Session.h"
#include "view/PlayerView.h"

namespace server_change {

namespace {

// Every remote player goes: those that left and stay known, and those online in the universe.
void deleteOtherPlayers() {
    TList doomed;
    std::unordered_set<void*> seen;
    auto take = [&](TList* list) {
        if (!list) return;
        for (int i = 0; i < list->count(); ++i) {
            void* player = list->get(i);
            if (player && seen.insert(player).second) doomed.add(player);
        }
        list->clear();
    };
    take(&knownPlayers());
    if (currentUniverse) take(currentUniverse->allPlayers);
    // Both lists hold players.
    for (int i = 0; i < doomed.count(); ++i) delete static_cast<TServerPlayer*>(doomed.get(i));
}

// The controls that go with the world leave the GUI before they are deleted: a parent holds its
// children, so the universe would only mark them dead and the server's windows would stay on the
// screen without their scripts and profiles. A named control that stays but sits in one that goes
// leaves the tree too, so that deleting its parent does not take it along.
void detachControlsBelowRights(TScriptUniverse& universe, int level) {
    std::vector<GuiControl*> named;
    std::unordered_set<const GuiControl*> going;
    THashListIterator it(universe.ownVariablesIfMade());
    while (THashListObject* object = it.next()) {
        auto* control = dynamic_cast<GuiControl*>(static_cast<TKelnoVar*>(object));
        if (!control) continue;
        named.push_back(control);
        if (control->protectionLevel < level) going.insert(control);
    }
    for (GuiControl* control : named) {
        GuiControl* parent = control->getParent();
        if (parent && (going.count(control) || going.count(parent))) control->removeFromParent();
    }
}

}  // namespace

bool connectToServer(const TString& name, const TString& host, int port) {
    if (host.isEmpty()) return false;

    if (currentUniverse) {
        currentUniverse->triggerEvent("onConnectingToServer", "ssi", name.text(), host.text(), port);
    }
    TScriptUniverse::runAll();
    if (GuiCanvas* canvas = mainCanvas()) {
        if (GuiControl* list = currentUniverse ? findGuiControl("ServerListGui") : nullptr) {
            canvas->popDialog(list);
        }
    }
    clearGameWorld(false);
    aimAtServer(name, host, port);
    if (!server3D) {
        openGameGui();
        showConnectMessage();
        tiledefs::loadTileDefinitions();
        TList& players = localPlayers();
        for (int i = 0; i < players.count(); ++i) {
            if (TPlayer* player = asLocalPlayer(static_cast<TKelnoVar*>(players.get(i)))) {
                PlayerView::of(*player).initTileBuffers();
                player->respawn(true);
            }
        }
    } else {
        loadStartScriptKelnoGui3D();
        showConnectMessage();
    }
    openServerConnection();
    return true;
}

void clearGameWorld(bool disconnect) {
    if (GuiCanvas* canvas = mainCanvas()) canvas->setCursorVisible(false);
    deleteOtherPlayers();
    if (TPlayer* player = asLocalPlayer(localPlayer())) player->resetForNewWorld();
    settingsSound().stopAllSoundEffects();
    settingsSound().stopMidi();

    if (TClient* client = currentClient()) client->resetGameState();
    clearLevelLists();
    forgetReceivedFiles();

    clearCachedAnimations();
    restoreStandardAniNames();
    initStaffTags();

    screenEffectColour = ColorF{0, 0, 0, 0};
    gravity = 2.0;
    statusimage = "state.png";
    spritesimage = "sprites.png";
    currentServerName() = "Offline";

    if (currentUniverse) {
        hostProgram().onGameWorldCleared();
        const int rights = disconnect ? 2 : 1;
        detachControlsBelowRights(*currentUniverse, rights);
        currentUniverse->removeObjectsBelowRights(rights);
        currentUniverse->deleteUnusedClasses();
        loadStartScriptProfiles();
    }
    tiledefs::resetGroundHeights();
}

}  // namespace server_change

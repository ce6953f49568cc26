#include "session/OfflineStart.h"

#include "base/TList.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "player/TPlayer.h"
#include "script/TScriptUniverse.h"
#include "session/FirstGui.h"
#include "session/Session.h"
#include "view/PlayerView.h"
#include "vm/OfflineScripts.h"

namespace {

// Each local player (an entry that is no player is passed over).
void eachLocalPlayer(void (*step)(TPlayer&)) {
    TList& players = localPlayers();
    for (int i = 0; i < players.count(); ++i) {
        if (TPlayer* player = asLocalPlayer(static_cast<TKelnoVar*>(players.get(i)))) step(*player);
    }
}

}  // namespace

bool startOfflineGame() {
    initFirstGui(false);
    TScriptUniverse::runAll();
    openGameGui();
    eachLocalPlayer([](TPlayer& player) { PlayerView::of(player).initTileBuffers(); });
    // Where it stands: offline the start script places the player (setlevel2).
    eachLocalPlayer([](TPlayer& player) { player.respawn(true); });
    return startOfflineMode();
}

TString noOfflineScriptsMessage() {
    return "No offline scripts were found in " + getOfflineCacheFolder() + " or in " + getBaseFolder() +
           "offlinecache/.";
}

#include "session/OfflineStart.h"

#include "base/TList.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "script/TScriptUniverse.h"
#include "session/FirstGui.h"
#include "session/Session.h"
#include "vm/OfflineScripts.h"

namespace {

void eachLocalPlayer(void (*step)(TKelnoVar*)) {
    TList& players = localPlayers();
    for (int i = 0; i < players.count(); ++i) step(static_cast<TKelnoVar*>(players.get(i)));
}

}  // namespace

bool startOfflineGame() {
    initFirstGui(false);
    TScriptUniverse::runAll();
    openGameGui();
    eachLocalPlayer(initTileBuffers);
    // Where it stands: offline the start script places the player (setlevel2).
    eachLocalPlayer([](TKelnoVar* player) { respawnPlayer(player, true); });
    return startOfflineMode();
}

TString noOfflineScriptsMessage() {
    return "No offline scripts were found in " + getOfflineCacheFolder() + " or in " + getBaseFolder() +
           "offlinecache/.";
}

#include "player/PlayerNpcPackets.h"

#include "actors/NpcPackets.h"
#include "net/Dispatch.h"
#include "net/TClient.h"
#include "player/TPlayer.h"

void onAllNpcsCleared(TClient& client, const TString&) {
    // The weapons the server gave go with its NPCs, before them.
    if (TPlayer* player = client.localPlayer) {
        player->clearWeapons();
        // An NPC lifted off a level is in no list the deletion below walks.
        player->releaseCarriedNPC();
        player->markChanged(24);
        player->setCarrying(false);
    }
    deleteAllNpcs();
}

void installPlayerNpcPackets() {
    setPacketHandler(194, onAllNpcsCleared);
}

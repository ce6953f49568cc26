#include "actors/Install.h"

#include "actors/NpcNetHooks.h"
#include "actors/NpcPackets.h"
#include "actors/RemotePlayerPackets.h"
#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/TServerWeapon.h"
#include "base/CachedDowncast.h"
#include "client/hooks.h"
#include "script/hooks.h"

namespace {

TServerPlayer* playerOf(TKelnoVar* object) {
    return dynamic_cast<TServerPlayer*>(object);
}

// The player entries of the script layer's table; localPlayer stays the client's.
void installScriptActorHooks() {
    ActorHooks& hooks = actorHooks();
    hooks.isServerPlayer = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p && !p->isNPC;
    };
    hooks.playerId = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p ? p->id : 0;
    };
    hooks.playerAccount = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p ? p->account : TString();
    };
    hooks.playerCommunityName = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p ? p->communityName : TString();
    };
    hooks.playerLevelName = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p ? p->levelName : TString();
    };
    hooks.playerX = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p ? p->getWorldX() : 0.0;
    };
    hooks.playerY = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p ? p->getWorldY() : 0.0;
    };
    hooks.enabledFeatures = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p ? static_cast<uint32_t>(p->getEnabledFeatures()) : 0u;
    };
}

void installClientActorHooks() {
    ClientActorHooks& hooks = clientActorHooks();
    hooks.waitingPMText = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p ? p->pmText : TString();
    };
    hooks.playerPaused = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p && p->getPaused();
    };
    hooks.playerDead = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p && p->getDead();
    };
}

// Every NPC the level's searches test comes through here.
TServerNPC* npcOf(TKelnoVar* object) {
    return cachedDowncast<TServerNPC>(object);
}

// What the level searches, queries and projectiles ask of NPCs, and the script state's note of
// the player an NPC's event concerns.
void installNpcAreaHooks() {
    actorHooks().setNpcEventPlayerId = [](TKelnoVar* o, int32_t id) {
        if (TServerNPC* npc = npcOf(o)) npc->eventPlayerId = id;
    };
    // npcParameterText stays at its default, empty: no NPC carries a parameter text yet.

    ClientActorHooks& hooks = clientActorHooks();
    hooks.npcTestArea = [](TKelnoVar* o, double x, double y, double width, double height, bool blockingOnly) {
        TServerNPC* npc = npcOf(o);
        return npc && npc->testArea(x, y, width, height, blockingOnly);
    };
    hooks.npcShapeTileType = [](TKelnoVar* o, double x, double y) -> int {
        TServerNPC* npc = npcOf(o);
        return npc ? npc->getShapeTileType(x, y) : 0;
    };
    hooks.npcShapeRect = [](TKelnoVar* o, RectD& rect) {
        TServerNPC* npc = npcOf(o);
        if (!npc) return false;
        const RectF area = npc->getShapeRectangle();
        rect = {area.x, area.y, area.width, area.height};
        return true;
    };
    hooks.npcBlocksProjectiles = [](TKelnoVar* o) {
        TServerNPC* npc = npcOf(o);
        return npc && npc->blocksProjectiles;
    };
}

}  // namespace

void installActors() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // the player model and its script table
    registerServerPlayers();
    installScriptActorHooks();
    installClientActorHooks();
    // the other players' packets and datagrams
    installRemotePlayerPackets();

    // the NPC model, its registry and the level entries
    installNPCModel();

    // NPC hits, area tests and drawing; the event player of NPC scripts
    installNpcAreaHooks();

    // NPC attribute records

    // the NPC's script functions and its script table "TServerNPC"
    registerServerNPCs();

    // the NPC packets, the network client's player and NPC answers, weapons and the file-updated
    // steps
    installNpcPackets();
    installNpcNetHooks();
    installWeapons();
}

#include "actors/Install.h"

#include "actors/NpcNetHooks.h"
#include "actors/NpcPackets.h"
#include "actors/RemotePlayerPackets.h"
#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/TServerWeapon.h"
#include "base/CachedDowncast.h"
#include "client/hooks.h"
#include "net/hooks.h"
#include "script/hooks.h"

namespace {

TServerPlayer* playerOf(TKelnoVar* object) {
    return dynamic_cast<TServerPlayer*>(object);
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

// Making and deleting remote players, and the plain fields the packet code reads and writes.
// The attribute parsers and the NPC entries come with them.
void installNetActorHooks() {
    NetActorHooks& hooks = netActorHooks();
    hooks.deletePlayer = [](TKelnoVar* o) {
        if (TServerPlayer* p = playerOf(o)) delete p;
    };
    hooks.localX = [](TKelnoVar* o) {
        auto* l = dynamic_cast<TLevelObject*>(o);
        return l ? l->getlocalx() : 0.0;
    };
    hooks.localY = [](TKelnoVar* o) {
        auto* l = dynamic_cast<TLevelObject*>(o);
        return l ? l->getlocaly() : 0.0;
    };
    hooks.mapColumn = [](TKelnoVar* o) {
        auto* l = dynamic_cast<TLevelObject*>(o);
        return l ? static_cast<int>(l->mapX) : 0;
    };
    hooks.mapRow = [](TKelnoVar* o) {
        auto* l = dynamic_cast<TLevelObject*>(o);
        return l ? static_cast<int>(l->mapY) : 0;
    };
    hooks.alignment = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p ? static_cast<int>(p->getAlignment()) : 0;
    };
    // Virtual: an NPC writes three characters.
    hooks.encodedId = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p ? p->getIdCode() : TString();
    };
    hooks.datagramPort = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p ? static_cast<int>(p->udpPort) : 0;
    };
    hooks.datagramAddress = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p ? static_cast<uint32_t>(p->udpAddress) : 0u;
    };
    // Attribute 33 keeps one of its values: 8 turns the voice off, 2 keeps the levels apart.
    hooks.statusAttribute = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        if (!p) return 0;
        return p->voiceOff ? 8 : p->dontConnectLevels ? 2 : 0;
    };
    hooks.isMuted = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p && p->muted;
    };
    hooks.isMuting = [](TKelnoVar* o) {
        TServerPlayer* p = playerOf(o);
        return p && p->muting;
    };
    hooks.setIndicatorCounter = [](TKelnoVar* o, int frames) {
        if (TServerPlayer* p = playerOf(o)) p->talkFrames = frames;
    };
}

// Every NPC the level's searches test comes through here.
TServerNPC* npcOf(TKelnoVar* object) {
    return cachedDowncast<TServerNPC>(object);
}

// What the script layer asks of players, NPCs and weapons; the local player stays the client's.
class ActorsForScript final : public ScriptActors {
public:
    bool isServerPlayer(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p && !p->isNPC;
    }
    bool isServerNPC(TKelnoVar* o) override { return npcOf(o) != nullptr; }
    bool isServerWeapon(TKelnoVar* o) override { return isWeaponObject(o); }
    TProperties* weaponClassTable() override { return TServerWeapon::table(); }
    int32_t playerId(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p ? p->id : 0;
    }
    TString playerAccount(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p ? p->account : TString();
    }
    TString playerCommunityName(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p ? p->communityName : TString();
    }
    TString playerLevelName(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p ? p->levelName : TString();
    }
    double playerX(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p ? p->getWorldX() : 0.0;
    }
    double playerY(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p ? p->getWorldY() : 0.0;
    }
    uint32_t enabledFeatures(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p ? static_cast<uint32_t>(p->getEnabledFeatures()) : 0u;
    }
    void setNpcEventPlayerId(TKelnoVar* o, int32_t id) override {
        if (TServerNPC* npc = npcOf(o)) npc->eventPlayerId = id;
    }
    // npcParameterText stays at its default, empty: no NPC carries a parameter text yet.
};

// What the level searches, queries and projectiles ask of NPCs.
void installNpcAreaHooks() {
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
    static ActorsForScript scriptActors;
    Seam<ScriptActors>::install(&scriptActors);
    installClientActorHooks();
    installNetActorHooks();
    // the other players' packets and datagrams
    installRemotePlayerPackets();

    // the NPC model, its registry and the level entries
    installNPCModel();

    // NPC hits, area tests and drawing
    installNpcAreaHooks();

    // NPC attribute records

    // the NPC's script functions and its script table "TServerNPC"
    registerServerNPCs();

    // the NPC packets, the network client's NPC entries, weapons and the file-updated steps
    installNpcPackets();
    installNpcNetHooks();
    installWeapons();
}

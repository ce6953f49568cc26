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

// Every NPC the level's searches test comes through here.
TServerNPC* npcOf(TKelnoVar* object) {
    return cachedDowncast<TServerNPC>(object);
}

// The script state's note of the player an NPC's event concerns.
void installNpcAreaHooks() {
    actorHooks().setNpcEventPlayerId = [](TKelnoVar* o, int32_t id) {
        if (TServerNPC* npc = npcOf(o)) npc->eventPlayerId = id;
    };
    // npcParameterText stays at its default, empty: no NPC carries a parameter text yet.
}

// An NPC of the model: made by its constructor, which marks it so.
TServerNPC* modelNpcOf(TKelnoVar* object) {
    auto* npc = dynamic_cast<TServerNPC*>(object);
    return npc && npc->isNPC ? npc : nullptr;
}

// What the levels, the kani objects and the remote players' packets ask of players and NPCs.
class ActorsForClient final : public ClientActors {
public:
    TString waitingPMText(TServerPlayer* player) override { return player ? player->pmText : TString(); }

    bool playerPaused(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p && p->getPaused();
    }
    bool playerDead(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p && p->getDead();
    }

    // The level searches, queries and projectiles.
    bool npcTestArea(TKelnoVar* o, double x, double y, double width, double height,
                     bool blockingOnly) override {
        TServerNPC* npc = npcOf(o);
        return npc && npc->testArea(x, y, width, height, blockingOnly);
    }
    int npcShapeTileType(TKelnoVar* o, double x, double y) override {
        TServerNPC* npc = npcOf(o);
        return npc ? npc->getShapeTileType(x, y) : 0;
    }
    bool npcShapeRect(TKelnoVar* o, RectD& rect) override {
        TServerNPC* npc = npcOf(o);
        if (!npc) return false;
        const RectF area = npc->getShapeRectangle();
        rect = {area.x, area.y, area.width, area.height};
        return true;
    }
    bool npcBlocksProjectiles(TKelnoVar* o) override {
        TServerNPC* npc = npcOf(o);
        return npc && npc->blocksProjectiles;
    }

    // The NPC model: level-file NPCs and moves between levels.
    TKelnoVar* newLevelFileNpc(int32_t id, double x, double y, const TString& image) override {
        auto* npc = new TServerNPC(id);
        npc->setlocalx(x);
        npc->setlocaly(y);
        npc->setImage(image);
        return npc;
    }
    void setNpcLevel(TKelnoVar* o, TServerLevel* level) override {
        if (TServerNPC* npc = modelNpcOf(o)) npc->setLevel(level);
    }
    bool npcHasMoves(TKelnoVar* o) override {
        TServerNPC* npc = modelNpcOf(o);
        return npc && npc->moveQueue && npc->moveQueue->count() > 0;
    }
    // The trees were rebuilt: the old ones and the places in them are gone.
    void npcReinsertInTrees(TKelnoVar* o) override {
        TServerNPC* npc = modelNpcOf(o);
        if (!npc) return;
        npc->visibleTree = nullptr;
        npc->shapeTree = nullptr;
        npc->visibleTreeRect = TileRect();
        npc->shapeTreeRect = TileRect();
        npc->updateBSPPosition();
    }

    // The objects that run animations' scripts.
    TKelnoVar* newAnimationScriptNPC() override { return new TServerNPC(-1); }
    bool scriptNPCRunsOtherAnimation(TKelnoVar* o, TKelnoAni* animation) override {
        if (!o) return false;
        TServerNPC* npc = modelNpcOf(o);
        return (npc ? npc->scriptAni : nullptr) != animation;
    }
    void setAnimationScriptNPCAnimation(TKelnoVar* o, TKelnoAni* animation) override {
        if (TServerNPC* npc = modelNpcOf(o)) npc->scriptAni = animation;
    }
    void setAnimationScriptNPCOwner(TKelnoVar* o, TKaniObject* owner, bool onlyWhenNone) override {
        TServerNPC* npc = modelNpcOf(o);
        if (!npc || (onlyWhenNone && npc->aniOwner)) return;
        npc->aniOwner = owner;
    }
};

}  // namespace

void installActors() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // the player model and its script table
    registerServerPlayers();
    installScriptActorHooks();
    static ActorsForClient clientActorAnswers;
    Seam<ClientActors>::install(&clientActorAnswers);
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

#include "actors/Install.h"

#include "actors/ChatPackets.h"
#include "actors/MessageCodes.h"
#include "actors/NpcNetHooks.h"
#include "actors/NpcPackets.h"
#include "actors/PlayerSocialLists.h"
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
    int32_t playerId(TKelnoVar* o) override { return playerIdOf(o); }
    TString playerAccount(TKelnoVar* o) override { return playerAccountOf(o); }
    TString playerCommunityName(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p ? p->communityName : TString();
    }
    TString playerLevelName(TKelnoVar* o) override { return playerLevelNameOf(o); }
    double playerX(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p ? p->getWorldX() : 0.0;
    }
    double playerY(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p ? p->getWorldY() : 0.0;
    }
    uint32_t enabledFeatures(TKelnoVar* o) override { return enabledFeaturesOf(o); }
    void setNpcEventPlayerId(TKelnoVar* o, int32_t id) override {
        if (TServerNPC* npc = npcOf(o)) npc->eventPlayerId = id;
    }
    // An animation's script object carries the parameters its animation was selected with (the
    // selection copies them into it): its events that come without parameters take them. An NPC
    // that runs no animation's script carries none.
    TString npcParameterText(TKelnoVar* o) override {
        TServerNPC* npc = npcOf(o);
        return npc && npc->scriptAni ? npc->aniparams : TString();
    }
};

// What the levels, the kani objects and the remote players' packets ask of players and NPCs.
// The levels pass any kani object of their lists and trees: each entry keeps its type test.
class ActorsForClient final : public ClientActors {
public:
    TString waitingPMText(TServerPlayer* player) override { return player ? player->pmText : TString(); }
    bool mapPlace(TKaniObject* o, RemotePlayerMapPlace& place) override {
        TServerPlayer* p = playerOf(o);
        return p && p->getMapPlace(place);
    }

    bool playerPaused(TKaniObject* o) override {
        TServerPlayer* p = playerOf(o);
        return p && p->getPaused();
    }
    bool playerDead(TKaniObject* o) override {
        TServerPlayer* p = playerOf(o);
        return p && p->getDead();
    }

    // The level searches, queries and projectiles.
    bool npcTestArea(TKaniObject* o, double x, double y, double width, double height,
                     bool blockingOnly) override {
        TServerNPC* npc = npcOf(o);
        return npc && npc->testArea(x, y, width, height, blockingOnly);
    }
    int npcShapeTileType(TKaniObject* o, double x, double y) override {
        TServerNPC* npc = npcOf(o);
        return npc ? npc->getShapeTileType(x, y) : 0;
    }
    bool npcShapeRect(TKaniObject* o, RectD& rect) override {
        TServerNPC* npc = npcOf(o);
        if (!npc) return false;
        const RectF area = npc->getShapeRectangle();
        rect = {area.x, area.y, area.width, area.height};
        return true;
    }
    bool npcBlocksProjectiles(TKaniObject* o) override {
        TServerNPC* npc = npcOf(o);
        return npc && npc->blocksProjectiles;
    }

    // The NPC model: level-file NPCs and moves between levels.
    TKaniObject* newLevelFileNpc(int32_t id, double x, double y, const TString& image) override {
        auto* npc = new TServerNPC(id);
        npc->setlocalx(x);
        npc->setlocaly(y);
        npc->setImage(image);
        return npc;
    }
    void setNpcLevel(TKaniObject* o, TServerLevel* level) override {
        if (TServerNPC* npc = modelNpcOf(o)) npc->setLevel(level);
    }
    bool npcHasMoves(TKaniObject* o) override {
        TServerNPC* npc = modelNpcOf(o);
        return npc && npc->moveQueue && npc->moveQueue->count() > 0;
    }
    void npcMovementStep(TKaniObject* o) override {
        if (TServerNPC* npc = modelNpcOf(o)) npc->stepMove();
    }
    // The trees were rebuilt: the old ones and the places in them are gone.
    void npcReinsertInTrees(TKaniObject* o) override {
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

    // The movie actors' texts speak of the user's own player.
    TString expandMessageCodes(const TString& text) override { return ::expandMessageCodes(text); }
};

}  // namespace

void installActors() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    // the player model and its script table
    registerServerPlayers();
    registerPlayerSocialFunctions();
    static ActorsForScript scriptActors;
    Seam<ScriptActors>::install(&scriptActors);
    static ActorsForClient clientActorAnswers;
    Seam<ClientActors>::install(&clientActorAnswers);
    // the other players' packets and datagrams
    installRemotePlayerPackets();
    installChatPackets();

    // the NPC model, its registry and the level entries
    installNPCModel();

    // NPC attribute records

    // the NPC's script functions and its script table "TServerNPC"
    registerServerNPCs();

    // the NPC packets, the network client's player and NPC answers, weapons and the file-updated
    // steps
    installNpcPackets();
    installNpcNetHooks();
    installWeapons();
}

// Test support for the NPC model: NPCs and players made with their attribute and colour arrays
// and freed in order (NPCs first, then players, then levels), levels that are freed with the
// world, one local player (a TServerPlayer) seen through the script layer's local-player
// entries, and a recording stand-in for the local player's carried NPC and sparring start.
#pragma once

#include <memory>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "anim/tests/KaniTestWorld.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "script/hooks.h"
#include "testing/ScopedHooks.h"

namespace actors_test {

class NpcWorld {
public:
    NpcWorld() : scriptActors_(actorHooks()), local_(localPlayerHooks()) {
        current() = this;
        scriptActors_->localPlayer = []() -> TKelnoVar* { return current()->localPlayer; };
        scriptActors_->localPlayerList = [] {
            current()->locals_.clear();
            if (current()->localPlayer) current()->locals_.add(current()->localPlayer);
            return &current()->locals_;
        };
        local_->carriedNPC = [](TKelnoVar* player) -> TKelnoVar* {
            return player == current()->localPlayer ? current()->localCarries : nullptr;
        };
        local_->setCarriedNPC = [](TKelnoVar* player, TKelnoVar* npc) {
            if (player == current()->localPlayer) current()->localCarries = npc;
        };
        local_->setSparringStart = [](TKelnoVar* player) { current()->sparringStarts.push_back(player); };
    }

    ~NpcWorld() {
        for (auto it = npcs_.rbegin(); it != npcs_.rend(); ++it) {
            kani_test::KaniWorld::dismantle(**it);
            delete *it;
        }
        // The players' teardown asks for the local player: it must not see one that died.
        localPlayer = nullptr;
        localCarries = nullptr;
        for (auto it = players_.rbegin(); it != players_.rend(); ++it) {
            kani_test::KaniWorld::dismantle(**it);
            delete *it;
        }
        for (TServerLevel* level : levels_) {
            levelList().remove(level);
            mapList().remove(level);
        }
        for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) delete *it;
        current() = nullptr;
    }

    NpcWorld(const NpcWorld&) = delete;
    NpcWorld& operator=(const NpcWorld&) = delete;

    // An NPC (or a subclass of it) freed with the world unless a test deletes it first through
    // release().
    template <typename Npc = TServerNPC>
    Npc& npc(int id = 1) {
        auto* n = new Npc(id);
        kani_test::KaniWorld::giveValues(*n);
        npcs_.push_back(n);
        return *n;
    }

    TServerPlayer& player(int id = 100) {
        auto* p = new TServerPlayer(id);
        kani_test::KaniWorld::giveValues(*p);
        players_.push_back(p);
        return *p;
    }

    // Deletes an NPC now.
    void release(TServerNPC& n) {
        std::erase(npcs_, &n);
        kani_test::KaniWorld::dismantle(n);
        delete &n;
    }

    // A level (a world map with isMap) freed with the world; listed in the level or map list
    // when asked.
    TServerLevel& level(const char* name, bool listed = false, bool isMap = false) {
        auto* l = new TServerLevel(TString(name));
        l->isMap = isMap;
        if (listed) (isMap ? mapList() : levelList()).add(l);
        levels_.push_back(l);
        return *l;
    }

    // The local player of the script layer's entries (a plain player of this world).
    TServerPlayer& makeLocalPlayer() {
        TServerPlayer& p = player(0);
        p.isLocalPlayer = true;
        localPlayer = &p;
        return p;
    }

    TKelnoVar* localPlayer = nullptr;
    TKelnoVar* localCarries = nullptr;
    std::vector<TKelnoVar*> sparringStarts;

private:
    static NpcWorld*& current() {
        static NpcWorld* instance = nullptr;
        return instance;
    }

    ScopedHooks<ActorHooks> scriptActors_;
    ScopedHooks<LocalPlayerHooks> local_;
    TList locals_;
    std::vector<TServerNPC*> npcs_;
    std::vector<TServerPlayer*> players_;
    std::vector<TServerLevel*> levels_;
};

}  // namespace actors_test

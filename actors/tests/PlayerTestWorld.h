// Test support for the player model: players made with their attribute and colour arrays and
// freed in order, animations of a given standard kind in the animation cache, and local players
// whose known-player lists the destructor must leave.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actors/TServerPlayer.h"
#include "anim/TKelnoAni.h"
#include "anim/tests/KaniTestWorld.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "net/Lookups.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"

namespace actors_test {

// The entry of the player's script table (a test failure when it is missing).
inline TScriptProperty* playerEntry(const char* name) {
    TScriptProperty* property = TServerPlayer::table()->findProperty(TString(name));
    EXPECT_NE(property, nullptr) << name;
    return property;
}

class PlayerWorld {
public:
    PlayerWorld() { current() = this; }

    ~PlayerWorld() {
        for (TServerPlayer* p : players_) kani_test::KaniWorld::dismantle(*p);
        for (auto it = players_.rbegin(); it != players_.rend(); ++it) delete *it;
        allPlayers.clear();
        current() = nullptr;
    }

    PlayerWorld(const PlayerWorld&) = delete;
    PlayerWorld& operator=(const PlayerWorld&) = delete;

    // A player freed with the world (unless a test deletes it first through release()).
    TServerPlayer& player(int id = 1) {
        auto* p = new TServerPlayer(id);
        kani_test::KaniWorld::giveValues(*p);
        players_.push_back(p);
        return *p;
    }

    // Deletes a player now.
    void release(TServerPlayer& p) {
        std::erase(players_, &p);
        kani_test::KaniWorld::dismantle(p);
        delete &p;
    }

    // A cached animation of that standard kind.
    TKelnoAni* animation(const char* name, int kind, int steps = 10) {
        TKelnoAni* ani = kani_.animation(name, steps);
        ani->setStandardType(kind);
        return ani;
    }

    // A local player (a plain script object, alive as long as the world, standing for the next
    // player token) with its own list of known players.
    TList& addLocalPlayer() {
        locals_.push_back(std::make_unique<TKelnoVar>(TString("local")));
        kani_.state().addLocalPlayer(locals_.back().get());
        const auto token = static_cast<int>(kani_.state().localPlayers.size()) - 1;
        known_.emplace_back(testing_support::playerToken(token), std::make_unique<TList>());
        return *known_.back().second;
    }

    // The network client's list of every known player (a deleted player leaves it); emptied
    // with the world.
    TList& allPlayers = knownPlayers();

private:
    static PlayerWorld*& current() {
        static PlayerWorld* instance = nullptr;
        return instance;
    }

    kani_test::KaniWorld kani_;
    // The players each local player knows of.
    struct KnownPlayers final : ForwardingPlayerWorld {
        TList* knownPlayers(TPlayer* player) override {
            for (auto& known : current()->known_) {
                if (known.first == player) return known.second.get();
            }
            return nullptr;
        }
    } knownPlayers_;
    ScopedSeam<LocalPlayerWorld> local_{knownPlayers_};
    std::vector<std::unique_ptr<TKelnoVar>> locals_;
    std::vector<std::pair<TPlayer*, std::unique_ptr<TList>>> known_;
    std::vector<TServerPlayer*> players_;
};

}  // namespace actors_test

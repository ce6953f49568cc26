// The global script functions that deal hits, in a real level: hitplayer's targets (the local
// player hurt from its centre, an NPC hit, another player's hit sent as packet 26 only when it can
// take one) with a power that saturates, hitnpc on the script world's NPCs, hitobjects at a point
// (a weapon's never hurts its player and goes out as packet 36 without it), and the level's
// no-player-killing switch.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "net/ServerChange.h"
#include "net/tests/RecordingClient.h"
#include "player/tests/GlobalCalls.h"
#include "player/tests/PlayerWalkTestWorld.h"
#include "script/TScriptUniverse.h"
#include "testing/ScopedValue.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace combat_functions_test {

namespace {

using player_test::callGlobal;
using player_test::intArg;
using player_test::numberArg;
using player_test::ScriptContext;

constexpr int kHitPlayerPacket = 26;
constexpr int kHitObjectsPacket = 36;

class CombatFunctions : public walk_test::WalkWorld {
protected:
    CombatFunctions() : savedHost_(server_change::targetHost), context_(player_.get(), &weapon_) {
        server_change::targetHost = TString();
        universe_.open();
        weapon_.isWeapon = true;
        place(20, 20, 2);
        player_->setHP(3);
        other_.setlocalx(40);
        other_.setlocaly(40);
        levelNpc_ = npc(9, 10, 10);
        setPlayers();
    }
    ~CombatFunctions() override {
        client_.reset();
        npcs_.clear();
        universe_.close();
    }

    // A character NPC (a body of 2 x 2 tiles) of the level with 3 hearts.
    TServerNPC* npc(int32_t id, double x, double y) {
        npcs_.push_back(std::make_unique<TServerNPC>(id));
        TServerNPC* made = npcs_.back().get();
        made->isCharacter = true;
        made->setLevel(&level_);
        made->setlocalx(x);
        made->setlocaly(y);
        made->setHP(3);
        made->updateBSPPosition();
        player_->refreshUniverseLists();
        return made;
    }
    // The script world's players: the local player, then the other one.
    void setPlayers() {
        TList* players = currentUniverse->players;
        players->clear();
        players->add(player_.get());
        players->add(&other_);
    }
    net_test::RecordingClient& goOnline() {
        client_ = std::make_unique<net_test::RecordingClient>(static_cast<TPlayer*>(player_.get()));
        client_->packets.clear();
        return *client_;
    }
    // The local player ready to be hurt again.
    void heal() {
        player_->setHP(3);
        player_->actionState = ActionState::normal;
        player_->actionCounter = 0;
    }
    void hitplayer(int index, double power, double x, double y) {
        callGlobal("hitplayer", {intArg(index), numberArg(power), numberArg(x), numberArg(y)});
    }

    ScopedValue<TString> savedHost_;
    testing_support::TestUniverse universe_;
    std::vector<std::unique_ptr<TServerNPC>> npcs_;
    TServerNPC* levelNpc_ = nullptr;
    TServerNPC weapon_{-1};
    TServerPlayer other_{7};
    std::unique_ptr<net_test::RecordingClient> client_;
    ScriptContext context_;
};

TEST_F(CombatFunctions, AWeaponHurtsItsPlayerByHalfThePowerPushedFromTheBodyCentre) {
    struct Row {
        const char* name;
        double power;
        int32_t column;
        double hp;
    };
    const Row rows[] = {
        {"power 3", 3, 0, 1.5},
        {"2.99995 is 3", 2.99995, 0, 1.5},
        {"on the map's second column", 3, 1, 1.5},
        {"a power beyond any count saturates", 1e300, 0, 0},
        {"no number is no power", std::nan(""), 0, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        heal();
        player_->mapLevelX = row.column;
        // The centre (21.5, 22) of the player at (20, 20), 3 tiles right of and 4 below the hit.
        hitplayer(-1, row.power, 64.0 * row.column + 18.5, 18);
        EXPECT_DOUBLE_EQ(player_->getHP(), row.hp);
        if (row.hp == 1.5) {
            EXPECT_DOUBLE_EQ(player_->hurtdx, 0.6);
            EXPECT_DOUBLE_EQ(player_->hurtdy, 0.8);
        }
    }
    player_->mapLevelX = 0;
}

TEST_F(CombatFunctions, HitPlayerNeedsAPlayerInALevelAnNpcAndAnIndexThatSelects) {
    struct Row {
        const char* name;
        int index;
        bool inLevel;
        bool withNpc;
    };
    const Row rows[] = {
        {"an index equal to the number of players", 2, true, true},
        {"an index below -1", -2, true, true},
        {"the local player in no level", -1, false, true},
        {"no current NPC", -1, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        heal();
        context_.set(player_.get(), row.withNpc ? &weapon_ : nullptr);
        player_->level = row.inLevel ? &level_ : nullptr;
        hitplayer(row.index, 2, 0, 0);
        player_->level = &level_;
        EXPECT_DOUBLE_EQ(player_->getHP(), 3);
    }
    // Index 0 is the local player in the script world's list.
    context_.set(player_.get(), &weapon_);
    heal();
    hitplayer(0, 2, 0, 0);
    EXPECT_DOUBLE_EQ(player_->getHP(), 2);
}

TEST_F(CombatFunctions, AnNpcsOwnHitHitsTheNpcItself) {
    context_.set(player_.get(), levelNpc_);
    hitplayer(-1, 2, 0, 0);
    EXPECT_DOUBLE_EQ(levelNpc_->getHP(), 2);
    EXPECT_NE(levelNpc_->hurtDX, 0);
    EXPECT_DOUBLE_EQ(player_->getHP(), 3);
}

TEST_F(CombatFunctions, AnotherPlayerIsHitThroughTheServerOnlyWhenItCanBeHit) {
    struct Row {
        const char* name;
        bool online;
        bool hurt;
        bool dead;
        int32_t id;
        size_t packets;
    };
    const Row rows[] = {
        {"online", true, false, false, 7, 1},        {"offline", false, false, false, 7, 0},
        {"hurt already", true, true, false, 7, 0},   {"dead", true, false, true, 7, 0},
        {"without an id", true, false, false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        client_.reset();
        other_.setIsHurt(row.hurt);
        other_.setDead(row.dead);
        other_.id = row.id;
        if (row.online) goOnline();
        hitplayer(1, 2, 38, 38);
        EXPECT_EQ(client_ ? client_->sent(kHitPlayerPacket).size() : 0u, row.packets);
    }
    other_.setIsHurt(false);
    other_.setDead(false);
    other_.id = 7;

    // The power as a whole number, the largest for powers beyond it; the NPC of the local level
    // is named as the attacker, a weapon is not.
    net_test::RecordingClient& client = goOnline();
    hitplayer(1, 2147483647, 38, 38);
    for (const double power : {1e300, std::numeric_limits<double>::infinity(), 3e9, 2147483647.5}) {
        SCOPED_TRACE(power);
        hitplayer(1, power, 38, 38);
    }
    std::vector<std::string> sent = client.sent(kHitPlayerPacket);
    ASSERT_EQ(sent.size(), 5u);
    for (const std::string& data : sent) EXPECT_EQ(data, sent[0]);

    context_.set(player_.get(), levelNpc_);
    hitplayer(1, 2147483647, 38, 38);
    sent = client.sent(kHitPlayerPacket);
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_GT(sent[5].size(), sent[0].size());
    EXPECT_EQ(sent[5].substr(0, sent[0].size()), sent[0]);
}

TEST_F(CombatFunctions, AnotherPlayerIsHitOnlyWithinTheInnerLevelThePlayerStandsIn) {
    // Two NPCs that carry players: each gets an inner level of its own.
    TServerNPC* raft = npc(10, 30, 30);
    TServerNPC* boat = npc(11, 50, 50);
    setPlayers();
    struct Row {
        const char* name;
        TServerNPC* localOn;
        TServerNPC* otherOn;
        size_t packets;
    };
    const Row rows[] = {
        {"the other on a raft, the player on the ground", nullptr, raft, 0},
        {"both on the raft", raft, raft, 1},
        {"the player on a boat, the other on the raft", boat, raft, 0},
        {"the player on the raft, the other on the ground", raft, nullptr, 0},
        {"both on the ground", nullptr, nullptr, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        player_->detach();
        other_.detach();
        if (row.localOn) player_->attachToObject(row.localOn);
        if (row.otherOn) other_.attachToObject(row.otherOn);
        client_.reset();
        net_test::RecordingClient& client = goOnline();
        hitplayer(1, 2, 38, 38);
        EXPECT_EQ(client.sent(kHitPlayerPacket).size(), row.packets);
    }
    player_->detach();
    other_.detach();
}

TEST_F(CombatFunctions, HitNpcHitsTheScriptWorldsNpcAtTheIndex) {
    TServerNPC* second = npc(10, 30, 30);
    ASSERT_EQ(currentUniverse->npcs->count(), 2);
    callGlobal("hitnpc", {intArg(1), numberArg(2), numberArg(0), numberArg(0)});
    EXPECT_DOUBLE_EQ(second->getHP(), 2);
    EXPECT_DOUBLE_EQ(levelNpc_->getHP(), 3);
    for (const int index : {2, -1}) {
        SCOPED_TRACE(index);
        callGlobal("hitnpc", {intArg(index), numberArg(2), numberArg(0), numberArg(0)});
    }
    EXPECT_DOUBLE_EQ(levelNpc_->getHP(), 3);
    EXPECT_DOUBLE_EQ(second->getHP(), 2);
}

TEST_F(CombatFunctions, AWeaponsHitAtAPointNeverHurtsItsPlayerAndIsSentWithoutIt) {
    net_test::RecordingClient& client = goOnline();
    // At the local player's centre, over the level's NPC's body as well.
    levelNpc_->setlocalx(20);
    levelNpc_->setlocaly(20);
    levelNpc_->updateBSPPosition();
    callGlobal("hitobjects", {numberArg(1), numberArg(21.5), numberArg(22)});
    EXPECT_DOUBLE_EQ(player_->getHP(), 3);
    EXPECT_DOUBLE_EQ(levelNpc_->getHP(), 2) << "an NPC takes twice the power";
    const std::vector<std::string> fromWeapon = client.sent(kHitObjectsPacket);
    ASSERT_EQ(fromWeapon.size(), 1u);

    // The level's NPC hurts the player and is named; the point goes out in level tiles.
    context_.set(player_.get(), levelNpc_);
    player_->mapLevelX = 1;
    callGlobal("hitobjects", {numberArg(1), numberArg(64 + 21.5), numberArg(22)});
    player_->mapLevelX = 0;
    EXPECT_DOUBLE_EQ(player_->getHP(), 2);
    const std::vector<std::string> sent = client.sent(kHitObjectsPacket);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_GT(sent[1].size(), sent[0].size());
    EXPECT_EQ(sent[1].substr(0, sent[0].size()), sent[0]);

    // Without a current NPC nothing is hit.
    context_.set(player_.get(), nullptr);
    heal();
    callGlobal("hitobjects", {numberArg(1), numberArg(21.5), numberArg(22)});
    EXPECT_DOUBLE_EQ(player_->getHP(), 3);
    EXPECT_EQ(client.sent(kHitObjectsPacket).size(), 2u);
}

TEST_F(CombatFunctions, NoPlayerKillingMarksTheLocalPlayersLevel) {
    player_->level = nullptr;
    callGlobal("noplayerkilling");
    EXPECT_FALSE(level_.noPKZone);
    player_->level = &level_;
    callGlobal("noplayerkilling");
    EXPECT_TRUE(level_.noPKZone);
}

}  // namespace

}  // namespace combat_functions_test

// What NPCs ask of the local player through the local-player hook entries: its body box, the
// world-map level check, the carried NPC with the carrying flag, the sparring start point,
// putting an NPC into its level, and whether a hit may hurt it.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "anim/TKelnoAni.h"
#include "client/hooks.h"
#include "net/hooks.h"
#include "net/tests/ServerControlledNetwork.h"
#include "player/TPlayer.h"
#include "player/tests/PlayerLevelsTestWorld.h"
#include "testing/ScopedSeam.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_npc_services_test {

namespace {

using player_levels_test::OfflineWorld;
using player_levels_test::str;
using player_levels_test::textLevel;

class PlayerNPCServices : public OfflineWorld {
protected:
    void SetUp() override {
        OfflineWorld::SetUp();
        home = loadedLevel("home.kelno");
    }

    TServerLevel* home = nullptr;
};

TEST_F(PlayerNPCServices, BodyBoxTouches) {
    struct Row {
        const char* name;
        double x, y, width, height;
        bool touches;
    };
    // The player at (10, 20): its body box spans x 10.5..12.5 and y 21..23, right and bottom
    // edges outside.
    const Row rows[] = {
        {"point on the top-left corner", 10.5, 21, 0, 0, true},
        {"point just inside the bottom-right corner", 12.49, 22.99, 0, 0, true},
        {"point on the right edge", 12.5, 22, 0, 0, false},
        {"point on the bottom edge", 11, 23, 0, 0, false},
        {"point left of the box", 10.4, 22, 0, 0, false},
        {"negative size is a point", 11, 22, -1, -1, true},
        {"rectangle ending on the left edge", 9.5, 20, 1, 1, false},
        {"rectangle overlapping the top-left corner", 9.5, 20, 1.01, 1.01, true},
        {"rectangle starting on the right edge", 12.5, 21, 1, 1, false},
        {"rectangle over the whole box", 0, 0, 64, 64, true},
        {"line of zero width through the box", 11, 20, 0, 1.5, true},
    };
    place(home, 10, 20, 2);
    for (const Row& row : rows)
        EXPECT_EQ(localPlayerWorld().testBodyRect(&player, row.x, row.y, row.width, row.height), row.touches)
            << row.name;

    // On a world map the box is in map tiles.
    player.mapLevelX = 1;
    player.mapLevelY = 2;
    EXPECT_TRUE(localPlayerWorld().testBodyRect(&player, 74.5, 149, 0, 0));
    EXPECT_FALSE(localPlayerWorld().testBodyRect(&player, 10.5, 21, 0, 0));
    player.mapLevelX = 0;
    player.mapLevelY = 0;
}

TEST_F(PlayerNPCServices, APausedOrSleepingPlayerIsNotTouched) {
    place(home, 10, 20, 2);
    player.playState = 1;
    player.enabledFeatures = 0xffff;
    EXPECT_FALSE(localPlayerWorld().testBodyRect(&player, 11, 22, 0, 0)) << "paused by the pause menu";
    player.enabledFeatures = 0xffff & ~2;
    EXPECT_TRUE(localPlayerWorld().testBodyRect(&player, 11, 22, 0, 0)) << "a menu without the pause feature";
    player.playState = 0;

    TKelnoAni sleeping(TString("sleep"));
    sleeping.setStandardType(20);
    player.setAniObject(&sleeping);
    EXPECT_FALSE(localPlayerWorld().testBodyRect(&player, 11, 22, 0, 0));
    player.setAniObject(nullptr);
    EXPECT_TRUE(localPlayerWorld().testBodyRect(&player, 11, 22, 0, 0));
}

TEST_F(PlayerNPCServices, CheckMapLevelMovesToTheLevelOfTheMapCell) {
    addFile("b.kelno", textLevel({}));
    TServerLevel* map = worldMap("world.kmap", 2, 1, {"home.kelno", "b.kelno"});
    home->map = map;
    place(home, 10, 20, 2);
    player.currentMap = map;

    localPlayerWorld().checkMapLevel(&player, true);
    EXPECT_EQ(levelOfPlayer(), "home.kelno") << "the cell is the player's own level";

    // A rider's carrier crossed into the next cell: keeping the world position moves the player
    // 64 tiles back in the new level's coordinates.
    player.mapLevelX = 1;
    localPlayerWorld().checkMapLevel(&player, true);
    EXPECT_EQ(levelOfPlayer(), "b.kelno");
    EXPECT_DOUBLE_EQ(player.getlocalx(), 10 - 64);
    EXPECT_DOUBLE_EQ(player.getlocaly(), 20);
    player.currentMap = nullptr;
}

TEST_F(PlayerNPCServices, TheCarriedNPCAndTheCarryingFlag) {
    TServerNPC npc(77);
    EXPECT_EQ(localPlayerWorld().carriedNPC(&player), nullptr);
    player.clearChanged(19);
    player.clearChanged(24);
    localPlayerWorld().setCarriedNPC(&player, &npc);
    EXPECT_EQ(localPlayerWorld().carriedNPC(&player), static_cast<TKelnoVar*>(&npc));
    EXPECT_TRUE(player.carrying);
    EXPECT_TRUE(player.isChanged(19));
    EXPECT_TRUE(player.isChanged(24));

    player.clearChanged(19);
    player.clearChanged(24);
    localPlayerWorld().setCarriedNPC(&player, nullptr);
    EXPECT_EQ(localPlayerWorld().carriedNPC(&player), nullptr);
    EXPECT_FALSE(player.carrying);
    EXPECT_TRUE(player.isChanged(19));
    EXPECT_TRUE(player.isChanged(24));

    // A player that is not a local one is no local player: neither hook reaches it.
    TServerPlayer other(3);
    TPlayer* const none = localPlayerWorld().asLocalPlayer(&other);
    EXPECT_EQ(none, nullptr);
    localPlayerWorld().setCarriedNPC(none, &npc);
    EXPECT_EQ(other.carriedNPC, nullptr);
    EXPECT_EQ(localPlayerWorld().carriedNPC(none), nullptr);
}

TEST_F(PlayerNPCServices, SparringStartsWhereThePlayerStands) {
    place(home, 12.5, 33, 3);
    player.levelName = TString("arena.kelno");
    localPlayerWorld().setSparringStart(&player);
    EXPECT_EQ(player.sparringLevel, str("arena.kelno"));
    EXPECT_DOUBLE_EQ(player.sparringX, 12.5);
    EXPECT_DOUBLE_EQ(player.sparringY, 33);
    EXPECT_EQ(player.sparringDir, 3);
}

TEST_F(PlayerNPCServices, PutNPCInLevelMovesAndActivatesIt) {
    place(home, 10, 20, 2);
    TServerNPC npc(9);
    npc.setActive(false);
    localPlayerWorld().putNPCInLevel(&player, &npc);
    EXPECT_EQ(npc.level, home);
    EXPECT_GE(home->npcs.indexOf(&npc), 0);
    EXPECT_TRUE(npc.isActive());
    npc.setActive(false);
}

TEST_F(PlayerNPCServices, WhenAHitMayHurt) {
    struct Row {
        const char* name;
        int playState;
        int actionState;
        double hearts;
        int features;
        bool noPause;
        bool frozen;
        bool online;
        bool canBeHurt;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"playing", 0, 0, 3, 0xffff, false, false, false, true},
        {"already hurt", 0, 3, 3, 0xffff, false, false, false, false},
        {"dead", 2, 0, 3, 0xffff, false, false, false, false},
        {"swimming", 0, 10, 3, 0xffff, false, false, false, false},
        {"no hearts", 0, 0, 0, 0xffff, false, false, false, false},
        {"hearts not a number", 0, 0, nan, 0xffff, false, false, false, false},
        {"frozen offline", 0, 0, 3, 0xffff, false, true, false, true},
        {"frozen online", 0, 0, 3, 0xffff, false, true, true, false},
        {"menu with the pause feature", 1, 0, 3, 0xffff, false, false, false, false},
        {"menu where the level keeps play on", 1, 0, 3, 0xffff, true, false, false, true},
        {"menu without the pause feature", 1, 0, 3, 0xffff & ~2, false, false, false, true},
        {"another play state", 3, 0, 3, 0xffff, false, false, false, false},
    };
    place(home, 10, 20, 2);
    for (const Row& row : rows) {
        if (row.online) goOnline();
        player.playState = row.playState;
        player.actionState = row.actionState;
        player.hp = row.hearts;
        player.enabledFeatures = row.features;
        home->noPause = row.noPause;
        player.frozenByServer = row.frozen;
        EXPECT_EQ(netLocalPlayer().canBeHurt(&player), row.canBeHurt) << row.name;
        client.reset();
    }
    player.playState = 0;
    player.actionState = 0;
    player.frozenByServer = false;
    home->noPause = false;

    // While the server moves the player, its own rules never hurt it.
    player.hp = 3;
    net_test::ServerControlledNetwork network;
    EXPECT_FALSE(netLocalPlayer().canBeHurt(&player));
}

// An NPC's script names the local player as a player: any other player is neither hurtable nor
// hurt.
TEST_F(PlayerNPCServices, OnlyTheLocalPlayerIsHurtForAnNpc) {
    place(home, 10, 20, 2);
    TServerPlayer remote(7);
    remote.setHP(3);
    EXPECT_TRUE(netLocalPlayer().canBeHurt(&player));
    EXPECT_FALSE(netLocalPlayer().canBeHurt(&remote));
    EXPECT_FALSE(netLocalPlayer().canBeHurt(nullptr));
    netLocalPlayer().hurt(&remote, 0.5, 1, 0);
    netLocalPlayer().hurt(nullptr, 0.5, 1, 0);
    EXPECT_DOUBLE_EQ(remote.getHP(), 3);
}

}  // namespace

}  // namespace player_npc_services_test

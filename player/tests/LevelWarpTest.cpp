// The level warp of the local player on real levels, maps and the web-level cache, through a
// client without a connection that keeps what it would send: every warp packet is checked byte
// for byte. The online scenario, whose boards need the view, is view/tests/LevelWarpScenarioTest.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hooks.h"
#include "level/LevelHooks.h"
#include "net/hooks.h"
#include "player/PlayerLevelPackets.h"
#include "player/tests/LevelPacketsWorld.h"
#include "testing/ScopedSeam.h"

// Everything below is local to this file (the tests build in unity batches).
namespace level_warp_test {

using namespace level_packets_world;

namespace {

using LevelWarp = LevelWarpWorld;

TEST_F(LevelWarp, PositionsAreRoundedHalfTilesClampedIntoOneByte) {
    struct Case {
        double x, y;
        int sentX, sentY;
        double awaitedX, awaitedY;
    } cases[] = {
        {-3, 0, 27, 32, -2.5, 0},
        {-2.5, -3, 27, 26, -2.5, -3},
        {0, -4, 32, 26, 0, -3},
        {30.25, 40, 93, 112, 30.25, 40},
        {30.24, 39.74, 92, 111, 30.24, 39.74},
        {111, 0.2, 254, 32, 111, 0.2},
        // Past 111.5 the byte would wrap to another place.
        {111.5, 0, 255, 32, 111.5, 0},
        {112, 1e12, 255, 255, 112, 1e12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        warp("far.nw", c.x, c.y);
        EXPECT_EQ(sent(), (Packets{{levelWarpPacket, chars({c.sentX, c.sentY}) + "far.nw"}}));
        EXPECT_EQ(player.warpX, c.awaitedX);
        EXPECT_EQ(player.warpY, c.awaitedY);
    }
}

TEST_F(LevelWarp, ToTheCurrentLevelWhileAliveOnlyMovesWhileDeadWarpsFully) {
    TServerLevel* start = addLevel("start.nw", 50);
    place(start);
    player.pendingWarpLevel = "start.nw";
    warp("Start.NW", -5, 2);
    EXPECT_TRUE(player.pendingWarpLevel.isEmpty());
    EXPECT_EQ(player.getlocalx(), -5);
    EXPECT_EQ(player.getlocaly(), 2);
    EXPECT_FALSE(player.levelLoading);
    EXPECT_TRUE(client->leader);
    EXPECT_TRUE(sent().empty());

    // Dead (play state 2), the player warps fully: the copy in memory is offered and entered.
    player.playState = 2;
    warp("Start.NW", -5, 2);
    EXPECT_EQ(sent(),
              (Packets{{levelWarpWithTimePacket, fiveCharacters(50) + chars({27, 36}) + "start.nw"}}));
    EXPECT_EQ(player.level, start);
    EXPECT_EQ(player.playState, 0);
    EXPECT_FALSE(player.levelLoading);
}

TEST_F(LevelWarp, WithoutACopyPacketZeroAsksAndThePlayerWaitsForTheNameInLowerCase) {
    client->leader = true;
    TString name = "Levels/Start.Kelno";
    warpToLevel(*client, name, 30.5, 40);
    EXPECT_EQ(str(name), "start.kelno");
    EXPECT_EQ(sent(), (Packets{{levelWarpPacket, chars({93, 112}) + "start.kelno"}}));
    EXPECT_EQ(str(player.warpLevelName), "start.kelno");
    EXPECT_TRUE(player.levelLoading);
    EXPECT_FALSE(client->leader);
    // The level built to look into the cache went again.
    EXPECT_EQ(findLevel("start.kelno"), nullptr);
    EXPECT_EQ(levelList().count(), 0);
}

TEST_F(LevelWarp, ACopyInMemoryOrInTheCacheIsOfferedWithItsTimeAndEnteredAtOnce) {
    // The copy in memory was built only as a neighbour: the warp wants it for itself.
    TServerLevel* inMemory = addLevel("memory.nw", 123456);
    inMemory->neighbourhoodOnly = true;
    cacheLevel("disk.nw", 777);

    warp("memory.nw", 10, 10);
    EXPECT_EQ(sent(),
              (Packets{{levelWarpWithTimePacket, fiveCharacters(123456) + chars({52, 52}) + "memory.nw"}}));
    EXPECT_FALSE(inMemory->neighbourhoodOnly);
    EXPECT_FALSE(player.levelLoading);
    EXPECT_EQ(player.level, inMemory);
    EXPECT_FALSE(client->leader);

    warp("Disk.nw", 0.4, 0);
    EXPECT_EQ(sent(),
              (Packets{{levelWarpWithTimePacket, fiveCharacters(777) + chars({33, 32}) + "disk.nw"}}));
    TServerLevel* disk = findLevel("disk.nw");
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->modTime, 777);
    EXPECT_FALSE(disk->neighbourhoodOnly);
    EXPECT_EQ(player.level, disk);
    EXPECT_EQ(levelOfPlayer(), "disk.nw");
}

TEST_F(LevelWarp, InsideThePlayersMapNothingIsSentAndTheMoveIsKeyed) {
    TServerLevel* map = addMap("world.kmap", 3, 2, {"a.nw", "b.nw", "c.nw", "d.nw", "e.nw", "f.nw"});
    TServerLevel* f = addLevel("f.nw", 5);
    place(addLevel("e.nw", 4));
    player.currentMap = map;
    warp("F.nw", 10.5, 3);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(player.level, f);
    ASSERT_EQ(player.currentMap, map);
    // The key: the map's name, then the player's place on the map (its cell x 64 plus its place
    // in the level).
    TString key = "world.kmap,";
    key += player.getlocalx() + 64.0 * player.mapX;
    key += ",";
    key += player.getlocaly() + 64.0 * player.mapY;
    EXPECT_EQ(str(client->lastOwnMapWarp), str(key));
    EXPECT_EQ(player.looks, std::vector<std::string>{"to the players near by"});

    // A level off the map is announced even from the map.
    addLevel("elsewhere.nw", 6);
    warp("elsewhere.nw", 0, 0);
    EXPECT_EQ(sent(),
              (Packets{{levelWarpWithTimePacket, fiveCharacters(6) + chars({32, 32}) + "elsewhere.nw"}}));
}

TEST_F(LevelWarp, WhileHostedOrOnA3DServerOnlyTheKeyIsEmptied) {
    TServerLevel* start = addLevel("start.nw", 5);
    player.pendingWarpLevel = "start.nw";
    hostState().hostedMode = true;
    client->lastOwnMapWarp = "key";
    warp("start.nw", 1, 1);
    EXPECT_TRUE(client->lastOwnMapWarp.isEmpty());
    hostState().hostedMode = false;
    server_change::server3D = true;
    client->lastOwnMapWarp = "key";
    warp("start.nw", 1, 1);
    EXPECT_TRUE(client->lastOwnMapWarp.isEmpty());
    server_change::server3D = false;

    EXPECT_EQ(str(player.pendingWarpLevel), "start.nw");
    EXPECT_FALSE(player.levelLoading);
    EXPECT_NE(player.level, start);
    EXPECT_TRUE(sent().empty());
}

TEST_F(LevelWarp, AHostileNameIsRefusedWithOneLine) {
    for (const char* name : {"../x.nw", "/x.nw", "a\\..\\x.nw", "x\x02.nw"}) {
        SCOPED_TRACE(name);
        log.clear();
        player.pendingWarpLevel = "start.nw";
        TString given(name);
        warpToLevel(*client, given, 1, 1);
        EXPECT_EQ(str(given), name);
        // The warp request is emptied before the name is looked at.
        EXPECT_TRUE(player.pendingWarpLevel.isEmpty());
        EXPECT_EQ(log.texts("net").size(), 1u);
        EXPECT_FALSE(player.levelLoading);
        EXPECT_EQ(levelList().count(), 0);
    }
    EXPECT_TRUE(sent().empty());
}

TEST_F(LevelWarp, AHostileLevelNameFromTheServerChangesNothing) {
    give(6, "../../x.nw");
    give(14, chars({40, 40}) + "/x.nw");
    EXPECT_EQ(log.texts("net").size(), 2u);
    EXPECT_EQ(currentClient(), client.get());
    EXPECT_TRUE(client->currentLevelName.isEmpty());
    EXPECT_FALSE(player.levelLoading);
}

}  // namespace

}  // namespace level_warp_test

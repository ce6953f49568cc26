// The online scenario of the level warp: the server's packets (its boards among them) bring the
// local player into a level and its cache time, and the warps away and back use them.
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
namespace level_warp_scenario_test {

using namespace level_packets_world;

namespace {

using LevelWarp = LevelWarpWorld;

TEST_F(LevelWarp, OnlineScenarioEntersCachesAndComesBackWithTheTime) {
    std::string board;
    for (int tile = 0; tile < 4096; ++tile) {
        board += static_cast<char>(tile & 0xFF);
        board += static_cast<char>(tile >> 8);
    }
    const int64_t time = 1700001234 & 0x0FFFFFFF;
    give(14, chars({32 + 61, 32 + 80}) + "Start.nw");
    give(6, "start.nw");
    give(101, board);
    give(1, "west.nw 0 0 1 64 61 30");
    give(1, "east.nw 63 0 1 64 0 30");
    give(39, fiveCharacters(time));
    EXPECT_EQ(client->loginStage, 6);
    EXPECT_EQ(levelOfPlayer(), "start.nw");
    TServerLevel* start = player.level;
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->links.count(), 2);
    EXPECT_EQ(start->layerAt(0)->tiles[4095], 4095);
    EXPECT_EQ(client->currentLevel, start);
    EXPECT_EQ(cachedTime("start.nw"), static_cast<uint32_t>(time));

    // Away to a level the client never had: the server sends it.
    warp("other.nw", 1, 30);
    EXPECT_EQ(sent(), (Packets{{levelWarpPacket, chars({32 + 2, 32 + 60}) + "other.nw"}}));
    give(6, "other.nw");
    give(101, board);
    EXPECT_EQ(levelOfPlayer(), "other.nw");

    // And back: the copy in memory is offered with its time and entered at once.
    warp("start.nw", 61.5, 30);
    EXPECT_EQ(
        sent(),
        (Packets{{levelWarpWithTimePacket, fiveCharacters(time) + chars({32 + 123, 32 + 60}) + "start.nw"}}));
    EXPECT_FALSE(player.levelLoading);
    EXPECT_EQ(player.level, start);
}

}  // namespace

}  // namespace level_warp_scenario_test

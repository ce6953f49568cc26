// A local player is a player that other viewers' maps show too: the players' map position stays
// reachable beside the local player's own map step.
#include <gtest/gtest.h>

#include "base/TStringList.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_map_place_test {

namespace {

TEST(PlayerMapPlace, ALocalPlayerIsPlacedOnAViewersMapAndMinimap) {
    // A 3-wide world map: cell (1, 1) is index 4. The minimap names the player's level second.
    TServerLevel map(TString("world.kmap"));
    map.isMap = true;
    map.mapWidth = 3;
    map.mapHeight = 3;
    TPlayer viewer(1);
    viewer.currentMap = &map;
    viewer.minimapLevels = new TStringList();
    viewer.minimapLevels->add(TString("a.kelno"));
    viewer.minimapLevels->add(TString("cave.kelno"));
    viewer.minimapColumns = 2;

    TPlayer seen(2);
    seen.levelName = "cave.kelno";
    seen.mapX = 1;
    seen.mapY = 1;
    seen.setlocalx(10);
    seen.setlocaly(20);
    seen.offViewerMap = false;
    seen.offViewerMinimap = false;
    seen.updateMapPosition(&viewer, true);
    seen.updateMapPosition(&viewer, false);
    EXPECT_EQ(seen.worldMapX, 74);
    EXPECT_EQ(seen.worldMapY, 84);
    EXPECT_EQ(seen.minimapX, 74);
    EXPECT_EQ(seen.minimapY, 20);

    // Its own map step is still its own.
    seen.updateMapPosition(false);
    EXPECT_EQ(seen.minimapX, 74);

    // Off the viewer's map.
    viewer.currentMap = nullptr;
    seen.updateMapPosition(&viewer, true);
    EXPECT_EQ(seen.worldMapX, -1);
    EXPECT_EQ(seen.worldMapY, -1);
    delete viewer.minimapLevels;
    viewer.minimapLevels = nullptr;
}

}  // namespace
}  // namespace player_map_place_test

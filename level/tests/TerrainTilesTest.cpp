// Terrain tiles: the band and transition chosen by four corner heights, the variant of a full
// tile by the thousandths of their sum, and the script array "groundheights" over the
// thresholds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "level/TileDefinitions.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace terrain_tiles_test {

namespace {

using tiledefs::getHeightTerrainTile;
using tiledefs::groundHeights;
using tiledefs::kGroundHeightCount;

// Checks how the heights at a tile's four corners become a pixel position in the tile sheet, and
// that a script can move the thresholds behind that choice. The thresholds live in the global
// groundHeights, which the last test also writes through the script array. The fixture therefore
// saves them first, puts known values in for each test and restores the old ones when it is
// destroyed. Positions are in pixels, 16 per tile.
class TerrainTilesTest : public ::testing::Test {
protected:
    TerrainTilesTest() {
        for (int i = 0; i < kGroundHeightCount; ++i) saved_[i] = groundHeights[i];
        const double defaults[kGroundHeightCount] = {0, 3, 4, 5, 25, 55, 65};
        for (int i = 0; i < kGroundHeightCount; ++i) groundHeights[i] = defaults[i];
    }
    ~TerrainTilesTest() override {
        for (int i = 0; i < kGroundHeightCount; ++i) groundHeights[i] = saved_[i];
    }

    double saved_[kGroundHeightCount] = {};
};

struct Corners {
    float topLeft, topRight, bottomLeft, bottomRight;
};

TEST_F(TerrainTilesTest, CornerHeightsChooseTheBandAndTheVariant) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Corners corners;
        int px, py;
        int x, y;
    };
    // In these values a full tile of band b lies in block b + 1: even blocks start at y 0, odd
    // ones at y 256, and each pair lies 256 further right. Variants run eight to a row, and n
    // thousandths below 63 give variant n + 1. So 30.03125 + 90 = 120.03125 has 31, and variant 32
    // is column 0, row 4, at (512, 256 + 64). From 63 on, the position counts from row 4: (3, 1)
    // gives (512 + 48, 256 + 80).
    const Case cases[] = {
        {"all at 30: band 4 full, variant 1", {30, 30, 30, 30}, 0, 0, 528, 256},
        {"top-left 30, the others 4.5: band 4's transition; lower bands not asked",
         {30, 4.5f, 4.5f, 4.5f},
         0,
         0,
         672,
         32},
        {"thousandths 31 pick variant 32", {30.03125f, 30, 30, 30}, 0, 0, 512, 320},
        {"thousandths of 63 and more fall back to the position", {30.5f, 30, 30, 30}, 3, 1, 560, 336},
        {"band 0 full with the fallback", {0.5f, 0, 0, 0}, 2, 3, 32, 368},
        {"below every threshold: block 0", {-1, -1, -1, -1}, 0, 0, 16, 0},
        {"above every threshold: band 6 full", {70, 70, 70, 70}, 0, 0, 784, 256},
        {"band 6's transition", {70, 60, 60, 60}, 0, 0, 928, 32},
        {"a NaN corner counts as below", {nan, 30, 30, 30}, 0, 0, 704, 32},
        {"NaN everywhere", {nan, nan, nan, nan}, 0, 0, 16, 0},
        {"infinite heights", {inf, inf, inf, inf}, 0, 0, 784, 256},
        {"a huge fallback position saturates",
         {0.5f, 0, 0, 0},
         2147483647,
         -2147483647,
         2147483647,
         -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Point2I at = getHeightTerrainTile(c.corners.topLeft, c.corners.topRight, c.corners.bottomLeft,
                                                c.corners.bottomRight, c.px, c.py);
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.y);
    }
}

TEST_F(TerrainTilesTest, EachCornerMaskHasItsTransitionTile) {
    // Band 1 (threshold 3): its transitions lie in block 1's right half, at (128, 256).
    struct Case {
        int mask, column, row;
    };
    // Masks 0 and 15 are left out, since they give full tiles. Mask 8, the top-left corner alone,
    // is column 2, row 2, so (128 + 32, 256 + 32). The band 4 transition above uses the same cell:
    // 672 = 640 + 32.
    const Case cases[] = {{1, 0, 0}, {2, 2, 0}, {3, 1, 0},  {4, 0, 2},  {5, 0, 1},  {6, 3, 0},  {7, 4, 2},
                          {8, 2, 2}, {9, 4, 0}, {10, 2, 1}, {11, 3, 2}, {12, 1, 2}, {13, 4, 1}, {14, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // A set bit gives 3.5, between thresholds 3 and 4, so band 1 is the highest band reached.
        // A clear bit gives 0, which misses band 1 but still reaches band 0.
        auto height = [&](int bit) { return (c.mask & bit) ? 3.5f : 0.0f; };
        const Point2I at = getHeightTerrainTile(height(8), height(4), height(2), height(1), 0, 0);
        EXPECT_EQ(at.x, 128 + c.column * 16);
        EXPECT_EQ(at.y, 256 + c.row * 16);
    }
}

TEST_F(TerrainTilesTest, TheGroundHeightsArrayIsMadeOnceAndResetEveryTime) {
    testing_support::TestUniverse universe;
    TScriptUniverse* world = universe.open();
    tiledefs::resetGroundHeights();
    TKelnoVar* array = world->findVar("groundheights");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->getArraySize(), kGroundHeightCount);
    EXPECT_EQ(std::string(array->readString().text()), "0,3,4,5,25,55,65");

    // A script writes the first two thresholds; the tiles follow them.
    const Point2I before = getHeightTerrainTile(2.5f, 2.5f, 2.5f, 2.5f, 0, 0);
    // Two values leave the other five thresholds alone. At 2.5 the highest threshold reached moves
    // from index 0 (below 3) to index 1 (now 2), so the full tile moves from block 1 at (0, 256)
    // to block 2 at (256, 0). The sum 10 has no thousandths, hence variant 1 and the extra 16 in
    // x.
    array->writeString("1,2");
    const std::vector<double> written(groundHeights, groundHeights + kGroundHeightCount);
    EXPECT_EQ(written, (std::vector<double>{1, 2, 4, 5, 25, 55, 65}));
    const Point2I after = getHeightTerrainTile(2.5f, 2.5f, 2.5f, 2.5f, 0, 0);
    EXPECT_EQ(before.x, 16);
    EXPECT_EQ(before.y, 256);
    EXPECT_EQ(after.x, 272);
    EXPECT_EQ(after.y, 0);

    // Reset again: the same array, the values back.
    tiledefs::resetGroundHeights();
    // Pointers are compared: a variable looked up before a reset must stay the one in use after
    // it.
    EXPECT_EQ(world->findVar("groundheights"), array);
    EXPECT_EQ(std::string(array->readString().text()), "0,3,4,5,25,55,65");
    EXPECT_EQ(array->getArrayCellFloat(1), 3);

    // Without a universe the values are still reset.
    universe.close();
    groundHeights[0] = 9;
    tiledefs::resetGroundHeights();
    EXPECT_EQ(groundHeights[0], 0);
}

}  // namespace

}  // namespace terrain_tiles_test

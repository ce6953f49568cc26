// Screen points as level positions on the real local player and real levels of its 3 x 3
// neighbourhood, on a world map with heights: flat and raised ground, the column's floor, grid
// places at and beyond the edge of int's range, and the world coordinates of a point.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "client/SessionState.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "session/ScreenToLevel.h"

// Everything below is local to this file (the tests build in unity batches).
namespace screen_to_level_test {

namespace {

constexpr int kCorners = TServerLevel::kHeightSide * TServerLevel::kHeightSide;

// The local player on the middle level of column 1 of its neighbourhood, with the levels above
// and below it: tiles (0..63, -64..127) relative to its level. Every level is flat until a test
// raises it.
class ScreenToLevel : public ::testing::Test {
protected:
    ScreenToLevel() {
        map_.isMap = true;
        map_.hasHeightMap = true;
        // The corner heights are those of the local player's neighbourhood.
        localPlayers().insert(0, &player_);
        for (int row = 0; row < 3; ++row) cover(1, row);
        player_.level = player_.levelGrid[slot(1, 1)];
    }
    ~ScreenToLevel() override {
        localPlayers().remove(&player_);
        player_.level = nullptr;
        player_.levelGrid = {};
    }

    static size_t slot(int column, int row) { return static_cast<size_t>(column * 3 + row); }

    // Puts a flat level of the map into the neighbourhood's slot (column, row: 0 to 2).
    void cover(int column, int row) {
        auto& level = levels_[slot(column, row)];
        if (!level) {
            level = std::make_unique<TServerLevel>("level.lvl");
            level->map = &map_;
            level->heights = new float[kCorners]();
        }
        player_.levelGrid[slot(column, row)] = level.get();
    }
    void uncover(int column, int row) { player_.levelGrid[slot(column, row)] = nullptr; }

    // Every corner of every level at that height.
    void raiseAll(float height) {
        for (auto& level : levels_) {
            if (level) std::fill_n(level->heights, kCorners, height);
        }
    }

    double lifted(double x, double y) {
        Game_liftForGroundHeights(&player_, x, y);
        return y;
    }

    TServerLevel map_{"world.kmap"};
    std::array<std::unique_ptr<TServerLevel>, 9> levels_;
    TPlayer player_{1};
};

TEST_F(ScreenToLevel, FlatGroundKeepsEveryRow) {
    for (double y : {-3.5, 0.0, 0.25, 7.99, 63.5}) EXPECT_DOUBLE_EQ(lifted(0.5, y), y) << y;
}

TEST_F(ScreenToLevel, RaisedTilesClaimThePointsOfTheirPicture) {
    raiseAll(1);
    // Tile row 5 is drawn from 4 to 5: a point just below the raised top edge belongs to row 5.
    EXPECT_NEAR(lifted(0.5, 4.01), 5.01, 1e-9);
    EXPECT_NEAR(lifted(0.5, 5.0), 6.0, 1e-9);
}

TEST_F(ScreenToLevel, ColumnsUseATrueFloorWithABias) {
    uncover(1, 0);
    uncover(1, 2);
    raiseAll(1);
    EXPECT_NEAR(lifted(-0.00005, 1.5), 2.5, 1e-9) << "column 0";
    EXPECT_DOUBLE_EQ(lifted(-0.5, 1.5), 1.5) << "column -1 has no level here";
    cover(0, 1);
    raiseAll(1);
    EXPECT_NEAR(lifted(-0.5, 1.5), 2.5, 1e-9);
    EXPECT_DOUBLE_EQ(lifted(std::nan(""), 1.5), 1.5) << "NaN lifts nothing";

    // A grid place from a map file far out of range: the world tile is worked without overflow.
    // Up to the edge of int's range the heights are found; beyond it the tile saturates to one
    // no level of the neighbourhood holds, and the row stays.
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* name;
        int gridColumn;
        int gridRow;
        double lifted;
    };
    const Case cases[] = {
        {"at the edge of int's range", (kMax - 127) / 64, (kMin + 64) / 64, 2.5},
        {"beyond it", kMax, kMin, 1.5},
    };
    for (const Case& c : cases) {
        player_.mapX = c.gridColumn;
        player_.mapY = c.gridRow;
        EXPECT_NEAR(lifted(-0.5, 1.5), c.lifted, 1e-9) << c.name;
    }
}

TEST_F(ScreenToLevel, WorldCoordinatesOfAPoint) {
    player_.mapLevelX = 1;
    player_.mapLevelY = 2;
    player_.viewOriginX = 3;
    player_.viewOriginY = 4;
    EXPECT_DOUBLE_EQ(Game_screenToWorldX(&player_, 32), 64 + 3 + 2);
    EXPECT_DOUBLE_EQ(Game_screenToWorldY(&player_, 32, 48), 128 + 4 + 3);
    player_.level = nullptr;
    raiseAll(1);
    EXPECT_DOUBLE_EQ(Game_screenToWorldY(&player_, 0, 8), 128 + 4 + 0.5) << "no current level: plain scale";
    EXPECT_DOUBLE_EQ(Game_screenToWorldX(nullptr, 32), 2);
    EXPECT_DOUBLE_EQ(Game_screenToWorldY(nullptr, 0, 8), 0.5);
}

}  // namespace

}  // namespace screen_to_level_test

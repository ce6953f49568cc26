#include <gtest/gtest.h>

#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"

namespace {

TEST(LevelModel, NewLevelHasOneBoardLayerOfZeros) {
    TServerLevel level("Dir/Town_A.LVL");
    EXPECT_EQ(level.name, TString("town_a.lvl"));
    ASSERT_EQ(level.getLayerCount(), 1);
    EXPECT_EQ(level.layerAt(0)->tiles[4095], 0);
}

}  // namespace

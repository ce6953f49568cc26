#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FolderScan.h"
#include "client/ScreenToLevel.h"
#include "graphics/TWindow.h"
#include "session/FrontEndInput.h"
#include "session/Game.h"
#include "session/WindowKeys.h"
#include "session/WorldViewInput.h"
#include "session/tests/InputTestSupport.h"
#include "session/tests/WorldViewKeyEvents.h"

namespace {

using input_test::FakeControl;
using input_test::InputWorld;
using input_test::str;
using Texts = std::vector<std::string>;

using session_test::key;

// Keys and buttons on a real local player (events, the details flag, emoticons, the weapon
// grid, trigger actions, the menu pages and the wheel): session_world.WorldViewKeys and
// session_world.WorldViewMouse.
class WindowKeys : public InputWorld {};

TEST_F(WindowKeys, AltSwitchesAreConsumedAndNotRecorded) {
    addLocalPlayer();
    showBandwidth = false;
    showFps = false;
    EXPECT_TRUE(Game_onKeyDown(key('4', 0x10)));
    EXPECT_TRUE(showBandwidth);
    EXPECT_TRUE(Game_onKeyDown(key('4', 0x10, "", true))) << "a repeat";
    EXPECT_TRUE(showBandwidth);
    EXPECT_TRUE(Game_onKeyDown(key('4', 0x10)));
    EXPECT_FALSE(showBandwidth);
    EXPECT_TRUE(Game_onKeyDown(key('4', 0x10)));
    EXPECT_TRUE(Game_onKeyDown(key('5', 0x10)));
    EXPECT_FALSE(showBandwidth);
    EXPECT_TRUE(showFps);
    EXPECT_TRUE(Game_onKeyDown(key('3', 0x10)));
    EXPECT_FALSE(isKeyDown('3'));
    EXPECT_FALSE(isKeyDown('4'));
    EXPECT_FALSE(isKeyDown('5'));
    // Alt+3 switches the names flag of a real local player: session_world.MapInputWorld.
    EXPECT_TRUE(calls.empty());
    showFps = false;
}

TEST_F(WindowKeys, TheWalkPath) {
    // The key road as the platform's queue feeds it; the local player reads the actions each
    // frame with focus set.
    auto frame = [] { return isGameKeyDown(0, true); };
    focusWorldView();
    deliverKeyEvent(1, 38, "", 0);
    EXPECT_TRUE(frame());
    EXPECT_TRUE(frame()) << "held over frames";
    FakeControl textField{"NameField", "GuiTextEditCtrl"};
    focusInside(textField);
    EXPECT_FALSE(frame()) << "a text field has the keyboard";
    focusWorldView();
    EXPECT_TRUE(frame());
    deliverKeyEvent(2, 38, "", 0);
    EXPECT_FALSE(frame());

    // Typed text alone (code 0) never drives a binding left on code 0.
    setControlBinding(7, 0, 0);
    deliverKeyEvent(1, 0, "m", 0);
    EXPECT_FALSE(isGameKeyDown(7, false));
    // Tab with a canvas that takes it for focus traversal: session_world.WindowKeysOnCanvas.
    deliverKeyEvent(1, 9, "", 0);
    EXPECT_TRUE(isGameKeyDown(8, false));
}

class ScreenToLevel : public InputWorld {
protected:
    ScreenToLevel() {
        player_ = addLocalPlayer();
        place.hasLevel = true;
        for (int ty = -64; ty <= 127; ++ty) coveredTiles.emplace_back(0, ty);
    }
    double lifted(double x, double y) {
        Game_liftForGroundHeights(player_, x, y);
        return y;
    }
    TKelnoVar* player_ = nullptr;
};

TEST_F(ScreenToLevel, FlatGroundKeepsEveryRow) {
    for (double y : {-3.5, 0.0, 0.25, 7.99, 63.5}) EXPECT_DOUBLE_EQ(lifted(0.5, y), y) << y;
}

TEST_F(ScreenToLevel, RaisedTilesClaimThePointsOfTheirPicture) {
    cornerHeights = {1, 1, 1, 1};
    // Tile row 5 is drawn from 4 to 5: a point just below the raised top edge belongs to row 5.
    EXPECT_NEAR(lifted(0.5, 4.01), 5.01, 1e-9);
    EXPECT_NEAR(lifted(0.5, 5.0), 6.0, 1e-9);
}

TEST_F(ScreenToLevel, ColumnsUseATrueFloorWithABias) {
    coveredTiles.clear();
    coveredTiles.emplace_back(0, 2);
    cornerHeights = {1, 1, 1, 1};
    EXPECT_NEAR(lifted(-0.00005, 1.5), 2.5, 1e-9) << "column 0";
    EXPECT_DOUBLE_EQ(lifted(-0.5, 1.5), 1.5) << "column -1 has no level here";
    coveredTiles.emplace_back(-1, 2);
    EXPECT_NEAR(lifted(-0.5, 1.5), 2.5, 1e-9);
    EXPECT_DOUBLE_EQ(lifted(std::nan(""), 1.5), 1.5) << "NaN lifts nothing";
    // A grid place from a level file far out of range asks for a clamped tile, without overflow.
    place.gridColumn = std::numeric_limits<int>::max();
    place.gridRow = std::numeric_limits<int>::min();
    EXPECT_NEAR(lifted(-0.5, 1.5), 2.5, 1e-9);
}

TEST_F(ScreenToLevel, WorldCoordinatesOfAPoint) {
    place.levelColumn = 1;
    place.levelRow = 2;
    place.scrollX = 3;
    place.scrollY = 4;
    EXPECT_DOUBLE_EQ(Game_screenToWorldX(player_, 32), 64 + 3 + 2);
    EXPECT_DOUBLE_EQ(Game_screenToWorldY(player_, 32, 48), 128 + 4 + 3);
    place.hasLevel = false;
    cornerHeights = {1, 1, 1, 1};
    EXPECT_DOUBLE_EQ(Game_screenToWorldY(player_, 0, 8), 128 + 4 + 0.5) << "no current level: plain scale";
    EXPECT_DOUBLE_EQ(Game_screenToWorldY(nullptr, 0, 8), 0.5);
}

}  // namespace

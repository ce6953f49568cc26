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
#include "session/tests/PeerClient.h"
#include "session/tests/InputTestSupport.h"

namespace {

using input_test::FakeControl;
using input_test::InputWorld;
using input_test::str;
using Texts = std::vector<std::string>;

WorldViewKeyEvent key(int code, int modifiers = 0, const char* text = "", bool repeat = false) {
    WorldViewKeyEvent event;
    event.keyCode = static_cast<uint16_t>(code);
    event.modifiers = static_cast<uint8_t>(modifiers);
    event.text = text;
    event.trailing = -1;
    event.repeat = repeat;
    return event;
}

class WindowKeys : public InputWorld {};

TEST_F(WindowKeys, ReleasesClearTheKeyStateAndTheDetailsFlag) {
    addLocalPlayer();
    setKeyState('R', true);
    detailsFlag = true;
    EXPECT_FALSE(Game_onKeyUp(key('R')));
    EXPECT_FALSE(isKeyDown('R'));
    EXPECT_FALSE(detailsFlag);
    // A release a control of the canvas took: session_world.WindowKeysOnCanvas.
}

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

TEST_F(WindowKeys, KeyDownRaisesKeyPressedAndRecordsTheKey) {
    addLocalPlayer();
    struct Case {
        const char* name;
        WorldViewKeyEvent event;
        Texts events;
    };
    const std::vector<Case> cases = {
        {"Shift+A with its text", key('A', 0x01, "A"), {"event 16 321,A,-1"}},
        {"a control character is no text", key('X', 0, "\t"), {"event 16 88,,-1"}},
        {"code 0 with a control character", key(0, 0, "\t"), {}},
        {"code 0 with printable text", key(0, 0, "e"), {"event 16 0,e,-1"}},
        {"Ctrl+letter shows its emoticon", key('E', 0x04), {"emoticon e"}},
        {"Ctrl+digit goes on", key('2', 0x04), {"event 16 562,,-1"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        Game_onKeyDown(c.event);
        EXPECT_EQ(calls, c.events) << c.name;
    }
    EXPECT_TRUE(isKeyDown('X'));
    EXPECT_FALSE(isKeyDown('E')) << "an emoticon key is consumed";

    calls.clear();
    menuState = 1;
    menuPage = 1;
    Game_onKeyDown(key('Q', 0, "q"));
    EXPECT_TRUE(calls.empty()) << "the map page keeps its keys";
    menuPage = 2;
    Game_onKeyDown(key(46));
    Game_onKeyDown(key(13));
    Game_onKeyDown(key(13, 0x01));
    EXPECT_EQ(calls, (Texts{"drop weapon", "navigate 4"}));
    menuState = 0;

    features = 0x8;
    Game_onKeyDown(key('R'));
    EXPECT_TRUE(detailsFlag);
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

class MouseInput : public InputWorld {
protected:
    MouseInput() {
        addCanvas(nullptr);
        addLocalPlayer();
        place.levelColumn = 2;
        place.levelRow = 1;
        place.scrollX = 10;
        place.scrollY = 5;
        viewArea = RectI{16, 32, 320, 240};
        *canvases[0]->pointer(0) = Point2I{16 + 48, 32 + 64};  // 3 and 4 tiles into the view
    }
};

TEST_F(MouseInput, PressesRaiseMouseDownWithDoublesOnEvenCounts) {
    for (int clicks = 1; clicks <= 4; ++clicks) Game_onMouseButton(0, true, clicks, 0);
    EXPECT_EQ(callsStartingWith("event"), (Texts{"event 10 left", "event 10 left", "event 10 double",
                                                 "event 10 left", "event 10 left", "event 10 double"}));
    calls.clear();
    Game_onMouseButton(2, false, 1, 0);
    Game_onMouseButton(1, true, 1, 0);
    EXPECT_TRUE(middleButtonDown);
    Game_onMouseButton(1, false, 1, 0);
    EXPECT_FALSE(middleButtonDown);
    Game_onMouseButton(5, true, 1, 0);
    EXPECT_EQ(callsStartingWith("event"), (Texts{"event 11 right", "event 10 middle", "event 11 middle"}));
}

TEST_F(MouseInput, LeftPressesTriggerAtTheWorldPointAndGoToTheServer) {
    Game_onMouseButton(0, true, 2, 0);
    EXPECT_EQ(callsStartingWith("action"), (Texts{"action leftmouse 141 73", "action doublemouse 141 73"}));
    // Online the server gets both at the level-local point 13, 9 (half tiles + 32: ':' and '2'),
    // and nothing of the press made offline.
    client_test::PeerClient server;
    ASSERT_NE(server.open(player.get(), 2), nullptr);
    calls.clear();
    connected = true;
    Game_onMouseButton(0, true, 2, 0);
    const auto sent = server.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, 38);
    EXPECT_EQ(sent[0].data, "   :2leftmouse");
    EXPECT_EQ(sent[1].id, 38);
    EXPECT_EQ(sent[1].data, "   :2doublemouse");
}

TEST_F(MouseInput, MenuPagesTakePresses) {
    menuState = 1;
    menuPage = 3;
    for (int button : {0, 1, 2}) Game_onMouseButton(button, true, 1, 0);
    EXPECT_EQ(calls, (Texts{"game action 2", "game action 7", "game action 0"}));
    calls.clear();
    menuPage = 2;
    Game_onMouseButton(0, true, 1, 0);
    EXPECT_EQ(calls.front(), "select weapon 64 96");
    EXPECT_EQ(callsStartingWith("event"), Texts{"event 10 left"}) << "nothing selected: the press goes on";
    calls.clear();
    platformHooks().hostedMode = true;
    Game_onMouseButton(0, true, 1, 0);
    EXPECT_TRUE(callsStartingWith("select").empty()) << "hosted mode skips the menu";
}

TEST_F(MouseInput, WheelStepsCountAndRaiseOutsideTheMenuPages) {
    Game_onMouseWheel(true);
    Game_onMouseWheel(true);
    Game_onMouseWheel(false);
    EXPECT_EQ(mouseWheelDelta, 1);
    EXPECT_EQ(calls, (Texts{"event 12 ", "event 12 ", "event 12 "}));
    calls.clear();
    menuState = 1;
    menuPage = 1;
    Game_onMouseWheel(false);
    EXPECT_EQ(mouseWheelDelta, 0);
    EXPECT_TRUE(calls.empty());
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

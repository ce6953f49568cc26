#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FolderScan.h"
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

}  // namespace

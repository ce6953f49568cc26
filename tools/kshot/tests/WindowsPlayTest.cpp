// The demo's windows as a player meets them: a press goes to the topmost window under the
// pointer only, every window of the skin shows its title bar, caption and close box, and the
// close box closes it; and wherever the keyboard was, once a window or the message box is closed
// (or while the "Games" window is up) the arrow keys walk the player again. A walk is seen on the
// road the player starts on: holding right for 18 frames takes the view past it. Every picture
// goes under $KELNO_TEST_PNG_DIR as windows_*.png.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/TempDir.h"
#include "tools/kshot/tests/DemoGames.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_windows_test {

namespace {

using namespace kshot_test;

const std::string kDemoScenario = std::string(KELNO_DEMO_PEER_DIR) + "/offlinetutorial_b-2.peer";

// The "Games" window's close box as kshot taps it.
const char* const kGamesCloseBox = "318,80@8";

// The "Games" window, (150, 70) to (330, 230); its caption bar is the top 20 pixels.
const Rect kGamesWindow{150, 70, 180, 160};
const Rect kGamesCaption{154, 72, 150, 14};
// The message box, (90, 60) to (390, 260): its caption, its OK button and its close box.
const Rect kBoxCaption{94, 62, 270, 14};
const char* const kBoxOk = "244,231@3";
const char* const kBoxCloseBox = "380,70@3";
// The private-message window of the online demo: its reply entry and its frame's close box.
const char* const kPmInput = "75,190@2";
const char* const kPmClose = "196,104@4";

// The keys go down before this frame, after the windows' taps.
const char* const kKeysAt = "8";
const char* const kFrames = "30";

// The start's road, below the windows and the box.
const Rect kRoad{212, 262, 56, 20};

bool isBluish(Rgb c) {
    return c.b > c.r + 40 && c.b > c.g + 20;
}

bool isSandy(Rgb c) {
    return c.r > 150 && c.r > c.g && c.g > c.b + 20;
}

bool isWhite(Rgb c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}

bool walked(const Picture& picture) {
    return countPixels(picture, kRoad, isSandy) < kRoad.width * kRoad.height / 5;
}

Picture shot(const testing_support::TempDir& folder, const std::string& name,
             std::vector<std::string> arguments) {
    return runShot(folder, name, std::move(arguments), "windows_" + name);
}

std::vector<std::string> refusedConnection(const testing_support::TempDir& folder) {
    return {"--peer", folder.write("refused.peer", "listen login\nunlisten login\n"), "--until", "offline"};
}

TEST(KshotWindows, APressOnThePoolTableStaysWithThePoolWindow) {
    testing_support::TempDir folder;
    // The cloth in the table's bottom right corner lies over the "Games" button.
    const Picture pressed =
        shot(folder, "pool_corner",
             {"--frames", "14", "--click", kOpenGames, "--click", kPoolEntry, "--click", "460,305@10"});
    ASSERT_FALSE(pressed.empty());
    EXPECT_LT(countPixels(pressed, kGamesWindow, isBluish), kGamesWindow.width * kGamesWindow.height / 4)
        << "the press went through the pool window to the Games button";
}

TEST(KshotWindows, TheSkinFramesTheGamesWindowAndItsCloseBoxClosesIt) {
    testing_support::TempDir folder;
    const Picture open = shot(folder, "games_frame", {"--frames", "6", "--click", kOpenGames});
    const Picture closed =
        shot(folder, "games_closed", {"--frames", "12", "--click", kOpenGames, "--click", kGamesCloseBox});
    ASSERT_FALSE(open.empty());
    ASSERT_FALSE(closed.empty());
    // The caption bar with the white caption "Games" on it, the red close box at its right end.
    EXPECT_GT(countPixels(open, kGamesCaption, isBluish), kGamesCaption.width * kGamesCaption.height / 2);
    EXPECT_GT(countPixels(open, kGamesCaption, isWhite), 20) << "no caption";
    const Rect closeBox{312, 74, 14, 14};
    EXPECT_GT(countPixels(open, closeBox, [](Rgb c) { return c.r > c.g + 80 && c.r > c.b + 80; }), 40)
        << "no close box";
    EXPECT_LT(countPixels(closed, kGamesWindow, isBluish), kGamesWindow.width * kGamesWindow.height / 4)
        << "the close box left the window open";
}

TEST(KshotWindows, TheMessageBoxShowsTheSkinsFrame) {
    testing_support::TempDir folder;
    std::vector<std::string> arguments = refusedConnection(folder);
    arguments.insert(arguments.end(), {"--frames", "3"});
    const Picture box = shot(folder, "message_box", arguments);
    ASSERT_FALSE(box.empty());
    EXPECT_GT(countPixels(box, kBoxCaption, isBluish), kBoxCaption.width * kBoxCaption.height / 2);
    EXPECT_GT(countPixels(box, kBoxCaption, isWhite), 20) << "no caption";
    // The text stays white on the box's own panel.
    EXPECT_GT(countPixels(box, {94, 84, 292, 40}, isWhite), 100) << "the box's text is not white";
}

TEST(KshotWindows, TheArrowsWalkOnceTheWindowHoldingTheKeyboardIsGone) {
    struct Case {
        const char* name;
        bool online;
        std::vector<std::string> taps;
    };
    const Case cases[] = {
        {"nothing_open", false, {}},
        {"games_window_up", false, {kOpenGames}},
        {"games_window_closed", false, {kOpenGames, kGamesCloseBox}},
        {"message_box_ok", true, {kBoxOk}},
        {"message_box_close_box", true, {kBoxCloseBox}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir folder;
        std::vector<std::string> arguments;
        if (c.online) arguments = refusedConnection(folder);
        for (const std::string& tap : c.taps) arguments.insert(arguments.end(), {"--click", tap});
        arguments.insert(arguments.end(), {"--frames", kFrames, "--keys", "right", "--keys-at", kKeysAt});
        const Picture picture = shot(folder, std::string("walk_") + c.name, arguments);
        ASSERT_FALSE(picture.empty());
        EXPECT_TRUE(walked(picture)) << "the arrows did not walk";
    }
}

// The online demo's second player writes to the player: a press in the reply entry gives it the
// keyboard, the close box of its frame hides the window, and the arrows walk.
TEST(KshotWindows, TheArrowsWalkAfterThePrivateMessageWindowCloses) {
    testing_support::TempDir folder;
    const Picture picture =
        shot(folder, "walk_pm_closed",
             {"--peer", kDemoScenario, "--until", "played", "--click", kPmInput, "--click", kPmClose,
              "--frames", kFrames, "--keys", "right", "--keys-at", kKeysAt});
    ASSERT_FALSE(picture.empty());
    EXPECT_TRUE(walked(picture)) << "the arrows did not walk";
}

}  // namespace

}  // namespace kshot_windows_test

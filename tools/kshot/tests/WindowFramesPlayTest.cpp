// Every window of the demo as a player meets it, framed by the demo's skin: the private-message
// window of the online demo and the four games' windows show the skin's title bar with a caption
// and a close box clear of their own controls; a click on the close box closes the window, and
// the arrow keys walk the player again. The item list is the world view's own page (drawn from
// the letters image, not a window): its key opens it, the same key or Enter closes it, and the
// arrows walk again. A walk is seen on the road the player starts on, as in WindowsPlayTest.cpp.
// Every picture goes under $KELNO_TEST_PNG_DIR as frames_*.png.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/TempDir.h"
#include "tools/kshot/tests/DemoGames.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_window_frames_test {

namespace {

using namespace kshot_test;

const std::string kDemoScenario = std::string(KELNO_DEMO_PEER_DIR) + "/offlinetutorial_b-2.peer";

// The start's road, below the windows.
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

bool isCloseBoxRed(Rgb c) {
    return c.r > c.g + 80 && c.r > c.b + 80;
}

bool isPaper(Rgb c) {
    return c.r > 200 && c.g > 190 && c.b > 150;
}

bool walked(const Picture& picture) {
    return countPixels(picture, kRoad, isSandy) < kRoad.width * kRoad.height / 5;
}

// One window: how it is opened, where its frame's bar and close box lie once open.
struct Window {
    const char* name;
    bool online;
    std::vector<std::string> opening;  // --click taps before the window is looked at
    int openFrame;                     // the frame after which it is up
    Rect bar;                          // a stretch of the caption bar
    Rect closeBox;
};

// The skin's close box: 16 x 16, 20 pixels in from the window's right edge, 2 below its top. Its
// red shows in 156 of those pixels when nothing lies over it.
Rect closeBoxOf(int windowX, int windowY, int windowWidth) {
    return {windowX + windowWidth - 20, windowY + 2, 16, 16};
}
constexpr int kWholeCloseBox = 150;

std::string centreTap(Rect r, int frame) {
    return std::to_string(r.x + r.width / 2) + "," + std::to_string(r.y + r.height / 2) + "@" +
           std::to_string(frame);
}

const Window kWindows[] = {
    // The online demo's second player writes at once; a press in the reply entry first gives the
    // window the keyboard. The window: 210 x 120 at (4, 92).
    {"pm", true, {"75,190@2"}, 3, {8, 94, 150, 16}, closeBoxOf(4, 92, 210)},
    // The games' windows over the whole view.
    {"pool", false, {kOpenGames, kPoolEntry}, 8, {4, 2, 440, 16}, closeBoxOf(0, 0, 480)},
    {"bomb_maze", false, {kOpenGames, kBombMazeEntry}, 8, {4, 2, 440, 16}, closeBoxOf(0, 0, 480)},
    {"shooter", false, {kOpenGames, kShooterEntry}, 8, {4, 2, 440, 16}, closeBoxOf(0, 0, 480)},
    // The tennis window: 472 x 296 at (4, 6).
    {"tennis", false, {kOpenGames, kTennisEntry}, 8, {8, 8, 360, 16}, closeBoxOf(4, 6, 472)},
};

TEST(KshotWindowFrames, EachWindowShowsTheSkinsFrameAndItsCloseBoxClosesIt) {
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        testing_support::TempDir folder;
        std::vector<std::string> arguments;
        if (w.online) arguments = {"--peer", kDemoScenario, "--until", "played"};
        for (const std::string& tap : w.opening) arguments.insert(arguments.end(), {"--click", tap});
        const int closeAt = w.openFrame + 2;
        const int keysAt = closeAt + 4;
        const std::string open = folder.file("open.png");
        arguments.insert(arguments.end(),
                         {"--picture", std::to_string(w.openFrame) + ":" + open, "--click",
                          centreTap(w.closeBox, closeAt), "--frames", std::to_string(keysAt + 22), "--keys",
                          "right", "--keys-at", std::to_string(keysAt)});
        const Picture closed =
            runShot(folder, "closed", arguments, std::string("frames_") + w.name + "_closed");
        const Picture up = readPicture(open);
        ASSERT_FALSE(up.empty());
        ASSERT_FALSE(closed.empty());
        writeForALook(std::string("frames_") + w.name + "_open", up);

        // The caption bar in the skin's blue with a white caption on it, the red close box whole at
        // its right end: none of the window's own controls lies over it.
        EXPECT_GT(countPixels(up, w.bar, isBluish), w.bar.width * w.bar.height / 3) << "no caption bar";
        EXPECT_GT(countPixels(up, w.bar, isWhite), 20) << "no caption";
        EXPECT_GT(countPixels(up, w.closeBox, isCloseBoxRed), kWholeCloseBox)
            << "no close box, or hidden in part";

        // Its click closed the window (its bar is gone) and gave the keys back to the game.
        EXPECT_LT(countPixels(closed, w.closeBox, isCloseBoxRed), 10) << "the close box left the window open";
        EXPECT_TRUE(walked(closed)) << "the arrows did not walk";
    }
}

// The item list opens on its key, "q"; what closes it: the same key, and Enter (the item action on
// the entry under the cursor). Once closed the arrows walk.
TEST(KshotWindowFrames, TheItemListClosesOnItsKeyAndTheArrowsWalkAgain) {
    // The list's light page under its entries, over the grass and the road.
    const Rect kListPaper{60, 190, 360, 60};
    struct Case {
        const char* name;
        const char* closingTap;
    };
    const Case cases[] = {{"itemlist_key", "q@8"}, {"enter", "enter@8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir folder;
        const std::string open = folder.file("open.png");
        const Picture closed = runShot(folder, "closed",
                                       {"--tap", "q@4", "--picture", std::string("6:") + open, "--tap",
                                        c.closingTap, "--frames", "34", "--keys", "right", "--keys-at", "12"},
                                       std::string("frames_item_list_") + c.name + "_closed");
        const Picture up = readPicture(open);
        ASSERT_FALSE(up.empty());
        ASSERT_FALSE(closed.empty());
        writeForALook(std::string("frames_item_list_") + c.name + "_open", up);
        EXPECT_GT(countPixels(up, kListPaper, isPaper), kListPaper.width * kListPaper.height / 2)
            << "no item list";
        EXPECT_TRUE(walked(closed)) << "the list stayed or the arrows did not walk";
    }
}

}  // namespace

}  // namespace kshot_window_frames_test

// The demo's button captions as a player sees them: in the middle of their buttons, the "Games"
// button and the "Games" window's four, the message box's "OK", and the private-message window's
// "Send" (its close box is the frame's, which WindowFramesPlayTest looks at). The caption is found by its
// light pixels on the button's blue; the middle of their bounding box must lie within two pixels of the
// button's middle each way. A player whose options file names no skin that is here still sees the "Games"
// button as a button. Every picture goes under $KELNO_TEST_PNG_DIR as captions_*.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/TempDir.h"
#include "tools/kshot/tests/DemoGames.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_captions_test {

namespace {

using namespace kshot_test;

const std::string kDemoScenario = std::string(KELNO_DEMO_PEER_DIR) + "/offlinetutorial_b-2.peer";

// The buttons on screen.
const Rect kGamesButton{410, 292, 64, 22};
// The "Games" window's entries: 140 x 24, one every 30 pixels from (170, 102).
Rect gamesEntry(int row) {
    return {170, 102 + row * 30, 140, 24};
}
const Rect kBoxOk{204, 220, 80, 25};
const Rect kPmSend{144, 182, 62, 24};

// White captions, and the yellow of a caption under the pointer.
bool isCaption(Rgb c) {
    return c.r > 200 && c.g > 180 && c.b > 90;
}

bool isBluish(Rgb c) {
    return c.b > c.r + 40 && c.b > c.g + 20;
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

// The bounding box of the caption's pixels inside the button, two pixels in from its edges (the
// frames' light rims stay out).
Box captionBox(const Picture& picture, Rect button) {
    Box box;
    for (int y = button.y + 2; y < button.y + button.height - 2; ++y) {
        for (int x = button.x + 2; x < button.x + button.width - 2; ++x) {
            if (!isCaption(picture.at(x, y))) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// Twice the middles, so that an odd size needs no rounding: within 2 pixels is within 4 here.
void expectCentred(const Picture& picture, Rect button, const std::string& name) {
    SCOPED_TRACE(name);
    const Box box = captionBox(picture, button);
    ASSERT_FALSE(box.empty()) << "no caption";
    EXPECT_NEAR(box.left + box.right + 1, 2 * button.x + button.width, 4)
        << "caption from x " << box.left << " to " << box.right;
    EXPECT_NEAR(box.top + box.bottom + 1, 2 * button.y + button.height, 4)
        << "caption from y " << box.top << " to " << box.bottom;
}

std::vector<std::string> refusedConnection(const testing_support::TempDir& folder) {
    return {"--peer", folder.write("refused.peer", "listen login\nunlisten login\n"), "--until", "offline"};
}

TEST(KshotCaptions, TheDemosButtonCaptionsSitInTheMiddleOfTheirButtons) {
    testing_support::TempDir folder;
    const Picture games =
        runShot(folder, "games", {"--frames", "6", "--click", kOpenGames}, "captions_games_window");
    ASSERT_FALSE(games.empty());
    expectCentred(games, kGamesButton, "Games");
    for (int row = 0; row < 4; ++row) expectCentred(games, gamesEntry(row), "entry " + std::to_string(row));

    std::vector<std::string> arguments = refusedConnection(folder);
    arguments.insert(arguments.end(), {"--frames", "3"});
    const Picture box = runShot(folder, "box", arguments, "captions_message_box");
    ASSERT_FALSE(box.empty());
    expectCentred(box, kBoxOk, "OK");

    const Picture pm = runShot(folder, "pm", {"--peer", kDemoScenario, "--until", "played", "--frames", "3"},
                               "captions_pm_window");
    ASSERT_FALSE(pm.empty());
    expectCentred(pm, kPmSend, "Send");
}

// Options that name a skin the data folder does not hold, or no skin at all: the "Games" button
// keeps a button's look, mostly blue, with its caption in the middle.
TEST(KshotCaptions, TheGamesButtonStaysAButtonWhateverSkinTheOptionsName) {
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"missing_skin", "defaultguistyle=nowhere.wba"},
        {"no_extension", "defaultguistyle=99999"},
        {"empty", "defaultguistyle="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir folder;
        testing_support::TempDir user;
        user.write("game_config.txt", std::string(c.line) + "\n");
        const Picture picture = runShot(folder, c.name, {"--frames", "3", "--user", user.path()},
                                        std::string("captions_options_") + c.name);
        ASSERT_FALSE(picture.empty());
        EXPECT_GT(countPixels(picture, kGamesButton, isBluish), kGamesButton.width * kGamesButton.height / 2)
            << "no button under the caption";
        expectCentred(picture, kGamesButton, "Games");
    }
}

}  // namespace

}  // namespace kshot_captions_test

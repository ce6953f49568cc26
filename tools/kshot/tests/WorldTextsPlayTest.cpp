// The world's texts and the map as a player sees them in the demo: online, the second player's
// message to everybody over her head, the sign's message whole at the top of the view with its
// "hi" clear of it, and the map page with a marker for each player and the count of others inside
// the picture. Every picture goes under $KELNO_TEST_PNG_DIR as world_texts_*.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "startup/Startup.h"
#include "testing/InstallEnvironment.h"
#include "testing/TempDir.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_world_texts_test {

namespace {

[[maybe_unused]] const auto* const installed = installForTests<installEngine>();

using namespace kshot_test;

const std::string kDemoScenario = std::string(KELNO_DEMO_PEER_DIR) + "/offlinetutorial_b-2.peer";

bool white(Rgb p) {
    return p.r > 200 && p.g > 200 && p.b > 200;
}

// The first and last rows of `area` holding white pixels; {-1, -1} without any.
std::pair<int, int> whiteRows(const Picture& picture, Rect area) {
    int first = -1, last = -1;
    for (int y = area.y; y < area.y + area.height; ++y) {
        if (countPixels(picture, {area.x, y, area.width, 1}, white) == 0) continue;
        if (first < 0) first = y;
        last = y;
    }
    return {first, last};
}

// The online demo after every step of its peers was played: the second player Ann has walked to
// (38, 40), said "Hello, everybody!" to everybody and sent a private message, whose window
// opens on the left.
Picture onlineShot(const testing_support::TempDir& folder, const std::string& name,
                   std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {"--peer",   kDemoScenario, "--until",    "played",
                                          "--frames", "10",          "--frame-ms", "25"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return runShot(folder, name, arguments);
}

TEST(KshotWorldTexts, AnnsMessageToEverybodyShowsOverHer) {
    testing_support::TempDir folder;
    const Picture picture = onlineShot(folder, "world_texts_toall");
    ASSERT_FALSE(picture.empty());
    // The player stands at (30.5, 40), so the view starts at tile (17, 32): Ann's head is at
    // (336, 128), and her chat's line ends a tile above her body's top.
    const Rect stands = tileRect(viewOriginFor(30.5, 40), 38, 40);
    EXPECT_GE(countPixels(picture, {stands.x - 24, stands.y - 24, 80, 20}, white), 60)
        << "no chat over Ann at " << stands.x << "," << stands.y;
}

TEST(KshotWorldTexts, TheSignsMessageLiesWholeInThePictureAndItsHiBelowTheSign) {
    testing_support::TempDir folder;
    const Picture picture = onlineShot(folder, "world_texts_sign");
    ASSERT_FALSE(picture.empty());
    // The message "I see your Bow. You are player 0" spans the top of the view above the sign
    // (tile (31, 32), the view's top row). Its left part lies clear of the status bar and the sign.
    const Rect messageLeft{60, 0, 140, 30};
    EXPECT_GE(countPixels(picture, messageLeft, white), 150) << "no message at the top";
    EXPECT_EQ(countPixels(picture, {60, 0, 330, 1}, white), 0) << "letters cut at the top edge";
    const auto [top, bottom] = whiteRows(picture, messageLeft);
    // "hi" stands under the sign, below the message's last row.
    const auto [hiTop, hiBottom] = whiteRows(picture, {216, 34, 40, 30});
    ASSERT_GE(hiTop, 0) << "no hi under the sign";
    EXPECT_GT(hiTop, bottom) << "the message reaches down to the hi (rows " << top << " to " << bottom << ")";
}

TEST(KshotWorldTexts, TheMapPageMarksEveryPlayerAndCountsTheOthersInsideThePicture) {
    testing_support::TempDir folder;
    const Picture picture = onlineShot(folder, "world_texts_map_page", {"--keys", "m"});
    ASSERT_FALSE(picture.empty());
    const std::vector<Rgb> icon = imageColours("plisticononline.png");
    ASSERT_FALSE(icon.empty());
    // The demo map's 2 x 2 levels of 56 pixels are centred: map tile (x, y) lies at
    // (184 + x * 56 / 64, 104 + y * 56 / 64). The player stands at (64 + 30, 64 + 40), Ann at
    // (64 + 38, 64 + 40): her icon reaches 7 pixels right of the player's.
    const int markerY = 104 + 104 * 56 / 64;
    const int playerX = 184 + 94 * 56 / 64, annX = 184 + 102 * 56 / 64;
    EXPECT_GE(countNear(picture, {playerX - 8, markerY - 8, 16, 16}, icon), 100) << "no marker of the player";
    EXPECT_GE(countNear(picture, {playerX + 8, markerY - 8, annX + 8 - (playerX + 8), 16}, icon), 30)
        << "no marker of Ann at " << annX << "," << markerY;
    // "Others: 1" at the top right, whole inside the picture.
    EXPECT_GE(countPixels(picture, {300, 20, 180, 30}, white), 100) << "no count of others";
    EXPECT_EQ(countPixels(picture, {kPictureWidth - 1, 0, 1, 60}, white), 0)
        << "the count is cut at the edge";
}

}  // namespace
}  // namespace kshot_world_texts_test

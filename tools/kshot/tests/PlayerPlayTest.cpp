// The offline demo's player as a person plays it: each key tapped between two frames (pressed and
// released before the next frame drains the input queue) acts once; holding the right button
// shows the world position under the pointer as the player's chat, offline and online (where the
// canvas's cursor is off); the sword swing shows a sword; a lifted bush rests on the head, held
// up; the item key while carrying hides the player under the bush on the ground, and the action
// key ends it. Every picture goes under $KELNO_TEST_PNG_DIR (player_*.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testing/TempDir.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_player_test {

namespace {

using namespace kshot_test;

Picture shot(const testing_support::TempDir& folder, const std::string& name,
             const std::vector<std::string>& extra) {
    // Frames paced as the program paces them: the animations and the start's hiding run on the
    // clock.
    std::vector<std::string> arguments = extra;
    arguments.insert(arguments.end(), {"--frame-ms", "50"});
    return runShot(folder, name, arguments);
}

// The start hides the player for its first second (20 frames): it acts from frame 22 on.
//
// The grey stone block above the player (tiles 31 to 32, 36 to 37): the first column of its grey
// in a row through it, or -1. The view follows the player, so the block moves left as far as
// the player walks right; the grass and the path repeat every tile and could not tell.
int blockLeft(const Picture& picture) {
    constexpr int kRow = 88;
    for (int x = 150; x < 330; ++x) {
        const Rgb c = picture.at(x, kRow);
        if (std::abs(c.r - c.g) < 12 && std::abs(c.g - c.b) < 12 && c.r > 100 && c.r < 200) return x;
    }
    return -1;
}

int pixelsDiffering(const Picture& a, const Picture& b, Rect area) {
    int count = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) count += !near(a.at(x, y), b.at(x, y));
    }
    return count;
}

// The player stands at (30.5, 40.0) with the view's corner at (17, 31.5): it is drawn from
// (216, 136), its head down to y 168, its feet at y 184.
const Rect kAroundPlayer{190, 100, 100, 110};
const Rect kPlayerBody{216, 152, 32, 32};
// Where the carried bush's picture lies: above the head, and hidden under it, over the feet.
const Rect kCarriedBush{224, 128, 16, 18};
const Rect kBushOnTheGround{224, 166, 16, 18};

// The colours of the demo's sword blade (sword1.sheet; its guard is near the cut bush's stump),
// the carried bush and the shirt (sprites.sheet, body.sheet).
const std::vector<Rgb> kSword{{232, 232, 240}};
const std::vector<Rgb> kBush{{63, 138, 46}, {44, 100, 32}};
const std::vector<Rgb> kShirt{{58, 110, 200}, {30, 62, 128}};

TEST(KshotPlayer, EachKeyTappedBetweenTwoFramesActsOnce) {
    testing_support::TempDir folder;
    const Picture still = shot(folder, "player_still", {"--frames", "30"});
    const Picture tapped = shot(folder, "player_tap_right", {"--frames", "30", "--tap", "right@22"});
    const Picture twice =
        shot(folder, "player_tap_right_twice", {"--frames", "30", "--tap", "right@22", "--tap", "right@25"});
    ASSERT_FALSE(still.empty());
    ASSERT_FALSE(tapped.empty());
    ASSERT_FALSE(twice.empty());
    // One step of half a tile for each tap: the view follows the player by 8 pixels.
    ASSERT_GT(blockLeft(still), 0);
    EXPECT_EQ(blockLeft(still) - blockLeft(tapped), 8);
    EXPECT_EQ(blockLeft(still) - blockLeft(twice), 16);
}

TEST(KshotPlayer, ATappedAttackSwingsTheSwordOnce) {
    testing_support::TempDir folder;
    // The swing's first frame: the sword is out beside the player, who faces down.
    const Picture swinging = shot(folder, "player_tap_sword", {"--frames", "23", "--tap", "s@22"});
    // Later the swing has ended and did not start again.
    const Picture after = shot(folder, "player_tap_sword_after", {"--frames", "32", "--tap", "s@22"});
    ASSERT_FALSE(swinging.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_GT(countNear(swinging, kAroundPlayer, kSword), 40);
    EXPECT_LT(countNear(after, kAroundPlayer, kSword), 8) << "a text's edge may come near the blade's colour";
}

TEST(KshotPlayer, TheRightButtonShowsTheWorldPositionUnderThePointer) {
    testing_support::TempDir folder;
    // Offline the start weapon shows it; online the game server's weapon "Bow" does, after the
    // server change switched the canvas's cursor off (its moves are mouse look then).
    const std::string online = std::string(KELNO_DEMO_PEER_DIR) + "/offlinetutorial_b-2.peer";
    struct Case {
        const char* name;
        std::vector<std::string> start;
        Rect chat;
    };
    const Case cases[] = {
        {"offline", {"--frames", "30"}, {140, 110, 200, 40}},
        // The right half of the text: the demo's second player may open a message window over
        // the left half, and walks about below and beside the text.
        {"online", {"--peer", online, "--frames", "30"}, {216, 120, 88, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto at = [&](const char* place) {
            std::vector<std::string> arguments = c.start;
            arguments.insert(arguments.end(), {"--right", place});
            return arguments;
        };
        const std::string name = std::string("player_pointer_") + c.name;
        const Picture left = shot(folder, name + "_left", at("40,200@22"));
        const Picture right = shot(folder, name + "_right", at("440,60@22"));
        const Picture dragged = shot(folder, name + "_dragged", [&] {
            std::vector<std::string> arguments = at("40,200@22");
            arguments.insert(arguments.end(), {"--move", "440,60@25"});
            return arguments;
        }());
        ASSERT_FALSE(left.empty());
        ASSERT_FALSE(right.empty());
        ASSERT_FALSE(dragged.empty());
        // The chat above the player's head: two places, two texts; held there or dragged there,
        // the same text.
        EXPECT_GT(pixelsDiffering(left, right, c.chat), 30);
        EXPECT_LT(pixelsDiffering(right, dragged, c.chat), 5);
    }
}

TEST(KshotPlayer, CarryingShowsTheLiftAndHidingPictures) {
    testing_support::TempDir folder;
    const Picture before = shot(folder, "player_before_lift", {"--frames", "30"});
    // The bush in front (below the player, who faces down) lifted: it rests on the head, held up.
    const Picture carrying = shot(folder, "player_carry", {"--frames", "30", "--tap", "a@22"});
    // The item key while carrying: the player hides under the bush, which sits on the ground.
    const Picture hidden =
        shot(folder, "player_hidden", {"--frames", "36", "--tap", "a@22", "--tap", "d@30"});
    // The action key ends the hiding: carrying again.
    const Picture back = shot(folder, "player_hidden_ended",
                              {"--frames", "42", "--tap", "a@22", "--tap", "d@30", "--tap", "a@36"});
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(carrying.empty());
    ASSERT_FALSE(hidden.empty());
    ASSERT_FALSE(back.empty());
    const int bushArea = kCarriedBush.width * kCarriedBush.height;
    EXPECT_EQ(countNear(before, kCarriedBush, kBush), 0);
    EXPECT_GT(countNear(carrying, kCarriedBush, kBush), bushArea / 2);
    EXPECT_GT(countNear(carrying, kPlayerBody, kShirt), 100);

    EXPECT_EQ(countNear(hidden, kCarriedBush, kBush), 0);
    EXPECT_GT(countNear(hidden, kBushOnTheGround, kBush), bushArea / 2);
    EXPECT_EQ(countNear(hidden, kPlayerBody, kShirt), 0) << "the player is under the bush";

    EXPECT_GT(countNear(back, kCarriedBush, kBush), bushArea / 2);
    EXPECT_GT(countNear(back, kPlayerBody, kShirt), 100);
}

}  // namespace
}  // namespace kshot_player_test

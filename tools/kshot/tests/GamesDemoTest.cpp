// The offline demo's mini-games as a player reaches them: a tap on the "Games" button in the
// game view's bottom right corner opens the "Games" window, a tap on an entry calls the game's
// offline weapon ("games/Pool", "games/BombMaze"), whose window covers the game view. The pool
// table shows its rack and plays a shot toward a tap; the bomb maze lays its board out of tiles,
// the computer's player breaks blocks with its bombs, and the arrow keys and space walk and bomb.
// Every picture goes under $KELNO_TEST_PNG_DIR (games_*.png, pool_*.png, bomb_maze_demo_NN.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/TempDir.h"
#include "tools/kshot/tests/DemoGames.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_games_test {

namespace {

using namespace kshot_test;

// The pool's cloth as kdemo draws it (tools/kdemo/PoolBombAssets.cpp), as the screen shows it.
const Rgb kCloth{34, 128, 64};

// The pool window's table sits at (4, 26); the white ball's spot is at (120, 145) of the table.
constexpr int kTableX = 4, kTableY = 26;

Picture shot(const testing_support::TempDir& folder, const std::string& name,
             const std::vector<std::string>& extra) {
    return runShot(folder, name, extra);
}

bool isBluish(Rgb c) {
    return c.b > c.r + 40 && c.b > c.g + 20;
}

TEST(KshotGames, TheGamesButtonOpensTheWindowWithAnEntryPerGame) {
    testing_support::TempDir folder;
    const Picture before = shot(folder, "games_closed", {"--frames", "6"});
    const Picture opened = shot(folder, "games_window", {"--frames", "6", "--click", kOpenGames});
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(opened.empty());
    // The button itself, in the skin's blue, over the grass.
    EXPECT_TRUE(isBluish(meanColour(before, {414, 294, 56, 18})));
    // The window (150, 70)-(330, 230) with its two entry buttons; the grass is gone there.
    const Rect window{150, 70, 180, 160};
    EXPECT_GT(countPixels(opened, window, isBluish), window.width * window.height * 3 / 4);
    EXPECT_LT(countPixels(before, window, isBluish), window.width * window.height / 4);
    // A tap beside the button leaves the view as it was.
    const Picture beside = shot(folder, "games_beside", {"--frames", "6", "--click", "380,303@3"});
    ASSERT_FALSE(beside.empty());
    EXPECT_LT(countPixels(beside, window, isBluish), window.width * window.height / 4);
    // A second press of the button closes the window again.
    const Picture closed =
        shot(folder, "games_closed_again", {"--frames", "10", "--click", kOpenGames, "--click", "442,303@6"});
    ASSERT_FALSE(closed.empty());
    EXPECT_LT(countPixels(closed, window, isBluish), window.width * window.height / 4);
}

TEST(KshotGames, PoolRacksSixteenBallsAndShootsTowardTheTap) {
    testing_support::TempDir folder;
    const Picture rack =
        shot(folder, "pool_table", {"--frames", "10", "--click", kOpenGames, "--click", kPoolEntry});
    ASSERT_FALSE(rack.empty());
    // The cloth between the white ball and the rack, the white ball on its spot, the rack's balls.
    EXPECT_TRUE(near(meanColour(rack, {kTableX + 180, kTableY + 40, 80, 40}), kCloth, 12));
    // (Beside the spot's own mark.) The lit sphere shades its white from bright to grey: the middle
    // of the ball is a light grey without a tint.
    const Rgb white = meanColour(rack, {kTableX + 120, kTableY + 137, 16, 16});
    EXPECT_GT(std::min({white.r, white.g, white.b}), 140) << white.r << "," << white.g << "," << white.b;
    EXPECT_LT(std::max({white.r, white.g, white.b}) - std::min({white.r, white.g, white.b}), 24);
    const Rect rackArea{kTableX + 300, kTableY + 60, 160, 170};
    const int rackCloth = countNear(rack, rackArea, {kCloth});
    EXPECT_LT(rackCloth, rackArea.width * rackArea.height * 2 / 3);

    // A tap to the right of the white ball: it rolls into the rack, which breaks up; the spot is
    // cloth again once the ball has left it.
    const Picture broken =
        shot(folder, "pool_shot",
             {"--frames", "60", "--click", kOpenGames, "--click", kPoolEntry, "--click", "320,171@10"});
    ASSERT_FALSE(broken.empty());
    EXPECT_TRUE(near(broken.at(kTableX + 128, kTableY + 145), kCloth, 12));
    int moved = 0;
    for (int y = rackArea.y; y < rackArea.y + rackArea.height; ++y)
        for (int x = rackArea.x; x < rackArea.x + rackArea.width; ++x)
            moved += !near(rack.at(x, y), broken.at(x, y));
    EXPECT_GT(moved, 2000);
}

// The cells that show a whole block, or plain floor: most of their pixels in that colour.
std::vector<bool> cellsShowing(const Picture& picture, Rgb colour) {
    std::vector<bool> cells;
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 13; ++x) {
            const Rect cell = cellRect(x, y);
            cells.push_back(countNear(picture, cell, {colour}) > cell.width * cell.height / 2);
        }
    }
    return cells;
}

int count(const std::vector<bool>& cells) {
    int n = 0;
    for (bool on : cells) n += on;
    return n;
}

TEST(KshotGames, BombMazeLaysItsBoardAndTheComputerBreaksBlocks) {
    testing_support::TempDir folder;
    std::vector<bool> firstBlocks;
    int broken = 0;
    // Frames 25, 50, ... of the game, which starts at the tap on frame 6.
    for (int frame : {25, 50, 75, 100, 125}) {
        char name[32];
        std::snprintf(name, sizeof name, "bomb_maze_demo_%02d", frame / 25);
        const Picture picture =
            shot(folder, name,
                 {"--frames", std::to_string(frame + 6), "--click", kOpenGames, "--click", kBombMazeEntry});
        ASSERT_FALSE(picture.empty());
        const std::vector<bool> blocks = cellsShowing(picture, kCrate);
        if (frame == 25) {
            // Walls around the board and on its pillars, floor in the corners, the board's 34
            // blocks between (a player or a monster may stand in front of a few).
            EXPECT_TRUE(near(meanColour(picture, {40, 35, 16, 16}), kWall, 12));
            const Rect pillar = cellRect(2, 2);
            EXPECT_TRUE(near(meanColour(picture, {pillar.x + 8, pillar.y + 8, 16, 14}), kWall, 12));
            const Rect floor = cellRect(2, 1);
            EXPECT_TRUE(near(picture.at(floor.x + 16, floor.y + 15), kFloor, 12));
            EXPECT_GE(count(blocks), 30);
            EXPECT_LE(count(blocks), 34);
            firstBlocks = blocks;
            continue;
        }
        // Blocks only break: never more than the board's, and a block of the start that shows
        // plain floor now was blown up. (A monster, a player or fire in front of a cell may hide
        // a block for a moment, so the count is no measure of what broke.)
        EXPECT_LE(count(blocks), 34) << name;
        const std::vector<bool> floors = cellsShowing(picture, kFloor);
        broken = 0;
        for (size_t i = 0; i < blocks.size(); ++i) broken += firstBlocks[i] && floors[i];
    }
    // By the last picture the computer's bombs broke some.
    EXPECT_GT(broken, 0);
}

TEST(KshotGames, BombMazeWalksAndBombsWithTheKeys) {
    testing_support::TempDir folder;
    // Down walks the white player from (1, 1) to (1, 3), where a block stops it; space laid a bomb
    // at the start, whose fire two seconds later reaches two cells down and burns the player.
    const Picture still =
        shot(folder, "bomb_maze_still", {"--frames", "60", "--click", kOpenGames, "--click", kBombMazeEntry});
    const Picture played =
        shot(folder, "bomb_maze_keys",
             {"--frames", "60", "--keys", "down,space", "--click", kOpenGames, "--click", kBombMazeEntry});
    ASSERT_FALSE(still.empty());
    ASSERT_FALSE(played.empty());
    auto differing = [&](Rect cell) {
        int changed = 0;
        for (int y = cell.y; y < cell.y + cell.height; ++y)
            for (int x = cell.x; x < cell.x + cell.width; ++x)
                changed += !near(still.at(x, y), played.at(x, y));
        return changed;
    };
    // The player left its corner: none of its blue trim shows there any more. (Its floor may still
    // be under the bomb's dying fire on a slow run, as the frames follow the real time.)
    const Rect start = cellRect(1, 1);
    EXPECT_GT(differing(start), 100);
    // The player is drawn standing in its cell with its cap above it, and its idle bob follows the
    // real time: the trim is looked for over the cell and the half cell above.
    const Rgb trim{40, 90, 220};
    const Rect standing{start.x, start.y - start.height / 2, start.width, start.height * 3 / 2};
    EXPECT_GT(countNear(still, standing, {trim}), 8);
    EXPECT_LT(countNear(played, standing, {trim}), 4);
    // It lies where it stood, two cells down; the block below it is whole.
    EXPECT_GT(differing(cellRect(1, 3)), 100);
    const Rect block = cellRect(1, 4);
    EXPECT_TRUE(near(meanColour(played, {block.x + 4, block.y + 4, 24, 22}), kCrate, 40));
}

}  // namespace

}  // namespace kshot_games_test

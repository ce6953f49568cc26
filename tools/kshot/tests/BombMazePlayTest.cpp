// The bomb maze played through the screen as a player plays it: the "Games" button, the bomb
// maze's entry, the keys, the "New game" button. The engine's clocks step 50 ms a frame
// (--clock-ms), so the game's ticks fall on the same frames on every machine: the game starts on
// frame 6, a bomb laid on frame 8 bursts 40 ticks later. A lost game and a new one: the new board
// is the first game's, as tests/bomb_maze_board.txt draws it. The bomb's burst is heard on the
// loopback sound output (--sound). Pictures go under $KELNO_TEST_PNG_DIR as bomb_maze_play_*.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/TempDir.h"
#include "tools/kshot/tests/DemoGames.h"
#include "tools/kshot/tests/KshotRun.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_bomb_maze_play_test {

namespace {

using namespace kshot_test;

// The window's "New game" button: (298, 3) to (386, 23) of the window, which covers the screen.
const std::string kNewGame = "362,13@";

constexpr int kColumns = 13, kRows = 9;

std::vector<std::string> withClock(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {"--clock-ms", "50", "--click", kOpenGames, "--click", kBombMazeEntry});
    return arguments;
}

Picture shot(const testing_support::TempDir& folder, const std::string& name,
             std::vector<std::string> arguments) {
    return runShot(folder, name, withClock(std::move(arguments)));
}

// The board a picture shows, a row of text per row of cells: '#' wall, '.' floor, 'B' block, each
// the tile whose colour most of the cell's pixels are nearest (the tiles are shaded a little);
// '?' where no tile covers half the cell (a player, a monster or fire stands in front of it).
std::vector<std::string> boardOf(const Picture& picture) {
    const Rgb tiles[3] = {kWall, kFloor, kCrate};
    const char marks[3] = {'#', '.', 'B'};
    std::vector<std::string> rows;
    for (int y = 0; y < kRows; ++y) {
        std::string row;
        for (int x = 0; x < kColumns; ++x) {
            const Rect cell = cellRect(x, y);
            int counts[3] = {0, 0, 0};
            for (int py = cell.y; py < cell.y + cell.height; ++py) {
                for (int px = cell.x; px < cell.x + cell.width; ++px) {
                    for (int t = 0; t < 3; ++t) counts[t] += near(picture.at(px, py), tiles[t], 28);
                }
            }
            const int most = int(std::max_element(counts, counts + 3) - counts);
            row += counts[most] * 2 < cell.width * cell.height ? '?' : marks[most];
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> goldenBoard() {
    std::ifstream file(std::string(KSHOT_TEST_SOURCE_DIR) + "/bomb_maze_board.txt");
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line[0] != ';') rows.push_back(line);
    }
    return rows;
}

// Whether the picture shows the golden board: every cell that shows a tile is the golden's, and
// no more than a few cells are hidden.
void expectBoard(const Picture& picture, const std::string& what) {
    const std::vector<std::string> golden = goldenBoard();
    ASSERT_EQ(golden.size(), size_t(kRows));
    const std::vector<std::string> shown = boardOf(picture);
    std::string drawn;
    int hidden = 0, wrong = 0;
    for (int y = 0; y < kRows; ++y) {
        drawn += shown[size_t(y)] + "\n";
        for (int x = 0; x < kColumns; ++x) {
            const char cell = shown[size_t(y)][size_t(x)];
            hidden += cell == '?';
            wrong += cell != '?' && cell != golden[size_t(y)][size_t(x)];
        }
    }
    EXPECT_EQ(wrong, 0) << what << " shows\n" << drawn;
    EXPECT_LE(hidden, 6) << what << " shows\n" << drawn;
}

// The pixels of `area` that differ between two pictures.
int differing(const Picture& a, const Picture& b, Rect area) {
    int changed = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) changed += !near(a.at(x, y), b.at(x, y));
    return changed;
}

// The caption's line over the board.
const Rect kCaption{8, 4, 300, 20};

TEST(KshotBombMazePlay, ALostGameAndNewGameShowTheFirstGamesBoard) {
    testing_support::TempDir folder;
    // The first game's board as it opens.
    const Picture first = shot(folder, "bomb_maze_play_first", {"--frames", "8"});
    ASSERT_FALSE(first.empty());
    expectBoard(first, "the first game");

    // Space on frame 8 lays a bomb under the white player, who stays on it: it bursts on frame 48
    // and the game is lost.
    const Picture lost = shot(folder, "bomb_maze_play_lost", {"--frames", "60", "--hold", "space@8-8"});
    ASSERT_FALSE(lost.empty());
    EXPECT_GT(differing(first, lost, kCaption), 100) << "the caption tells the game is lost";

    // "New game" on frame 62: the board, the players and the caption are the first game's again.
    const Picture again = shot(folder, "bomb_maze_play_again",
                               {"--frames", "64", "--hold", "space@8-8", "--click", kNewGame + "62"});
    ASSERT_FALSE(again.empty());
    expectBoard(again, "the new game");
    EXPECT_LT(differing(first, again, kCaption), 20) << "the first game's caption";
    // The white player stands in its corner again (its blue trim over the cell or the cap above).
    const Rgb trim{40, 90, 220};
    const Rect start = cellRect(1, 1);
    EXPECT_GT(
        countNear(again, {start.x, start.y - start.height / 2, start.width, start.height * 3 / 2}, {trim}),
        8);
}

TEST(KshotBombMazePlay, NewGameDuringAGameStartsItAgainOnTheFirstBoard) {
    testing_support::TempDir folder;
    // The computer's first bomb bursts on frame 67 and breaks blocks; "New game" on frame 70 puts
    // them back (looked at on frame 82, when the burst's sparks have faded).
    const Picture running = shot(folder, "bomb_maze_play_running", {"--frames", "69"});
    const Picture again =
        shot(folder, "bomb_maze_play_restart", {"--frames", "82", "--click", kNewGame + "70"});
    ASSERT_FALSE(running.empty());
    ASSERT_FALSE(again.empty());
    const std::vector<std::string> golden = goldenBoard();
    const std::vector<std::string> shown = boardOf(running);
    int broken = 0;
    for (size_t y = 0; y < shown.size() && y < golden.size(); ++y)
        for (size_t x = 0; x < shown[y].size(); ++x) broken += golden[y][x] == 'B' && shown[y][x] == '.';
    EXPECT_GT(broken, 0) << "the computer's bomb broke blocks before the new game";
    expectBoard(again, "the restarted game");
}

// The WAV file kshot writes: 16-bit stereo samples after a 44-byte header.
std::vector<int16_t> readMix(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    const std::string data = bytes.str();
    std::vector<int16_t> samples;
    if (data.size() < 44 || data.compare(0, 4, "RIFF") != 0) return samples;
    samples.resize((data.size() - 44) / 2);
    std::memcpy(samples.data(), data.data() + 44, samples.size() * 2);
    return samples;
}

// The loudest 50 ms of the mix between two times, as the root mean square of its samples.
double loudest(const std::vector<int16_t>& mix, double from, double to) {
    constexpr int kRate = 44100;
    constexpr int kWindow = kRate / 20;
    double most = 0;
    for (int start = int(from * kRate); start + kWindow <= int(to * kRate); start += kWindow / 2) {
        if (size_t(start + kWindow) * 2 > mix.size()) break;
        double sum = 0;
        for (int i = start * 2; i < (start + kWindow) * 2; ++i)
            sum += double(mix[size_t(i)]) * mix[size_t(i)];
        most = std::max(most, std::sqrt(sum / (kWindow * 2)));
    }
    return most;
}

TEST(KshotBombMazePlay, ABombsBurstIsHeardWhenItGoesOff) {
    testing_support::TempDir folder;
    const std::string sound = folder.file("bomb_maze_play_sound.wav");
    // The white player lays a bomb on frame 8 and walks out of its fire, right to (3, 1) and down
    // to (3, 2), so no death sounds with the burst.
    const Picture picture = shot(folder, "bomb_maze_play_sound",
                                 {"--frames", "56", "--hold", "space@8-8", "--hold", "right@9-26", "--hold",
                                  "down@27-40", "--sound", sound});
    ASSERT_FALSE(picture.empty());
    const std::vector<int16_t> mix = readMix(sound);
    ASSERT_EQ(mix.size(), size_t(56 * 2205 * 2));
    // Frame F's sounds are mixed from (F - 1) x 50 ms on. Before the burst only the steps and the
    // laid bombs play; the burst on frame 48 drowns them.
    const double before = loudest(mix, 0.0, 46 * 0.05);
    const double burst = loudest(mix, 46 * 0.05, 52 * 0.05);
    EXPECT_GT(burst, 3000) << "before " << before;
    EXPECT_GT(burst, 2 * before);
    // The player got away: its trim shows at (3, 2).
    const Rect away = cellRect(3, 2);
    EXPECT_GT(countNear(picture, {away.x, away.y - away.height / 2, away.width, away.height * 3 / 2},
                        {Rgb{40, 90, 220}}),
              8);
}

}  // namespace

}  // namespace kshot_bomb_maze_play_test

// The demo's bomb maze (data/demo/offline/BombMaze.kasm) as the offline weapon "games/BombMaze"
// against the engine, its script ticks run one by one: "New game" after a won or a lost game lays
// the first board out again; the computer's player on seeded boards with no other bomb laid lays
// its bombs only where the helper object allows and walks out of their fire, also when the game
// ends (the local player caught by a monster) while it stands on its bomb or is on its way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "games/GuiBlastomatCtrl.h"
#include "games/TBomberComputer.h"
#include "games/tests/GameTrace.h"
#include "gui/controls/GuiButtonCtrl.h"
#include "gui/controls/GuiShowImgCtrl.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/TempDir.h"
#include "testing/vm/VmTestWorld.h"
#include "tools/kasm/Kasm.h"

namespace bomb_maze_demo_test {
namespace {

constexpr int kWidth = 13;
constexpr int kHeight = 9;
constexpr int kWall = 1, kFloor = 2, kBlock = 3;

// A board as the demo's: walls around and on the pillars (even column and row), floor in the
// corners where the players start (a corner cell and the two beyond it each way), each other cell
// a block or floor as the seed draws it (a little more than one in two a block).
std::vector<int> seededBoard(uint32_t seed) {
    std::vector<int> cells(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int fromSide = std::min(x, kWidth - 1 - x), fromTop = std::min(y, kHeight - 1 - y);
            const bool wall = fromSide == 0 || fromTop == 0 || (x % 2 == 0 && y % 2 == 0);
            const bool corner = (fromSide == 1 && fromTop <= 2) || (fromTop == 1 && fromSide <= 2);
            const bool block = (seed >> 16) % 100 < 55;
            cells[static_cast<size_t>(x + y * kWidth)] = wall ? kWall : corner || !block ? kFloor : kBlock;
        }
    }
    return cells;
}

class BombMazeDemo : public ::testing::Test {
public:
    void SetUp() override {
        const kasm::AssembleResult code =
            kasm::assemble(testing_support::readFileBytes(std::string(KELNO_SOURCE_DIR) +
                                                          "/data/demo/offline/BombMaze.kasm"),
                           "BombMaze.kasm");
        ASSERT_TRUE(code.ok) << code.error;
        weapon = world.addWeapon(TString("games/BombMaze"));
        weapon->loadCompiledScript(code.code());
        world.universe()->tick();
        delete weapon->callFunction(TString("opengame"), nullptr);
    }

    TKelnoVar* array(const char* name) const { return weapon->findVar(TString(name)); }
    double at(const char* name, int index) const { return array(name)->getArrayCellFloat(index); }
    void set(const char* name, int index, double value) { array(name)->setArrayCellFloat(index, value); }
    double value(const char* name) const { return weapon->findVar(TString(name))->readFloat(); }

    // The board in the script's cells; the computer's player at (x, y), the local player out of
    // every bomb's reach, so only the computer's own bombs burn.
    void play(const std::vector<int>& cells, int x, int y) {
        for (int i = 0; i < kWidth * kHeight; ++i) set("cells", i, cells[static_cast<size_t>(i)]);
        set("px", 0, -10);
        set("py", 0, -10);
        set("px", 1, x);
        set("py", 1, y);
    }

    // One script tick (the script's timeout is 0.05 s, the universe's tick length).
    void tick() { world.universe()->tick(); }

    // The slot of the computer's bomb that is ticking, or -1.
    int computerBomb() const {
        for (int b = 0; b < 4; ++b)
            if (at("bombtime", b) > 0 && at("bombowner", b) == 1) return b;
        return -1;
    }

    // Whether the helper, given the board as the script knows it now, lets a bomb of range 2
    // lie at (x, y).
    bool helperAllows(int x, int y) const {
        TKelnoVar* columns = TKelnoVar::create(TString());
        for (int cx = 0; cx < kWidth; ++cx) {
            TKelnoVar* column = TKelnoVar::create(TString());
            for (int cy = 0; cy < kHeight; ++cy)
                column->insertArrayCellFloat(-1, at("cells", cx + cy * kWidth));
            columns->insertArrayCell(-1, column);
        }
        TBomberComputer helper;
        helper.initDangerFields(columns, 200, 200);
        machineServices().releaseVar(columns);
        return helper.canLayBomb(x, y, 2);
    }

    // The column of the tiles picture a named tile control shows (-1 without one): 0 floor, 32
    // wall, 64 block.
    int tilePart(const std::string& name) const {
        auto* control = dynamic_cast<GuiShowImgCtrl*>(world.universe()->findVar(TString(name.c_str())));
        TShowImg* picture = control ? control->getShowImg() : nullptr;
        const auto* image = picture ? picture->valuesAs<TShowImg_Image>() : nullptr;
        return image ? image->part.partx : -1;
    }

    // The caption's text.
    std::string caption() const {
        TKelnoVar* control = world.universe()->findVar(TString("BombMaze_Caption"));
        TKelnoVar* owner = nullptr;
        TScriptProperty* code = control ? control->findProperty(TString("code"), owner) : nullptr;
        return code ? game_trace::str(code->readString(control)) : "";
    }

    // What the window shows of the board and the game: the cells, each tile's picture, the
    // caption.
    std::vector<std::string> shown() const {
        std::vector<std::string> lines;
        for (int i = 0; i < kWidth * kHeight; ++i) {
            lines.push_back("cell " + std::to_string(i) + " " + std::to_string(int(at("cells", i))) +
                            " tile " + std::to_string(tilePart("BombMaze_Tile" + std::to_string(i))));
        }
        lines.push_back("caption " + caption());
        return lines;
    }

    testing_support::VmTestWorld world;
    TKelnoVar* weapon = nullptr;
};

// A won and a lost game, each with blocks broken, and the "New game" button pressed: the first
// board, its tiles and caption again, both players alive and the game running.
TEST_F(BombMazeDemo, NewGameAfterAWinOrALossLaysTheFirstBoardOutAgain) {
    const std::vector<std::string> first = shown();
    auto* button = dynamic_cast<GuiButtonCtrl*>(world.universe()->findVar(TString("BombMaze_New")));
    ASSERT_NE(button, nullptr);
    for (int loser : {1, 0}) {
        SCOPED_TRACE(loser == 1 ? "won" : "lost");
        weapon->callFunctionNumber(TString("setCell"), "iii", 4, 1, kFloor);
        weapon->callFunctionNumber(TString("setCell"), "iii", 5, 3, kFloor);
        weapon->callFunctionNumber(TString("burn"), "ii", int(at("px", loser)), int(at("py", loser)));
        tick();
        ASSERT_EQ(value("over"), 1);
        ASSERT_NE(shown(), first);

        button->onAction();
        tick();
        EXPECT_EQ(shown(), first);
        EXPECT_EQ(value("over"), 0);
        EXPECT_EQ(at("alive", 0), 1);
        EXPECT_EQ(at("alive", 1), 1);
        const double ticks = value("tick");
        tick();
        EXPECT_EQ(value("tick"), ticks + 1) << "the new game runs";
    }
}

TEST_F(BombMazeDemo, TheComputerLaysItsBombsWhereTheHelperAllowsAndWalksOutOfTheirFire) {
    // The local player is caught by a monster this many ticks after the computer laid its first
    // bomb (-1: never); the game is then over while the computer stands on the bomb or walks away.
    struct Row {
        uint32_t seed;
        int caughtAfter;
    };
    const Row rows[] = {
        {1, -1}, {2, -1}, {3, -1}, {4, -1},  //
        {1, 0},  {2, 4},  {3, 11}, {4, 0},  {5, 4}, {6, 11}, {7, 20}, {8, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("seed " + std::to_string(row.seed) + ", caught after " +
                     std::to_string(row.caughtAfter));
        delete weapon->callFunction(TString("newGame"), nullptr);
        const std::vector<int> cells = seededBoard(row.seed);
        // The computer starts in its corner, as in the demo.
        play(cells, kWidth - 2, kHeight - 2);

        int laid = 0, burst = 0, caughtAt = -1;
        int bomb = -1;
        for (int t = 0; t < 600 && at("alive", 1) == 1; ++t) {
            const bool before = bomb >= 0;
            // The computer decides on every third tick, standing on a cell: a bomb laid in this
            // tick was asked about on the cells as they are before it.
            const int x = static_cast<int>(at("px", 1)), y = static_cast<int>(at("py", 1));
            const bool decides = at("moving", 1) == 0 && static_cast<int>(value("tick") + 1) % 3 == 0;
            const bool allowed = decides && helperAllows(x, y);
            tick();
            bomb = computerBomb();
            if (!before && bomb >= 0) {
                ++laid;
                EXPECT_TRUE(allowed) << "a bomb at (" << x << ", " << y << ") on tick " << t;
                if (row.caughtAfter >= 0 && caughtAt < 0) caughtAt = t + row.caughtAfter;
            }
            if (before && bomb < 0) ++burst;
            if (t == caughtAt) delete weapon->callFunction(TString("playerKilled"), nullptr);
            if (caughtAt >= 0 && t > caughtAt && bomb < 0) break;
        }
        EXPECT_EQ(at("alive", 1), 1) << laid << " bombs laid, " << burst << " burst";
        EXPECT_GE(burst, 1) << "the computer laid a bomb that burst";
        if (row.caughtAfter >= 0) {
            EXPECT_EQ(value("over"), 1) << "the game ended";
        }
    }
}

}  // namespace
}  // namespace bomb_maze_demo_test

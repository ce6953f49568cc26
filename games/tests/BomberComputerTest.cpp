// The computer players' helper: the grid loaded from script arrays, the fire of a bomb, the
// breadth-first search in its six modes and the question whether a bomb leaves a way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/TBomberComputer.h"
#include "script/TKelnoVar.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"

namespace bomber_computer_test {
namespace {

// A board drawn as rows of characters: '#' code 1 (wall), '.' code 2 (open), 'x' code 100,
// 'e' 101, 'f' the danger mark 102, 'g' 103, 'a' 10, '3'..'9' that digit.
int codeOfChar(char c) {
    // Characters without a case of their own stand for their digit, or else for their raw byte;
    // the unsigned cast keeps that byte from turning negative. Code 10 needs a letter because a
    // board has one character per cell.
    switch (c) {
        case '#':
            return 1;
        case '.':
            return 2;
        case 'x':
            return 100;
        case 'f':
            return TBomberComputer::kDanger;
        case 'g':
            return 103;
        case 'e':
            return 101;
        case 'a':
            return 10;
        default:
            return c >= '0' && c <= '9' ? c - '0' : static_cast<unsigned char>(c);
    }
}

// The script form of a board: an array of columns, each an array of numbers. The caller releases
// it.
TKelnoVar* columnsOf(const std::vector<std::string>& rows) {
    // The boards are drawn by rows but the script form is by columns, so x is the outer loop:
    // {"#.", "x."} becomes the columns {1, 100} and {2, 2}. The first row sets the width, so no
    // other row may be shorter.
    TKelnoVar* columns = TKelnoVar::create(TString());
    for (size_t x = 0; x < rows[0].size(); ++x) {
        TKelnoVar* column = TKelnoVar::create(TString());
        for (const std::string& row : rows) column->insertArrayCellFloat(-1, codeOfChar(row[x]));
        columns->insertArrayCell(-1, column);
    }
    return columns;
}

// Wraps the helper with a board loaded from drawn rows and turns its answers back into text, so
// the tables below can compare strings.
struct Computer {
    explicit Computer(const std::vector<std::string>& rows, int limit = 1000, int modeFiveLimit = 1000) {
        TKelnoVar* columns = columnsOf(rows);
        // The helper takes the mode 5 limit first, the reverse of this constructor's order. The
        // columns are released right after the load, so later calls work on the helper's own grid.
        computer.initDangerFields(columns, modeFiveLimit, limit);
        machineServices().releaseVar(columns);
    }
    Computer() = default;

    // The grid drawn back as rows: '#' 1, '.' 2, 'f' the danger mark, '?' anything else.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (int y = 0; y < computer.gridHeight(); ++y) {
            std::string row;
            for (int x = 0; x < computer.gridWidth(); ++x) {
                const int code = computer.codeAt(x, y);
                // Other codes fall together as '?', so a comparison of rows shows that such a cell
                // was not marked, but not which code it holds.
                row += code == 1 ? '#' : code == 2 ? '.' : code == TBomberComputer::kDanger ? 'f' : '?';
            }
            out.push_back(row);
        }
        return out;
    }

    // The path as "x,y x,y …"; "null" where the search has no result.
    std::string path(int x, int y, int mode) {
        std::vector<TBomberComputer::Cell> cells;
        // "null" means the search gave no answer at all, for instance without a grid; an empty
        // string means it ran and found no goal. The tests rely on the difference.
        if (!computer.findPath(x, y, mode, cells)) return "null";
        std::string out;
        for (const TBomberComputer::Cell& c : cells)
            out += (out.empty() ? "" : " ") + std::to_string(c.x) + "," + std::to_string(c.y);
        return out;
    }

    TBomberComputer computer;
};

// An 11 by 11 board with an open inside of 9 by 9, so (5, 5) is its centre and a fire of range 2
// stays clear of the walls.
const std::vector<std::string> kWalledOpen = {
    "###########", "#.........#", "#.........#", "#.........#", "#.........#", "#.........#",
    "#.........#", "#.........#", "#.........#", "#.........#", "###########",
};

// Without a grid the answers lean to caution: every asked cell is in danger and no bomb may be
// laid. Writing a tile or a fire doesn't create a grid, and the script form of the path is a null
// pointer, not an empty array.
TEST(BomberComputer, ANewObjectHasNoGridAndAnswersAsTheRulesSayWithoutOne) {
    Computer c;
    EXPECT_TRUE(c.computer.isInDanger(0, 0));
    EXPECT_FALSE(c.computer.canLayBomb(0, 0, 1));
    EXPECT_EQ(c.path(0, 0, 0), "null");
    c.computer.setTile(0, 0, 5);
    c.computer.addBombDanger(0, 0, 3);
    EXPECT_FALSE(c.computer.hasGrid());
    EXPECT_EQ(c.computer.getPath(0, 0, 0), nullptr);
}

TEST(BomberComputer, ABombsFireRunsItsFourArmsUpToTheRangeAndStopsAtWalls) {
    struct Row {
        const char* name;
        std::vector<std::string> board;
        int x, y, range;
        std::vector<std::string> marked;
    };
    // In the fourth row the bomb at (2, 3) burns up to row 1, is stopped on the left at once by
    // code 100, and on the right passes the mark at (4, 3) to reach (5, 3), its full range of 3.
    // Downward it marks (2, 4) before the wall.
    const Row rows[] = {
        {"range 2 on a walled open board",
         kWalledOpen,
         5,
         5,
         2,
         {"###########", "#.........#", "#.........#", "#....f....#", "#....f....#", "#..fffff..#",
          "#....f....#", "#....f....#", "#.........#", "#.........#", "###########"}},
        {"range 0 marks only the bomb's cell",
         kWalledOpen,
         5,
         5,
         0,
         {"###########", "#.........#", "#.........#", "#.........#", "#.........#", "#....f....#",
          "#.........#", "#.........#", "#.........#", "#.........#", "###########"}},
        // Without a frame of walls the up and left arms still stop at row and column 1, while the
        // down and right arms reach the last row and column.
        {"the up and left arms never reach row 0 or column 0",
         {".....", ".....", ".....", ".....", "....."},
         2,
         2,
         9,
         {".....", "..f..", ".ffff", "..f..", "..f.."}},
        {"walls and code 100 stop the fire unmarked; danger marks do not",
         {"#######", "#..#..#", "#.....#", "#x..f.#", "#..ff.#", "#######"},
         2,
         3,
         3,
         {"#######", "#.f#..#", "#.f...#", "#?ffff#", "#.fff.#", "#######"}},
        {"a bomb outside the grid marks nothing", {"...", "..."}, 3, 0, 2, {"...", "..."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Computer c(row.board);
        c.computer.addBombDanger(row.x, row.y, row.range);
        EXPECT_EQ(c.rows(), row.marked);
    }
}

TEST(BomberComputer, TheGridIsReadFromColumnsWithTheirGapsAndOddNumbers) {
    TKelnoVar* columns = TKelnoVar::create(TString());
    TKelnoVar* first = TKelnoVar::create(TString());
    // The first column tests the number conversion: 2.99995 reads as 3, 258 keeps its low eight
    // bits and gives 2, and -1 gives 255.
    for (double v : {2.99995, 258.0, -1.0}) first->insertArrayCellFloat(-1, v);
    columns->insertArrayCell(-1, first);
    // A column that refers to a native object gone since reads as no column at all.
    TKelnoVar* gone = new TBomberComputer();
    columns->insertArrayCellObject(-1, gone);
    machineServices().releaseVar(gone);
    // A plain number where a column is due still takes up a column of the grid, filled with 0, as
    // are the cells below the end of the short column after it.
    columns->insertArrayCellFloat(-1, 7);
    TKelnoVar* shortColumn = TKelnoVar::create(TString());
    shortColumn->insertArrayCellFloat(-1, 4);
    columns->insertArrayCell(-1, shortColumn);

    TBomberComputer computer;
    computer.initDangerFields(columns, 5, 6);
    machineServices().releaseVar(columns);
    ASSERT_EQ(computer.gridWidth(), 4);
    ASSERT_EQ(computer.gridHeight(), 3);
    // Indexed by y first, so each script column is read downwards here: the first is 3, 2, 255,
    // and the column of the released object is 255 throughout.
    const int expected[3][4] = {{3, 255, 0, 4}, {2, 255, 0, 0}, {255, 255, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(computer.codeAt(x, y), expected[y][x]) << x << "," << y;
}

TEST(BomberComputer, ALoadThatCannotBeReadOrIsTooLargeKeepsTheGridButTakesTheLimits) {
    // Both limits start at 0, so a search would find nothing; a path found later can only come
    // from the limits passed with the failed loads.
    Computer c({"#####", "#...#", "#####"}, 0, 0);
    const std::vector<std::string> before = c.rows();
    testing_support::LogCapture log;

    c.computer.initDangerFields(nullptr, 1, 1);
    TKelnoVar* empty = TKelnoVar::create(TString());
    c.computer.initDangerFields(empty, 1, 1);
    machineServices().releaseVar(empty);
    EXPECT_EQ(c.rows(), before);
    // The limits of the failed loads stand: the search now runs.
    EXPECT_EQ(c.path(1, 1, 0), "1,1 2,1");

    TKelnoVar* wide = TKelnoVar::create(TString());
    // The loop runs to kMaxGridSide inclusive, which makes the board one column too wide.
    for (int x = 0; x <= TBomberComputer::kMaxGridSide; ++x) {
        TKelnoVar* column = TKelnoVar::create(TString());
        column->insertArrayCellFloat(-1, 2);
        wide->insertArrayCell(-1, column);
    }
    c.computer.initDangerFields(wide, 1, 1);
    machineServices().releaseVar(wide);
    EXPECT_EQ(c.rows(), before);
    // The capture covers all three failed loads, yet holds a single line.
    EXPECT_EQ(log.texts("games").size(), 1u);
}

TEST(BomberComputer, EachSearchModeHasItsOwnWallsAndGoals) {
    struct Row {
        const char* name;
        std::string corridor;  // the middle row of a walled board of three rows; start at (1, 1)
        int mode;
        std::string path;
    };
    // An empty path means the mode ran but its walls cut off every goal. Compare "#.4a#" in mode
    // 1, which walks through code 4 to reach code 10, with "#.4.#" in mode 2, which already stops
    // at the 4.
    const Row rows[] = {
        {"mode 0 walks through fire to the first cell out of it", "#ff.#", 0, "1,1 2,1 3,1"},
        {"mode 0 does not enter code 3", "#f3.#", 0, ""},
        {"mode 0 does not enter 9", "#f9.#", 0, ""},
        {"mode 0 does not enter 100", "#fx.#", 0, ""},
        {"mode 0 does not enter 101", "#fe.#", 0, ""},
        {"mode 1 avoids fire", "#.f3#", 1, ""},
        {"mode 1 goes to code 3", "#..3#", 1, "1,1 2,1 3,1"},
        {"mode 1 goes to code 10", "#.4a#", 1, "1,1 2,1 3,1"},
        {"mode 2 also goes to code 4", "#.4.#", 2, "1,1 2,1"},
        {"mode 3 does not enter code 3", "#.38#", 3, ""},
        {"mode 3 goes to items 4 to 8", "#..8#", 3, "1,1 2,1 3,1"},
        {"mode 4 does not enter code 4", "#.45#", 4, ""},
        {"mode 4 goes to items 5 to 8", "#..5#", 4, "1,1 2,1 3,1"},
        {"mode 5 goes to code 103", "#..g#", 5, "1,1 2,1 3,1"},
        {"mode 5 passes other goals", "#.3a#", 5, ""},
        {"a mode above the table has no answer", "#..#", 6, "null"},
        {"a negative mode has no answer", "#..#", -1, "null"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string frame(row.corridor.size(), '#');
        // The wall rows above and below leave only the corridor, so the path depends on the codes
        // in it and not on the order of directions.
        Computer c({frame, row.corridor, frame});
        EXPECT_EQ(c.path(1, 1, row.mode), row.path);
    }
}

TEST(BomberComputer, TheSearchLooksUpLeftDownRightAndWalksBackThroughItsParents) {
    struct Row {
        const char* name;
        std::vector<std::string> board;
        int x, y, mode;
        std::string path;
    };
    // The first two boards have two goals one step from the start: (2, 1) and (3, 2), then (1, 2)
    // and (2, 3). The direction looked at first decides. The winding board has a single way, which
    // shows that the path is given from start to goal with both ends included.
    const Row rows[] = {
        {"up before right", {"#####", "#f.f#", "#ff.#", "#fff#", "#####"}, 2, 2, 0, "2,2 2,1"},
        {"left before down", {"#####", "#fff#", "#.ff#", "#f.f#", "#####"}, 2, 2, 0, "2,2 1,2"},
        {"a winding way",
         {"#####", "#fff#", "###f#", "#.ff#", "#####"},
         1,
         1,
         0,
         "1,1 2,1 3,1 3,2 3,3 2,3 1,3"},
        {"code 3 just above, mode 1", {"#####", "#.3.#", "#...#", "#####"}, 2, 2, 1, "2,2 2,1"},
        {"the start is never a goal", {"###", "#3#", "###"}, 1, 1, 1, ""},
        {"a start outside the grid", {"###"}, 3, 0, 0, "null"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Computer c(row.board);
        EXPECT_EQ(c.path(row.x, row.y, row.mode), row.path);
    }
}

TEST(BomberComputer, TheSearchLimitCountsExpandedCells) {
    // The goal lies two steps away. With limit 1 only (1, 1) is expanded, which reaches (2, 1),
    // still fire; with limit 2 that cell is expanded too and finds (3, 1).
    const std::vector<std::string> twoAway = {"######", "#ff..#", "######"};
    const std::vector<std::string> modeFive = {"######", "#..g.#", "######"};
    struct Row {
        const char* name;
        // A reference, so the boards above must outlive the table.
        const std::vector<std::string>& board;
        int limit, modeFiveLimit;
        int mode;
        std::string path;
    };
    const Row rows[] = {
        {"limit 0", twoAway, 0, 100, 0, ""},
        {"limit 1 sees the start's neighbours only", twoAway, 1, 100, 0, ""},
        {"limit 2", twoAway, 2, 100, 0, "1,1 2,1 3,1"},
        {"a negative limit", twoAway, -5, 100, 0, ""},
        {"mode 5 counts by its own limit", modeFive, 0, 2, 5, "1,1 2,1 3,1"},
        {"mode 5 with its own limit 0", modeFive, 100, 0, 5, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Computer c(row.board, row.limit, row.modeFiveLimit);
        EXPECT_EQ(c.path(1, 1, row.mode), row.path);
    }
    // A goal beside the start is found while the start itself is expanded, so a limit of 1 is
    // enough.
    Computer adjacent({"#####", "#f.f#", "#####"}, 1);
    EXPECT_EQ(adjacent.path(1, 1, 0), "1,1 2,1");

    // The script form: an empty array for an empty path.
    Computer none(twoAway, 0);
    // The search ran and found nothing, so the script gets an array of size 0 that the caller must
    // still release; null is kept for the cases with no answer.
    TKelnoVar* array = none.computer.getPath(1, 1, 0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->getArraySize(), 0);
    machineServices().releaseVar(array);
}

TEST(BomberComputer, GetPathGivesOneXYArrayPerCell) {
    Computer c({"#####", "#ff.#", "#####"});
    TKelnoVar* array = c.computer.getPath(1, 1, 0);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->getArraySize(), 3);
    for (int i = 0; i < 3; ++i) {
        TKelnoVar* cell = array->getArrayCellObject(i);
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(cell->getArraySize(), 2);
        // The path runs along row 1 from x = 1 to x = 3, so cell i holds {1 + i, 1}.
        EXPECT_EQ(cell->getArrayCellFloat(0), 1 + i);
        EXPECT_EQ(cell->getArrayCellFloat(1), 1);
    }
    machineServices().releaseVar(array);
}

TEST(BomberComputer, ABombMayBeLaidWhereAWayOutLeadsClearOfOtherFire) {
    const std::vector<std::string> corridor = {"############", "#..........#", "############"};
    struct Row {
        const char* name;
        std::vector<std::string> board;
        int otherBombX;  // another bomb of range 1 in row 1; 0 for none
        int x, y, range;
        bool answer;
    };
    // The corridor is open from x = 1 to 10. A bomb at x = 1 with range 1 burns 1 and 2, so x = 3
    // is the way out; another bomb at 4 burns 3 to 5 and blocks it, although the cells from 6 on
    // are clear. On the open board one step out of the cross, such as (4, 4), is enough.
    const Row rows[] = {
        {"a free corridor", corridor, 0, 1, 1, 1, true},
        {"the only way out crosses another bomb's fire", corridor, 4, 1, 1, 1, false},
        {"the start itself lies in other fire", corridor, 2, 1, 1, 1, false},
        {"the own fire fills every reachable cell", {"#####", "#...#", "#####"}, 0, 1, 1, 5, false},
        {"an open board", kWalledOpen, 0, 5, 5, 2, true},
        {"a cell outside the grid", corridor, 0, 12, 1, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Computer c(row.board);
        // The other fire has to be in the grid before the question is asked. Zero can stand for no
        // bomb because column 0 is wall on these boards.
        if (row.otherBombX > 0) c.computer.addBombDanger(row.otherBombX, 1, 1);
        const std::vector<std::string> before = c.rows();
        EXPECT_EQ(c.computer.canLayBomb(row.x, row.y, row.range), row.answer);
        EXPECT_EQ(c.rows(), before) << "the trial bomb's fire stays out of the grid";
    }
}

TEST(BomberComputer, TilesTakeTheLowEightBitsInsideTheGridOnly) {
    Computer c({"...", "..."});
    // 256 + 102 is 358, whose low eight bits are 102, the danger mark. The next two writes lie
    // just outside on either side and must change nothing.
    c.computer.setTile(1, 1, 256 + 102);
    c.computer.setTile(3, 0, 1);
    c.computer.setTile(-1, 0, 1);
    EXPECT_EQ(c.rows(), (std::vector<std::string>{"...", ".f."}));
    EXPECT_TRUE(c.computer.isInDanger(1, 1));
    EXPECT_FALSE(c.computer.isInDanger(0, 0));
    // Row 2 is one below the grid; cells outside count as dangerous, the same answer as without a
    // grid.
    EXPECT_TRUE(c.computer.isInDanger(0, 2));
}

}  // namespace
}  // namespace bomber_computer_test

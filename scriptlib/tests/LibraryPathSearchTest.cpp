#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scriptlib/LibraryPathSearch.h"
#include "scriptlib/tests/LibraryTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace library_path_search_test {

namespace {

using namespace library_test;
using Path = std::vector<std::pair<int, int>>;

// The tiles written row by row, as one reads them; the script array holds columns.
std::unique_ptr<TKelnoVar> grid(const std::vector<std::vector<int>>& rows) {
    auto tiles = std::make_unique<TKelnoVar>();
    for (size_t x = 0; x < rows[0].size(); ++x) {
        TKelnoVar* column = TKelnoVar::create(TString());
        for (const auto& row : rows) column->insertArrayCellFloat(-1, row[x]);
        tiles->insertArrayCell(-1, column);
    }
    return tiles;
}

// The path as (x, y) pairs; the result array is freed.
Path pathOf(TKelnoVar* result) {
    Path path;
    if (!result) return path;
    for (int i = 0; i < result->getArraySize(); ++i) {
        TKelnoVar* point = result->getArrayCellObject(i);
        EXPECT_EQ(point->getArraySize(), 2);
        path.emplace_back(static_cast<int>(point->getArrayCellFloat(0)),
                          static_cast<int>(point->getArrayCellFloat(1)));
    }
    delete result;
    return path;
}

struct Sets {
    std::unique_ptr<TKelnoVar> walk, noWalk, stop, noStop;
};

Path search(TKelnoVar* tiles, const Sets& sets, int x, int y, int limit = 100) {
    return pathOf(findPathInArray(tiles, sets.walk.get(), sets.noWalk.get(), sets.stop.get(),
                                  sets.noStop.get(), x, y, limit));
}

// Walk anywhere (an empty walk set is no rule); stop on tile 1.
Sets stopOnOne() {
    Sets sets;
    sets.walk = numberArray({});
    sets.stop = numberArray({1});
    return sets;
}

TEST(LibraryPathSearch, BreadthFirstTriesUpLeftDownRight) {
    struct Row {
        const char* name;
        std::vector<std::vector<int>> rows;
        Path expected;
    };
    const std::vector<Row> rows = {
        {"left before right", {{0, 0, 0}, {1, 0, 1}, {0, 0, 0}}, {{1, 1}, {0, 1}}},
        {"down before right", {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 1}, {1, 2}}},
        {"up before all", {{0, 1, 0}, {1, 0, 1}, {0, 1, 0}}, {{1, 1}, {1, 0}}},
        // Two shortest paths to the corner: the one that goes up first.
        {"step by step", {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{1, 1}, {1, 0}, {0, 0}}},
        {"around a wall",
         {{0, 0, 0}, {0, 9, 0}, {0, 9, 1}},
         {{0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto tiles = grid(row.rows);
        Sets sets = stopOnOne();
        sets.walk.reset();
        sets.noWalk = numberArray({9});
        const bool fromCorner = row.expected[0] == std::make_pair(0, 2);
        EXPECT_EQ(search(tiles.get(), sets, fromCorner ? 0 : 1, fromCorner ? 2 : 1), row.expected);
    }
}

TEST(LibraryPathSearch, StartCellCanBeReachedAgain) {
    // Only the start's tile allows stopping; the start is not visited, so the way back counts.
    auto tiles = grid({{1}, {0}});
    EXPECT_EQ(search(tiles.get(), stopOnOne(), 0, 0), (Path{{0, 0}, {0, 1}, {0, 0}}));
}

TEST(LibraryPathSearch, LimitCountsTakenCells) {
    auto tiles = grid({{0, 1, 0, 0, 1}});
    // With limit 1 only the start's neighbours are looked at.
    EXPECT_EQ(search(tiles.get(), stopOnOne(), 0, 0, 1), (Path{{0, 0}, {1, 0}}));
    EXPECT_EQ(search(tiles.get(), stopOnOne(), 3, 0, 1), (Path{{3, 0}, {4, 0}}));
    // Two cells away needs two taken cells.
    auto far = grid({{0, 0, 1}});
    EXPECT_EQ(search(far.get(), stopOnOne(), 0, 0, 1), Path{});
    EXPECT_EQ(search(far.get(), stopOnOne(), 0, 0, 2), (Path{{0, 0}, {1, 0}, {2, 0}}));
    // Limits above 10000 count as 10000: still enough here.
    EXPECT_EQ(search(far.get(), stopOnOne(), 0, 0, 2000000000), (Path{{0, 0}, {1, 0}, {2, 0}}));
}

TEST(LibraryPathSearch, RulesOfTheFourSets) {
    auto corridor = grid({{0, 2, 3, 4}});
    struct Row {
        const char* name;
        std::vector<double> walk, noWalk, stop, noStop;  // {-1} stands for null
        Path expected;
    };
    const std::vector<Row> rows = {
        {"walk set blocks", {0, 2}, {-1}, {4}, {-1}, {}},
        {"walk set allows", {2, 3, 4}, {-1}, {4}, {-1}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"no-walk blocks", {-1}, {3}, {4}, {-1}, {}},
        {"no-stop passes cells", {-1}, {7}, {-1}, {0, 2}, {{0, 0}, {1, 0}, {2, 0}}},
        {"both stop rules", {-1}, {7}, {2, 3, 4}, {2}, {{0, 0}, {1, 0}, {2, 0}}},
    };
    auto setOf = [](const std::vector<double>& values) {
        return values == std::vector<double>{-1} ? nullptr : numberArray(values);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sets sets{setOf(row.walk), setOf(row.noWalk), setOf(row.stop), setOf(row.noStop)};
        EXPECT_EQ(search(corridor.get(), sets, 0, 0), row.expected);
    }
}

TEST(LibraryPathSearch, ColumnsAreReadAsNumbers) {
    auto tiles = std::make_unique<TKelnoVar>();
    auto column = [&](const std::vector<double>& values) {
        TKelnoVar* c = TKelnoVar::create(TString());
        for (double v : values) c->insertArrayCellFloat(-1, v);
        tiles->insertArrayCell(-1, c);
    };
    Sets sets;
    sets.walk = numberArray({0});
    sets.stop = numberArray({0});
    // Column 1 is a plain number: every cell of it reads 0.
    column({9, 9});
    tiles->insertArrayCellFloat(-1, 7);
    EXPECT_EQ(search(tiles.get(), sets, 0, 0), (Path{{0, 0}, {1, 0}}));
    // Column 1 is shorter than column 0, which gives the height: it reads 0 below its end.
    tiles = std::make_unique<TKelnoVar>();
    column({9, 9});
    column({9});
    EXPECT_EQ(search(tiles.get(), sets, 1, 0), (Path{{1, 0}, {1, 1}}));

    // Tile numbers are whole numbers: 0.99995 is 1.
    auto fractional = grid({{0, 0}});
    fractional->getArrayCellObject(1)->setArrayCellFloat(0, 0.99995);
    EXPECT_EQ(search(fractional.get(), stopOnOne(), 0, 0), (Path{{0, 0}, {1, 0}}));
}

// An array that claims a huge size; every cell is the same column.
class HugeArray : public TKelnoVar {
public:
    HugeArray(int size, TKelnoVar* cell) : size_(size), cell_(cell) {}
    int getArraySize() override { return size_; }
    TKelnoVar* getArrayCellObject(int) override { return cell_; }
    double getArrayCellFloat(int) override { return 0; }

private:
    int size_;
    TKelnoVar* cell_;
};

TEST(LibraryPathSearch, InvalidArgumentsGiveNull) {
    auto tiles = grid({{0, 1}, {0, 0}});
    auto some = numberArray({1});
    auto emptyTiles = std::make_unique<TKelnoVar>();
    auto flatTiles = numberArray({1, 2});
    HugeArray hugeColumn(65536, nullptr);
    HugeArray hugeTiles(65536, &hugeColumn);
    struct Row {
        const char* name;
        TKelnoVar* tiles;
        TKelnoVar* walk;
        TKelnoVar* noWalk;
        TKelnoVar* stop;
        TKelnoVar* noStop;
        int x, y, limit;
    };
    TKelnoVar* t = tiles.get();
    TKelnoVar* s = some.get();
    const std::vector<Row> rows = {
        {"no tiles", nullptr, s, nullptr, s, nullptr, 0, 0, 10},
        {"no walk sets", t, nullptr, nullptr, s, nullptr, 0, 0, 10},
        {"no stop sets", t, s, nullptr, nullptr, nullptr, 0, 0, 10},
        {"negative x", t, nullptr, s, s, nullptr, -1, 0, 10},
        {"negative y", t, nullptr, s, s, nullptr, 0, -1, 10},
        {"x outside", t, nullptr, s, s, nullptr, 2, 0, 10},
        {"y outside", t, nullptr, s, s, nullptr, 0, 2, 10},
        {"limit 0", t, nullptr, s, s, nullptr, 0, 0, 0},
        {"empty tiles", emptyTiles.get(), nullptr, s, s, nullptr, 0, 0, 10},
        {"columns are no arrays", flatTiles.get(), nullptr, s, s, nullptr, 0, 0, 10},
        // 65536 × 65536 cells: the grid's size needs 64 bits; it is refused, not allocated.
        {"grid too large", &hugeTiles, nullptr, s, s, nullptr, 0, 0, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            findPathInArray(row.tiles, row.walk, row.noWalk, row.stop, row.noStop, row.x, row.y, row.limit),
            nullptr);
    }
    // The same arguments with a valid start find the stop cell.
    EXPECT_EQ(pathOf(findPathInArray(t, nullptr, s, s, nullptr, 0, 0, 10)), Path{});
    EXPECT_EQ(pathOf(findPathInArray(t, s, nullptr, s, nullptr, 0, 0, 10)), (Path{{0, 0}, {1, 0}}));
}

TEST(LibraryPathSearch, ReachedThroughTheGlobalTable) {
    auto tiles = grid({{0, 1}});
    Sets sets = stopOnOne();
    TNativeValue result =
        callGlobal("findPathInArray", {obj(tiles.get()), obj(sets.walk.get()), obj(nullptr),
                                       obj(sets.stop.get()), obj(nullptr), whole(0), whole(0), whole(5)});
    EXPECT_EQ(pathOf(result.asObject()), (Path{{0, 0}, {1, 0}}));
}

}  // namespace

}  // namespace library_path_search_test

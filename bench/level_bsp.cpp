// The levels' position index (TBSPTree with its iterator) against a uniform grid of 4 x 4-tile
// cells written here, on the work a map's shape tree sees: objects with 3 x 3-ish rectangles
// walking a tile at a time, and NPC searches (point queries of one tile and 3 x 3 areas).
//
// - BM_BspVsGridMoveHeavy: nine moves to one query; BM_BspVsGridQueryHeavy: one move to nine
//   queries. Both sides in turn under the same load (PairedTiming.h): the counter "ratio" (tree
//   over grid) is the figure the goal is read from.
// - BM_BspMoveHeavy, BM_GridMoveHeavy, BM_BspQueryHeavy, BM_GridQueryHeavy: the same work as
//   separate rows.
// Each runs with 100 objects on one level (64 x 64 tiles), 1000 on a 256 x 256-tile map (4 x 4
// levels) and 10000 on 1024 x 1024 (16 x 16 levels). An iteration is 1000 operations of a fixed
// sequence that walks the objects forward and then back, so the sequence can repeat from the
// state it started in. Both sides return exactly the objects whose rectangles share a tile with
// the query: the tree by construction, the grid by testing each candidate's rectangle, with a
// stamp per object against duplicates. The whole sequence is run once on both and the results
// compared before timing.
// Goal: the tree at most 1.5 times the grid, and no allocation once the tree's nodes exist (the
// counter "allocs" is malloc/calloc/realloc calls per iteration).
// Measured (Release, taskset -c 6,7 on 8 cores shared with other builds, paired ratios, medians
// of 5, old and new binary in turn in the same minutes, load 17 to 19):
// - first the block table: move-heavy 8.7 -> 7.8 (100 objects), 12.3 -> 11.9 to 12.9 (1000),
//   11.9 -> 10.8 to 11.1 (10000); query-heavy 4.8 -> 4.1 to 4.5, 7.9 -> 5.8 to 6.6, 8.1 -> 6.5 to 6.8.
// - then the block walk: move-heavy 8.1 to 8.4 -> 3.4 to 3.5 (100), 12.6 to 12.9 -> 7.2 to 7.4
//   (1000), 10.9 to 11.6 -> 7.8 to 7.9 (10000); query-heavy 4.1 to 4.5 -> 3.3 (100), 6.3 to 6.5 ->
//   5.1 to 5.2 (1000), 6.9 -> 6.0 to 6.1 (10000). Callgrind, instructions a one-tile move of a 2 to
//   4-tile object (a driver replaying 200,000 moves): 2,857 -> 1,147 on a level, 3,083 -> 1,304 on
//   a 256-tile map, 3,494 -> 1,800 on a 1024-tile map. No allocation on either side.
// The goal is missed, and what is left is the stored form, which the tree's tests pin (the
// nodes, their halves, an entry in every node a rectangle covers, the entry count of every node):
// a one-tile step of such an object changes the lists of 6.6 nodes on average, down to single
// tiles, and the entry counts of 24 nodes on a level, 26 on a 256-tile map, 29 on a 1024-tile map
// (every node above a changed one), each in a node of its own; the grid changes nothing for a
// step inside its 4 x 4 cell. A move now costs those writes and little else: two lookups in a
// compile-time table of the nodes a rectangle covers inside an 8 x 8-tile block, the difference
// of the two sets, and a lookup per node in a table of the block's nodes. On the maps the tree's
// nodes (about 17 an object, a cache line each) outgrow the caches and each of those writes is
// likely a miss, which the grid's few small arrays are not. A point query walks from its block's
// node down to a single tile (six nodes) and an area query every node along its edges, each
// with its duplicate check, where the grid reads one or four cells.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "anim/TBSPTree.h"
#include "bench/MallocCounting.h"
#include "bench/PairedTiming.h"

namespace {

constexpr int kOpsPerIteration = 1000;
constexpr int kCell = 4;

struct Rect {
    int32_t x, y, width, height;
};

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

struct Op {
    bool move;
    int32_t object;
    Rect from;
    Rect to;  // the query for a query
};

struct Scenario {
    int32_t side = 0;
    std::vector<Rect> start;
    std::vector<Op> ops;
};

// Objects spread at random; a walk of moves and queries, then the same walk undone.
Scenario makeScenario(int objects, int movesPerTen) {
    Scenario s;
    s.side = objects <= 100 ? 64 : objects <= 1000 ? 256 : 1024;
    std::mt19937 random(objects * 31 + movesPerTen);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<Rect> rects;
    for (int i = 0; i < objects; ++i) {
        const int w = uniform(2, 4), h = uniform(2, 4);
        rects.push_back({uniform(0, s.side - w), uniform(0, s.side - h), w, h});
    }
    s.start = rects;
    const int length = 50 * kOpsPerIteration;
    std::vector<Op> forward;
    for (int k = 0; k < length; ++k) {
        if (uniform(0, 9) < movesPerTen) {
            const int i = uniform(0, objects - 1);
            Rect to = rects[i];
            if (uniform(0, 1)) {
                to.x = std::clamp(to.x + (uniform(0, 1) ? 1 : -1), 0, s.side - to.width);
            } else {
                to.y = std::clamp(to.y + (uniform(0, 1) ? 1 : -1), 0, s.side - to.height);
            }
            forward.push_back({true, i, rects[i], to});
            rects[i] = to;
        } else {
            const int size = uniform(0, 1) ? 1 : 3;
            forward.push_back(
                {false, -1, {}, {uniform(0, s.side - size), uniform(0, s.side - size), size, size}});
        }
    }
    s.ops = forward;
    for (auto it = forward.rbegin(); it != forward.rend(); ++it) {
        Op back = *it;
        if (back.move) std::swap(back.from, back.to);
        s.ops.push_back(back);
    }
    return s;
}

struct Found {
    int64_t count = 0;
    int64_t objectSum = 0;
};

// --- the tree ----------------------------------------------------------------------------------

class BspWorld {
public:
    explicit BspWorld(const Scenario& s) : tree_(nullptr, 0, 0, rootSide(s.side), rootSide(s.side), true) {
        objects_.resize(s.start.size());
        for (size_t i = 0; i < s.start.size(); ++i) {
            objects_[i] = static_cast<int32_t>(i);
            const Rect& r = s.start[i];
            tree_.insert(&objects_[i], r.x, r.y, r.width, r.height);
        }
    }
    void run(const Op& op, Found& found) {
        if (op.move) {
            const Rect& a = op.from;
            const Rect& b = op.to;
            tree_.move(&objects_[op.object], a.x, a.y, a.width, a.height, b.x, b.y, b.width, b.height);
            return;
        }
        it_.start(&tree_, op.to.x, op.to.y, op.to.width, op.to.height);
        while (it_.hasMore()) {
            found.count++;
            found.objectSum += *static_cast<int32_t*>(it_.next());
        }
    }

private:
    // As a map makes it: the smallest power of two holding the map.
    static int32_t rootSide(int32_t side) {
        int32_t root = 2;
        while (root < side) root *= 2;
        return root;
    }
    TBSPTree tree_;
    std::vector<int32_t> objects_;
    TBSPTreeIterator it_;
};

// --- the reference: a uniform grid of 4 x 4-tile cells ------------------------------------------

class GridWorld {
public:
    explicit GridWorld(const Scenario& s)
        : columns_((s.side + kCell - 1) / kCell),
          cells_(static_cast<size_t>(columns_) * columns_),
          rects_(s.start),
          stamps_(s.start.size(), 0) {
        for (size_t i = 0; i < rects_.size(); ++i) add(static_cast<int32_t>(i), rects_[i]);
    }
    void run(const Op& op, Found& found) {
        if (op.move) {
            move(op.object, op.to);
            return;
        }
        ++stamp_;
        const Rect& q = op.to;
        const int c0 = q.x / kCell, c1 = (q.x + q.width - 1) / kCell;
        const int r0 = q.y / kCell, r1 = (q.y + q.height - 1) / kCell;
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                for (int32_t id : cells_[static_cast<size_t>(r) * columns_ + c]) {
                    if (stamps_[id] == stamp_) continue;
                    stamps_[id] = stamp_;
                    if (!overlaps(rects_[id], q)) continue;
                    found.count++;
                    found.objectSum += id;
                }
            }
        }
    }

private:
    struct CellRange {
        int c0, c1, r0, r1;
        bool operator==(const CellRange&) const = default;
    };
    static CellRange range(const Rect& r) {
        return {r.x / kCell, (r.x + r.width - 1) / kCell, r.y / kCell, (r.y + r.height - 1) / kCell};
    }
    void add(int32_t id, const Rect& rect) {
        const CellRange cr = range(rect);
        for (int r = cr.r0; r <= cr.r1; ++r) {
            for (int c = cr.c0; c <= cr.c1; ++c) cells_[static_cast<size_t>(r) * columns_ + c].push_back(id);
        }
    }
    void removeFrom(int32_t id, const Rect& rect) {
        const CellRange cr = range(rect);
        for (int r = cr.r0; r <= cr.r1; ++r) {
            for (int c = cr.c0; c <= cr.c1; ++c) {
                std::vector<int32_t>& cell = cells_[static_cast<size_t>(r) * columns_ + c];
                auto it = std::find(cell.begin(), cell.end(), id);
                if (it != cell.end()) {
                    *it = cell.back();
                    cell.pop_back();
                }
            }
        }
    }
    void move(int32_t id, const Rect& to) {
        if (!(range(rects_[id]) == range(to))) {
            removeFrom(id, rects_[id]);
            add(id, to);
        }
        rects_[id] = to;
    }

    int columns_;
    std::vector<std::vector<int32_t>> cells_;
    std::vector<Rect> rects_;
    std::vector<uint32_t> stamps_;
    uint32_t stamp_ = 0;
};

// --- the runs -----------------------------------------------------------------------------------

template <typename World>
Found runAll(const Scenario& s) {
    World world(s);
    Found found;
    for (const Op& op : s.ops) world.run(op, found);
    return found;
}

template <typename World>
void runMix(benchmark::State& state, int movesPerTen) {
    const Scenario s = makeScenario(static_cast<int>(state.range(0)), movesPerTen);
    const Found tree = runAll<BspWorld>(s);
    const Found grid = runAll<GridWorld>(s);
    if (tree.count != grid.count || tree.objectSum != grid.objectSum || tree.count == 0) {
        state.SkipWithError("the tree and the grid found different objects");
        return;
    }
    World world(s);
    Found found;
    // One pass first, so the tree has made its nodes.
    for (const Op& op : s.ops) world.run(op, found);
    size_t next = 0;
    {
        AllocationMeter meter(state);
        for (auto _ : state) {
            for (int k = 0; k < kOpsPerIteration; ++k) {
                world.run(s.ops[next], found);
                if (++next == s.ops.size()) next = 0;
            }
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kOpsPerIteration);
}

// Both sides in turn under the same load, kOpsPerIteration operations each a turn: the ratio
// the goal is read from. "allocs" is the tree's allocations over one turn, once warm.
void runPaired(benchmark::State& state, int movesPerTen) {
    const Scenario s = makeScenario(static_cast<int>(state.range(0)), movesPerTen);
    BspWorld tree(s);
    GridWorld grid(s);
    Found treeFound, gridFound;
    for (const Op& op : s.ops) tree.run(op, treeFound);
    for (const Op& op : s.ops) grid.run(op, gridFound);
    if (treeFound.count != gridFound.count || treeFound.objectSum != gridFound.objectSum ||
        treeFound.count == 0) {
        state.SkipWithError("the tree and the grid found different objects");
        return;
    }
    size_t treeNext = 0, gridNext = 0;
    auto turn = [&s](auto& world, Found& found, size_t& next) {
        for (int k = 0; k < kOpsPerIteration; ++k) {
            world.run(s.ops[next], found);
            if (++next == s.ops.size()) next = 0;
        }
    };
    const long before = allocationCount.load();
    turn(tree, treeFound, treeNext);
    state.counters["allocs"] = static_cast<double>(allocationCount.load() - before);
    bench::runPairedRounds(
        state, 4, [&] { turn(tree, treeFound, treeNext); }, [&] { turn(grid, gridFound, gridNext); });
    benchmark::DoNotOptimize(treeFound);
    benchmark::DoNotOptimize(gridFound);
}

void BM_BspVsGridMoveHeavy(benchmark::State& state) {
    runPaired(state, 9);
}
void BM_BspVsGridQueryHeavy(benchmark::State& state) {
    runPaired(state, 1);
}
BENCHMARK(BM_BspVsGridMoveHeavy)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_BspVsGridQueryHeavy)->Arg(100)->Arg(1000)->Arg(10000);

void BM_BspMoveHeavy(benchmark::State& state) {
    runMix<BspWorld>(state, 9);
}
void BM_GridMoveHeavy(benchmark::State& state) {
    runMix<GridWorld>(state, 9);
}
void BM_BspQueryHeavy(benchmark::State& state) {
    runMix<BspWorld>(state, 1);
}
void BM_GridQueryHeavy(benchmark::State& state) {
    runMix<GridWorld>(state, 1);
}

BENCHMARK(BM_BspMoveHeavy)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_GridMoveHeavy)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_BspQueryHeavy)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_GridQueryHeavy)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

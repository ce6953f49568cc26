// The bomb maze's per-frame work.
//
// BM_GetPathVsPlainSearch: TBomberComputer::getPath, as a script calls it, on a 100 x 100 open
// grid from one corner to the only goal (code 103, mode 5) in the opposite corner, so the search
// expands every cell and the path holds 199 cells; against a plain breadth-first search over the
// same bytes written here, which collects the same path as a vector. Both sides in turn
// (bench/PairedTiming.h); "ratio" is ours / reference. Goal: at most 1.5.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/Log.h"
#include "bench/PairedTiming.h"
#include "games/TBomberComputer.h"
#include "script/TKelnoVar.h"
#include "script/hooks.h"
#include "startup/Startup.h"

namespace {

constexpr int kSide = 100;
constexpr uint8_t kOpen = 2;
constexpr uint8_t kGoal = 103;

// The board as scripts give it: an array of columns of numbers; the caller releases it.
TKelnoVar* openColumns() {
    TKelnoVar* columns = TKelnoVar::create(TString());
    for (int x = 0; x < kSide; ++x) {
        TKelnoVar* column = TKelnoVar::create(TString());
        for (int y = 0; y < kSide; ++y)
            column->insertArrayCellFloat(-1, x == kSide - 1 && y == kSide - 1 ? kGoal : kOpen);
        columns->insertArrayCell(-1, column);
    }
    return columns;
}

struct Point {
    int32_t x, y;
};

// The reference: a breadth-first search over a byte grid with the same neighbour order, stopping
// at the first goal queued, walking the parents back.
std::vector<Point> plainSearch(const std::vector<uint8_t>& grid, int width, int height, int sx, int sy) {
    static constexpr int dx[4] = {0, -1, 0, 1};
    static constexpr int dy[4] = {-1, 0, 1, 0};
    struct Entry {
        int32_t x, y, parent;
    };
    std::vector<uint8_t> seen(grid.size(), 0);
    std::vector<Entry> queue;
    queue.reserve(grid.size());
    queue.push_back({sx, sy, -1});
    seen[static_cast<size_t>(sx + sy * width)] = 1;
    int goal = -1;
    for (size_t k = 0; k < queue.size() && goal < 0; ++k) {
        const Entry e = queue[k];
        for (int d = 0; d < 4; ++d) {
            const int nx = e.x + dx[d], ny = e.y + dy[d];
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            const size_t i = static_cast<size_t>(nx + ny * width);
            if (seen[i]) continue;
            const uint8_t code = grid[i];
            if (code == 0 || code == 1 || code == 3 || code == 9 || code == 100 || code == 101 || code == 102)
                continue;
            seen[i] = 1;
            queue.push_back({nx, ny, static_cast<int32_t>(k)});
            if (code == kGoal) {
                goal = static_cast<int>(queue.size()) - 1;
                break;
            }
        }
    }
    std::vector<Point> path;
    for (int i = goal; i >= 0; i = queue[static_cast<size_t>(i)].parent)
        path.insert(path.begin(), {queue[static_cast<size_t>(i)].x, queue[static_cast<size_t>(i)].y});
    return path;
}

void BM_GetPathVsPlainSearch(benchmark::State& state) {
    setLogToConsole(false);
    installEngine();
    TBomberComputer computer;
    TKelnoVar* columns = openColumns();
    computer.initDangerFields(columns, kSide * kSide, kSide * kSide);
    machineServices().releaseVar(columns);
    std::vector<uint8_t> grid(static_cast<size_t>(kSide * kSide), kOpen);
    grid.back() = kGoal;

    // Both sides must find the same way before they are timed.
    TKelnoVar* ours = computer.getPath(0, 0, 5);
    const std::vector<Point> reference = plainSearch(grid, kSide, kSide, 0, 0);
    bool same = ours && ours->getArraySize() == static_cast<int>(reference.size());
    for (int i = 0; same && i < ours->getArraySize(); ++i) {
        TKelnoVar* cell = ours->getArrayCellObject(i);
        same = cell && cell->getArrayCellFloat(0) == reference[static_cast<size_t>(i)].x &&
               cell->getArrayCellFloat(1) == reference[static_cast<size_t>(i)].y;
    }
    machineServices().releaseVar(ours);
    if (!same || reference.size() != 2 * kSide - 1) {
        state.SkipWithError("getPath and the plain search found different ways");
        return;
    }
    bench::runPairedRounds(
        state, 20,
        [&] {
            TKelnoVar* path = computer.getPath(0, 0, 5);
            benchmark::DoNotOptimize(path);
            machineServices().releaseVar(path);
        },
        [&] { benchmark::DoNotOptimize(plainSearch(grid, kSide, kSide, 0, 0)); });
}
BENCHMARK(BM_GetPathVsPlainSearch)->Unit(benchmark::kMicrosecond);

}  // namespace

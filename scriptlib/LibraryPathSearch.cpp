/*
 * Searches outward from a start cell for the nearest cell that may be stopped on, and returns the
 * way there as a script array. A script call enters through findPathInArrayFunction, which unpacks
 * the arguments for findPathInArray. That function first copies the grid and the tile sets into
 * plain memory, so the search loop itself touches no script objects. The queue is also the record
 * of the search: entries stay in place once taken, and their parent indices are followed backwards
 * to build the result. No state is kept between calls.
 */
#include "scriptlib/LibraryPathSearch.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "base/Profiler.h"
#include "script/ScriptConversions.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"
#include "scriptlib/GlobalFunctionArgs.h"
#include "scriptlib/LibraryFunctions.h"
#include "vm/ScriptValues.h"

namespace {

constexpr int maxLimit = 10000;
// The grid is copied as 32-bit integers; a grid whose copy would pass 2 GiB is refused rather
// than allocated.
constexpr uint64_t maxGridBytes = INT32_MAX;

// The neighbours in the engine's direction order: up, left, down, right.
constexpr int offsetX[4] = {0, -1, 0, 1};
constexpr int offsetY[4] = {-1, 0, 1, 0};

// A tile set: absent (no rule) for null and for an array without elements.
struct TileSet {
    bool present = false;
    std::vector<int32_t> tiles;

    // Elements go through the same scriptNumberToInt as the grid cells, so both sides of the
    // comparison in holds() are converted alike.
    explicit TileSet(TKelnoVar* array) {
        if (!array) return;
        const int n = array->getArraySize();
        if (n <= 0) return;
        present = true;
        for (int i = 0; i < n; ++i) tiles.push_back(scriptNumberToInt(array->getArrayCellFloat(i)));
    }
    bool holds(int32_t tile) const {
        for (int32_t t : tiles) {
            if (t == tile) return true;
        }
        return false;
    }
    // The rule of a "may" set (absent allows all) and of a "may not" set (absent forbids none).
    bool allows(int32_t tile) const { return !present || holds(tile); }
    bool forbids(int32_t tile) const { return present && holds(tile); }
};

// A parent always has a smaller index than its child, so following parents ends at the start
// entry.
struct QueueEntry {
    int32_t x;
    int32_t y;
    int32_t parent;  // index of the entry it was reached from; -1 for the start
};

// A new point element holding x and y.
TKelnoVar* newPoint(int32_t x, int32_t y) {
    TKelnoVar* point = TKelnoVar::create(TString());
    point->insertArrayCellFloat(-1, x);
    point->insertArrayCellFloat(-1, y);
    return point;
}

TNativeValue findPathInArrayFunction(std::span<const TNativeValue> args) {
    using namespace global_args;
    return TNativeValue::ofObject(findPathInArray(object(args, 0), object(args, 1), object(args, 2),
                                                  object(args, 3), object(args, 4), integer(args, 5),
                                                  integer(args, 6), integer(args, 7)));
}

}  // namespace

void registerPathSearch() {
    // The letters must agree with the accessors in findPathInArrayFunction: five objects, then
    // three integers, and an object as result.
    new TScriptProperty(
        "findPathInArray", 'o', "oooooiii", findPathInArrayFunction,
        "simple pathfinding: parameters are a two-dimensional array ('tiles'), tiles were we are "
        "allowed to walk, tiles where we are not allowed to walk, tiles where we may stop, tiles "
        "where we should not stop, start x and y, maximum path length; the arrays for "
        "allowed/non-allowed tiles are only checked if they are not null");
}

TKelnoVar* findPathInArray(TKelnoVar* tiles, TKelnoVar* walk, TKelnoVar* noWalk, TKelnoVar* stop,
                           TKelnoVar* noStop, int startX, int startY, int limit) {
    // Only the pointers are tested here. An empty array passes and then counts as no rule in
    // TileSet.
    if (!tiles || (!walk && !noWalk) || (!stop && !noStop)) return nullptr;
    if (startX < 0 || startY < 0 || limit <= 0) return nullptr;
    if (limit > maxLimit) limit = maxLimit;

    const int width = tiles->getArraySize();
    TKelnoVar* firstColumn = width > 0 ? tiles->getArrayCellObject(0) : nullptr;
    const int height = firstColumn ? firstColumn->getArraySize() : 0;
    if (width <= 0 || !firstColumn || height <= 0 || startX >= width || startY >= height) return nullptr;

    PROFILE_SECTION("ScriptFunction_findPathInArray");

    // Widened before multiplying, since the product of two ints could overflow. The limit works
    // out at 2147483647 / 4 = 536870911 cells, so queue indices also fit in 32 bits.
    const uint64_t cellCount = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (cellCount > maxGridBytes / sizeof(int32_t)) return nullptr;
    const auto cells = static_cast<size_t>(cellCount);
    std::unique_ptr<int32_t[]> grid(new (std::nothrow) int32_t[cells]);
    // The trailing () zeroes the array, so every cell begins unvisited; grid needs no such start
    // because the loop below writes all of it.
    std::unique_ptr<uint8_t[]> visited(new (std::nothrow) uint8_t[cells]());
    if (!grid || !visited) return nullptr;

    // Cell (x, y) at x + y * width; a column that is no object reads -1 throughout.
    for (int x = 0; x < width; ++x) {
        // Every column is read to the height of the first. The -1 of a missing column is tested
        // like any other tile, so a no-walk set without -1 lets the search cross it when there is
        // no walk set.
        TKelnoVar* column = tiles->getArrayCellObject(x);
        for (int y = 0; y < height; ++y) {
            const size_t cell = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
            grid[cell] = column ? scriptNumberToInt(column->getArrayCellFloat(y)) : -1;
        }
    }
    const TileSet walkSet(walk);
    const TileSet noWalkSet(noWalk);
    const TileSet stopSet(stop);
    const TileSet noStopSet(noStop);

    std::vector<QueueEntry> queue;
    queue.push_back({startX, startY, -1});
    int found = -1;
    for (size_t taken = 0; taken < queue.size() && taken < static_cast<size_t>(limit) && found < 0; ++taken) {
        // Copied, not referenced: push_back below may move the vector's storage.
        const QueueEntry from = queue[taken];
        for (int d = 0; d < 4; ++d) {
            const int nx = from.x + offsetX[d];
            const int ny = from.y + offsetY[d];
            // This must come before the cell index is formed. With width 10, x = 10 and y = 0
            // would otherwise give cell 10, which is really (0, 1).
            if (nx < 0 || nx >= width || ny < 0 || ny >= height) continue;
            const size_t cell =
                static_cast<size_t>(nx) + static_cast<size_t>(ny) * static_cast<size_t>(width);
            if (visited[cell]) continue;
            const int32_t tile = grid[cell];
            if (!walkSet.allows(tile) || noWalkSet.forbids(tile)) continue;
            // Marked when queued rather than when taken, so two neighbours cannot both queue the
            // same cell.
            visited[cell] = 1;
            queue.push_back({nx, ny, static_cast<int32_t>(taken)});
            // The start entry never reaches this test, so a path has at least two points.
            if (stopSet.allows(tile) && !noStopSet.forbids(tile)) {
                found = static_cast<int>(queue.size()) - 1;
                break;
            }
        }
    }
    if (found < 0) return nullptr;

    TKelnoVar* path = machineServices().newArrayVar(true);
    if (!path) return nullptr;
    // Runs from the end back to the start; inserting at the front puts the points in walking
    // order.
    for (int i = found; i >= 0; i = queue[static_cast<size_t>(i)].parent) {
        const QueueEntry& entry = queue[static_cast<size_t>(i)];
        path->insertArrayCell(0, newPoint(entry.x, entry.y));
    }
    return path;
}

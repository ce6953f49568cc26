#include "games/TBomberComputer.h"

#include <array>
#include <cmath>
#include <initializer_list>

#include "base/Log.h"
#include "base/MathUtil.h"
#include "script/hooks.h"

namespace {

// What a cell's code is to one search mode.
enum CellRole : uint8_t { kPassable = 0, kBlocking = 1, kGoal = 2 };

// One row of the search modes: the codes the walk may not enter, the codes it looks for (none
// listed: every code it may enter) and the codes that are never a goal.
struct ModeRule {
    std::initializer_list<uint8_t> blocking;
    std::initializer_list<uint8_t> goals;
    std::initializer_list<uint8_t> neverGoals;
};

// Mode 0 finds the nearest cell out of danger and may walk through fire; the others avoid fire.
// Code 3 is a goal in modes 1 and 2 and blocks elsewhere; mode 5 uses its own search limit.
constexpr uint8_t kFire = TBomberComputer::kDanger;
constexpr ModeRule kModes[TBomberComputer::kModeCount] = {
    {{0, 1, 9, 100, 101, 3}, {}, {kFire}},
    {{0, 1, 9, 100, 101, kFire}, {3, 10}, {}},
    {{0, 1, 9, 100, 101, kFire}, {3, 4, 10}, {}},
    {{0, 1, 9, 100, 101, 3, kFire}, {4, 5, 6, 7, 8, 10}, {}},
    {{0, 1, 9, 100, 101, 3, 4, kFire}, {5, 6, 7, 8, 10}, {}},
    {{0, 1, 9, 100, 101, 3, kFire}, {103}, {}},
};
constexpr int kModeFive = 5;

using RoleTable = std::array<std::array<uint8_t, 256>, TBomberComputer::kModeCount>;

// The rows above as one role per mode and code, so the search reads one byte per neighbour.
constexpr RoleTable makeRoles() {
    RoleTable roles{};
    for (int mode = 0; mode < TBomberComputer::kModeCount; ++mode) {
        const ModeRule& rule = kModes[mode];
        for (int code = 0; code < 256; ++code) {
            bool goal = rule.goals.size() == 0;
            for (uint8_t g : rule.goals) goal = goal || g == code;
            for (uint8_t n : rule.neverGoals) goal = goal && n != code;
            roles[mode][code] = goal ? kGoal : kPassable;
        }
        for (uint8_t b : rule.blocking) roles[mode][b] = kBlocking;
    }
    return roles;
}
constexpr RoleTable kRoles = makeRoles();

// Codes that stop a bomb's fire: the fire does not enter them.
constexpr bool stopsFire(uint8_t code) {
    return code == 0 || code == 1 || code == 3 || code == 100;
}

// Neighbours in the order the search looks at them: up, left, down, right.
constexpr int kStepX[4] = {0, -1, 0, 1};
constexpr int kStepY[4] = {-1, 0, 1, 0};

// A script number as a cell code: floor with the engine's tolerance, saturated, low 8 bits.
uint8_t codeOf(double value) {
    return static_cast<uint8_t>(saturateToInt32(std::floor(value + 0.0001)) & 0xFF);
}

}  // namespace

TBomberComputer::TBomberComputer(const TString& name) : TStaticVar(name) {
    classTable = table();
}

TBomberComputer::~TBomberComputer() = default;

void TBomberComputer::initDangerFields(TKelnoVar* columns, int32_t modeFiveLimit, int32_t limit) {
    modeFiveSearchLimit = modeFiveLimit;
    searchLimit = limit;
    if (!columns) return;
    const int32_t newWidth = columns->getArraySize();
    if (newWidth < 1) return;
    TKelnoVar* first = columns->getArrayCellObject(0);
    if (!first) return;
    const int32_t newHeight = first->getArraySize();
    if (newHeight < 1) return;
    if (newWidth > kMaxGridSide || newHeight > kMaxGridSide) {
        TString line;
        line.format(false, "TBomberComputer: a grid of %d x %d cells is refused (at most %d x %d)", newWidth,
                    newHeight, kMaxGridSide, kMaxGridSide);
        logFailure(line, "games");
        return;
    }
    if (newWidth != width || newHeight != height || grid.empty()) {
        grid.assign(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight), 0);
        width = newWidth;
        height = newHeight;
    }
    for (int32_t x = 0; x < width; ++x) {
        TKelnoVar* column = columns->getArrayCellObject(x);
        if (!column) {
            for (int32_t y = 0; y < height; ++y) grid[indexOf(x, y)] = kUnreadColumn;
            continue;
        }
        const int32_t count = column->getArraySize();
        for (int32_t y = 0; y < height; ++y)
            grid[indexOf(x, y)] = y < count ? codeOf(column->getArrayCellFloat(y)) : 0;
    }
}

void TBomberComputer::setTile(int32_t x, int32_t y, int32_t code) {
    if (inside(x, y)) grid[indexOf(x, y)] = static_cast<uint8_t>(code & 0xFF);
}

void TBomberComputer::addBombDanger(int32_t x, int32_t y, int32_t range) {
    if (!inside(x, y)) return;
    grid[indexOf(x, y)] = kDanger;
    if (range < 1) return;
    // The up and left arms stop at row and column 1: the outer row and column are the board's
    // frame, which the game's boards always wall.
    struct Arm {
        int dx, dy;
        int32_t steps;
    };
    const Arm arms[4] = {
        {0, -1, y - 1},
        {-1, 0, x - 1},
        {0, 1, height - 1 - y},
        {1, 0, width - 1 - x},
    };
    for (const Arm& arm : arms) {
        const int32_t steps = arm.steps < range ? arm.steps : range;
        for (int32_t i = 1; i <= steps; ++i) {
            const size_t cell = indexOf(x + arm.dx * i, y + arm.dy * i);
            if (stopsFire(grid[cell])) break;
            grid[cell] = kDanger;
        }
    }
}

bool TBomberComputer::isInDanger(int32_t x, int32_t y) const {
    return !inside(x, y) || grid[indexOf(x, y)] == kDanger;
}

bool TBomberComputer::findPath(int32_t x, int32_t y, int32_t mode, std::vector<Cell>& path) {
    path.clear();
    if (!inside(x, y) || mode < 0 || mode >= kModeCount) return false;
    const int32_t limit = mode == kModeFive ? modeFiveSearchLimit : searchLimit;
    if (limit <= 0) return true;

    const std::array<uint8_t, 256>& roles = kRoles[static_cast<size_t>(mode)];
    visited.assign(grid.size(), 0);
    queue.clear();
    queue.push_back({x, y, -1});
    visited[indexOf(x, y)] = 1;
    int32_t goal = -1;
    int32_t expanded = 0;
    for (size_t taken = 0; taken < queue.size() && goal < 0 && expanded < limit; ++taken, ++expanded) {
        const QueueEntry from = queue[taken];
        for (int d = 0; d < 4; ++d) {
            const int32_t nx = from.x + kStepX[d];
            const int32_t ny = from.y + kStepY[d];
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            const size_t cell = indexOf(nx, ny);
            if (visited[cell]) continue;
            const uint8_t role = roles[grid[cell]];
            if (role == kBlocking) continue;
            visited[cell] = 1;
            queue.push_back({nx, ny, static_cast<int32_t>(taken)});
            if (role == kGoal) {
                goal = static_cast<int32_t>(queue.size()) - 1;
                break;
            }
        }
    }
    if (goal < 0) return true;
    for (int32_t i = goal; i >= 0; i = queue[static_cast<size_t>(i)].parent)
        path.push_back({queue[static_cast<size_t>(i)].x, queue[static_cast<size_t>(i)].y});
    // Collected goal first; the answer runs from the start.
    for (size_t a = 0, b = path.size() - 1; a < b; ++a, --b) std::swap(path[a], path[b]);
    return true;
}

TKelnoVar* TBomberComputer::getPath(int32_t x, int32_t y, int32_t mode) {
    std::vector<Cell> path;
    if (!findPath(x, y, mode, path)) return nullptr;
    TKelnoVar* result = machineServices().newArrayVar(true);
    if (!result) return nullptr;
    for (const Cell& cell : path) {
        // Two numbers in the array's number buffer: one allocation for the pair.
        TKelnoVar* point = TKelnoVar::create(TString());
        point->insertNumber(-1, cell.x);
        point->insertNumber(-1, cell.y);
        result->insertArrayCell(-1, point);
    }
    return result;
}

bool TBomberComputer::canLayBomb(int32_t x, int32_t y, int32_t range) {
    if (!inside(x, y)) return false;
    // The trial runs on a copy of the grid, so the bomb's fire is marked only for this question;
    // the current grid is back in place on every way out.
    std::vector<uint8_t> current = grid;
    addBombDanger(x, y, range);
    std::vector<Cell> path;
    const bool ran = findPath(x, y, 0, path);
    grid.swap(current);
    if (!ran) return true;
    if (path.empty()) return false;
    for (const Cell& cell : path)
        if (codeAt(cell.x, cell.y) == kDanger) return false;
    return true;
}

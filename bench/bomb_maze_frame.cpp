// The bomb maze's per-frame work.
//
// BM_GetPathVsPlainSearch: TBomberComputer::getPath, as a script calls it, on a 100 x 100 open
// grid from one corner to the only goal (code 103, mode 5) in the opposite corner, so the search
// expands every cell and the path holds 199 cells; against a plain breadth-first search over the
// same bytes written here, which collects the same path as a vector. Both sides in turn
// (bench/PairedTiming.h); "ratio" is ours / reference. Goal: at most 1.5.
//
// BM_MoveMonstersVsPlainCells: GuiBlastomatCtrl::moveMonsters, as the frame pass calls it, with 100
// monsters on an open 13 x 13 board holding 40 bombs (the bombs found by their sprites' names in
// the universe); against the same pass written here over a second set of sprites, reading the bombs
// from a plain cell array. Both draw from the engine's generator, restarted from one seed before
// each pass. Goal: at most 2.
//
// Measured (Release, a shared machine under load, --benchmark_min_time=0.3, two runs):
// getPath ratio 1.42-1.52 (170 us against 118 us; before the path's cells went into number
// buffers 1.84); moveMonsters ratio 1.55-1.58 (before the bomb names and their hashes were kept
// per cell 1.86-2.05).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/MathUtil.h"
#include "bench/PairedTiming.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "games/GuiBlastomatCtrl.h"
#include "games/TBomberComputer.h"
#include "graphics/FrameTime.h"
#include "gui/controls/GuiShowImgCtrl.h"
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

constexpr int kBoardSide = 13;
constexpr int kBombs = 40;
constexpr int kMonsters = 100;

// The reference's monster: its own sprite, moved as the control moves its monsters.
struct PlainMonster {
    GuiShowImgCtrl* sprite;
    float x, y;
    double lastTurn;
};

struct PlainPass {
    std::vector<uint8_t> blocked;  // codes 0, 1, 3 or a bomb, per cell
    std::vector<PlainMonster> monsters;

    bool wall(int32_t x, int32_t y) const {
        return x < 0 || y < 0 || x >= kBoardSide || y >= kBoardSide ||
               blocked[static_cast<size_t>(x + y * kBoardSide)];
    }
    static int32_t cell(double v) { return saturateToInt32(std::floor(v + 0.0001)); }
    static int32_t draw() { return static_cast<int32_t>((randomNextSeed() >> 16) & 0x7FFF); }

    void run() {
        static constexpr int dx[4] = {0, -1, 0, 1};
        static constexpr int dy[4] = {-1, 0, 1, 0};
        for (size_t i = monsters.size(); i-- > 0;) {
            PlainMonster& m = monsters[i];
            TShowImg* showImg = m.sprite->getShowImg();
            int32_t d = ((showImg->getKaniDir() % 4) + 4) % 4;
            if (m.x == static_cast<float>(cell(m.x)) && m.y == static_cast<float>(cell(m.y))) {
                const int32_t r = draw() % 4;
                if (r != d && (r != (d + 2) % 4 || draw() % 100 < 25) &&
                    !wall(cell(m.x + dx[r]), cell(m.y + dy[r]))) {
                    showImg->setKaniDir(r);
                    d = r;
                }
            }
            const double nx = m.x + 0.0625 * dx[d], ny = m.y + 0.0625 * dy[d];
            if (!wall(cell(nx), cell(ny)) && !wall(cell(nx + 0.95), cell(ny + 0.95))) {
                m.x = static_cast<float>(nx);
                m.y = static_cast<float>(ny);
                m.sprite->resize({static_cast<int32_t>(32.0 * nx) - 23 - m.sprite->offsetx,
                                  static_cast<int32_t>(30.0 * ny) - 30 - m.sprite->offsety},
                                 m.sprite->getExtent());
            } else if (m.lastTurn + 0.25 <= frameTime) {
                showImg->setKaniDir((d + 2) % 4);
                m.lastTurn = frameTime;
            }
        }
    }
};

GuiShowImgCtrl* kaniSprite(GuiControl* parent) {
    auto* sprite = new GuiShowImgCtrl(TString());
    sprite->getShowImg()->setKind(TShowImg_Values::kKani);
    parent->addObject(sprite);
    return sprite;
}

void BM_MoveMonstersVsPlainCells(benchmark::State& state) {
    setLogToConsole(false);
    installEngine();
    machineServices().initScripting();
    auto* game = new GuiBlastomatCtrl(TString("benchgame"));
    game->setBoard(TString(std::string(kBoardSide * kBoardSide, '2').c_str()));
    PlainPass plain;
    plain.blocked.assign(kBoardSide * kBoardSide, 0);
    randomSeed = 7;
    for (int placed = 0; placed < kBombs;) {
        const int x = static_cast<int>(randomNextSeed() >> 16) % kBoardSide;
        const int y = static_cast<int>(randomNextSeed() >> 16) % kBoardSide;
        if (plain.blocked[static_cast<size_t>(x + y * kBoardSide)]) continue;
        plain.blocked[static_cast<size_t>(x + y * kBoardSide)] = 1;
        game->placeBomb(x, y, false);
        ++placed;
    }
    auto* plainParent = new GuiControl(TString());
    for (int i = 0; i < kMonsters; ++i) {
        game->spawnMonster(kaniSprite(game));
        plain.monsters.push_back({kaniSprite(plainParent), game->monsterX(i), game->monsterY(i), 0});
    }
    if (game->getMonsterCount() != kMonsters) {
        state.SkipWithError("the control did not take every monster");
        return;
    }
    frameTime = 1000;
    bench::runPairedRounds(
        state, 50,
        [&] {
            randomSeed = 99;
            frameTime += 0.05;
            game->moveMonsters();
        },
        [&] {
            randomSeed = 99;
            plain.run();
        });
    state.counters["monsters"] = game->getMonsterCount();
    delete plainParent;
    delete game;
}
BENCHMARK(BM_MoveMonstersVsPlainCells)->Unit(benchmark::kMicrosecond);

}  // namespace

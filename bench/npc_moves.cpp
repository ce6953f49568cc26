// The level pass over moving NPCs, against a plain loop doing the same arithmetic.
//
// BM_MovingNpcs: 1000 image NPCs (16 x 16) of one level, each with a long scripted move queued
// (options 4 | 32: a wall probe with the local player as viewer and a water probe at the point
// ahead, on open ground), stepped once a frame by the level pass (animateNPCs, the installed
// movement step): the frame's step, both probes, the new position and the NPC's place in the
// level's trees. Reference: one loop over an array of the same move records doing the same
// arithmetic (steps left, the step, the probe point, a tile-type read for the wall and one for
// the water in the level's own tiles, the new position). Counters: "ratio" (ours / reference,
// paired rounds), "allocs" (malloc calls per frame once warm, goal 0).
// BM_MovingNpcs/0: the same without probes, to tell what the probes cost.
// Goal: at most 1.5x, no allocation per frame.
// Measured (Release, CPU medians of 5, pinned to 2 cores of a shared machine): with probes 398 us
// a frame against 14.3 us, about 27x; without probes 166 us against 5.5 us, about 30x; allocs=0
// in both. The goal is not reached, by about 18x. Where the frame goes (perf): moving an NPC is
// what moving any level object costs, about 165 ns: its place in the level's two trees
// (updateBSPPosition, tileRectOf), the repaint of the area it left and of the one it reaches
// (getVisibleRectangle, repaintArea; the two axes share one repaint, which took the frame from
// 268 us), the player's attachment walk in each setter. The wall probe adds about 230 ns: it
// asks the level's trees for blocking NPCs and players at the point (1000 NPCs stand in them),
// not only the tile, and the water probe builds the local view. The reference reads two tile
// types and adds; it keeps no trees and repaints nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "MallocCounting.h"
#include "PairedTiming.h"
#include "actors/TServerNPC.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileTypes.h"
#include "script/hooks.h"
#include "startup/Startup.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"

namespace {

constexpr int kNpcCount = 1000;
constexpr int kFramesPerRound = 10;
// Long enough that no move ends while the benchmark runs.
constexpr double kMoveSeconds = 1e5;
constexpr int kProbeOptions = 4 | 32;
int benchOptions = kProbeOptions;

TKelnoVar* localViewer = nullptr;
TPlayer* viewerToken = nullptr;

// The viewer is the local player, as the wall probe asks for it.
class Viewer {
public:
    explicit Viewer(TKelnoVar* viewer) : viewerIsLocal_(viewer) {
        localViewer = viewer;
        viewerToken = testing_support::playerToken(0);
    }
    ~Viewer() { localViewer = nullptr; }

private:
    struct Local final : LocalPlayerWorld {
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            return object && object == localViewer ? viewerToken : nullptr;
        }
    } local_;
    ScopedSeam<LocalPlayerWorld> localSeam_{local_};
    testing_support::ScopedLocalPlayers viewerIsLocal_;
};

struct Scene {
    Scene() {
        installEngine();
        level.setLayerCount(1);
        for (int16_t& cell : level.layerAt(0)->tiles) cell = 0;
        npcs.reserve(kNpcCount);
        for (int i = 0; i < kNpcCount; ++i) {
            auto npc = std::make_unique<TServerNPC>(1000 + i);
            npc->shapeKind = ShapeKind::rectangle;
            npc->shapeWidth = 16;
            npc->shapeHeight = 16;
            npc->setLevel(&level);
            npc->setlocalx(2 + (i * 7) % 56);
            npc->setlocaly(2 + (i * 13) % 56);
            npc->updateBSPPosition();
            npc->queueMove(0.5, 0.25, kMoveSeconds, benchOptions, 0, 0, false);
            npcs.push_back(std::move(npc));
        }
        viewer.level = &level;
        viewer.localx = 30;
        viewer.localy = 30;
    }
    ~Scene() {
        for (auto& npc : npcs) {
            npc->cancelQueuedMoves();
            npc->setLevel(nullptr);
        }
    }
    TServerLevel level{TString("bench.lvl")};
    std::vector<std::unique_ptr<TServerNPC>> npcs;
    TLevelObject viewer;
};

// The reference's copy of a record and the position it moves.
struct PlainMove {
    double x, y;
    double dx, dy;
    double time;
    int32_t options;
};

bool plainTypeAt(const TServerLevel& level, double x, double y, bool water) {
    const auto column = static_cast<int64_t>(std::floor(x));
    const auto row = static_cast<int64_t>(std::floor(y));
    if (column < 0 || row < 0 || column >= 64 || row >= 64) return !water;
    const int32_t type = tileTypeOf(const_cast<TServerLevel&>(level).layerAt(0)->tiles[column + 64 * row]);
    return water ? (type == tiletypes::kWater || type == tiletypes::kLava) : type >= tiletypes::kFirstWall;
}

void plainStep(const TServerLevel& level, PlainMove& m) {
    const double steps = std::floor(m.time / 0.05 + 0.0001);
    if (steps < 1) return;
    const double sx = m.dx / steps, sy = m.dy / steps;
    // A 1 x 1 tile NPC facing down probes its bottom middle.
    const double px = m.x + sx + 0.5, py = m.y + sy + 1.0;
    if (((m.options & 4) && plainTypeAt(level, px, py, false)) ||
        ((m.options & 32) && plainTypeAt(level, px, py, true)))
        return;
    m.x += sx;
    m.y += sy;
    m.dx -= sx;
    m.dy -= sy;
    m.time -= 0.05;
}

void BM_MovingNpcs(benchmark::State& state) {
    benchOptions = static_cast<int>(state.range(0));
    Scene scene;
    Viewer viewer(&scene.viewer);
    std::vector<PlainMove> plain;
    plain.reserve(kNpcCount);
    for (auto& npc : scene.npcs)
        plain.push_back({npc->getlocalx(), npc->getlocaly(), 0.5, 0.25, kMoveSeconds, benchOptions});

    scene.level.animateNPCs();
    if (!scene.level.movingNPCs || scene.level.movingNPCs->count() != kNpcCount ||
        scene.npcs[0]->getlocalx() == plain[0].x) {
        state.SkipWithError("the level pass did not step every NPC");
        return;
    }
    for (int i = 0; i < 3; ++i) scene.level.animateNPCs();
    const long before = allocationCount.load();
    scene.level.animateNPCs();
    const long allocs = allocationCount.load() - before;

    bench::runPairedRounds(
        state, kFramesPerRound, [&] { scene.level.animateNPCs(); },
        [&] {
            for (PlainMove& m : plain) plainStep(scene.level, m);
            benchmark::ClobberMemory();
        });
    state.counters["allocs"] = static_cast<double>(allocs);
    state.SetItemsProcessed(state.iterations() * kFramesPerRound * kNpcCount);
}

}  // namespace

// The goal's row (probes on), and the same without probes to tell what the probes cost.
BENCHMARK(BM_MovingNpcs)->Arg(kProbeOptions)->Arg(0);

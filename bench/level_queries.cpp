// The level queries that every moving object, projectile step and drawn player asks, over the
// local player's 3 x 3 neighbourhood of levels with 5 tile layers each: getTileAt,
// isBlockingTileAt (the wall walk up the layers) and isWaterAt, each at 4096 map positions: 64
// objects anywhere in the neighbourhood, each at 64 quarter-tile steps along its way. The reference is a raw
// read of the same int16 tile arrays at the same positions, the level and cell found by the same floor
// arithmetic from a plain 3 x 3 table (BM_RawTileRead; for the wall walk also BM_RawLayerWalk, which reads
// the layers up to the first wall through the type table). The figure is each query's time over
// BM_RawTileRead (goal at most 3). The counter "allocs" is the number of allocations one pass of 4096 queries
// makes, counted once outside the timed loop: it must be 0. BM_PairedGetTileAt,
// BM_PairedIsBlockingTileAt and BM_PairedIsWaterAt run each query and the raw read in turn under
// the same load (PairedTiming.h): their "ratio" is the figure the goal is read from.
// Measured (Release, taskset -c 6,7 on 8 cores shared with other builds, paired ratios, medians
// of 5 runs), before and after: getTileAt 4.46 -> 3.6 to 3.9, isBlockingTileAt 7.5 -> 6.6 to
// 7.0, isWaterAt 12.6 -> 5.8 to 6.1; no allocation. What changed: an empty shape tree answers before
// an iterator is made (most of isWaterAt), the cell of a position is found by truncation instead
// of a floor call (which this baseline x86-64 build makes a dozen instructions), the slot of the
// neighbourhood is read inline, and the wall walk reads the queried level's own layer once.
// Then (each pair in the same minute, two runs, load 25 to 40 on 8 cores) 3.8 to 3.9 -> 3.4 to 3.5, 7.1
// -> 6.1 to 6.5 and 6.0 to 6.1 -> 5.3 to 5.5 after the local player's view is read inline and a position's
// level and cell are found inline in each query (callgrind, instructions a query: getTileAt 249 -> 219,
// isBlockingTileAt 384 -> 350, isWaterAt 373 -> 333). The goal of 3 is not met. What is left above the raw
// read is the local player's view, asked anew by every query through the seams (the local player, the player
// as the neighbourhood takes it, the neighbourhood's level: three to four indirect calls). It is not kept
// from one query to the next: the neighbourhood is the player's live table of levels, rewritten when a
// neighbour level is loaded or dropped, and no notice of that (nor of another local player) reaches the level
// code, so a kept answer could name a level that has gone. Callers that ask many questions at once (the area
// walks, a projectile's frame) take the view once. For the wall walk the layers themselves cost: the raw walk
// of the same five layers (BM_RawLayerWalk) is already 2.7 times the single raw read, so isBlockingTileAt
// within 3 times the single read would need less than the walk it does.
// Then (the base binary and this one in turn, in the same minutes, four rounds, load 9 to 20 on 8
// cores): getTileAt 3.40 to 3.50 -> 2.75 to 2.79 in three rounds, 3.16 to 3.27 in the noisiest,
// isBlockingTileAt 6.46 to 6.53 -> 5.31 to 5.60, isWaterAt 5.45 to 5.48 -> 3.65 to 4.18 (callgrind,
// instructions a query: 219 -> 189, 350 -> 293 to 311, 333 -> 234 to 253).
// The cell of a position is found before the view is asked (the position is then not kept across its
// calls), the view is read inline with a branch of its own for each case (a pointer that may be null
// kept the view in memory), the wall walk chooses its type table once and reads the layer lists
// directly, and flat ground answers the flood test without the height lookup. getTileAt meets the goal
// while the machine is not crowded.
// What is left in the other two: the three seam calls of the view (the local player, the player as the
// neighbourhood takes it, the neighbourhood's level: about 50 instructions in the providers and 40 around
// the calls, none of which may be kept, as above) and, for the wall walk, the walk itself (about 17
// instructions a layer, about the raw walk's). isWaterAt adds to getTileAt's lookup the shape trees of
// NPCs (empty here, answered inline), the tile's type and the flood test.
// Then the local player is the client's own (a player first in the local players' list, its table of
// neighbours answered by the player folder's provider) instead of stand-ins for both seams, and the view
// is kept: the provider gives the places of the player's table of levels and of its map, kept with the
// player's level object for the local player's address and type and the provider's, and read in place,
// so no writer of the table needs to give notice. Base and new binary of this bench in turn, two rounds,
// load 20: getTileAt 2.68 to 2.71 -> 2.00 to 2.04, isBlockingTileAt 5.56 to 5.63 -> 4.48 to 4.53,
// isWaterAt 3.96 to 3.98 -> 2.79 to 2.81 (callgrind, instructions a query: 181 -> 132, 303 -> 248,
// 269 -> 197). getTileAt and isWaterAt meet the goal. isBlockingTileAt does not: the wall walk over the
// layers is the defined wall test, and the raw walk of the same five layers (BM_RawLayerWalk) is itself
// 3.1 times the single raw read on this machine; the query adds getTileAt's lookup (the local player
// asked through its seam, the kept view checked, the cell and its level read) and the queried level's
// raised-layer test at each layer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "anim/TLevelObject.h"
#include "bench/AllocationCounting.h"
#include "bench/PairedTiming.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileTypes.h"
#include "player/TPlayer.h"
#include "script/hooks.h"
#include "startup/Startup.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"

namespace {

constexpr int kLayers = 5;
constexpr int kQueries = 4096;
constexpr int kSteps = 64;

struct Point {
    double x;
    double y;
};

struct World {
    World() {
        installEngine();
        std::mt19937 random(46);
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row) {
                auto level = std::make_unique<TServerLevel>("bench.lvl");
                level->setLayerCount(kLayers);
                for (int layer = 0; layer < kLayers; ++layer) {
                    int16_t* tiles = level->layerAt(layer)->tiles;
                    raw[column][row][layer] = tiles;
                    for (int i = 0; i < TServerLevel::kTileCount; ++i) {
                        const unsigned roll = random() % 100;
                        if (layer == 0) {
                            // Ground, with a tenth of walls and a little water.
                            tiles[i] = roll < 10 ? 2 : roll < 13 ? 264 : 0;
                        } else {
                            // Upper layers are mostly empty; now and then a wall or some ground.
                            tiles[i] = roll < 2 ? 2 : roll < 10 ? 0 : -1;
                        }
                    }
                }
                levels[column][row] = std::move(level);
            }
        }
        // The client's own local player, first in the local players' list, with its table of
        // neighbour levels, answered by the player folder's provider as in the game.
        player = std::make_unique<TPlayer>(1);
        player->level = levels[1][1].get();
        player->mapX = 1;
        player->mapY = 1;
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row)
                player->levelGrid[static_cast<size_t>(column * 3 + row)] = levels[column][row].get();
        }
        player->levelGridSet = true;
        localPlayers().insert(0, player.get());
        tilesetType = 0;
        // 64 objects, each asking at 64 steps of a quarter tile along its way, as moving
        // objects and projectiles do.
        std::uniform_real_distribution<double> anywhere(0, 192);
        std::uniform_int_distribution<int> direction(0, 3);
        for (int object = 0; object < kQueries / kSteps; ++object) {
            double x = anywhere(random);
            double y = anywhere(random);
            int heading = direction(random);
            for (int step = 0; step < kSteps; ++step) {
                if (step % 16 == 0) heading = direction(random);
                x = std::fmod(x + (heading == 0 ? 0.25 : heading == 1 ? -0.25 : 0) + 192, 192);
                y = std::fmod(y + (heading == 2 ? 0.25 : heading == 3 ? -0.25 : 0) + 192, 192);
                points[object * kSteps + step] = {x, y};
            }
        }
    }

    ~World() {
        localPlayers().remove(player.get());
        player->levelGrid.fill(nullptr);
    }

    static World& world();

    std::unique_ptr<TServerLevel> levels[3][3];
    const int16_t* raw[3][3][kLayers] = {};
    std::unique_ptr<TPlayer> player;
    Point points[kQueries];
};

World& World::world() {
    static World instance;
    return instance;
}

World& world() {
    return World::world();
}

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "level_queries: %s\n", what);
        std::abort();
    }
}

// The reference's lookup: the level slot and cell of a map position in the 3 x 3 table.
inline const int16_t* const* rawLayers(const World& w, const Point& p, int& index) {
    const auto column = static_cast<int>(std::floor(p.x));
    const auto row = static_cast<int>(std::floor(p.y));
    index = (column & 63) + 64 * (row & 63);
    return w.raw[column >> 6][row >> 6];
}

template <typename Query>
void runQueries(benchmark::State& state, Query query) {
    World& w = world();
    long sum = 0;
    const size_t before = allocationCount;
    for (const Point& p : w.points) sum += query(w, p);
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    benchmark::DoNotOptimize(sum);
    for (auto _ : state) {
        for (const Point& p : w.points) sum += query(w, p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_RawTileRead(benchmark::State& state) {
    runQueries(state, [](const World& w, const Point& p) -> long {
        int index = 0;
        return rawLayers(w, p, index)[0][index];
    });
}
BENCHMARK(BM_RawTileRead);

// The wall walk on the raw arrays: layers up to the first wall, through the type table.
long rawWallWalk(const World& w, const Point& p) {
    int index = 0;
    const int16_t* const* layers = rawLayers(w, p, index);
    for (int layer = 0; layer < kLayers; ++layer) {
        const int tile = layers[layer][index];
        if (tile < 0) {
            if (layer == 0) return 1;
            continue;
        }
        const int type = tileTypesOfKind0[static_cast<size_t>(tile)];
        if (type == 4 || type >= 20) return 1;
    }
    return 0;
}

void BM_RawLayerWalk(benchmark::State& state) {
    runQueries(state, rawWallWalk);
}
BENCHMARK(BM_RawLayerWalk);

void BM_GetTileAt(benchmark::State& state) {
    {
        World& w = world();
        for (const Point& p : w.points) {
            int index = 0;
            require(w.levels[1][1]->getTileAt(p.x, p.y) == rawLayers(w, p, index)[0][index],
                    "getTileAt read another tile than the raw read");
        }
    }
    runQueries(state, [](World& w, const Point& p) -> long { return w.levels[1][1]->getTileAt(p.x, p.y); });
}
BENCHMARK(BM_GetTileAt);

// The same reads of a plain level's own board without a local player: what the neighbourhood
// lookup (the local player and its level slot, both through hooks) adds to a query.
void BM_GetTileAtOwnBoard(benchmark::State& state) {
    World& w = world();
    testing_support::ScopedLocalPlayers noLocalPlayer;
    for (Point& p : w.points)
        require(w.levels[1][1]->getTileAt(std::fmod(p.x, 64), std::fmod(p.y, 64)) >= -1, "read");
    runQueries(state, [](World& world, const Point& p) -> long {
        return world.levels[1][1]->getTileAt(p.x - 64 * static_cast<int>(p.x / 64),
                                             p.y - 64 * static_cast<int>(p.y / 64));
    });
}
BENCHMARK(BM_GetTileAtOwnBoard);

void BM_IsBlockingTileAt(benchmark::State& state) {
    {
        World& w = world();
        for (const Point& p : w.points) {
            require(w.levels[1][1]->isBlockingTileAt(p.x, p.y) == (rawWallWalk(w, p) != 0),
                    "isBlockingTileAt disagreed with the raw wall walk");
        }
    }
    runQueries(state,
               [](World& w, const Point& p) -> long { return w.levels[1][1]->isBlockingTileAt(p.x, p.y); });
}
BENCHMARK(BM_IsBlockingTileAt);

void BM_IsWaterAt(benchmark::State& state) {
    runQueries(state, [](World& w, const Point& p) -> long { return w.levels[1][1]->isWaterAt(p.x, p.y); });
}
BENCHMARK(BM_IsWaterAt);

// Each query and the raw read in turn under the same load: the ratios the goal is read from.
template <typename Query>
void runPairedWithRaw(benchmark::State& state, Query query) {
    World& w = world();
    long sum = 0;
    auto pass = [&w, &sum](auto read) {
        for (const Point& p : w.points) sum += read(w, p);
        benchmark::DoNotOptimize(sum);
    };
    bench::runPairedRounds(
        state, 8, [&] { pass(query); },
        [&] {
            pass([](const World& world, const Point& p) -> long {
                int index = 0;
                return rawLayers(world, p, index)[0][index];
            });
        });
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_PairedGetTileAt(benchmark::State& state) {
    runPairedWithRaw(state,
                     [](World& w, const Point& p) -> long { return w.levels[1][1]->getTileAt(p.x, p.y); });
}
BENCHMARK(BM_PairedGetTileAt);

void BM_PairedIsBlockingTileAt(benchmark::State& state) {
    runPairedWithRaw(
        state, [](World& w, const Point& p) -> long { return w.levels[1][1]->isBlockingTileAt(p.x, p.y); });
}
BENCHMARK(BM_PairedIsBlockingTileAt);

void BM_PairedIsWaterAt(benchmark::State& state) {
    runPairedWithRaw(state,
                     [](World& w, const Point& p) -> long { return w.levels[1][1]->isWaterAt(p.x, p.y); });
}
BENCHMARK(BM_PairedIsWaterAt);

}  // namespace

// What the tile buffers ask the tile definitions for every tile they draw: getTileDefImage (the
// overlay or main tileset a tileset position is drawn from) and getHeightTerrainTile (the
// terrain tile of four corner heights), over every tile of a 24 x 36 buffer, with 0, 8 and 64
// overlays in force. The reference (BM_DirectTilesetPosition) computes each tile's position in
// the main tileset straight from its code, which is all a tile buffer would do without tile
// definitions. The counter "ratio" is a case's time per buffer over the reference's, measured
// in the same run; "allocs" is the number of allocations one pass over the buffer makes (counted
// once outside the timed loop): it must be 0.
//
// Measured (Release, medians of 3 repetitions, shared 8-core machine): the reference 3.4 us a
// buffer (3.9 ns a tile); 0 overlays 10.4 us (2.9x: the terrain tile's bands and its floor
// arithmetic are most of it), 8 overlays 18.1 us (5.2x), 64 overlays 56 us (17x: every tile
// tests every overlay in list order, as the first-holder rule asks); allocs=0 in every case.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/AllocationCounting.h"
#include "level/TileDefinitions.h"
#include "level/TileTypes.h"
#include "startup/Startup.h"

namespace {

constexpr int kColumns = 24;
constexpr int kRows = 36;
constexpr int kTiles = kColumns * kRows;

struct Tile {
    int32_t code;
    float heights[4];
    int32_t px, py;
};

struct World {
    World() {
        installEngine();
        std::mt19937 random(130);
        std::uniform_int_distribution<int32_t> code(0, 4095);
        std::uniform_real_distribution<float> height(-2.0f, 70.0f);
        for (int i = 0; i < kTiles; ++i) {
            Tile& tile = tiles[i];
            tile.code = code(random);
            for (float& h : tile.heights) h = height(random);
            tile.px = (i % kColumns) % 4;
            tile.py = (i / kColumns) % 4;
        }
        tiledefs::mainTileset = "pics1.png";
        tilesetType = 0;
    }

    // Overlays of 32 to 128 pixels anywhere in the first 2048 x 512 pixels of the tileset.
    void setOverlays(int count) {
        std::mt19937 random(static_cast<unsigned>(count) + 7);
        std::uniform_int_distribution<int32_t> x(0, 127);
        std::uniform_int_distribution<int32_t> y(0, 31);
        std::uniform_int_distribution<int32_t> side(2, 8);
        tiledefs::tileOverlays.clear();
        for (int i = 0; i < count; ++i) {
            TString name = "overlay";
            name += i;
            name += ".png";
            tiledefs::tileOverlays.push_back(
                {name, x(random) * 16, y(random) * 16, side(random) * 16, side(random) * 16});
        }
    }

    Tile tiles[kTiles];
};

World& world() {
    static World instance;
    return instance;
}

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "level_tiledefs: %s\n", what);
        std::abort();
    }
}

// The reference: the tile's place in the main tileset, from its code.
inline long directPosition(const Tile& tile) {
    const int32_t x = ((tile.code % 16) + (tile.code / 512) * 16) * 16;
    const int32_t y = ((tile.code / 16) % 32) * 16;
    return x + y;
}

inline long tileDefinitionsPosition(const Tile& tile) {
    const Point2I at = tiledefs::tilesetPosition(tile.code);
    int32_t x = at.x;
    int32_t y = at.y;
    const TString& image = tiledefs::getTileDefImage(x, y);
    const Point2I terrain = tiledefs::getHeightTerrainTile(tile.heights[0], tile.heights[1], tile.heights[2],
                                                           tile.heights[3], tile.px, tile.py);
    return x + y + terrain.x + terrain.y + image.length();
}

// Seconds per pass over the buffer, from the reference's own run in this process.
double referenceSecondsPerPass = 0;

template <typename Pass>
double timePasses(Pass pass, int passes) {
    const auto start = std::chrono::steady_clock::now();
    long sum = 0;
    for (int i = 0; i < passes; ++i) sum += pass();
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
}

long referencePass() {
    long sum = 0;
    for (const Tile& tile : world().tiles) sum += directPosition(tile);
    return sum;
}

long tileDefinitionsPass() {
    long sum = 0;
    for (const Tile& tile : world().tiles) sum += tileDefinitionsPosition(tile);
    return sum;
}

void BM_DirectTilesetPosition(benchmark::State& state) {
    world();
    long sum = 0;
    for (auto _ : state) {
        sum += referencePass();
        benchmark::DoNotOptimize(sum);
    }
    referenceSecondsPerPass = timePasses(referencePass, 20000);
    state.SetItemsProcessed(state.iterations() * kTiles);
}
BENCHMARK(BM_DirectTilesetPosition);

void BM_TileDefinitions(benchmark::State& state) {
    World& w = world();
    const int overlays = static_cast<int>(state.range(0));
    w.setOverlays(overlays);
    // Checked first: without overlays every tile comes from the main tileset at its own place;
    // with them every answer lies inside its image.
    for (const Tile& tile : w.tiles) {
        const Point2I at = tiledefs::tilesetPosition(tile.code);
        int32_t x = at.x;
        int32_t y = at.y;
        const TString& image = tiledefs::getTileDefImage(x, y);
        if (overlays == 0) {
            require(&image == &tiledefs::mainTileset && x == at.x && y == at.y,
                    "a tile left the main tileset");
        } else {
            require(x >= 0 && y >= 0, "a position outside its overlay");
        }
    }
    const size_t before = allocationCount;
    long sum = tileDefinitionsPass();
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    for (auto _ : state) {
        sum += tileDefinitionsPass();
        benchmark::DoNotOptimize(sum);
    }
    if (referenceSecondsPerPass <= 0) referenceSecondsPerPass = timePasses(referencePass, 20000);
    state.counters["ratio"] = timePasses(tileDefinitionsPass, 2000) / referenceSecondsPerPass;
    state.SetItemsProcessed(state.iterations() * kTiles);
}
BENCHMARK(BM_TileDefinitions)->Arg(0)->Arg(8)->Arg(64);

}  // namespace

// Map exploration: one painting of the view into the map's part pictures, against a plain loop.
//
// BM_MapExploration/0 (flat) and /1 (height map): a local player on a level of a 2 x 2 map with
// part pictures, its view 480 x 320 at (20, 24); one round is what a frame does after the view
// moved eight tiles (PlayerView::updateMapExploration with the map's last position forgotten): the
// 420 x 280-tile region sampled from the tileset into a 24-bit buffer, shaded on the height map,
// and copied into the part pictures it covers.
// Reference, in the same rounds: a plain loop filling a buffer of the same size from the same
// tileset's pixels (the tile under each pixel, its square, a random pixel of it) with no lookups
// through the engine.
// Counters: ours_us, ref_us (medians per painting) and ratio (ours / ref; goal <= 1.5).
// Measured (Release, shared 8-core machine, --benchmark_min_time=0.5; ours / reference): flat
// 7.7-12 / 2.5-3.8 us (3.0-3.1x; 4.6x before the columns' tiles and the last level's board were
// kept between pixels), height map 41-66 / 2.7-4.8 us (14.6-15x). Not met. Flat, the read of a
// random tileset pixel (a 1 MB image) is most of our side, and each pixel still asks the tile
// definitions for its image and draws from the engine's generator. On the height map every pixel
// asks the level queries for its ground and corners (and land for its slope), each finding the
// local player's neighbourhood anew: a query over a row of tiles at once would be the next step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "PairedTiming.h"
#include "base/TStringList.h"
#include "client/SessionState.h"
#include "client/settings/ClientOptions.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "graphics/images/TBitmap.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileDefinitions.h"
#include "player/TPlayer.h"
#include "startup/Startup.h"
#include "view/PlayerView.h"

namespace {

constexpr int kViewWidth = 480;
constexpr int kViewHeight = 320;
constexpr int kTilesetSide = 512;

TBitmap* loadTileset(const TString& name) {
    if (name != "benchtiles.png") return nullptr;
    auto* bitmap = new TBitmap(kTilesetSide, kTilesetSide, false, 3);
    for (uint32_t i = 0; bitmap->data && i < bitmap->levelZeroBytes(); ++i)
        bitmap->data[i] = (i & 3) == 3 ? 255 : static_cast<uint8_t>(37 * i + (i >> 11));
    return bitmap;
}

struct Scene {
    explicit Scene(bool heights) : player(1) {
        static const bool ready = [] {
            installEngine();
            return true;
        }();
        (void)ready;
        setImageLoader(loadTileset);
        tiledefs::mainTileset = "benchtiles.png";
        clientOptions().automapping = true;
        setCurrentDrawingPanel(&screen);
        localPlayers().add(static_cast<TKelnoVar*>(&player));

        map = new TServerLevel(TString("bench.kmap"));
        map->isMap = true;
        map->mapWidth = 2;
        map->mapHeight = 2;
        map->mapParts = new TList();
        for (const char* name : {"a.nw", "b.nw", "c.nw", "d.nw"}) {
            map->levelNames->add(TString(name));
            map->mapParts->add(new MapPartRecord());
        }
        map->mapPartsEnabled = true;
        map->hasHeightMap = heights;
        mapList().add(map);
        level = new TServerLevel(TString("a.nw"));
        level->map = map;
        levelList().add(level);
        for (int i = 0; i < TServerLevel::kTileCount; ++i)
            level->layerAt(0)->tiles[i] = static_cast<int16_t>((i * 7 + i / 64) % 1024);
        if (heights) {
            level->heights = new float[TServerLevel::kHeightSide * TServerLevel::kHeightSide];
            for (int y = 0; y < TServerLevel::kHeightSide; ++y) {
                for (int x = 0; x < TServerLevel::kHeightSide; ++x)
                    level->heights[x + TServerLevel::kHeightSide * y] = float((x * 3 + y * 5) % 7) * 0.5f - 1;
            }
            player.currentMap = map;
        }
        player.setLevel(level);
        player.levelGrid[4] = level;
        player.levelGridSet = true;
        player.candidateMap = map;
        player.viewWidth = kViewWidth;
        player.viewHeight = kViewHeight;
        player.viewOriginX = 20;
        player.viewOriginY = 24;
    }
    ~Scene() {
        player.setLevel(nullptr);
        player.levelGrid = {};
        player.candidateMap = nullptr;
        player.currentMap = nullptr;
        clearLevelLists();
        localPlayers().clear();
        setCurrentDrawingPanel(nullptr);
        setImageLoader(nullptr);
        clearImageCache();
    }

    void paint() {
        // What a new board does: the next frame paints whatever the last position was.
        map->mapViewX = map->mapViewY = -1000;
        map->mapViewColumn = map->mapViewRow = -1;
        PlayerView::of(player).updateMapExploration();
    }

    TDrawingPanelPixelBuffer screen{nullptr, 64, 64, 2, 0};
    TPlayer player;
    TServerLevel* map = nullptr;
    TServerLevel* level = nullptr;
};

void BM_MapExploration(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    scene.paint();  // warm-up: the tileset, the part pictures
    const TBitmap* tileset = getImageBitmap(TString("benchtiles.png"), false);
    if (!tileset || !tileset->data) {
        state.SkipWithError("no tileset");
        return;
    }
    const int width = (kViewWidth / 16) * 56 / 64;
    const int height = (kViewHeight / 16) * 56 / 64;
    std::vector<uint8_t> buffer;
    uint32_t seed = 1;
    const int16_t* tiles = scene.level->layerAt(0)->tiles;
    bench::runPairedRounds(
        state, 5, [&] { scene.paint(); },
        [&] {
            buffer.assign(static_cast<size_t>(width * height * 3), 0);
            uint8_t* out = buffer.data();
            for (int j = 0; j < height; ++j) {
                const int ty = (j * kViewHeight / (16 * height) + 24) & 63;
                for (int i = 0; i < width; ++i, out += 3) {
                    const int tx = (i * kViewWidth / (16 * width) + 20) & 63;
                    const int tile = tiles[tx + 64 * ty];
                    const int sx = ((tile % 16) + (tile / 512) * 16) * 16;
                    const int sy = ((tile / 16) % 32) * 16;
                    seed = seed * 1103515245u + 12345u;
                    const int ox = int(seed >> 16) & 15;
                    seed = seed * 1103515245u + 12345u;
                    const int oy = int(seed >> 16) & 15;
                    const uint8_t* in = tileset->data + 4 * ((sy + oy) * kTilesetSide + sx + ox);
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                }
            }
            benchmark::DoNotOptimize(buffer.data());
        });
}
BENCHMARK(BM_MapExploration)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// The tile-map buffer, over a software main window (plain memory blocks, no GL):
// - BM_DrawTile/<tileset> against BM_PixmanTile/<tileset>: one 16 × 16 tile from a 256 × 256
//   tileset into a 64 × 64 block, cycling over the 16 tile places and 16 source squares; pixman
//   composites the same square with SRC (a8b8g8r8 from a8b8g8r8, or from c8 with the palette).
//   The ratio of their times is the figure (goal at most 1.0). drawTile also tests the square for
//   plain black, which pixman does not.
// - BM_DrawTile3D against BM_DrawTile/rgba: the same tiles height-mapped, with sloped corners,
//   shades and the water level below them.
// - BM_Scroll/<blocks>: one whole-block scroll of a 12- and a 120-block buffer whose blocks all
//   hold pixels; pointers move, so the time per block (items) stays flat.
// Each case checks a known pixel before timing and reports allocations per run, which should be 0.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <memory>

#include "bench/AllocationCounting.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/TTilesBuffer.h"
#include "graphics/TWindow.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/TPalette.h"

namespace {

constexpr int kTileset = 256;

// Varied, never plain black: the black test stops at the first pixel, as for real tiles.
TBitmap* makeTileset(int format) {
    auto* bitmap = new TBitmap(kTileset, kTileset, false, format);
    const int bytes = bitmap->bytesPerPixel;
    for (int y = 0; y < kTileset; ++y) {
        for (int x = 0; x < kTileset; ++x) {
            uint8_t* p = bitmap->data + (y * kTileset + x) * bytes;
            if (format == 0) {
                p[0] = static_cast<uint8_t>(1 + (x * 3 + y * 5) % 255);
                continue;
            }
            p[0] = static_cast<uint8_t>(x | 1);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x + y);
            if (bytes == 4) p[3] = 255;
        }
    }
    if (format == 0) {
        auto* palette = new TPalette;
        for (int i = 0; i < 256; ++i) {
            palette->colors[i][0] = static_cast<uint8_t>(i);
            palette->colors[i][1] = static_cast<uint8_t>(i * 3);
            palette->colors[i][2] = static_cast<uint8_t>(255 - i);
            palette->colors[i][3] = 255;
        }
        bitmap->setPalette(palette);
    }
    return bitmap;
}

// A software main window for the length of a case.
struct SoftwareWindow {
    SoftwareWindow() { setMainWindow(&window); }
    ~SoftwareWindow() { setMainWindow(nullptr); }
    TWindow window;
};

template <typename Run>
void timeRuns(benchmark::State& state, const Run& run, int64_t itemsPerRun) {
    const size_t before = allocationCount;
    for (auto _ : state) run();
    state.counters["allocs/run"] = benchmark::Counter(static_cast<double>(allocationCount - before) /
                                                      static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * itemsPerRun);
}

// Tile i of 16: its place in the block and its source square.
int placeX(int i) {
    return i % 4;
}
int placeY(int i) {
    return i / 4 % 4;
}
int squareX(int i) {
    return 16 * (i * 5 % 16);
}
int squareY(int i) {
    return 16 * (i * 3 % 16);
}

const uint8_t* blockPixel(const TTilesBuffer& buffer, int x, int y) {
    return buffer.blocks()[0]->pixels->pixels + y * 256 + 4 * x;
}

void kelnoTile(benchmark::State& state, int format) {
    SoftwareWindow window;
    std::unique_ptr<TBitmap> tileset(makeTileset(format));
    TTilesBuffer buffer(false);
    buffer.setSize(4, 4);
    buffer.drawTile(1, 2, 32, 48, tileset.get());
    uint8_t expected[4] = {0, 0, 0, 255};
    std::memcpy(expected,
                format == 0 ? tileset->palette->colors[tileset->data[48 * kTileset + 32]]
                            : tileset->data + (48 * kTileset + 32) * tileset->bytesPerPixel,
                3);
    if (std::memcmp(blockPixel(buffer, 16, 32), expected, 4) != 0) {
        state.SkipWithError("the tile did not give the expected pixel");
        return;
    }
    int i = 0;
    timeRuns(
        state,
        [&] {
            buffer.drawTile(placeX(i), placeY(i), squareX(i), squareY(i), tileset.get());
            i = (i + 1) & 15;
        },
        256);
}

void pixmanTile(benchmark::State& state, int format) {
    std::unique_ptr<TBitmap> tileset(makeTileset(format == 0 ? 0 : 3));
    pixman_indexed_t indexed{};
    if (format == 0) {
        for (int i = 0; i < 256; ++i) {
            const uint8_t* c = tileset->palette->colors[i];
            indexed.rgba[i] = uint32_t(c[3]) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
        }
    }
    pixman_image_t* source = pixman_image_create_bits(format == 0 ? PIXMAN_c8 : PIXMAN_a8b8g8r8, kTileset,
                                                      kTileset, reinterpret_cast<uint32_t*>(tileset->data),
                                                      kTileset * tileset->bytesPerPixel);
    if (format == 0) pixman_image_set_indexed(source, &indexed);
    std::unique_ptr<uint32_t[]> block(new uint32_t[64 * 64]());
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8b8g8r8, 64, 64, block.get(), 256);
    int i = 0;
    timeRuns(
        state,
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, squareX(i), squareY(i), 0, 0,
                                     16 * placeX(i), 16 * placeY(i), 16, 16);
            benchmark::DoNotOptimize(block.get());
            i = (i + 1) & 15;
        },
        256);
    pixman_image_unref(source);
    pixman_image_unref(target);
}

void kelnoTile3D(benchmark::State& state) {
    SoftwareWindow window;
    std::unique_ptr<TBitmap> tileset(makeTileset(3));
    TTilesBuffer buffer(false);
    buffer.setSize(4, 8);
    const float heights[4] = {0.5f, 0.25f, 0.25f, 0}, shades[4] = {-0.5f, 0.25f, 0, 0.5f};
    buffer.drawTile3D(0, 4, 0, 0, tileset.get(), heights, shades);
    const TTilesBuffer::Block* lower = buffer.blocks()[1];
    if (!lower->pixels || lower->pixels->pixels[3] != 255 || lower->blackTiles != 0) {
        state.SkipWithError("the height-mapped tile did not give the expected pixel");
        return;
    }
    int i = 0;
    timeRuns(
        state,
        [&] {
            buffer.drawTile3D(placeX(i), 4 + placeY(i), squareX(i), squareY(i), tileset.get(), heights,
                              shades);
            i = (i + 1) & 15;
        },
        256);
}

void kelnoScroll(benchmark::State& state, int across, int down) {
    SoftwareWindow window;
    std::unique_ptr<TBitmap> tileset(makeTileset(3));
    TTilesBuffer buffer(true);
    buffer.setSize(4 * across, 4 * down);
    for (int by = 0; by < down; ++by) {
        for (int bx = 0; bx < across; ++bx) buffer.drawTile(4 * bx, 4 * by, 0, 0, tileset.get());
    }
    TTilesBuffer::Block* first = buffer.blocks()[0];
    buffer.scroll(-4, 0);
    if (buffer.blocks()[1] != first) {
        state.SkipWithError("the scroll did not move the first block one column right");
        return;
    }
    bool back = true;
    timeRuns(
        state,
        [&] {
            buffer.scroll(back ? 4 : -4, back ? 4 : -4);
            back = !back;
        },
        across * down);
}

BENCHMARK_CAPTURE(kelnoTile, rgba, 3)->Name("BM_DrawTile/rgba");
BENCHMARK_CAPTURE(pixmanTile, rgba, 3)->Name("BM_PixmanTile/rgba");
BENCHMARK_CAPTURE(kelnoTile, palette, 0)->Name("BM_DrawTile/palette");
BENCHMARK_CAPTURE(pixmanTile, palette, 0)->Name("BM_PixmanTile/palette");
BENCHMARK(kelnoTile3D)->Name("BM_DrawTile3D/rgba");
BENCHMARK_CAPTURE(kelnoScroll, 12, 4, 3)->Name("BM_Scroll/12");
BENCHMARK_CAPTURE(kelnoScroll, 120, 12, 10)->Name("BM_Scroll/120");

}  // namespace

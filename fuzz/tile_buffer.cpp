// The tile-map buffer over a software main window (no GL) with any sizes, positions, sources,
// heights, shades and water levels, as level files and scripts could give them: no write may
// leave a block's pixels or the screen panel, no read may leave a tileset (ASan), and no
// conversion may overflow (UBSan).
//
// Input: an opaque byte, then operations: an opcode byte (its value mod 8) and its arguments,
// integers as 4 bytes, floats as 4 and doubles as 8 (little-endian raw bytes):
//   0 setSize(width, height), both taken mod 64 (keeping the sign) to bound the memory
//   1 drawTile(tile x, tile y, source x, source y, tileset byte)
//   2 drawTile3D(tile x, tile y, source x, source y, tileset byte, 4 float heights, 4 float shades)
//   3 clearTile(tile x, tile y)        4 scroll(offset x, offset y)
//   5 the water level (double)         6 draw(x, y) on a 480 × 320 software panel
//   7 freeBlocks
// Tileset bytes (mod 5): RGB 40 × 40, RGBA 16 × 16, palette 20 × 300, palette image without its
// palette, none. A short tail ends the run. The seeds in corpus/tile_buffer/ are the edge table
// of graphics/tests/TileMapBufferTest.cpp (KELNO_TILE_CORPUS).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TTilesBuffer.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/TPalette.h"

namespace {

using Reader = fuzz_support::ByteReader;

TBitmap* makeTileset(int width, int height, int format, bool withPalette) {
    auto* bitmap = new TBitmap(width, height, false, format);
    if (!bitmap->data) return bitmap;
    for (uint32_t i = 0; i < bitmap->levelZeroBytes(); ++i)
        bitmap->data[i] = static_cast<uint8_t>(i * 29 + 3);
    if (withPalette) {
        auto* palette = new TPalette;
        for (int i = 0; i < 256; ++i) {
            for (int c = 0; c < 4; ++c) palette->colors[i][c] = static_cast<uint8_t>(i * (c + 1));
        }
        bitmap->setPalette(palette);
    }
    return bitmap;
}

// A local player showing the tiles (statistics bit 0x400).
struct ShowingTiles final : LocalPlayerView {
    bool statisticsMask(uint32_t& mask) override {
        mask = 0x400;
        return true;
    }
};

struct World {
    // The water level the fuzz input chose.
    struct Water final : GraphicsSession {
        double getWaterHeight() override { return World::water; }
    };

    World() {
        fuzz_support::scratchFolder();
        window.width = 320;  // a 480 × 320 game screen, so draw() reaches the panel
        window.height = 480;
        setMainWindow(&window);
        static ShowingTiles showing;
        Seam<LocalPlayerView>::install(&showing);
        static Water sea;
        Seam<GraphicsSession>::install(&sea);
        tilesets[0].reset(makeTileset(40, 40, 2, false));
        tilesets[1].reset(makeTileset(16, 16, 3, false));
        tilesets[2].reset(makeTileset(20, 300, 0, true));
        tilesets[3].reset(makeTileset(32, 32, 0, false));
    }
    const TBitmap* tileset(uint8_t choice) const { return tilesets[choice % 5].get(); }

    static double water;
    TWindow window;  // software: the blocks are plain memory buffers
    std::unique_ptr<TBitmap> tilesets[5];
};

double World::water = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    Reader in(data, size);
    TTilesBuffer buffer(in.byte() & 1);
    TDrawingPanelPixelBuffer screen(&world.window, 480, 320, 2, 0);
    setCurrentDrawingPanel(&screen);
    World::water = 0;
    while (in.has(1)) {
        switch (in.byte() % 8) {
            case 0: {
                const int32_t width = in.value<int32_t>() % 64, height = in.value<int32_t>() % 64;
                buffer.setSize(width, height);
                break;
            }
            case 1: {
                const int32_t tx = in.value<int32_t>(), ty = in.value<int32_t>();
                const int32_t sx = in.value<int32_t>(), sy = in.value<int32_t>();
                buffer.drawTile(tx, ty, sx, sy, world.tileset(in.byte()));
                break;
            }
            case 2: {
                const int32_t tx = in.value<int32_t>(), ty = in.value<int32_t>();
                const int32_t sx = in.value<int32_t>(), sy = in.value<int32_t>();
                const TBitmap* tileset = world.tileset(in.byte());
                float heights[4], shades[4];
                for (float& h : heights) h = in.value<float>();
                for (float& s : shades) s = in.value<float>();
                buffer.drawTile3D(tx, ty, sx, sy, tileset, heights, shades);
                break;
            }
            case 3: {
                const int32_t tx = in.value<int32_t>(), ty = in.value<int32_t>();
                buffer.clearTile(tx, ty);
                break;
            }
            case 4: {
                const int32_t dx = in.value<int32_t>(), dy = in.value<int32_t>();
                buffer.scroll(dx, dy);
                break;
            }
            case 5:
                World::water = in.value<double>();
                break;
            case 6: {
                const int32_t x = in.value<int32_t>(), y = in.value<int32_t>();
                buffer.draw(x, y);
                break;
            }
            default:
                buffer.freeBlocks();
                break;
        }
    }
    setCurrentDrawingPanel(nullptr);
    return 0;
}

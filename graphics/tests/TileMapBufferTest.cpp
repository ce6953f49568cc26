// The tile-map buffer over a software main window: sizes, flat tiles and their black test,
// height-mapped tiles, clearing, scrolling, drawing and its gates, and positions, sources and
// heights outside what the buffer holds. The GL uploads are in TileMapBufferGLTest.cpp.
//
// With KELNO_TILE_CORPUS set to a folder, the edge table below is also written there as seeds of
// fuzz/tile_buffer (its input format is in that file).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/DrawingStacks.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/TTilesBuffer.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/TPalette.h"
#include "graphics/tests/PanelTestSupport.h"
#include "graphics/tests/RecordingPanel.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/graphics/GlesFixture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace tile_map_buffer_test {

namespace {

using Block = TTilesBuffer::Block;
using panel_test::pixelAt;

// Colour of tileset pixel (x, y): never black, different everywhere that matters.
uint8_t red(int x, int y) {
    return static_cast<uint8_t>(40 + x + 3 * y);
}
uint8_t green(int x, int y) {
    return static_cast<uint8_t>(90 + 2 * x + y);
}
uint8_t blue(int x, int y) {
    return static_cast<uint8_t>(150 + x - y);
}

// A tileset of the format (2 RGB, 3 RGBA with alpha 7, 0 palette of 256 colours) holding
// red/green/blue(x, y), and plain black in the square at (32, 0).
TBitmap* makeTileset(int format, int width = 64, int height = 96) {
    auto* bitmap = new TBitmap(width, height, false, format);
    if (format == 0) {
        auto* palette = new TPalette;
        for (int i = 0; i < 256; ++i) {
            palette->colors[i][0] = static_cast<uint8_t>(i);
            palette->colors[i][1] = static_cast<uint8_t>(255 - i);
            palette->colors[i][2] = static_cast<uint8_t>(i / 2);
            palette->colors[i][3] = 255;
        }
        palette->colors[0][1] = 0;  // index 0 is black
        bitmap->setPalette(palette);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap->data + (y * width + x) * bitmap->bytesPerPixel;
            const bool black = x >= 32 && x < 48 && y < 16;
            if (format == 0) {
                p[0] = black ? 0 : static_cast<uint8_t>(1 + (x + 7 * y) % 255);
                continue;
            }
            p[0] = black ? 0 : red(x, y);
            p[1] = black ? 0 : green(x, y);
            p[2] = black ? 0 : blue(x, y);
            if (format == 3) p[3] = 7;  // alpha is not the tile's business
        }
    }
    return bitmap;
}

// The red, green, blue and alpha bytes of tileset pixel (x, y).
uint32_t sourceColour(const TBitmap* bitmap, int x, int y) {
    const uint8_t* p = bitmap->data + (y * bitmap->width + x) * bitmap->bytesPerPixel;
    if (bitmap->format == 0) p = bitmap->palette->colors[*p];
    const uint8_t alpha = bitmap->format == 2 ? 255 : p[3];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | alpha;
}

// Pixel (x, y) of a block as 0xRRGGBBAA; 0 without pixels.
uint32_t blockPixel(const Block* block, int x, int y) {
    if (!block->pixels || !block->pixels->pixels) return 0;
    const uint8_t* p = block->pixels->pixels + y * block->pixels->getPitch() + 4 * x;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

constexpr uint32_t kOpaqueBlack = 0x000000ff;

uint32_t localMask = 0x400;
// A local player whose statistics mask is localMask.
struct LocalPlayerStatistics final : LocalPlayerView {
    bool statisticsMask(uint32_t& mask) override {
        mask = localMask;
        return true;
    }
};

// The water level the height-mapped tiles compare with.
struct WaterLevel final : GraphicsSession {
    double level = 0;
    double getWaterHeight() override { return level; }
};

// A software main window and a local player showing the tiles.
class TileMap : public ::testing::Test {
protected:
    TileMap() {
        window.width = 320;  // the device turned to landscape: a 480 × 320 screen
        window.height = 480;
        setMainWindow(&window);
        localMask = 0x400;
    }
    ~TileMap() override {
        clearColorTransforms();
        clearTransforms();
        setMainWindow(nullptr);
    }

    // Every block's mask, pixel buffer and modified byte, to see that nothing changed.
    static std::vector<std::tuple<uint16_t, TPixelBuffer*, bool>> snapshot(const TTilesBuffer& buffer) {
        std::vector<std::tuple<uint16_t, TPixelBuffer*, bool>> state;
        for (const Block* block : buffer.blocks())
            state.emplace_back(block->blackTiles, block->pixels, block->modified);
        return state;
    }

    TWindow window;
    LocalPlayerStatistics statistics_;
    ScopedSeam<LocalPlayerView> world_{statistics_};
};

TEST_F(TileMap, SetSizeCountsBlocksAndKeepsTheLeadingOnes) {
    const struct {
        int width, height, across, down;
    } cases[] = {{13, 9, 4, 3}, {8, 8, 2, 2},  {0, 0, 0, 0},  {1, 1, 1, 1},
                 {4, 5, 1, 2},  {-3, 7, 0, 2}, {-9, -9, 0, 0}};
    for (const auto& c : cases) {
        TTilesBuffer buffer(false);
        buffer.setSize(c.width, c.height);
        EXPECT_EQ(buffer.blocksAcross(), c.across) << c.width << "x" << c.height;
        EXPECT_EQ(buffer.blocksDown(), c.down) << c.width << "x" << c.height;
        EXPECT_EQ(buffer.blocks().size(), size_t(c.across * c.down));
    }

    TTilesBuffer buffer(true);
    buffer.setSize(13, 9);
    ASSERT_EQ(buffer.blocks().size(), 12u);
    const std::vector<Block*> before = buffer.blocks();
    for (const Block* block : before) {
        EXPECT_TRUE(block->opaque);
        EXPECT_EQ(block->blackTiles, 0xFFFF);
        EXPECT_EQ(block->pixels, nullptr);
        EXPECT_FALSE(block->modified);
    }
    buffer.setSize(8, 8);  // the last 8 go, the first 4 stay where they were in the list
    ASSERT_EQ(buffer.blocks().size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(buffer.blocks()[i], before[i]);

    testing_support::LogCapture log;
    buffer.setSize(INT_MAX, 8);  // refused: the size stays
    EXPECT_EQ(buffer.blocks().size(), 4u);
    EXPECT_EQ(buffer.blocksAcross(), 2);
    EXPECT_EQ(log.texts("graphics").size(), 1u);
}

TEST_F(TileMap, WithoutAMainWindowTilesAreNotDrawn) {
    std::unique_ptr<TBitmap> tileset(makeTileset(2));
    TTilesBuffer buffer(false);
    buffer.setSize(4, 4);
    setMainWindow(nullptr);
    const float flat[4] = {0, 0, 0, 0};
    buffer.drawTile(0, 0, 0, 0, tileset.get());
    buffer.drawTile3D(1, 1, 0, 0, tileset.get(), flat, flat);
    buffer.clearTile(2, 2);
    EXPECT_EQ(buffer.blocks()[0]->blackTiles, 0xFFFF);
    EXPECT_EQ(buffer.blocks()[0]->pixels, nullptr);
    EXPECT_FALSE(buffer.blocks()[0]->modified);
    RecordingPanel panel;
    CurrentPanel current(&panel);
    buffer.draw(0, 0);  // and without a window the screen has no size: nothing is on it
    EXPECT_TRUE(panel.calls.empty());
}

TEST_F(TileMap, FlatTilesCopyTheSquareOrDrawBlack) {
    std::unique_ptr<TBitmap> rgb(makeTileset(2)), rgba(makeTileset(3)), indexed(makeTileset(0));
    std::unique_ptr<TBitmap> noPalette(makeTileset(0));
    noPalette->setPalette(nullptr);
    std::unique_ptr<TBitmap> grey(new TBitmap(64, 64, false, 4));
    std::memset(grey->data, 200, grey->levelZeroBytes());
    const struct {
        const char* what;
        const TBitmap* tileset;
        int sourceX, sourceY;
        bool black;
    } cases[] = {
        {"rgb", rgb.get(), 16, 32, false},
        {"rgba, alpha not looked at", rgba.get(), 0, 0, false},
        {"palette", indexed.get(), 48, 80, false},
        {"last whole square", rgb.get(), 48, 80, false},
        {"past the right edge", rgb.get(), 49, 0, true},
        {"past the bottom edge", rgb.get(), 0, 81, true},
        {"negative x", rgb.get(), -1, 0, true},
        {"negative y", rgb.get(), 0, -16, true},
        {"far outside", rgb.get(), INT_MAX - 3, INT_MAX - 3, true},
        {"all red, green and blue 0", rgb.get(), 32, 0, true},
        {"palette entries all black", indexed.get(), 32, 0, true},
        {"palette image without palette", noPalette.get(), 0, 0, true},
        {"grey is not a tileset format", grey.get(), 0, 0, true},
        {"no bitmap", nullptr, 0, 0, true},
    };
    // A black tile is black on the ground (an opaque buffer) and empty above it.
    for (const bool opaque : {false, true}) {
        const uint32_t background = opaque ? kOpaqueBlack : 0u;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(opaque ? "opaque" : "transparent");
            TTilesBuffer buffer(opaque);
            buffer.setSize(8, 8);
            buffer.drawTile(1, 0, 0, 0, rgb.get());  // keeps block 0's pixels alive
            buffer.drawTile(2, 1, c.sourceX, c.sourceY, c.tileset);
            const Block* block = buffer.blocks()[0];
            EXPECT_EQ(block->blackTiles, c.black ? 0xFFFD : 0xFFBD);  // tiles 1 and 2 + 4 × 1
            EXPECT_TRUE(block->modified);
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    const uint32_t expected =
                        c.black ? background : sourceColour(c.tileset, c.sourceX + x, c.sourceY + y);
                    ASSERT_EQ(blockPixel(block, 32 + x, 16 + y), expected) << x << "," << y;
                }
            }
            EXPECT_EQ(blockPixel(block, 31, 16), background);  // neighbours untouched
            EXPECT_EQ(blockPixel(block, 48, 31), background);
        }
    }
}

TEST_F(TileMap, BlackTilesFreeTheBlockOnceAllSixteenAreBlack) {
    std::unique_ptr<TBitmap> tileset(makeTileset(2));
    TTilesBuffer buffer(true);
    buffer.setSize(4, 4);
    Block* block = buffer.blocks()[0];
    buffer.drawTile(3, 3, 0, 0, tileset.get());
    ASSERT_NE(block->pixels, nullptr);
    EXPECT_EQ(blockPixel(block, 0, 0), kOpaqueBlack);  // opaque blocks start opaque black
    EXPECT_EQ(blockPixel(block, 48, 48), sourceColour(tileset.get(), 0, 0));
    buffer.drawTile(0, 0, 32, 0, tileset.get());  // another black tile: the block stays
    EXPECT_NE(block->pixels, nullptr);
    buffer.drawTile(3, 3, 500, 0, tileset.get());  // the last coloured one turns black
    EXPECT_EQ(block->blackTiles, 0xFFFF);
    EXPECT_EQ(block->pixels, nullptr);
}

TEST_F(TileMap, ClearTileMakesTransparentPixelsAndKeepsTheMask) {
    TTilesBuffer buffer(true);
    buffer.setSize(8, 4);
    buffer.clearTile(5, 2);
    const Block* block = buffer.blocks()[1];
    ASSERT_NE(block->pixels, nullptr);
    EXPECT_TRUE(block->modified);
    EXPECT_EQ(block->blackTiles, 0xFFFF);
    EXPECT_EQ(blockPixel(block, 16, 32), 0u);
    EXPECT_EQ(blockPixel(block, 31, 47), 0u);
    EXPECT_EQ(blockPixel(block, 15, 32), kOpaqueBlack);
    EXPECT_EQ(blockPixel(block, 32, 47), kOpaqueBlack);
    EXPECT_EQ(buffer.blocks()[0]->pixels, nullptr);
}

TEST_F(TileMap, ScrollRotatesWholeBlocks) {
    TTilesBuffer buffer(false);
    buffer.setSize(12, 8);  // 3 across, 2 down
    const std::vector<Block*> grid = buffer.blocks();
    const struct {
        int dx, dy;
        std::vector<int> order;  // old index now at each position
    } cases[] = {
        {4, 0, {1, 2, 0, 4, 5, 3}},   // one column left, the first becoming the last
        {7, 0, {1, 2, 0, 4, 5, 3}},   // 7 / 4 is 1
        {-4, 0, {2, 0, 1, 5, 3, 4}},  // one column right
        {8, 4, {5, 3, 4, 2, 0, 1}},   // two columns and one row
        {3, 0, {0, 1, 2, 3, 4, 5}},   // less than a block
        {-1, 0, {0, 1, 2, 3, 4, 5}},  // -1 / 4 is 0
        {12, 0, {0, 1, 2, 3, 4, 5}},  // a whole grid width
        {0, -8, {0, 1, 2, 3, 4, 5}},  // a whole grid height
        {INT_MIN, INT_MAX, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TTilesBuffer> fresh(new TTilesBuffer(false));
        fresh->setSize(12, 8);
        const std::vector<Block*> start = fresh->blocks();
        fresh->scroll(c.dx, c.dy);
        for (size_t i = 0; i < start.size(); ++i) {
            EXPECT_EQ(fresh->blocks()[i], start[c.order[i]]) << c.dx << "," << c.dy << " at " << i;
        }
    }
    // A scroll and its opposite give the grid back.
    buffer.scroll(8, 4);
    buffer.scroll(-8, -4);
    EXPECT_EQ(buffer.blocks(), grid);
}

TEST_F(TileMap, FlatHeightMappedTileIsShadedInPlace) {
    std::unique_ptr<TBitmap> tileset(makeTileset(3));
    // A dark corner so that "not below 0" shows.
    for (int i = 0; i < 3; ++i) tileset->data[(16 * 64 + 16) * 4 + i] = 20;
    const float heights[4] = {0, 0, 0, 0}, shades[4] = {0, 0, 0, 0};
    for (double water : {0.0, -1.0, -1e30}) {
        WaterLevel sea;
        sea.level = water;
        ScopedSeam<GraphicsSession> session(sea);
        TTilesBuffer buffer(false);
        buffer.setSize(8, 8);
        buffer.drawTile3D(5, 5, 16, 16, tileset.get(), heights, shades);
        const Block* block = buffer.blocks()[3];
        EXPECT_EQ(block->blackTiles, 0);
        EXPECT_TRUE(block->modified);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const uint32_t source = sourceColour(tileset.get(), 16 + x, 16 + y);
                uint32_t expected = 0xff;
                for (int shift : {24, 16, 8}) {
                    const int value = int(source >> shift & 0xff);
                    expected |= uint32_t(value < 32 ? 0 : value - 32) << shift;
                }
                ASSERT_EQ(blockPixel(block, 16 + x, 16 + y), expected) << water << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(blockPixel(block, 15, 16), 0u);
        EXPECT_EQ(blockPixel(block, 32, 31), 0u);
    }
}

TEST_F(TileMap, WaterAndShadesTintTheTile) {
    std::unique_ptr<TBitmap> tileset(makeTileset(2, 256, 256));
    WaterLevel sea;
    ScopedSeam<GraphicsSession> session(sea);
    const struct {
        const char* what;
        double water;
        float heights[4];
        float shade;
        int sourceY;  // the row read for pixel (0, 0) of the tile at source (16, 16)
        int darkening;
        int blue;  // -1: lit, blue darkened like red and green
    } cases[] = {
        {"lit, bright shade", 0, {0, 0, 0, 0}, 1, 16, 63, -1},
        {"lit, dark shade", 0, {0, 0, 0, 0}, -1, 16, 0, -1},
        {"all under, depth 384", 1, {0, 0, 0, 0}, 0, 16, 24, 216},
        {"all under, shallow", 0.5, {0, 0, 0, 0}, 0, 16, 12 + 96 - 192, 255},
        {"all under, deep", 9, {0, 0, 0, 0}, 0, 16, 192, 48},
        {"shore reads the water rows", 1, {0, 2, 0, 2}, 0, 16 + 48, 24, 216},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sea.level = c.water;
        const float shades[4] = {c.shade, c.shade, c.shade, c.shade};
        TTilesBuffer buffer(false);
        buffer.setSize(4, 8);
        // The tile at (0, 4) so that raised corners draw into the block above.
        buffer.drawTile3D(0, 4, 16, 16, tileset.get(), c.heights, shades);
        const int top = 64 - 16 * int(c.heights[0]);
        const Block* block = buffer.blocks()[top / 64];
        const int d = c.darkening;
        const uint8_t r = red(16, c.sourceY), g = green(16, c.sourceY), b = blue(16, c.sourceY);
        auto lower = [d](int v) { return uint32_t(std::clamp(v - d, 0, 255)); };
        const uint32_t expected =
            lower(r) << 24 | lower(g) << 16 | (c.blue < 0 ? lower(b) : uint32_t(c.blue)) << 8 | 0xff;
        EXPECT_EQ(blockPixel(block, 0, top % 64), expected);
    }
}

TEST_F(TileMap, RaisedTilesDrawIntoTheBlocksAbove) {
    std::unique_ptr<TBitmap> tileset(makeTileset(2));
    TTilesBuffer buffer(false);
    buffer.setSize(8, 8);
    const float raised[4] = {1, 1, 0, 0}, shades[4] = {0, 0, 0, 0};
    buffer.drawTile3D(4, 4, 0, 0, tileset.get(), raised, shades);  // top-left tile of block 3
    // Rows 48 to 79 of the buffer: 16 in block 1 above, 16 in block 3, the picture stretched
    // twice as high.
    EXPECT_EQ(buffer.blocks()[1]->blackTiles, 0);
    EXPECT_EQ(buffer.blocks()[3]->blackTiles, 0);
    EXPECT_EQ(buffer.blocks()[0]->pixels, nullptr);
    EXPECT_EQ(blockPixel(buffer.blocks()[1], 0, 47), 0u);
    EXPECT_NE(blockPixel(buffer.blocks()[1], 0, 48), 0u);
    EXPECT_EQ(blockPixel(buffer.blocks()[1], 0, 48), blockPixel(buffer.blocks()[1], 0, 49));
    EXPECT_NE(blockPixel(buffer.blocks()[3], 0, 15), 0u);
    EXPECT_EQ(blockPixel(buffer.blocks()[3], 0, 16), 0u);
}

// Positions, sources, heights and water levels that reach outside the buffer or the bitmap. The
// table is also the seed set of fuzz/tile_buffer.
struct EdgeCase {
    const char* name;
    int tileX, tileY, sourceX, sourceY;
    float heights[4];
    float shades[4];
    double water;
};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

const EdgeCase kEdgeCases[] = {
    {"left_of_buffer", -1, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
    {"above_buffer", 0, -1, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
    {"right_of_buffer", 8, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
    {"below_buffer", 0, 8, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
    {"int_extremes", INT_MIN, INT_MAX, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
    {"source_outside", 1, 1, -40, 90, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
    {"source_far_outside", 1, 1, INT_MIN, INT_MAX, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
    {"shore_rows_outside", 1, 1, 0, 40, {0, 3, 0, 0}, {0, 0, 0, 0}, 1},
    {"towering", 7, 7, 0, 0, {1e9f, -1e9f, 1e9f, -1e9f}, {1e9f, -1e9f, 0, 0}, 0},
    {"sunken", 0, 0, 0, 0, {-40, -40, -40, -40}, {0, 0, 0, 0}, -1e300},
    {"deep_water", 3, 3, 0, 0, {-3e38f, 3e38f, 0, 0}, {0, 0, 0, 0}, 1e300},
    {"not_numbers", 4, 4, 0, 0, {kNaN, kInf, -kInf, kNaN}, {kNaN, kInf, -kInf, 0}, std::nan("")},
    {"sliver", 5, 2, 0, 0, {0, 0, 0.9999f, 1}, {0, 0, 0, 0}, 0},
};

// The fuzz input of a case: a 2 × 2-block opaque buffer, the tile drawn flat, as terrain and
// cleared, a scroll by the tile position and the buffer drawn on a software panel (see the
// format in fuzz/tile_buffer.cpp).
std::string fuzzSeed(const EdgeCase& c) {
    std::string bytes;
    auto put = [&bytes](const void* value, size_t size) {
        bytes.append(static_cast<const char*>(value), size);
    };
    auto op = [&bytes](char code) { bytes.push_back(code); };
    auto ints = [&put](std::initializer_list<int32_t> values) {
        for (int32_t v : values) put(&v, 4);
    };
    op(1);  // opaque
    op(0);
    ints({8, 8});
    op(5);
    put(&c.water, 8);
    for (char tileset : {0, 1, 2}) {
        op(1);
        ints({c.tileX, c.tileY, c.sourceX, c.sourceY});
        op(tileset);
        op(2);
        ints({c.tileX, c.tileY, c.sourceX, c.sourceY});
        op(tileset);
        put(c.heights, 16);
        put(c.shades, 16);
    }
    op(3);
    ints({c.tileX, c.tileY});
    op(4);
    ints({c.tileX, c.tileY});
    op(6);
    ints({c.sourceX, c.sourceY});
    op(char(255));
    return bytes;
}

TEST_F(TileMap, PositionsSourcesAndHeightsOutsideStayInside) {
    if (const char* folder = std::getenv("KELNO_TILE_CORPUS")) {
        for (const EdgeCase& c : kEdgeCases) {
            std::ofstream(std::string(folder) + "/" + c.name, std::ios::binary) << fuzzSeed(c);
        }
    }
    std::unique_ptr<TBitmap> tileset(makeTileset(2, 32, 32));
    WaterLevel sea;
    ScopedSeam<GraphicsSession> session(sea);
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(c.name);
        sea.level = c.water;
        TTilesBuffer buffer(true);
        buffer.setSize(8, 8);
        const bool inside = c.tileX >= 0 && c.tileX < 8 && c.tileY >= 0 && c.tileY < 8;
        const auto before = snapshot(buffer);
        buffer.drawTile(c.tileX, c.tileY, c.sourceX, c.sourceY, tileset.get());
        buffer.drawTile3D(c.tileX, c.tileY, c.sourceX, c.sourceY, tileset.get(), c.heights, c.shades);
        buffer.clearTile(c.tileX, c.tileY);
        if (!inside) {
            EXPECT_EQ(snapshot(buffer), before);
        }
        // Every written pixel lies in a block's own memory (ASan watches), and reads outside
        // the bitmap are black: a square of the 32 × 32 tileset past its edge has no colour.
    }
}

TEST_F(TileMap, SourceOutsideTheBitmapReadsBlackInTerrain) {
    std::unique_ptr<TBitmap> tileset(makeTileset(2, 24, 24));
    TTilesBuffer buffer(false);
    buffer.setSize(4, 4);
    const float heights[4] = {0, 0, 0, 0}, shades[4] = {-1, -1, -1, -1};  // unshaded
    buffer.drawTile3D(0, 0, 16, 16, tileset.get(), heights, shades);
    const Block* block = buffer.blocks()[0];
    EXPECT_EQ(blockPixel(block, 7, 7), sourceColour(tileset.get(), 23, 23));
    EXPECT_EQ(blockPixel(block, 8, 7), kOpaqueBlack);
    EXPECT_EQ(blockPixel(block, 7, 8), kOpaqueBlack);
}

TEST_F(TileMap, DrawIsGatedByThePlayerStatisticsAndAlpha) {
    RecordingPanel panel;
    CurrentPanel current(&panel);
    TTilesBuffer buffer(true);
    buffer.setSize(8, 8);
    buffer.draw(0, 0);
    EXPECT_EQ(panel.callsOf("drawRectangle").size(), 4u);  // a new opaque buffer: four black blocks

    const struct {
        const char* what;
        bool player;
        uint32_t mask;
        float alpha;
    } hidden[] = {
        {"no local player", false, 0x7FF, 1},
        {"bit 0x400 clear", true, 0x3FF, 1},
        {"alpha 0", true, 0x400, 0},
    };
    for (const auto& c : hidden) {
        SCOPED_TRACE(c.what);
        std::optional<ScopedSeam<LocalPlayerView>> none;
        if (!c.player) none.emplace();
        localMask = c.mask;
        pushColorEffect(ColorF{1, 1, 1, c.alpha}, 1);
        panel.calls.clear();
        buffer.draw(0, 0);
        EXPECT_TRUE(panel.calls.empty());
        popColorTransform();
    }
}

TEST_F(TileMap, DrawCullsBlocksOffTheScreen) {
    RecordingPanel panel;
    CurrentPanel current(&panel);
    TTilesBuffer buffer(true);
    buffer.setSize(4 * 10, 4 * 7);  // 640 × 448 pixels over the 480 × 320 screen
    buffer.draw(-64, -63);
    // Columns from -64 (culled) to 512 (culled): x 0 to 448 drawn; rows from -63 to 321:
    // -63 to 257 drawn.
    const auto rectangles = panel.callsOf("drawRectangle");
    ASSERT_EQ(rectangles.size(), 8u * 6u);
    EXPECT_EQ(rectangles.front().values, (std::vector<double>{0, -63, 64, 64, 1}));
    EXPECT_EQ(rectangles.back().values, (std::vector<double>{448, 257, 64, 64, 1}));
    panel.calls.clear();
    buffer.draw(INT_MAX, INT_MIN);
    EXPECT_TRUE(panel.calls.empty());
}

TEST_F(TileMap, SoftwarePanelShowsTilesBlackBlocksAndBlending) {
    std::unique_ptr<TBitmap> tileset(makeTileset(2));
    TDrawingPanelPixelBuffer screen(&window, 480, 320, 2, 0);
    CurrentPanel current(&screen);
    TTilesBuffer buffer(false);
    buffer.setSize(8, 4);
    buffer.drawTile(5, 1, 16, 16, tileset.get());
    // Fill the screen grey first: block 1's transparent pixels let it through.
    pushColorEffect(ColorF{0.5, 0.5, 0.5, 1}, 1);
    screen.drawRectangle(0, 0, 480, 320, true);
    popColorTransform();
    buffer.draw(10, 20);
    EXPECT_EQ(pixelAt(screen, 10, 20), 0x7f7f7fffu);  // block 0, empty in a layer above: grey
    EXPECT_EQ(pixelAt(screen, 73, 83), 0x7f7f7fffu);
    EXPECT_EQ(pixelAt(screen, 74, 20), 0x7f7f7fffu);  // block 1, a transparent pixel: grey
    EXPECT_EQ(pixelAt(screen, 74 + 16, 20 + 16), sourceColour(tileset.get(), 16, 16));
    EXPECT_EQ(pixelAt(screen, 74 + 31, 20 + 31), sourceColour(tileset.get(), 31, 31));
    EXPECT_EQ(pixelAt(screen, 74 + 64, 20), 0x7f7f7fffu);  // nothing beyond the buffer
    // On the ground an all-black block is one black rectangle.
    TTilesBuffer ground(true);
    ground.setSize(4, 4);
    ground.draw(200, 100);
    EXPECT_EQ(pixelAt(screen, 200, 100), kOpaqueBlack);
    EXPECT_EQ(pixelAt(screen, 263, 163), kOpaqueBlack);
    EXPECT_EQ(pixelAt(screen, 264, 100), 0x7f7f7fffu);
    testing_support::writePng("tile_map_software", screen.getPixels(), 480, 320, 4);
}

}  // namespace

}  // namespace tile_map_buffer_test

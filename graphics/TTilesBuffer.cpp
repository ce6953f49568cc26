/*
 * Rasterises level tiles into a grid of block pictures in memory and puts the visible ones on the
 * current panel. setSize has to run first, because a new buffer has no blocks and refuses every
 * tile position. The tile methods find their block through blockOfTile, write into memory from
 * getBlockPixels and mark the block modified; draw later passes visible blocks through
 * getBlockTexture, which uploads pending changes. The black mask links both sides: it tells
 * drawTile when a block needs no pixels and tells draw how to show it.
 */
#include "graphics/TTilesBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/Profiler.h"
#include "base/TStringFormat.h"
#include "graphics/CoveringRegion.h"
#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "graphics/TPixelBuffer.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/PixelTypes.h"
#include "graphics/raster/RasterKernels.h"
#include "graphics/raster/TPalette.h"

namespace {

constexpr int kTile = TTilesBuffer::kTileSize;
constexpr int kBlock = TTilesBuffer::kBlockSize;
constexpr int kBlockPitch = kBlock * 4;  // both block pixel types have 4 bytes a pixel
constexpr uint32_t kShowTiles = 0x400;   // the statistics-mask bit that shows the tiles

// Bitmaps tiles can come from: palette indices with their palette, RGB or RGBA, with pixels.
bool isTileset(const TBitmap* bitmap) {
    // The stored bytes per pixel must agree with the format, because row and column offsets are
    // computed from them; a mismatch would read past the pixel data.
    if (!bitmap || !bitmap->data || bitmap->width <= 0 || bitmap->height <= 0) return false;
    if (bitmap->bytesPerPixel != bitmapFormatBytes(bitmap->format)) return false;
    return (bitmap->format == 0 && bitmap->palette) || bitmap->format == 2 || bitmap->format == 3;
}

// Pixels start at the offset of level 0, not at data itself. Callers have passed isTileset first,
// which rules out a null bitmap or null data.
const uint8_t* bitmapPixels(const TBitmap* bitmap) {
    return bitmap->data + bitmap->levelOffsets[0];
}

int bitmapPitch(const TBitmap* bitmap) {
    return bitmap->width * bitmap->bytesPerPixel;
}

// Whether the square of `side` at (x, y) lies wholly inside the bitmap.
bool squareInside(const TBitmap* bitmap, int64_t x, int64_t y, int64_t side) {
    return x >= 0 && y >= 0 && x + side <= bitmap->width && y + side <= bitmap->height;
}

// A source square that lies inside a usable tileset and has some pixel with colour.
bool hasColour(const TBitmap* bitmap, int sourceX, int sourceY) {
    // Alpha plays no part: 0, 0, 0, 255 counts as colourless, while 0, 0, 1 ends the scan. In a
    // palette image the colour entry decides, not the index.
    if (!isTileset(bitmap) || !squareInside(bitmap, sourceX, sourceY, kTile)) return false;
    const int pitch = bitmapPitch(bitmap), bytes = bitmap->bytesPerPixel;
    const uint8_t* row = bitmapPixels(bitmap) + size_t(sourceY) * pitch + size_t(sourceX) * bytes;
    for (int r = 0; r < kTile; ++r, row += pitch) {
        if (bitmap->format == 0) {
            for (int c = 0; c < kTile; ++c) {
                const uint8_t* entry = bitmap->palette->colors[row[c]];
                if (entry[0] | entry[1] | entry[2]) return true;
            }
        } else {
            for (const uint8_t* p = row; p < row + kTile * bytes; p += bytes) {
                if (p[0] | p[1] | p[2]) return true;
            }
        }
    }
    return false;
}

// floor(value × scale + 0.0001), saturated; NaN gives 0.
int64_t fixedPoint(double value, double scale) {
    // The small addend lifts products that land just under a whole number, so 191.99995 becomes
    // 192. The 64-bit return type leaves room for the products of the interpolation.
    return saturateToInt32(std::floor(value * scale + 0.0001));
}

uint8_t clampByte(int64_t value) {
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

// Blocks follow the main window's byte order: 4 (blue first) when it uses that, else 2.
int mainWindowPixelType() {
    const TWindow* window = mainWindow();
    return window && window->pixelType == kPixelBGRA ? kPixelBGRA : kPixelRGBA;
}

void deleteBlockPixels(TTilesBuffer::Block& block) {
    delete block.pixels;
    block.pixels = nullptr;
}

// The software panel's clip when it lies on whole pixels, as integers; blocks sit at whole
// pixels too, so each is cut to it in integers.
struct WholeClip {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
};

bool wholeClip(const TDrawingPanelPort& panel, WholeClip& whole) {
    const RectD& c = panel.clip;
    constexpr double kLimit = 1 << 30;
    for (double v : {c.x, c.y, c.width, c.height}) {
        // The negated comparison refuses NaN as well. The limit of 2^30 keeps position plus size
        // far inside the integer range.
        if (!(std::fabs(v) < kLimit) || v != std::floor(v)) return false;
    }
    whole = {int64_t(c.x), int64_t(c.y), int64_t(c.x) + int64_t(c.width), int64_t(c.y) + int64_t(c.height)};
    return true;
}

// A 64 x 64 block at whole pixels (cornerX, cornerY) onto the panel as blitPixels draws it at
// scale 1 under a whole clip: cut to the clip, copied (or blended) by the kernel, its clipped
// rectangle added to the modifications region, or only stamped when the region already covers
// it (`stamped`). False when the source would need blitPixels' own fitting; nothing drawn then.
bool blitBlockDirect(TDrawingPanelPort& panel, uint8_t* pixels, const WholeClip& clip, int64_t cornerX,
                     int64_t cornerY, const TPixelBuffer& block, bool blend, CoveringRegion& covering,
                     bool& stamped) {
    // sx and sy follow every cut on the left and top so the picture stays in place. With cornerX
    // -10 and clip.left 0, sx becomes 10, dw 54 and dx 0.
    int64_t dx = cornerX, dy = cornerY, dw = kBlock, dh = kBlock, sx = 0, sy = 0;
    if (dx < clip.left) {
        sx += clip.left - dx;
        dw -= clip.left - dx;
        dx = clip.left;
    }
    if (dy < clip.top) {
        sy += clip.top - dy;
        dh -= clip.top - dy;
        dy = clip.top;
    }
    // True means the block is dealt with, even if no pixel of it shows, so the caller does not
    // fall back to blitPixels.
    if (dx >= clip.right || dy >= clip.bottom || dw <= 0 || dh <= 0) return true;
    if (dx + dw > clip.right) dw = clip.right - dx;
    if (dy + dh > clip.bottom) dh = clip.bottom - dy;
    // The clip may reach past the panel, so the written pixels are cut again to the panel's size.
    // The rectangle reported as modified keeps the clip's cut only.
    const int64_t ix0 = std::max<int64_t>(dx, 0), iy0 = std::max<int64_t>(dy, 0);
    const int64_t ix1 = std::min<int64_t>(dx + dw, panel.width);
    const int64_t iy1 = std::min<int64_t>(dy + dh, panel.height);
    if (ix1 <= ix0 || iy1 <= iy0) return true;
    const int64_t width = ix1 - ix0, height = iy1 - iy0;
    sx = std::max<int64_t>(sx + (ix0 - dx), 0);
    sy = std::max<int64_t>(sy + (iy0 - dy), 0);
    if (sx + width > kBlock || sy + height > kBlock) return false;
    blitScaled(pixels, panel.pixelType, panel.getPitch(), int(ix0), int(iy0), int(width), int(height),
               block.pixels, block.pixelType, block.getPitch(), double(sx), double(sy), double(width),
               double(height), nullptr, blend, false);
    // A rectangle the region already holds is only noted, and draw sets the stamps once at the
    // end. After a real addition the covering is read again, or the next block would be tested
    // against the old region.
    if (covering.holds(dx, dy, dw, dh)) {
        stamped = true;
    } else {
        panel.addModification(double(dx), double(dy), double(dw), double(dh));
        covering.read(panel.modifications);
    }
    return true;
}

}  // namespace

TTilesBuffer::TTilesBuffer(bool opaque) : opaque_(opaque) {}

TTilesBuffer::~TTilesBuffer() {
    freeBlocks();
}

void TTilesBuffer::setSize(int width, int height) {
    // Checked before anything changes, so a refused size leaves the grid whole. The limit also
    // bounds the list: 1024 tiles make 256 blocks a side, 65536 in all.
    if (width > kMaxSide || height > kMaxSide) {
        TString line;
        line.format(false, "A tile buffer of %d x %d tiles is larger than %d on a side; size kept", width,
                    height, kMaxSide);
        logError(line, "graphics");
        return;
    }
    // Rounds up to whole blocks: 10 tiles give 13 / 4 = 3. The maximum with 0 catches sides such
    // as -9, where -6 / 4 is -1.
    across_ = std::max(0, (width + 3) / 4);
    down_ = std::max(0, (height + 3) / 4);
    const size_t count = size_t(across_) * size_t(down_);
    while (blocks_.size() > count) {
        Block* last = blocks_.back();
        blocks_.pop_back();
        deleteBlockPixels(*last);
        delete last;
    }
    blocks_.reserve(count);
    while (blocks_.size() < count) {
        auto* block = new Block;
        block->opaque = opaque_;
        block->pixelType = mainWindowPixelType();
        blocks_.push_back(block);
    }
    // scroll copies the whole grid into scratch_ without resizing it, so both lists must have the
    // same length.
    scratch_.resize(count);
}

void TTilesBuffer::freeBlocks() {
    for (Block* block : blocks_) {
        deleteBlockPixels(*block);
        delete block;
    }
    blocks_.clear();
    scratch_.clear();
    across_ = down_ = 0;
}

TTilesBuffer::Block* TTilesBuffer::blockOfTile(int tileX, int tileY, int& column, int& row) const {
    // Without a main window no pixels can be made, so tiles are not drawn at all.
    if (!mainWindow() || tileX < 0 || tileY < 0 || tileX / kTilesPerBlock >= across_ ||
        tileY / kTilesPerBlock >= down_) {
        return nullptr;
    }
    // Tile (6, 9) lies in block (1, 2) at column 2, row 1. Negative positions had to be refused
    // before this, since -1 / 4 truncates to 0.
    const int bx = tileX / kTilesPerBlock, by = tileY / kTilesPerBlock;
    column = tileX - bx * kTilesPerBlock;
    row = tileY - by * kTilesPerBlock;
    return blocks_[size_t(by) * across_ + bx];
}

uint8_t* TTilesBuffer::getBlockPixels(Block& block) {
    TWindow* window = mainWindow();
    if (!window) return nullptr;
    const bool made = !block.pixels;
    if (made) block.pixels = window->createPixelBuffer("TILES", kBlock, kBlock, block.pixelType);
    if (!block.pixels) return nullptr;
    // Read before getPixels, which may allocate: memory that appears only now must be filled
    // below, even when the buffer object itself is older.
    const bool hadMemory = block.pixels->pixels != nullptr;
    uint8_t* pixels = block.pixels->getPixels();
    // A buffer cut below 64 × 64 (a tiny texture-size setting) would be written past its end.
    if (!pixels || block.pixels->getPitch() != kBlockPitch || block.pixels->rowCount < kBlock) return nullptr;
    if (made || !hadMemory) {
        if (block.opaque) {
            for (int i = 0; i < kBlock * kBlock; ++i) std::memcpy(pixels + 4 * i, "\0\0\0\xff", 4);
        } else {
            std::memset(pixels, 0, size_t(kBlockPitch) * kBlock);
        }
    }
    return pixels;
}

TPixelBuffer* TTilesBuffer::getBlockTexture(Block& block) {
    TWindow* window = mainWindow();
    if (!window) return nullptr;
    if (!block.pixels) block.pixels = window->createPixelBuffer("TILES", kBlock, kBlock, block.pixelType);
    TPixelBuffer* buffer = block.pixels;
    if (!buffer) return nullptr;
    const bool hadMemory = buffer->pixels != nullptr;
    // modified is cleared only together with an upload. A block changed a second time in one frame
    // therefore keeps the flag, and the comparison of times lets it through once frameTime has
    // moved on.
    if (block.modified && block.uploadedAt != frameTime) {
        buffer->updateTexture();
        block.modified = false;
        block.uploadedAt = frameTime;
    } else {
        // Unchanged, or already uploaded this frame: the texture as it is (the change goes up
        // with the next frame).
        buffer->createTexture();
    }
    if (!hadMemory) buffer->freePixels();
    return buffer;
}

void TTilesBuffer::drawTile(int tileX, int tileY, int sourceX, int sourceY, const TBitmap* tileset) {
    int column = 0, row = 0;
    Block* block = blockOfTile(tileX, tileY, column, row);
    if (!block) return;
    const bool black = !hasColour(tileset, sourceX, sourceY);
    // Column 2 in row 1 is bit 2 + 4 × 1 = 6, mask 0x40.
    const uint16_t bit = uint16_t(1u << (column + kTilesPerBlock * row));
    block->blackTiles = black ? uint16_t(block->blackTiles | bit) : uint16_t(block->blackTiles & ~bit);
    // Dropping the pixels loses nothing: the next coloured tile makes a new buffer, and its fill
    // already shows the other 15 tiles as black or empty, just as the mask says.
    if (block->blackTiles == kAllBlack) {
        deleteBlockPixels(*block);
        return;
    }
    uint8_t* pixels = getBlockPixels(*block);
    if (!pixels) return;
    block->modified = true;
    if (black) {
        // Black on the ground; in a layer above it the tile is empty and lets the ground show.
        const char* pixel = opaque_ ? "\0\0\0\xff" : "\0\0\0\0";
        uint8_t* line = pixels + size_t(row) * kTile * kBlockPitch + size_t(column) * kTile * 4;
        for (int r = 0; r < kTile; ++r, line += kBlockPitch) {
            for (int c = 0; c < kTile; ++c) std::memcpy(line + 4 * c, pixel, 4);
        }
        return;
    }
    // A tile that is not black has passed isTileset and the bounds check in hasColour, so tileset
    // needs no further test from here on.
    const int sourceType = bitmapFormatToPixelType(tileset->format);
    if (sourceType == block->pixelType) {
        // The usual RGBA tileset: the square's rows as they are.
        const int pitch = bitmapPitch(tileset);
        const uint8_t* from = bitmapPixels(tileset) + size_t(sourceY) * pitch + size_t(sourceX) * 4;
        uint8_t* to = pixels + size_t(row) * kTile * kBlockPitch + size_t(column) * kTile * 4;
        for (int r = 0; r < kTile; ++r, from += pitch, to += kBlockPitch) std::memcpy(to, from, kTile * 4);
        return;
    }
    // Palette and RGB pixels, and a differing byte order, are converted on the way. Both squares
    // are 16 pixels wide, so nothing is scaled, and without blending the old tile is replaced.
    blitScaled(pixels, block->pixelType, kBlockPitch, column * kTile, row * kTile, kTile, kTile,
               bitmapPixels(tileset), sourceType, bitmapPitch(tileset), sourceX, sourceY, kTile, kTile,
               tileset->palette, false, false);
}

// Works in two stages: a shaded 16 × 16 picture in local memory, then each of its columns
// stretched to the projected height. row is not used afterwards, because the heights can carry
// pixels into other block rows.
void TTilesBuffer::drawTile3D(int tileX, int tileY, int sourceX, int sourceY, const TBitmap* tileset,
                              const float heights[4], const float shades[4]) {
    int column = 0, row = 0;
    if (!heights || !shades || !isTileset(tileset) || !blockOfTile(tileX, tileY, column, row)) return;

    int64_t height[4], shade[4];
    for (int i = 0; i < 4; ++i) {
        height[i] = fixedPoint(heights[i], 384);  // 24 steps × 16 pixels a height unit
        shade[i] = fixedPoint(shades[i], 512);    // 32 steps × 16
    }
    // In the same scale as the corner heights, so the two compare directly. If no corner is below
    // it, no interpolated pixel is either, and the water branch is skipped for the whole tile.
    const int64_t water = fixedPoint(graphicsSession().getWaterHeight(), 384);
    int below = 0;
    for (int64_t h : height) below += h < water ? 1 : 0;
    const bool someUnderWater = below > 0, allUnderWater = below == 4;

    // The tile as a 16 × 16 picture in the block's byte order, opaque.
    const bool bgr = mainWindowPixelType() == kPixelBGRA;
    const int64_t width = tileset->width, bitmapHeight = tileset->height;
    const int bytes = tileset->bytesPerPixel;
    const uint8_t* base = bitmapPixels(tileset);
    const TPalette* palette = tileset->format == 0 ? tileset->palette : nullptr;
    static const uint8_t kBlack[3] = {0, 0, 0};
    // Coordinates are 64-bit so that adding the pixel offset cannot overflow. Outside the bitmap
    // the result points to static black, which stays valid after the return.
    auto source = [&](int64_t x, int64_t y) -> const uint8_t* {
        if (x < 0 || y < 0 || x >= width || y >= bitmapHeight) return kBlack;
        const uint8_t* p = base + (size_t(y) * size_t(width) + size_t(x)) * bytes;
        return palette ? palette->colors[*p] : p;
    };
    uint8_t picture[kTile][kTile][4];
    for (int r = 0; r < kTile; ++r) {
        // The corners interpolated down to this row, then across it (each step a shift by 4).
        const int64_t heightLeft = height[0] + ((r * (height[2] - height[0])) >> 4);
        // The weight is r / 16, at most 15 / 16: corners 0 and 384 give 192 in row 8 and 360 in
        // row 15, so the lower corner's full value is not reached.
        const int64_t heightRight = height[1] + ((r * (height[3] - height[1])) >> 4);
        const int64_t shadeLeft = shade[0] + ((r * (shade[2] - shade[0])) >> 4);
        const int64_t shadeRight = shade[1] + ((r * (shade[3] - shade[1])) >> 4);
        for (int c = 0; c < kTile; ++c) {
            uint8_t out[3];
            const int64_t pixelHeight = heightLeft + ((c * (heightRight - heightLeft)) >> 4);
            if (someUnderWater && pixelHeight < water) {
                const int64_t depth = water - pixelHeight;
                int64_t darkening = 192;
                // Full darkening of 192 starts at depth 3072, eight height units. Depth 96 gives 6
                // + 48 - 192 = -138, which brightens; at 383 the shore term has faded to -1 and
                // the result is 22, close to the 24 at depth 384.
                if (depth < 3072) {
                    darkening = depth / 16;
                    if (depth < 384) darkening += depth / 2 - 192;  // negative near the shore
                }
                // On the shore the water picture lies 48 rows below the tile's own place in its
                // 256-pixel tileset page.
                const uint8_t* rgb = allUnderWater ? source(int64_t(sourceX) + c, int64_t(sourceY) + r)
                                                   : source((sourceX & 255) + c, (sourceY & 255) + 48 + r);
                out[0] = clampByte(rgb[0] - darkening);
                out[1] = clampByte(rgb[1] - darkening);
                // Blue does not come from the tileset. Below -15 the difference would exceed 255
                // and wrap in the byte, so it is fixed at 255; at full darkening it is 48.
                out[2] = darkening < -15 ? 255 : static_cast<uint8_t>(240 - darkening);
            } else {
                const uint8_t* rgb = source(int64_t(sourceX) + c, int64_t(sourceY) + r);
                const int64_t pixelShade = shadeLeft + ((c * (shadeRight - shadeLeft)) >> 4);
                // Shade 0 subtracts 32 from each colour, shade -1 gives -512 / 16 + 32 = 0 and
                // leaves the tile unchanged, and shade 1 would give 64 and is held at 63.
                const int s = int(std::clamp<int64_t>(pixelShade / 16 + 32, 0, 63));
                for (int i = 0; i < 3; ++i) out[i] = rgb[i] < s ? 0 : static_cast<uint8_t>(rgb[i] - s);
            }
            uint8_t* p = picture[r][c];
            p[0] = bgr ? out[2] : out[0];
            p[1] = out[1];
            p[2] = bgr ? out[0] : out[2];
            p[3] = 255;
        }
    }

    // Each picture column stretched between its projected top and bottom edges.
    const int64_t bufferRows = int64_t(down_) * kBlock;
    const int blockColumn = tileX / kTilesPerBlock;
    const double tileTop = double(kTile) * tileY;
    Block* current = nullptr;  // the block the last row went to, kept from column to column
    uint8_t* pixels = nullptr;
    for (int c = 0; c < kTile; ++c) {
        // A height unit raises an edge by 16 pixels. With tileY 2, upper heights 1 and 0 and lower
        // heights 0, column 0 runs from 16 to 48 and column 8 from 24 to 48.
        const double top = tileTop - kTile * double(heights[0]) + c * (double(heights[0]) - heights[1]);
        const double bottom =
            tileTop + kTile - kTile * double(heights[2]) + c * (double(heights[2]) - heights[3]);
        // Picture rows per buffer row in 1/256: a column of 32 rows gets 128 and shows each
        // picture row twice. Equal edges would divide by zero; they, and a bottom above the top,
        // leave the loop below without rows.
        const int64_t step = top == bottom ? 256 : saturateToInt32(std::floor(kTile / (bottom - top) * 256));
        const int64_t first = saturateToInt32(std::floor(top));
        const int64_t end = std::min<int64_t>(saturateToInt32(std::floor(bottom)), bufferRows);
        // Rows above the buffer are skipped but still counted: starting at -8 with step 256 gives
        // 2048, so the first visible row shows picture row 8.
        int64_t accumulated = first < 0 ? -first * step : 0;
        const int x = column * kTile + c;
        for (int64_t y = std::max<int64_t>(first, 0); y < end; ++y, accumulated += step) {
            Block* block = blocks_[size_t(y / kBlock) * across_ + blockColumn];
            // Runs when the column crosses into another block. The whole mask is cleared because
            // projected pixels do not keep to the tile squares; left at all black, it would make
            // draw pass over them.
            if (block != current) {
                current = block;
                pixels = getBlockPixels(*block);
                block->modified = true;
                block->blackTiles = 0;
            }
            if (!pixels) continue;
            std::memcpy(pixels + size_t(y % kBlock) * kBlockPitch + size_t(x) * 4,
                        picture[std::clamp<int64_t>(accumulated >> 8, 0, kTile - 1)][c], 4);
        }
    }
}

void TTilesBuffer::clearTile(int tileX, int tileY) {
    int column = 0, row = 0;
    Block* block = blockOfTile(tileX, tileY, column, row);
    if (!block) return;
    uint8_t* pixels = getBlockPixels(*block);
    if (!pixels) return;
    block->modified = true;
    uint8_t* line = pixels + size_t(row) * kTile * kBlockPitch + size_t(column) * kTile * 4;
    for (int r = 0; r < kTile; ++r, line += kBlockPitch) std::memset(line, 0, kTile * 4);
}

void TTilesBuffer::scroll(int offsetX, int offsetY) {
    const int ox = offsetX / kTilesPerBlock, oy = offsetY / kTilesPerBlock;
    // An offset of 7 moves one block, -3 none. The comparisons also return for an empty grid,
    // since 0 < 0 is false, which keeps a zero side out of the divisions below.
    if ((ox == 0 && oy == 0) || !(std::abs(ox) < across_) || !(std::abs(oy) < down_)) return;
    // The new order is read from a copy because writing in place would overwrite pointers still
    // needed. Each block ends up in exactly one place; blocks that wrap round show their old
    // picture until drawn over.
    std::copy(blocks_.begin(), blocks_.end(), scratch_.begin());
    for (int j = 0; j < down_; ++j) {
        // % keeps the sign in C++, so the side is added before the second one: row 0 with oy = -1
        // and 5 rows gives -1, then 4.
        const int fromRow = ((j + oy) % down_ + down_) % down_;
        for (int i = 0; i < across_; ++i) {
            const int fromColumn = ((i + ox) % across_ + across_) % across_;
            blocks_[size_t(j) * across_ + i] = scratch_[size_t(fromRow) * across_ + fromColumn];
        }
    }
}

void TTilesBuffer::draw(int x, int y) {
    TPanelInterface* panel = currentDrawingPanel();
    uint32_t statistics = 0;
    if (!panel || !localPlayerView().statisticsMask(statistics) || !(statistics & kShowTiles)) return;
    float red, green, blue, alpha;
    int mode;
    getColorEffect(red, green, blue, alpha, mode);
    if (!(alpha > 0)) return;
    PROFILE_SECTION("Draw_Tiles");
    // Blending is left out only for an opaque buffer under a neutral colour effect; with a tint or
    // fading the pixels have to go through the blend.
    const bool drawOpaque = opaque_ && mode == 1 && red == 1 && green == 1 && blue == 1 && alpha == 1;
    auto* software = dynamic_cast<TDrawingPanelPort*>(panel);
    // On a software panel with a whole clip the blocks go straight to the kernel.
    WholeClip clip;
    const bool direct = software && wholeClip(*software, clip);
    CoveringRegion covering;
    if (direct) covering.read(software->modifications);
    bool stamped = false;
    const Point2I screen = graphicsClient().screenSize();
    for (int by = 0; by < down_; ++by) {
        const int64_t cornerY = int64_t(y) + int64_t(kBlock) * by;
        if (!(cornerY > -kBlock && cornerY < screen.y)) continue;
        for (int bx = 0; bx < across_; ++bx) {
            const int64_t cornerX = int64_t(x) + int64_t(kBlock) * bx;
            if (!(cornerX > -kBlock && cornerX < screen.x)) continue;
            Block& block = *blocks_[size_t(by) * across_ + bx];
            if (block.blackTiles == kAllBlack) {
                // In a layer above the ground an empty block shows what lies below it.
                if (!opaque_) continue;
                // Black with the alpha of the effect in force, so empty ground fades with the
                // rest. The pop must follow before the next block, which would otherwise be drawn
                // black too.
                pushColorEffect(ColorF{0, 0, 0, alpha}, 1);
                panel->drawRectangle(double(cornerX), double(cornerY), kBlock, kBlock, true);
                popColorTransform();
                if (direct) covering.read(software->modifications);
                continue;
            }
            TPixelBuffer* buffer = getBlockTexture(block);
            if (!buffer || (!buffer->pixels && !buffer->hasTexture())) continue;
            if (!software) {
                panel->drawTextureStretched(buffer, double(cornerX), double(cornerY), kBlock, kBlock, 0, 0,
                                            kBlock, kBlock);
            } else if (buffer->pixels) {
                uint8_t* target = direct ? software->getPixels() : nullptr;
                // Pitch and row count are checked here because the direct copy assumes a full 64 ×
                // 64 picture and does not test the buffer's real size.
                if (target && buffer->getPitch() == kBlockPitch && buffer->rowCount >= kBlock &&
                    blitBlockDirect(*software, target, clip, cornerX, cornerY, *buffer, !drawOpaque, covering,
                                    stamped)) {
                    continue;
                }
                // The general way, for a fractional clip or a buffer of another shape. The
                // covering is read again afterwards because the region may have grown.
                software->blitPixels(double(cornerX), double(cornerY), kBlock, kBlock, buffer->pixels,
                                     buffer->pixelType, buffer->getPitch(), 0, 0, kBlock, kBlock, nullptr,
                                     !drawOpaque, kBlock, kBlock);
                if (direct) covering.read(software->modifications);
            }
        }
    }
    if (stamped) {
        // What addModification would have stamped.
        software->isClear = false;
        software->lastModified = frameTime;
    }
}

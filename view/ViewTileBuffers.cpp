// Tile buffers: one TTilesBuffer per tile layer holds the painted tiles of an area a little
// larger than the view, aligned to blocks of 4 x 4 tiles. The buffers follow the view origin in
// steps of 4 tiles (only the uncovered strips are painted), changed rectangles are painted again,
// and every frame the buffers are drawn as they are.
//
// Painting is never done per frame in the steady state: only the complete repaint, the strips a
// scroll uncovers and changed rectangles paint tiles.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/ColorF.h"
#include "base/MathUtil.h"
#include "base/Profiler.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TTilesBuffer.h"
#include "level/LevelQueries.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileDefinitions.h"
#include "level/TileTypes.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "scriptlib/TColorTransform.h"
#include "view/PlayerView.h"

namespace {

// Side of a level in tiles. Tile positions here count from the centre level of the 3 x 3 grid, so
// its own tiles are 0 to kBoardSide - 1 and the level to the left starts at -kBoardSide.
constexpr int kBoardSide = TServerLevel::kSize;
// Inclusive: layers 0 to 100 are valid. getTileBuffer clamps to this range, while drawBufferTile
// drops a layer outside it.
constexpr int kMaxBufferLayer = 100;
constexpr int kBlock = TTilesBuffer::kTilesPerBlock;
// Raised tiles can reach rows far from their own: a column is scanned over the whole
// neighbourhood, one level above and one below the current one.
constexpr int kFirstNeighbourRow = -kBoardSide;
// Also inclusive, so code that needs an exclusive end adds 1. With a side of 64 the scan covers
// rows -64 to 127.
constexpr int kLastNeighbourRow = 2 * kBoardSide - 1;

// 4 x floor(v / 4), with the small lift every position-to-tile conversion gets.
int32_t alignToBlock(double v) {
    // For v = 7.5 this is floor(1.8751) = 1, giving 4; for v = -0.5 it is floor(-0.1249) = -1,
    // giving -4. The lift lets 7.9999 count as 8. The product is taken in 64 bits because a
    // saturated block number times 4 no longer fits 32.
    return saturateInt64ToInt32(int64_t{kBlock} * saturateToInt32(std::floor(v / kBlock + 0.0001)));
}

int32_t floorToInt(double v) {
    // 0.99995 becomes 1 and -0.5 becomes -1, so values a hair under a whole number through
    // rounding do not drop a full step.
    return saturateToInt32(std::floor(v + 0.0001));
}

// Floor division for tile positions that may be negative.
int64_t floorDiv(int64_t a, int64_t b) {
    // C++ division truncates toward zero, so a quotient with a remainder and differing signs is
    // one too high: -1 / 4 gives 0 and is corrected to -1, while -4 / 4 has no remainder and stays
    // -1.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int32_t positiveMod(int32_t a, int32_t m) {
    // The remainder takes the sign of a, so -1 % 64 is -1 and becomes 63, the last column of the
    // level to the left. m must be positive.
    const int32_t r = a % m;
    return r < 0 ? r + m : r;
}

// [from, to) intersected with [low, high); false when empty.
bool clipRange(int64_t& from, int64_t& to, int64_t low, int64_t high) {
    // Both ends are overwritten even when the result is false, so a caller that still needs the
    // unclipped range has to pass copies.
    from = std::max(from, low);
    to = std::min(to, high);
    return from < to;
}

// A missing level counts as flat. This asks a single level, whereas drawTilesArea3D and
// redrawTilesArea ask the current map.
bool levelUsesHeights(const TServerLevel* level) {
    return level && level->usesHeightMap();
}

// Pushes a layer's colour effect onto the drawing stack when it changes anything; true when
// something was pushed (and must be popped).
bool pushLayerEffect(const TTilesLayer* layer) {
    // A component above 1 does not count as a tint by itself; with all four at 1 or more, an
    // effectMode of 2 or higher is what still causes a push.
    const bool tinted = layer->red < 1 || layer->green < 1 || layer->blue < 1 || layer->alpha < 1;
    if (!tinted && layer->effectMode < 2) return false;
    TColorTransform effect;
    effect.setColorEffect(ColorF{layer->red, layer->green, layer->blue, layer->alpha}, layer->effectMode);
    return ::pushColorTransform(effect);
}

// A cross of 5-pixel arms centred on (x, y).
void drawCross(float x, float y, const ColorF& colour) {
    // The lines receive their colour through the pushed transform, since Draw_Line is given none.
    // When the push is refused nothing is drawn and nothing may be popped.
    TColorTransform effect;
    effect.setColorEffect(colour, 3);
    if (!::pushColorTransform(effect)) return;
    Draw_Line(x, y - 5, x, y + 5, 1);
    Draw_Line(x - 5, y, x + 5, y, 1);
    ::popColorTransform();
}

}  // namespace

// Creates every missing buffer up to the layer, so that the index in tileBuffers stays equal to
// the layer: asking for 5 when two exist adds 2 to 5. tileBuffers keeps ownership; the returned
// pointer survives later growth of the vector but not freeTileBuffers.
TTilesBuffer* PlayerView::getTileBuffer(int32_t layer) {
    layer = std::clamp(layer, 0, kMaxBufferLayer);
    while (tileBufferCount() <= layer) {
        auto buffer = std::make_unique<TTilesBuffer>(layer == 0);
        // A late buffer needs the same size as the others, because all of them share one origin
        // and one set of scroll steps.
        buffer->setSize(player_.bufferWidth, player_.bufferHeight);
        tileBuffers.push_back(std::move(buffer));
    }
    return tileBuffers[static_cast<size_t>(layer)].get();
}

// The view area is updated in hosted mode too, but no buffers are made there. Nothing is painted
// here: redrawPending leaves that to the next updateTileBuffers.
void PlayerView::initTileBuffers() {
    player_.updateViewArea();
    if (hostedMode()) return;
    // The flag is true for layer 0 alone, matching what getTileBuffer passes.
    if (tileBuffers.empty()) tileBuffers.push_back(std::make_unique<TTilesBuffer>(true));
    for (const auto& buffer : tileBuffers) buffer->setSize(player_.bufferWidth, player_.bufferHeight);
    redrawPending = true;
}

// Resizes the buffers that exist without creating any, unlike initTileBuffers, and asks for a
// complete repaint because strips alone would not fill the new size.
void PlayerView::resizeTileBuffers() {
    player_.updateViewArea();
    if (hostedMode()) return;
    for (const auto& buffer : tileBuffers) buffer->setSize(player_.bufferWidth, player_.bufferHeight);
    redrawPending = true;
}

void PlayerView::resizeView() {
    player_.updateViewArea();
    resizeTileBuffers();
    player_.invalidateView();
}

// Sets a flag and paints nothing, so several calls before the next updateTileBuffers cost one
// repaint. Until then scrollTileBuffers stands still.
void PlayerView::invalidateTileBuffers() {
    redrawPending = true;
}

// Ends the life of every pointer handed out by getTileBuffer. initTileBuffers makes the first
// buffer again, and getTileBuffer adds the others as tiles need them.
void PlayerView::freeTileBuffers() {
    tileBuffers.clear();
}

void PlayerView::redrawTileBuffers() {
    // The origins have to be set before any painting, because drawTilesArea3D and drawBufferTile
    // turn tile positions into buffer cells with them.
    player_.bufferOriginX = alignToBlock(player_.viewOriginX);
    player_.bufferOriginY = alignToBlock(player_.viewOriginY);
    // Without a level the request stays pending, so the repaint happens once a level is there.
    if (!player_.level) return;
    redrawPending = false;
    for (int i = 0; i < tileBufferCount(); ++i) {
        drawTilesArea3D(i, player_.bufferOriginX, player_.bufferOriginY, player_.bufferWidth,
                        player_.bufferHeight);
    }
    player_.invalidateView();
}

void PlayerView::scrollTileBuffers() {
    // A pending complete repaint sets the origins and paints everything itself, so moving the old
    // contents would be wasted.
    if (!player_.level || redrawPending) return;
    // Both ends are included: a buffer at 8 stays put while the view origin is anywhere from 8 to
    // 12. A view resting on a block edge therefore does not make the buffer jump back and forth.
    if (player_.bufferOriginX <= player_.viewOriginX &&
        player_.viewOriginX <= player_.bufferOriginX + kBlock &&
        player_.bufferOriginY <= player_.viewOriginY &&
        player_.viewOriginY <= player_.bufferOriginY + kBlock) {
        return;
    }
    const int32_t oldX = player_.bufferOriginX;
    const int32_t oldY = player_.bufferOriginY;
    const int32_t newX = alignToBlock(player_.viewOriginX);
    const int32_t newY = alignToBlock(player_.viewOriginY);
    // Differences of aligned origins can exceed any buffer; the strips below are capped by the
    // buffer size, so saturating is harmless.
    const int32_t dx = saturateInt64ToInt32(int64_t{newX} - oldX);
    const int32_t dy = saturateInt64ToInt32(int64_t{newY} - oldY);
    // Both steps can be 0 here, for instance when the other axis is the one that moved or when the
    // lift in alignToBlock rounded up to the current origin.
    if (dx != 0 || dy != 0) {
        for (const auto& buffer : tileBuffers) buffer->scroll(dx, dy);
    }
    // Set after the contents have moved and before the strips are painted, since painting places
    // tiles relative to the new origin.
    player_.bufferOriginX = newX;
    player_.bufferOriginY = newY;

    const int64_t absDx = std::llabs(int64_t{dx});
    // The uncovered columns, over the full height. With a width of 24 and a move from 0 to 8, the
    // strip starts at 8 + (24 - 8) = 24 and is 8 wide, columns 24 to 31. Moving back from 8 to 0
    // it starts at 0. A jump of 100 starts at the new origin and covers all 24 columns.
    if (dx != 0) {
        const int64_t start =
            int64_t{newX} + (dx > 0 ? std::max<int64_t>(0, int64_t{player_.bufferWidth} - dx) : 0);
        const int32_t width = saturateInt64ToInt32(std::min<int64_t>(absDx, player_.bufferWidth));
        for (int i = 0; i < tileBufferCount(); ++i) {
            drawTilesArea3D(i, saturateInt64ToInt32(start), newY, width, player_.bufferHeight);
        }
    }
    // The uncovered rows, without the columns the first strip has painted: after dx = 8 on a width
    // of 24, 16 columns remain, starting at newX for a move right and at newX + 8 for a move left.
    // When the first strip covered the whole width there is nothing left to do.
    if (dy != 0 && absDx < player_.bufferWidth) {
        const int64_t startX = int64_t{newX} + (dx < 0 ? absDx : 0);
        const int32_t width = saturateInt64ToInt32(int64_t{player_.bufferWidth} - absDx);
        // Moving down, the strip begins where the old rows ended: from 0 to 4 with a height of 16
        // gives 4 + 12 = row 16, 4 rows high. The maximum keeps a long jump from starting above
        // the new origin.
        const int64_t startY =
            int64_t{newY} + (dy > 0 ? std::max<int64_t>(0, int64_t{oldY} + player_.bufferHeight - newY) : 0);
        const int32_t height =
            saturateInt64ToInt32(std::min<int64_t>(std::llabs(int64_t{dy}), player_.bufferHeight));
        for (int i = 0; i < tileBufferCount(); ++i) {
            drawTilesArea3D(i, saturateInt64ToInt32(startX), saturateInt64ToInt32(startY), width, height);
        }
    }
    player_.invalidateView();
}

void PlayerView::updateTileBuffers() {
    // The complete repaint goes first because scrollTileBuffers returns while one is pending;
    // afterwards the origins follow the view and it normally finds nothing to move.
    if (redrawPending) redrawTileBuffers();
    scrollTileBuffers();
}

// Passes each tile of the rectangle to drawBufferTile, which looks up its code and decides between
// flat and raised painting. Positions are relative to the centre level, not to the buffer.
void PlayerView::drawTilesArea2D(int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height) {
    PROFILE_SECTION("TilesBuffer_Draw2DArea");
    if (width <= 0 || height <= 0) return;
    // Only buffer columns take tiles; rows outside the buffer matter only for raised tiles, which
    // come from the neighbourhood's rows at most. Clipping first keeps any rectangle cheap.
    int64_t x0 = x;
    int64_t x1 = int64_t{x} + width;
    int64_t y0 = y;
    int64_t y1 = int64_t{y} + height;
    if (!clipRange(x0, x1, player_.bufferOriginX, int64_t{player_.bufferOriginX} + player_.bufferWidth))
        return;
    const int64_t rowLow = std::min<int64_t>(kFirstNeighbourRow, player_.bufferOriginY);
    const int64_t rowHigh =
        std::max<int64_t>(kLastNeighbourRow + 1, int64_t{player_.bufferOriginY} + player_.bufferHeight);
    if (!clipRange(y0, y1, rowLow, rowHigh)) return;

    // Block by block, so that the tiles of one block are painted together.
    const int64_t firstColumn = floorDiv(x0 - player_.bufferOriginX, kBlock);
    // The end is exclusive, so the last tile is x1 - 1: buffer columns 3 to 8 touch blocks 0 to 2.
    // Rows may lie above the buffer, where row -3 belongs to block -1; this is why floorDiv is
    // needed instead of plain division.
    const int64_t lastColumn = floorDiv(x1 - 1 - player_.bufferOriginX, kBlock);
    const int64_t firstRow = floorDiv(y0 - player_.bufferOriginY, kBlock);
    const int64_t lastRow = floorDiv(y1 - 1 - player_.bufferOriginY, kBlock);
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        const int64_t blockY = int64_t{player_.bufferOriginY} + row * kBlock;
        // Blocks at the border are cut to the rectangle, so tiles outside it are left as they are.
        const int64_t ty0 = std::max(y0, blockY);
        const int64_t ty1 = std::min(y1, blockY + kBlock);
        for (int64_t column = firstColumn; column <= lastColumn; ++column) {
            const int64_t blockX = int64_t{player_.bufferOriginX} + column * kBlock;
            const int64_t tx0 = std::max(x0, blockX);
            const int64_t tx1 = std::min(x1, blockX + kBlock);
            for (int64_t ty = ty0; ty < ty1; ++ty) {
                for (int64_t tx = tx0; tx < tx1; ++tx) {
                    drawBufferTile(layer, static_cast<int32_t>(tx), static_cast<int32_t>(ty));
                }
            }
        }
    }
}

// On a map with heights a tile shows at its row minus its height, so the tiles seen in a rectangle
// may belong to other rows. The rectangle is cleared, then each of its columns is searched through
// all neighbourhood rows for tiles that can reach it. Maps without heights go to drawTilesArea2D.
void PlayerView::drawTilesArea3D(int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height) {
    const bool heightMapped = player_.level && player_.currentMap && player_.currentMap->usesHeightMap();
    if (!heightMapped) {
        drawTilesArea2D(layer, x, y, width, height);
        return;
    }
    PROFILE_SECTION("TilesBuffer_Draw3DArea");
    if (width <= 0 || height <= 0) return;
    int64_t x0 = x;
    int64_t x1 = int64_t{x} + width;
    int64_t y0 = y;
    int64_t y1 = int64_t{y} + height;
    if (!clipRange(x0, x1, player_.bufferOriginX, int64_t{player_.bufferOriginX} + player_.bufferWidth))
        return;

    TTilesBuffer* buffer = getTileBuffer(layer);
    // Copies, because only the clearing is limited to the buffer's rows. A rectangle wholly above
    // or below the buffer clears nothing but is still scanned.
    int64_t cy0 = y0;
    int64_t cy1 = y1;
    if (clipRange(cy0, cy1, player_.bufferOriginY, int64_t{player_.bufferOriginY} + player_.bufferHeight)) {
        for (int64_t ty = cy0; ty < cy1; ++ty) {
            for (int64_t tx = x0; tx < x1; ++tx) {
                buffer->clearTile(static_cast<int>(tx - player_.bufferOriginX),
                                  static_cast<int>(ty - player_.bufferOriginY));
            }
        }
    }

    // Taken as doubles so that y + height cannot overflow near the limits of int32_t.
    const double top = static_cast<double>(y);
    const double bottom = static_cast<double>(y) + height;
    for (int64_t tx = x0; tx < x1; ++tx) {
        const int32_t column = static_cast<int32_t>(tx);
        for (int32_t row = kFirstNeighbourRow; row <= kLastNeighbourRow; ++row) {
            if (!player_.getLevelAtTile(column, row)) continue;
            float c[4];
            // Corner heights are looked up by map position: in the map's level column 3, the local
            // column -1 is 3 * 64 - 1 = 191.
            getTileCornerHeights(
                saturateInt64ToInt32(int64_t{column} + int64_t{kBoardSide} * player_.mapLevelX),
                saturateInt64ToInt32(int64_t{row} + int64_t{kBoardSide} * player_.mapLevelY), c);
            // c[0] and c[1] belong to the upper edge, c[2] and c[3] to the lower one. For an area
            // ending at 12, a tile in row 20 with upper heights of 6 starts at 14 and is skipped;
            // with heights of 9 it starts at 11 and is painted. Both corners must miss, since a
            // slanted edge may reach in with one.
            if (row - c[0] > bottom && row - c[1] > bottom) continue;
            if ((row + 1) - c[2] < top && (row + 1) - c[3] < top) continue;
            drawBufferTile(layer, column, row);
        }
    }
}

// Fetches the tile code from the level that covers the position and paints one cell, raised or
// flat. Columns outside the buffer are dropped at once; rows are tested only on the flat path,
// because height can lift a tile from an outside row into the buffer.
void PlayerView::drawBufferTile(int32_t layer, int32_t x, int32_t y) {
    // getTileBuffer would clamp a bad layer and the tile would end up in another layer's buffer.
    if (layer < 0 || layer > kMaxBufferLayer) return;
    const int64_t bx = int64_t{x} - player_.bufferOriginX;
    if (bx < 0 || bx >= player_.bufferWidth) return;

    TServerLevel* tileLevel = player_.getLevelAtTile(x, y);
    // Where no level or no such layer exists, layer 0 shows the default tile and upper layers
    // count as empty.
    int32_t code = layer > 0 ? -1 : defaultTile();
    if (tileLevel && layer < tileLevel->getLayerCount()) {
        // Wraps the position into the level's own board, stored row by row: (-1, 65) becomes
        // column 63, row 1, index 63 + 64 = 127.
        code = tileLevel->layerAt(layer)
                   ->tiles[positiveMod(x, kBoardSide) + kBoardSide * positiveMod(y, kBoardSide)];
    }

    // Decided by the tile's own level, so flat and raised levels can stand side by side in one
    // area.
    if (levelUsesHeights(tileLevel)) {
        // Nothing to clear here: drawTilesArea3D has emptied the cells before it paints.
        if (code < 0) return;
        const int32_t mapX = saturateInt64ToInt32(int64_t{x} + int64_t{kBoardSide} * player_.mapLevelX);
        const int32_t mapY = saturateInt64ToInt32(int64_t{y} + int64_t{kBoardSide} * player_.mapLevelY);
        float heights[4];
        float gradients[4];
        getTileCornerHeights(mapX, mapY, heights);
        // Facing away from the viewer: nothing of it can be seen.
        if (heights[2] > heights[0] + 1 && heights[3] > heights[1] + 1) return;
        getTileHeightGradients(mapX, mapY, gradients);
        Point2I square = tiledefs::tilesetPosition(code);
        // Square (0, 0) asks for terrain chosen from the corner heights. The position modulo 4
        // goes along too, so x = -1 gives 3 and the pattern continues across level borders.
        if (square.x == 0 && square.y == 0) {
            square = tiledefs::getHeightTerrainTile(heights[0], heights[1], heights[2], heights[3],
                                                    positiveMod(x, kBlock), positiveMod(y, kBlock));
        }
        const TString& image = tiledefs::getTileDefImage(square.x, square.y);
        const TBitmap* bitmap = getImageBitmap(image.isEmpty() ? tiledefs::defaultTileset() : image, false);
        if (!bitmap) return;
        // May be negative or past the last row; drawTile3D also gets the heights, which can bring
        // the tile into the buffer.
        const int64_t by = int64_t{y} - player_.bufferOriginY;
        getTileBuffer(layer)->drawTile3D(static_cast<int>(bx), saturateInt64ToInt32(by), square.x, square.y,
                                         bitmap, heights, gradients);
        return;
    }

    const int64_t by = int64_t{y} - player_.bufferOriginY;
    if (by < 0 || by >= player_.bufferHeight) return;
    if (code < 0) {
        // An empty cell of an upper layer lets the layers below show through.
        if (layer < tileBufferCount()) {
            // Indexed directly because getTileBuffer would create the buffer: a layer without one
            // shows nothing anyway.
            tileBuffers[static_cast<size_t>(layer)]->clearTile(static_cast<int>(bx), static_cast<int>(by));
        }
        return;
    }
    Point2I square = tiledefs::tilesetPosition(code);
    const TString& image = tiledefs::getTileDefImage(square.x, square.y);
    const TBitmap* bitmap = getImageBitmap(image.isEmpty() ? tiledefs::defaultTileset() : image, false);
    // A missing tileset paints black rather than leaving what the cell showed before.
    getTileBuffer(layer)->drawTile(static_cast<int>(bx), static_cast<int>(by), square.x, square.y, bitmap);
}

void PlayerView::redrawTilesArea(int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height) {
    // While repaints are suspended the request is dropped, not kept for later.
    if (!player_.level || tileRedrawSuspended) return;
    if (player_.currentMap && player_.currentMap->usesHeightMap()) {
        // Raised tiles may show far from their own rows: no clipping, and the whole view shows
        // them anew.
        drawTilesArea2D(layer, x, y, width, height);
        player_.invalidateView();
        return;
    }
    int64_t x0 = x;
    // A negative size becomes 0, so the range is empty and the clipping below ends the call.
    int64_t x1 = int64_t{x} + std::max(width, 0);
    int64_t y0 = y;
    int64_t y1 = int64_t{y} + std::max(height, 0);
    if (!clipRange(x0, x1, player_.bufferOriginX, int64_t{player_.bufferOriginX} + player_.bufferWidth))
        return;
    if (!clipRange(y0, y1, player_.bufferOriginY, int64_t{player_.bufferOriginY} + player_.bufferHeight))
        return;
    drawTilesArea2D(layer, static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                    static_cast<int32_t>(y1 - y0));
    // The buffers changed there: the screen shows it in the next frame, also where nothing moves.
    player_.addWorldDirtyRect(
        RectD{static_cast<double>(x0) + kBoardSide * static_cast<double>(player_.mapLevelX),
              static_cast<double>(y0) + kBoardSide * static_cast<double>(player_.mapLevelY),
              static_cast<double>(x1 - x0), static_cast<double>(y1 - y0)});
}

// Takes a rectangle in map tiles, repaints it, then sends its current tiles to the server, one
// message for each level of the 3 x 3 grid it touches. Without a client the repaint still happens.
void PlayerView::updateBoard(int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!player_.level) return;
    const int64_t lx = int64_t{x} - int64_t{kBoardSide} * player_.mapLevelX;
    const int64_t ly = int64_t{y} - int64_t{kBoardSide} * player_.mapLevelY;
    // redrawTilesArea checks tileRedrawSuspended itself.
    redrawTilesArea(layer, saturateInt64ToInt32(lx), saturateInt64ToInt32(ly), width, height);

    TClient* client = currentClient();
    if (!client || layer < 0 || width <= 0 || height <= 0) return;
    // At most one whole level per cell: the part is never larger than the board.
    std::array<int32_t, TServerLevel::kTileCount> codes;
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            // The grid is stored column by column, so the centre level is entry 4 and the one to
            // its right entry 7.
            TServerLevel* cell = player_.levelGrid[static_cast<size_t>(column * 3 + row)];
            if (!cell) continue;
            const int64_t cellX = int64_t{column - 1} * kBoardSide;
            const int64_t cellY = int64_t{row - 1} * kBoardSide;
            int64_t x0 = lx;
            int64_t x1 = lx + width;
            int64_t y0 = ly;
            int64_t y1 = ly + height;
            // A rectangle of columns 62 to 65 is split here: the centre level gets px = 62 with pw
            // = 2, the level to the right px = 0 with pw = 2.
            if (!clipRange(x0, x1, cellX, cellX + kBoardSide) ||
                !clipRange(y0, y1, cellY, cellY + kBoardSide)) {
                continue;
            }
            if (cell->getLayerCount() < layer + 1) cell->setLayerCount(layer + 1);
            TTilesLayer* tiles = cell->layerAt(layer);
            // The layer count may still fall short of the request after setLayerCount, so it is
            // checked again before the tiles are read.
            if (!tiles || layer >= cell->getLayerCount()) continue;
            const int32_t px = static_cast<int32_t>(x0 - cellX);
            const int32_t py = static_cast<int32_t>(y0 - cellY);
            const int32_t pw = static_cast<int32_t>(x1 - x0);
            const int32_t ph = static_cast<int32_t>(y1 - y0);
            int n = 0;
            // Column by column: a 2 x 2 part gives (px, py), (px, py + 1), (px + 1, py), (px + 1,
            // py + 1). The clipping keeps n within the size of codes.
            for (int c = 0; c < pw; ++c) {
                for (int r = 0; r < ph; ++r)
                    codes[static_cast<size_t>(n++)] = tiles->tiles[(px + c) + kBoardSide * (py + r)];
            }
            // The centre level's message carries no level name; the neighbours are named so that
            // the tiles reach the right board.
            if (column == 1 && row == 1) {
                client->sendBoardModify(layer, px, py, pw, ph, codes.data(), n);
            } else {
                client->sendLevelBoardModify(cell->levelName, layer, px, py, pw, ph, codes.data(), n);
            }
        }
    }
}

void PlayerView::drawTileLayers() {
    const bool dead = player_.playState == PlayState::dead;
    // Without the tiles' status bit the buffers draw nothing; the view is cleared instead, or
    // the last frame's pixels would stay under everything that moves.
    const bool tilesShown = (player_.showstats & TPlayer::kStatusTilesBit) != 0;
    // A level with heights needs the black ground as well, since cells that drawTilesArea3D
    // cleared may end up with no tile over them.
    if (dead || levelUsesHeights(player_.level) || !tilesShown) {
        TColorTransform black;
        black.setColorEffect(ColorF{0, 0, 0, 1}, 1);
        if (::pushColorTransform(black)) {
            Draw_Rectangle(player_.viewX, player_.viewY, player_.viewWidth, player_.viewHeight);
            ::popColorTransform();
        }
    }
    if (dead || !player_.level) return;

    // Distance from the buffer's origin to the view's in pixels, at 16 to a tile: a view at 9.5
    // over a buffer at 8 gives 24, and the buffer is drawn 24 pixels further left.
    const int32_t scrollX = floorToInt(16.0 * (player_.viewOriginX - player_.bufferOriginX));
    const int32_t scrollY = floorToInt(16.0 * (player_.viewOriginY - player_.bufferOriginY));
    for (int i = 0; i < tileBufferCount(); ++i) {
        // The map's layer settings come before those of the level. A buffer with no layer in
        // either is not drawn.
        TTilesLayer* layer = player_.currentMap ? player_.currentMap->layerAt(i) : nullptr;
        if (!layer) layer = player_.level->layerAt(i);
        if (!layer) continue;
        const bool pushed = pushLayerEffect(layer);
        const int64_t x = int64_t{player_.viewX} + floorToInt(16.0 * layer->x) - scrollX;
        // z lifts the layer: y = 1 with z = 0.5 moves it down by 8 pixels.
        const int64_t y = int64_t{player_.viewY} + floorToInt(16.0 * (double{layer->y} - layer->z)) - scrollY;
        tileBuffers[static_cast<size_t>(i)]->draw(saturateInt64ToInt32(x), saturateInt64ToInt32(y));
        if (pushed) ::popColorTransform();
    }
}

// Marks every eighth tile in both directions with a cross, raised to the height of the ground
// there. It depends on candidateMap, not on currentMap as the painting does.
void PlayerView::drawTerrainGrid() {
    if (!player_.level || !player_.candidateMap || !player_.candidateMap->usesHeightMap()) return;
    // Rounded down to a multiple of 8 so that the crosses stay on the same tiles while the view
    // moves: 13 gives 8 and -3 gives -8.
    const int32_t firstColumn = 8 * floorToInt(player_.viewOriginX / 8);
    // The width is rounded up to whole tiles, plus one grid step because the first column may lie
    // up to 8 tiles left of the view. A width of 640 starting at 8 ends at 8 + 40 + 8 = 56.
    const int64_t lastColumn = int64_t{firstColumn} + (player_.viewWidth + 15) / 16 + 8;
    const double viewBottom = player_.viewOriginY + (player_.viewHeight + 15) / 16;
    const int32_t scrollX = floorToInt(16.0 * player_.viewOriginX);
    const int32_t scrollY = floorToInt(16.0 * player_.viewOriginY);
    for (int64_t gx = firstColumn; gx <= lastColumn; gx += 8) {
        const int32_t column = saturateInt64ToInt32(gx);
        // Covers the rows of all three levels of a grid column; 120 is the last multiple of 8
        // below 128.
        for (int32_t r = -64; r <= 120; r += 8) {
            if (!player_.getLevelAtTile(column, r)) continue;
            float c[4];
            getTileCornerHeights(saturateInt64ToInt32(gx + int64_t{kBoardSide} * player_.mapLevelX),
                                 saturateInt64ToInt32(int64_t{r} + int64_t{kBoardSide} * player_.mapLevelY),
                                 c);
            // The same test as in drawTilesArea3D, here against the view's edges in place of the
            // painted area's.
            if (r - c[0] > viewBottom && r - c[1] > viewBottom) continue;
            if ((r + 1) - c[2] < player_.viewOriginY && (r + 1) - c[3] < player_.viewOriginY) continue;
            const float x = static_cast<float>(int64_t{player_.viewX} + 16 * gx - scrollX);
            const float y =
                static_cast<float>(int64_t{player_.viewY} + floorToInt(16.0 * (r - c[0])) - scrollY);
            // A black cross with an orange one over it, one pixel up and left.
            drawCross(x, y, ColorF{0, 0, 0, 1});
            drawCross(x - 1, y - 1, ColorF{1, 0.8f, 0, 1});
        }
    }
}

/*
 * Writes rectangles of tiles into the layers of a level. The two chunk readers walk a byte buffer
 * with a running position: each checks a chunk's header and length before touching a tile, fetches
 * the layer, fills it row by row and records the rectangle for the caller. The full-board and
 * single-rectangle writers record no rectangle and answer with a bool instead. In a layer, the
 * tile at column x and row y sits at x + kSize * y.
 */
#include "level/LevelBoard.h"

#include <cstdint>

#include "base/Log.h"
#include "base/TString.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"

namespace {

constexpr int kSize = TServerLevel::kSize;
// A board-modify message: a first byte of this or more is a layer byte.
constexpr int kLayerByte = 96;
// Message bytes are sent raised by this much. The last column, 63, arrives as 95, just below
// kLayerByte, so a valid column is never taken for a layer byte.
constexpr int kOffset = 32;
constexpr int kFullBoardBytes = 2 * TServerLevel::kTileCount;

// Whether a rectangle lies on the board: a start inside it and a size that does not run past it.
bool fitsBoard(int x, int y, int width, int height) {
    // The far edge may touch the border: x = 60 fits with width 4 but not with width 5.
    return x >= 0 && y >= 0 && width >= 1 && height >= 1 && x + width <= kSize && y + height <= kSize;
}

void logMalformed(const char* what, const TServerLevel* level, int offset) {
    TString line("Malformed ");
    line += what;
    line += " for level ";
    line += level->levelName;
    line += " at byte ";
    line += offset;
    line += "; the rest is ignored";
    logFailure(line, "levels");
}

// The level's layer, adding layers up to it; null when it cannot exist.
TTilesLayer* growToLayer(TServerLevel* level, int layer) {
    if (layer < 0) return nullptr;
    if (level->getLayerCount() < layer + 1) level->setLayerCount(layer + 1);
    // The count is read again, so a layer that setLayerCount did not add gives null instead of an
    // index past the end.
    return layer < level->getLayerCount() ? level->layerAt(layer) : nullptr;
}

int16_t littleEndianTile(const unsigned char* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

}  // namespace

void applyBoardChanges(TServerLevel& level, const TString& message, std::vector<BoardArea>& changed) {
    TServerLevel* target = &level;
    if (message.isEmpty()) return;
    const auto* data = reinterpret_cast<const unsigned char*>(message.text());
    const int length = message.length();

    int pos = 0;
    // Up to three bytes left at the end cannot hold a header and are dropped without a log line.
    while (length - pos > 3) {
        const int chunkStart = pos;
        int layer = 0;
        if (data[pos] >= kLayerByte) {
            layer = data[pos] - kLayerByte;
            ++pos;
            // The loop's check counted the layer byte too, so the four header bytes after it need
            // a check of their own.
            if (length - pos < 4) {
                logMalformed("board change", target, chunkStart);
                return;
            }
        }
        const int x = data[pos] - kOffset;
        const int y = data[pos + 1] - kOffset;
        const int width = data[pos + 2] - kOffset;
        const int height = data[pos + 3] - kOffset;
        // The rectangle is tested first, so the byte count is only worked out for sizes of 1 to
        // kSize.
        if (!fitsBoard(x, y, width, height) || length - pos < 4 + 2 * width * height) {
            logMalformed("board change", target, chunkStart);
            return;
        }
        pos += 4;
        if (TTilesLayer* tiles = growToLayer(target, layer)) {
            const unsigned char* p = data + pos;
            for (int r = 0; r < height; ++r) {
                for (int c = 0; c < width; ++c, p += 2) {
                    // Two base-128 digits, high one first: bytes 33 and 37 give 1 * 128 + 5 = 133.
                    const int tile = (p[0] - kOffset) * 128 + (p[1] - kOffset);
                    tiles->tiles[(x + c) + kSize * (y + r)] = static_cast<int16_t>(tile);
                }
            }
            changed.push_back(BoardArea{layer, x, y, width, height});
        }
        // Moves on even when the layer was refused, so the next chunk is still read from its own
        // start.
        pos += 2 * width * height;
    }
}

bool applyFullBoard(TServerLevel& level, const TString& data) {
    // Bytes past the full board are ignored.
    if (data.length() < kFullBoardBytes) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(data.text());
    int16_t* tiles = level.layerAt(0)->tiles;
    for (int i = 0; i < TServerLevel::kTileCount; ++i) tiles[i] = littleEndianTile(p + 2 * i);
    clearBoardChanges(level);
    return true;
}

void applyBoardLayerData(TServerLevel& level, const TString& block, std::vector<BoardArea>& changed) {
    TServerLevel* target = &level;
    const auto* data = reinterpret_cast<const unsigned char*>(block.text());
    const int length = block.length();

    int pos = 0;
    while (length - pos >= 5) {
        // These header bytes are raw, without kOffset, so none is negative and the layer ranges
        // from 0 to 255.
        const int layer = data[pos];
        const int x = data[pos + 1];
        const int y = data[pos + 2];
        const int width = data[pos + 3];
        const int height = data[pos + 4];
        if (!fitsBoard(x, y, width, height) || length - pos < 5 + 2 * width * height) {
            logMalformed("layer block", target, pos);
            return;
        }
        if (TTilesLayer* tiles = growToLayer(target, layer)) {
            const unsigned char* p = data + pos + 5;
            for (int r = 0; r < height; ++r) {
                for (int c = 0; c < width; ++c, p += 2)
                    tiles->tiles[(x + c) + kSize * (y + r)] = littleEndianTile(p);
            }
            // A block for layer 0 voids the record even if it covers only part of the board.
            if (layer == 0) clearBoardChanges(level);
            changed.push_back(BoardArea{layer, x, y, width, height});
        }
        pos += 5 + 2 * width * height;
    }
}

bool setBoardTiles(TServerLevel& level, int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height,
                   const int32_t* tiles) {
    if (!tiles || !fitsBoard(x, y, width, height)) return false;
    TTilesLayer* board = growToLayer(&level, layer);
    if (!board) return false;

    bool changed = false;
    for (int c = 0; c < width; ++c) {
        for (int r = 0; r < height; ++r) {
            int16_t& cell = board->tiles[(x + c) + kSize * (y + r)];
            // The input runs down columns while the layer runs along rows: with height 3, column 1
            // and row 2 come from index 5. The value is cut to 16 bits before the comparison, as
            // the cell stores it.
            const auto tile = static_cast<int16_t>(tiles[c * height + r]);
            if (cell != tile) {
                cell = tile;
                changed = true;
            }
        }
    }
    return changed;
}

void clearBoardChanges(TServerLevel& level) {
    level.boardChanges.clear();
    level.boardChangesPending = false;
}

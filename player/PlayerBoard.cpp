// Board changes: the server's whole boards, layer blocks and board-modify messages, and the
// rectangles of tiles the packet layer, the sword and lifting put on a level. Each repaints what
// changed of the player's tile buffers.
//
// All of it comes from packets: a chunk whose rectangle does not fit the 64 x 64 board, or whose
// data is short, is malformed and ends the message or block with one "levels" line; the chunks
// before it stay applied and nothing is written outside the layer.
#include <cstdint>

#include "base/Log.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "net/TClient.h"
#include "player/TPlayer.h"

namespace {

constexpr int kSize = TServerLevel::kSize;
// A board-modify message: a first byte of this or more is a layer byte.
constexpr int kLayerByte = 96;
constexpr int kOffset = 32;
constexpr int kFullBoardBytes = 2 * TServerLevel::kTileCount;

// Whether a rectangle lies on the board: a start inside it and a size that does not run past it.
bool fitsBoard(int x, int y, int width, int height) {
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
    return layer < level->getLayerCount() ? level->layerAt(layer) : nullptr;
}

int16_t littleEndianTile(const unsigned char* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// The level's cell in this player's 3 x 3 neighbourhood: level tiles of (x, y) relative to the
// current level are x + 64 x (column - 1). A level outside the neighbourhood gets -1, -1, which
// puts its rectangles beyond anything the buffers hold.
void gridCellOf(const TPlayer& player, const TServerLevel* level, int& column, int& row) {
    for (int i = 0; i < 9; ++i) {
        if (player.levelGrid[static_cast<size_t>(i)] == level) {
            column = i / 3;
            row = i % 3;
            return;
        }
    }
    if (level == player.level) {
        column = row = 1;
        return;
    }
    column = row = -1;
}

}  // namespace

void TPlayer::applyBoardChanges(TServerLevel* target, const TString& message) {
    if (!target || message.isEmpty()) return;
    const auto* data = reinterpret_cast<const unsigned char*>(message.text());
    const int length = message.length();
    int column = 0;
    int row = 0;
    gridCellOf(*this, target, column, row);

    int pos = 0;
    while (length - pos > 3) {
        const int chunkStart = pos;
        int layer = 0;
        if (data[pos] >= kLayerByte) {
            layer = data[pos] - kLayerByte;
            ++pos;
            if (length - pos < 4) {
                logMalformed("board change", target, chunkStart);
                return;
            }
        }
        const int x = data[pos] - kOffset;
        const int y = data[pos + 1] - kOffset;
        const int width = data[pos + 2] - kOffset;
        const int height = data[pos + 3] - kOffset;
        if (!fitsBoard(x, y, width, height) || length - pos < 4 + 2 * width * height) {
            logMalformed("board change", target, chunkStart);
            return;
        }
        pos += 4;
        if (TTilesLayer* tiles = growToLayer(target, layer)) {
            const unsigned char* p = data + pos;
            for (int r = 0; r < height; ++r) {
                for (int c = 0; c < width; ++c, p += 2) {
                    const int tile = (p[0] - kOffset) * 128 + (p[1] - kOffset);
                    tiles->tiles[(x + c) + kSize * (y + r)] = static_cast<int16_t>(tile);
                }
            }
            redrawTilesArea(layer, x + kSize * column - kSize, y + kSize * row - kSize, width, height);
        }
        pos += 2 * width * height;
    }
}

void TPlayer::applyFullBoard(TServerLevel* target, const TString& data, bool redraw) {
    if (!target || data.length() < kFullBoardBytes) return;
    const auto* p = reinterpret_cast<const unsigned char*>(data.text());
    int16_t* tiles = target->layerAt(0)->tiles;
    for (int i = 0; i < TServerLevel::kTileCount; ++i) tiles[i] = littleEndianTile(p + 2 * i);
    clearBoardChanges(target);
    if (!redraw) return;
    int column = 0;
    int row = 0;
    gridCellOf(*this, target, column, row);
    redrawTilesArea(0, kSize * column - kSize, kSize * row - kSize, kSize, kSize);
}

void TPlayer::applyBoardLayerData(TServerLevel* target, const TString& block, bool redraw) {
    if (!target) return;
    const auto* data = reinterpret_cast<const unsigned char*>(block.text());
    const int length = block.length();
    int column = 0;
    int row = 0;
    gridCellOf(*this, target, column, row);

    int pos = 0;
    while (length - pos >= 5) {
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
            if (layer == 0) clearBoardChanges(target);
            if (redraw)
                redrawTilesArea(layer, x + kSize * column - kSize, y + kSize * row - kSize, width, height);
        }
        pos += 5 + 2 * width * height;
    }
}

void TPlayer::setBoardTiles(TServerLevel* target, int32_t layer, int32_t x, int32_t y, int32_t width,
                            int32_t height, const int32_t* tiles, bool send) {
    if (!tiles || !fitsBoard(x, y, width, height)) return;
    bool redrawable = true;
    if (!target) {
        const TClient* client = currentClient();
        TServerLevel* packetLevel = client ? client->packetLevel : nullptr;
        if (send || !packetLevel || packetLevel == level) {
            target = level;
        } else {
            // A change for the level the packets speak of, which this player does not show.
            target = packetLevel;
            redrawable = false;
        }
    }
    if (!target) return;
    TTilesLayer* board = growToLayer(target, layer);
    if (!board) return;

    bool changed = false;
    for (int c = 0; c < width; ++c) {
        for (int r = 0; r < height; ++r) {
            int16_t& cell = board->tiles[(x + c) + kSize * (y + r)];
            const auto tile = static_cast<int16_t>(tiles[c * height + r]);
            if (cell != tile) {
                cell = tile;
                changed = true;
            }
        }
    }
    if (!changed || !redrawable) return;

    redrawTilesArea(layer, x + kSize * (target->mapX - mapLevelX), y + kSize * (target->mapY - mapLevelY),
                    width, height);
    if (!send) return;
    if (TClient* client = currentClient())
        client->sendBoardModify(layer, x, y, width, height, tiles, width * height);
}

void TPlayer::clearBoardChanges(TServerLevel* level) {
    if (!level) return;
    level->boardChanges.clear();
    level->boardChangesPending = false;
}

// Pushing and pulling: a 2 x 2 stone block of the board, or an NPC that allows it, moves one tile
// and the player with it. Every attempt is announced as a trigger action ("pushed", "pulled"),
// locally and to the server, so that scripts hear it also when nothing moves.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "actors/TServerNPC.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "net/TClient.h"
#include "player/PlayerRules.h"
#include "player/TPlayer.h"

namespace {

using player_rules::kDirection;
using player_rules::Offset;

constexpr int kBoardSide = 64;
constexpr double kNudge = 0.0001;
// An NPC's edge is tested at most this many tiles long: a size read from an image may be any
// number.
constexpr int kMaxEdgeCells = 2 * kBoardSide;

// Blocks, column by column: left top, left bottom, right top, right bottom.
constexpr std::array<int32_t, 4> kPushBlock{1764, 1780, 1765, 1781};
constexpr std::array<int32_t, 4> kPullBlock{1998, 2014, 1999, 2015};

struct Cell {
    int x;
    int y;
};

// The cells a pushed block moves into, from its top-left tile, by direction.
constexpr std::array<std::array<Cell, 2>, 4> kPushTargets{{
    {{{0, -1}, {1, -1}}},
    {{{-1, 0}, {-1, 1}}},
    {{{0, 2}, {1, 2}}},
    {{{2, 0}, {2, 1}}},
}};
// The grab point of a pull, from the player's position.
constexpr std::array<Offset, 4> kGrabPoint{{{1.5, 0.9}, {0.0, 2.0}, {1.5, 3.1}, {3.0, 2.0}}};
// The cells behind the player a pulled block needs free, from the block's top-left tile.
constexpr std::array<std::array<Cell, 2>, 4> kPullBlockCells{{
    {{{0, 4}, {1, 4}}},
    {{{4, 0}, {4, 1}}},
    {{{0, -3}, {1, -3}}},
    {{{-3, 0}, {-3, 1}}},
}};
// The cells behind the player a pulled NPC needs free, from the grab point.
constexpr std::array<std::array<Offset, 2>, 4> kPullNpcCells{{
    {{{0, 3}, {1, 3}}},
    {{{3, 0}, {3, 1}}},
    {{{0, -3}, {1, -3}}},
    {{{-3, 0}, {-3, 1}}},
}};

bool onBoard(int64_t x, int64_t y) {
    return x >= 0 && x < kBoardSide && y >= 0 && y < kBoardSide;
}

bool onBoard(double x, double y) {
    return x >= 0 && x < kBoardSide && y >= 0 && y < kBoardSide;
}

int wholeTile(double v) {
    return static_cast<int>(std::floor(v + kNudge));
}

// The top-left tile of the block whose tile lies at (x, y); false when it is none of the block.
bool blockCorner(const TTilesLayer& board, const std::array<int32_t, 4>& block, int x, int y, int& left,
                 int& top) {
    const int32_t tile = board.tiles[static_cast<size_t>(x + kBoardSide * y)];
    for (size_t i = 0; i < block.size(); ++i) {
        if (tile != block[i]) continue;
        left = x - static_cast<int>(i / 2);
        top = y - static_cast<int>(i % 2);
        return true;
    }
    return false;
}

// Whether every listed cell (map tiles: the level's corner added) is free for a block.
bool cellsFree(TServerLevel& level, const std::array<Cell, 2>& cells, int left, int top, double originX,
               double originY) {
    return std::all_of(cells.begin(), cells.end(), [&](const Cell& cell) {
        return !level.isBlockedOrWater(originX + left + cell.x, originY + top + cell.y, true);
    });
}

// The NPC's edge on the side it moves to is free of walls (map tiles), tested a whole tile apart.
bool edgeFree(TServerLevel& level, TServerNPC& npc, int dir) {
    const double x = npc.getWorldX();
    const double y = npc.getWorldY();
    const Point2F size = npc.getTileSize();
    const bool alongX = dir == kActionUp || dir == kActionDown;
    const double length = alongX ? size.x : size.y;
    const int cells =
        std::clamp(static_cast<int>(std::ceil(std::isfinite(length) ? length : 1.0)), 1, kMaxEdgeCells);
    for (int i = 0; i < cells; ++i) {
        double cx = x;
        double cy = y;
        switch (dir) {
            case kActionUp:
                cx = x + i;
                cy = y - 1;
                break;
            case kActionLeft:
                cx = x - 1;
                cy = y + i;
                break;
            case kActionDown:
                cx = x + i;
                cy = y + size.y;
                break;
            default:
                cx = x + size.x;
                cy = y + i;
                break;
        }
        if (level.isWallAt(cx, cy, true)) return false;
    }
    return true;
}

// Sets the NPC's non-blocking flag for a test and puts it back after, so that the NPC does not
// stand in its own way.
class NotBlocking {
public:
    explicit NotBlocking(TServerNPC& npc) : npc_(npc), saved_(npc.dontBlock) { npc.dontBlock = true; }
    ~NotBlocking() { npc_.dontBlock = saved_; }
    NotBlocking(const NotBlocking&) = delete;
    NotBlocking& operator=(const NotBlocking&) = delete;

private:
    TServerNPC& npc_;
    bool saved_;
};

}  // namespace

bool TPlayer::moveBoardBlock(TServerLevel& target, const int32_t* block, int left, int top, int dir) {
    const Offset unit = kDirection[static_cast<size_t>(dir)];
    const int sx = static_cast<int>(unit.x);
    const int sy = static_cast<int>(unit.y);
    TTilesLayer* board = target.layerAt(0);
    if (!board) return false;
    // A block at the board's edge would read the ground two tiles further, or write, beyond it.
    for (int c = 0; c < 2; ++c) {
        for (int r = 0; r < 2; ++r) {
            if (!onBoard(int64_t{left} + c, int64_t{top} + r) ||
                !onBoard(int64_t{left} + c + 2 * sx, int64_t{top} + r + 2 * sy) ||
                !onBoard(int64_t{left} + c + sx, int64_t{top} + r + sy))
                return false;
        }
    }
    // The 4 x 4 area around the block's old and new place, clipped to the board; it holds every
    // cell written.
    const int x0 = std::max(left - 1, 0);
    const int y0 = std::max(top - 1, 0);
    const int x1 = std::min(left + 3, kBoardSide);
    const int y1 = std::min(top + 3, kBoardSide);
    const int width = x1 - x0;
    const int height = y1 - y0;
    std::array<int32_t, 16> area{};
    auto at = [&](int x, int y) -> int32_t& {
        return area[static_cast<size_t>((x - x0) * height + (y - y0))];
    };
    auto tileAt = [&](int x, int y) {
        return static_cast<int32_t>(board->tiles[static_cast<size_t>(x + kBoardSide * y)]);
    };
    for (int x = x0; x < x1; ++x) {
        for (int y = y0; y < y1; ++y) at(x, y) = tileAt(x, y);
    }
    // The block's cells take the ground two tiles further on, then the block stands one further.
    for (int c = 0; c < 2; ++c) {
        for (int r = 0; r < 2; ++r) at(left + c, top + r) = tileAt(left + c + 2 * sx, top + r + 2 * sy);
    }
    for (int c = 0; c < 2; ++c) {
        for (int r = 0; r < 2; ++r) at(left + c + sx, top + r + sy) = block[c * 2 + r];
    }
    setBoardTiles(&target, 0, x0, y0, width, height, area.data());
    return true;
}

bool TPlayer::push() {
    TServerLevel* effective = getEffectiveLevel();
    if (!effective) return false;
    const int dir = getdir();
    if (dir < 0 || dir > 3) return false;
    const Offset unit = kDirection[static_cast<size_t>(dir)];
    const double px = getlocalx() + 1.5 + 1.5 * unit.x;
    const double py = getlocaly() + 2.0 + 1.5 * unit.y;
    if (!onBoard(px, py)) return false;
    const double originX = kBoardSide * static_cast<double>(mapX);
    const double originY = kBoardSide * static_cast<double>(mapY);

    static const TString& kPushed = *new TString("pushed");
    const TString direction(dir);
    triggerAction(px + originX, py + originY, kPushed, direction);
    if (TClient* client = currentClient()) client->sendTriggerAction(nullptr, px, py, kPushed, direction);

    if (level == effective) {
        const TTilesLayer* board = level->layerAt(0);
        int left = 0;
        int top = 0;
        if (board && blockCorner(*board, kPushBlock, wholeTile(px), wholeTile(py), left, top)) {
            // A block that does not move never lets an NPC behind it be pushed instead.
            if (!cellsFree(*level, kPushTargets[static_cast<size_t>(dir)], left, top, originX, originY))
                return false;
            if (!moveBoardBlock(*level, kPushBlock.data(), left, top, dir)) return false;
            setlocalx(getlocalx() + unit.x);
            setlocaly(getlocaly() + unit.y);
            return true;
        }
    }

    auto* npc = dynamic_cast<TServerNPC*>(effective->findNPCInArea(px + originX, py + originY, 0, 0, false));
    if (!npc || !npc->canBePushed) return false;
    {
        NotBlocking open(*npc);
        if (!edgeFree(*effective, *npc, dir)) return false;
    }
    moveObjectBy(npc, unit.x, unit.y);
    setlocalx(getlocalx() + unit.x);
    setlocaly(getlocaly() + unit.y);
    static const TString& kWasPushed = *new TString("waspushed");
    npc->receiveEvent(kWasPushed);
    return true;
}

bool TPlayer::pull() {
    TServerLevel* effective = getEffectiveLevel();
    if (!effective) return false;
    const int dir = getdir();
    if (dir < 0 || dir > 3) return false;
    const Offset grab = kGrabPoint[static_cast<size_t>(dir)];
    const double gx = getlocalx() + grab.x;
    const double gy = getlocaly() + grab.y;
    if (!onBoard(gx, gy)) return false;
    const double originX = kBoardSide * static_cast<double>(mapX);
    const double originY = kBoardSide * static_cast<double>(mapY);
    const int back = (dir + 2) % 4;
    const Offset unit = kDirection[static_cast<size_t>(dir)];
    const Offset backUnit = kDirection[static_cast<size_t>(back)];

    static const TString& kPulled = *new TString("pulled");
    const TString direction(back);
    const double ax = getlocalx() + 1.5 + 2 * unit.x;
    const double ay = getlocaly() + 2.0 + 2 * unit.y;
    triggerAction(ax + originX, ay + originY, kPulled, direction);
    if (TClient* client = currentClient()) client->sendTriggerAction(nullptr, ax, ay, kPulled, direction);

    if (level == effective) {
        const TTilesLayer* board = level->layerAt(0);
        int left = 0;
        int top = 0;
        if (board && blockCorner(*board, kPullBlock, wholeTile(gx), wholeTile(gy), left, top)) {
            if (!cellsFree(*level, kPullBlockCells[static_cast<size_t>(dir)], left, top, originX, originY))
                return false;
            if (!moveBoardBlock(*level, kPullBlock.data(), left, top, back)) return false;
            setlocalx(getlocalx() + backUnit.x);
            setlocaly(getlocaly() + backUnit.y);
            return true;
        }
    }

    auto* npc = dynamic_cast<TServerNPC*>(effective->findNPCInArea(gx + originX, gy + originY, 0, 0, false));
    if (!npc || !npc->canBePulled) return false;
    {
        NotBlocking open(*npc);
        for (const Offset& cell : kPullNpcCells[static_cast<size_t>(dir)]) {
            if (effective->isWallAt(gx + originX + cell.x, gy + originY + cell.y, true)) return false;
        }
        if (!edgeFree(*effective, *npc, back)) return false;
    }
    moveObjectBy(npc, backUnit.x, backUnit.y);
    setlocalx(getlocalx() + backUnit.x);
    setlocaly(getlocaly() + backUnit.y);
    static const TString& kWasPulled = *new TString("waspulled");
    npc->receiveEvent(kWasPulled);
    return true;
}

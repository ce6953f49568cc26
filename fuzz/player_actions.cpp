// The local player's hands on a small level: the game keys through handleGameAction and the
// per-frame action step, pushes and pulls, with carriable, pushable, pullable and character NPCs
// standing about.
//
// Input (ByteReader): the glove power (int32), the player's x and y (one byte each: tiles - 4,
// so a player may stand a little off the board), its direction (a byte, any value), the corner
// of an 8 x 8 patch (two bytes, modulo 64) and its 64 tiles (one byte each, an index into the
// tiles the hands know, so that patterns and blocks form often), then up to 3 NPCs (a count byte,
// then kind, x, y, width and height bytes each), then the key steps to the end: each byte's low
// four bits are 0..10 a game action pressed and released, 11 a push, 12 a pull, 13 a turn to the
// direction in the high bits, 14 the end of the carry, 15 a frame of the action step alone.
// Every step is followed by one frame of the action step. The seeds are the hands tests' cases
// written in this form by hand.
//
// Nothing may crash (the sanitizers); every area redrawn lies on the board; a cell changes only
// inside an area the hands redrew, and one whose tile before and after both lie outside the
// tiles the hands know only where a block passed (a moved block leaves the ground from two
// tiles further on behind it, so ground travels with blocks pushed or pulled again and again;
// a block is known by any one of its tiles, so its other cells may hold anything).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actors/NpcPackets.h"
#include "actors/TServerNPC.h"
#include "base/Log.h"
#include "client/SessionState.h"
#include "fuzz/FuzzSupport.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "player/TPlayer.h"
#include "startup/Startup.h"
#include "view/PlayerView.h"
#include "vm/TVarHandle.h"

namespace {

// Ground first, then the patterns and blocks the hands change and what replaces them, water
// and a wall.
constexpr std::array<int16_t, 53> kTiles{
    0,   2,   18,  3,   19,   420,  436,  421,  437,  512,  528,  513,  529,  684,  700,  685,  701, 34,
    50,  35,  51,  990, 1006, 991,  1007, 1764, 1765, 1780, 1781, 1998, 1999, 2014, 2015, 677,  693, 678,
    694, 679, 695, 680, 696,  1802, 1818, 1803, 1819, 1770, 1786, 1771, 1787, 1834, 1850, 1835, 1851};
constexpr int16_t kWater = 264;
constexpr int16_t kWallTile = 22;
constexpr int kPatch = 8;
constexpr int kMaxNpcs = 3;

bool handsKnow(int16_t tile) {
    for (int16_t known : kTiles) {
        if (known == tile && known != 0) return true;
    }
    return false;
}

// The player's view with every redrawn area checked against the board.
class FuzzView : public PlayerView {
public:
    using PlayerView::PlayerView;
    void redrawTilesArea(int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height) override {
        if (x < 0 || y < 0 || width < 0 || height < 0 || int64_t{x} + width > 64 || int64_t{y} + height > 64)
            fuzz_support::fail("redraw", "an area redrawn beyond the board");
        for (int c = 0; c < width; ++c) {
            for (int r = 0; r < height; ++r) redrawn[static_cast<size_t>(x + c + 64 * (y + r))] = true;
        }
        ++redraws;
        PlayerView::redrawTilesArea(layer, x, y, width, height);
    }
    // The cells of every area redrawn since the input began, and how many redraws there were.
    std::array<bool, 4096> redrawn{};
    int redraws = 0;
};

struct World {
    TPlayer* player = nullptr;
    FuzzView* view = nullptr;
    TServerLevel* level = nullptr;
};

World& world() {
    static World w = [] {
        setLogToConsole(false);
        installEngine();
        World made;
        made.player = new TPlayer(1);
        made.view = static_cast<FuzzView*>(&PlayerView::adopt(std::make_unique<FuzzView>(*made.player)));
        made.level = new TServerLevel(TString("fuzzhands.nw"));
        levelList().add(made.level);
        made.player->levelGrid[4] = made.level;
        made.player->setLevel(made.level);
        localPlayers().add(made.player);
        return made;
    }();
    return w;
}

int16_t tileOf(uint8_t byte) {
    const size_t index = byte % (kTiles.size() + 2);
    if (index == kTiles.size()) return kWater;
    if (index == kTiles.size() + 1) return kWallTile;
    return kTiles[index];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    TPlayer& player = *w.player;
    fuzz_support::ByteReader in(data, size);

    TTilesLayer* board = w.level->layerAt(0);
    for (int16_t& cell : board->tiles) cell = 0;
    player.glovepower = in.int32();
    player.setlocalx(static_cast<double>(in.byte()) - 4);
    player.setlocaly(static_cast<double>(in.byte()) - 4);
    player.setdir(static_cast<int8_t>(in.byte()));
    const int left = in.byte() % 64;
    const int top = in.byte() % 64;
    for (int c = 0; c < kPatch; ++c) {
        for (int r = 0; r < kPatch; ++r) {
            const int x = left + c;
            const int y = top + r;
            const int16_t tile = tileOf(in.byte());
            if (x < 64 && y < 64) board->tiles[x + 64 * y] = tile;
        }
    }
    const std::array<int16_t, 4096> before = [&] {
        std::array<int16_t, 4096> copy{};
        for (size_t i = 0; i < copy.size(); ++i) copy[i] = board->tiles[i];
        return copy;
    }();

    w.view->redrawn.fill(false);
    // Every cell of a push or pull block that ever stood on the board. A block is found by one
    // of its tiles, whatever its other three cells hold: the block that tile gives is marked.
    std::array<bool, 4096> blockPassed{};
    auto markBlocks = [&] {
        for (int i = 0; i < 4096; ++i) {
            const int tile = board->tiles[static_cast<size_t>(i)];
            const int first = tile >= 1998 ? 1998 : 1764;
            const int column = tile - first == 1 || tile - first == 17 ? 1 : 0;
            const int row = tile - first >= 16 ? 1 : 0;
            if (tile - first != column + 16 * row) continue;
            for (int c = 0; c < 2; ++c) {
                for (int r = 0; r < 2; ++r) {
                    const int x = i % 64 - column + c;
                    const int y = i / 64 - row + r;
                    if (x >= 0 && x < 64 && y >= 0 && y < 64)
                        blockPassed[static_cast<size_t>(x + 64 * y)] = true;
                }
            }
        }
    };
    markBlocks();

    std::vector<TVarHandle> npcs;
    const int npcCount = in.byte() % (kMaxNpcs + 1);
    for (int i = 0; i < npcCount && in.ok(); ++i) {
        const uint8_t kind = in.byte();
        auto* npc = new TServerNPC(-1);
        npcs.emplace_back(npc);
        npc->canBeCarried = (kind & 1) != 0;
        npc->canBePushed = (kind & 2) != 0;
        npc->canBePulled = (kind & 4) != 0;
        npc->isCharacter = (kind & 8) != 0;
        npc->dontBlock = (kind & 16) != 0;
        npc->shapeKind = ShapeKind::rectangle;
        npc->setLevel(w.level);
        npc->setlocalx(static_cast<double>(in.byte() % 72) - 4);
        npc->setlocaly(static_cast<double>(in.byte() % 72) - 4);
        npc->shapeWidth = 16 * (1 + in.byte() % 4);
        npc->shapeHeight = 16 * (1 + in.byte() % 4);
        npc->updateBSPPosition();
    }

    while (in.more()) {
        const uint8_t step = in.byte();
        const int redrawsBefore = w.view->redraws;
        const int op = step & 15;
        if (op <= kActionPause) {
            player.keys[static_cast<size_t>(op)] = true;
            player.handleGameAction(op);
            player.keys[static_cast<size_t>(op)] = false;
        } else if (op == 11) {
            player.push();
        } else if (op == 12) {
            player.pull();
        } else if (op == 13) {
            player.setdir(step >> 4);
        } else if (op == 14) {
            player.releaseCarriedNPC();
        }
        player.updateActionState();
        // Only a redraw can have moved a block.
        if (w.view->redraws != redrawsBefore) markBlocks();
    }

    for (size_t i = 0; i < before.size(); ++i) {
        const int16_t now = board->tiles[i];
        if (now == before[i]) continue;
        if (!w.view->redrawn[i])
            fuzz_support::fail("tiles", "a tile changed outside every area redrawn at " + std::to_string(i));
        if (!handsKnow(now) && !handsKnow(before[i]) && !blockPassed[i])
            fuzz_support::fail("tiles", "a tile outside the hands' patterns changed at " + std::to_string(i));
    }

    // The next input starts with empty hands and a level of its own NPCs.
    player.releaseCarriedNPC();
    player.carrying = false;
    player.actionState = ActionState::normal;
    player.setCarrySprite(-1);
    for (TVarHandle& npc : npcs) delete dynamic_cast<TServerNPC*>(npc.get());
    return 0;
}

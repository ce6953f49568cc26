// The two board packets that carry a whole board, through the game-server client, against plain
// loops over the same bytes.
//
// - BM_RawBoard against BM_RawBoardLoop: packet 101 with a full board, 8192 bytes (4096 tiles of
//   16 bits, little-endian). Ours hands the bytes to TClient::handlePacketBytes as the
//   connection's split hands them; the client copies them into its reused packet text and
//   dispatches to onRawBoard (view/), which checks the length and has the current level copy
//   the tiles into its layer 0 (the player's view has no buffers here, so nothing is
//   repainted). The reference copies the 4096 tiles of the same bytes into a tile array, tile by
//   tile, as the least a receiver of the board must do.
// - BM_BoardModify against BM_BoardModifyLoop: packet 7 with a 64 x 64 rectangle, 8196 bytes (x,
//   y, width, height, then 4096 two-character tiles row by row). Ours goes the same way to
//   onBoardModify, which checks the rectangle and decodes the tiles into the array of 32-bit
//   values, column by column, that the level's setBoardTiles then compares with the
//   level's tiles (equal after the first packet, so nothing is written or repainted). The
//   reference decodes the same tiles into the same array with a bare loop.
// Goal: ours at most 1.5 times the reference, and no allocation: the packet text is reused and
// the tile array lives on the stack. Each case checks its result once before timing; the counter
// "allocs" is malloc/calloc/realloc calls per packet.
// Measured when the handlers stopped at a hook that did nothing (Release, 8 cores, medians of 10
// runs): packet 101 0.11 us against 1.66 us for the loop, 0.06 times (the client's one copy of
// the board into its reused packet text is a block copy; the loop's two-byte copies stay scalar
// at -O2); packet 7 2.80 us against 2.41 us, 1.16 times. No allocation in either. Since they reach
// the level (Release, on a busy 8-core machine, medians of 3): packet 101 2.03 us against 1.27 us,
// 1.6 times; packet 7 5.21 us against 2.69 us, 1.9 times; still no allocation. Ours now also
// writes (101) or compares (7) the 4096 tiles of the level, which the loops do not: the goal
// compares unequal work until the references write into a level's layer as well.
//
// The client is made as every change of server makes it (server_change::connectToServer, here
// with port 0: current, no socket, no network thread, so each packet is dispatched at once), with
// a local player standing in the current level, which the two handlers need.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "bench/MallocCounting.h"
#include "bench/NetBenchFolders.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "player/TPlayer.h"
#include "script/TKelnoVar.h"
#include "session/ServerChange.h"
#include "session/Session.h"
#include "startup/Startup.h"

namespace {

namespace fs = std::filesystem;

constexpr int boardSide = 64;
constexpr int tileCount = boardSide * boardSide;
constexpr int rawBoardId = 101;
constexpr int boardModifyId = 7;

// Tiles as a server sends them: varied, every value below 2^15 (what two characters hold).
uint16_t tileAt(int index) {
    return static_cast<uint16_t>((index * 2654435761u >> 7) % 28672);
}

std::string rawBoardBytes() {
    std::string out;
    for (int i = 0; i < tileCount; ++i) {
        out += static_cast<char>(tileAt(i) & 0xFF);
        out += static_cast<char>(tileAt(i) >> 8);
    }
    return out;
}

std::string boardModifyBytes() {
    std::string out = {static_cast<char>(32), static_cast<char>(32), static_cast<char>(32 + boardSide),
                       static_cast<char>(32 + boardSide)};
    for (int i = 0; i < tileCount; ++i) {
        out += static_cast<char>(32 + (tileAt(i) >> 7));
        out += static_cast<char>(32 + (tileAt(i) & 0x7F));
    }
    return out;
}

// The whole engine, temporary folders, a local player standing in the current level, and a
// current client without socket.
class BoardWorld {
public:
    BoardWorld() {
        player_ = new TPlayer(1);
        localPlayers().add(player_);
        if (!server_change::connectToServer("Main", "127.0.0.1", 0)) std::abort();
        client = currentClient();
        level = new TServerLevel(TString("bench.nw"));
        levelList().add(level);
        player_->moveIntoLevel(level);
        client->currentLevel = level;
        client->currentLevelName = "bench.nw";
    }
    ~BoardWorld() {
        delete client;
        player_->moveIntoLevel(nullptr);
        server_change::clearGameWorld(false);
        localPlayers().remove(player_);
        delete player_;
        clearLevelLists();
    }
    BoardWorld(const BoardWorld&) = delete;
    BoardWorld& operator=(const BoardWorld&) = delete;

    // Whether layer 0 holds the tiles of tileAt.
    bool holdsTheBoard() const {
        const int16_t* tiles = level->layerAt(0)->tiles;
        for (int i = 0; i < tileCount; ++i) {
            if (static_cast<uint16_t>(tiles[i]) != tileAt(i)) return false;
        }
        return true;
    }

    TClient* client = nullptr;
    TServerLevel* level = nullptr;

private:
    NetBenchFolders folders_{"kelno-bench-board"};
    TPlayer* player_ = nullptr;
};

// The tiles as the client hands them: column by column.
void decodeColumns(const unsigned char* in, int32_t* tiles) {
    for (int j = 0; j < boardSide; ++j) {
        for (int i = 0; i < boardSide; ++i, in += 2) {
            tiles[i * boardSide + j] = (in[0] - 32) * 128 + (in[1] - 32);
        }
    }
}

void BM_RawBoard(benchmark::State& state) {
    const std::string bytes = rawBoardBytes();
    BoardWorld world;
    world.client->handlePacketBytes(rawBoardId, bytes.data(), static_cast<int>(bytes.size()));
    if (!world.holdsTheBoard()) {
        state.SkipWithError("the board did not reach the level");
        return;
    }
    AllocationMeter meter(state);
    for (auto _ : state) {
        world.client->handlePacketBytes(rawBoardId, bytes.data(), static_cast<int>(bytes.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_RawBoardLoop(benchmark::State& state) {
    const std::string bytes = rawBoardBytes();
    std::vector<uint16_t> tiles(tileCount);
    AllocationMeter meter(state);
    for (auto _ : state) {
        // The board is in the machine's byte order: each tile is two bytes as they are.
        const char* in = bytes.data();
        uint16_t* out = tiles.data();
        for (int i = 0; i < tileCount; ++i) std::memcpy(out + i, in + 2 * i, sizeof(uint16_t));
        benchmark::DoNotOptimize(tiles.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_BoardModify(benchmark::State& state) {
    const std::string bytes = boardModifyBytes();
    BoardWorld world;
    world.client->handlePacketBytes(boardModifyId, bytes.data(), static_cast<int>(bytes.size()));
    if (!world.holdsTheBoard()) {
        state.SkipWithError("the rectangle did not reach the level as the plain decoding gives it");
        return;
    }
    AllocationMeter meter(state);
    for (auto _ : state) {
        world.client->handlePacketBytes(boardModifyId, bytes.data(), static_cast<int>(bytes.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_BoardModifyLoop(benchmark::State& state) {
    const std::string bytes = boardModifyBytes();
    std::vector<int32_t> tiles(tileCount);
    AllocationMeter meter(state);
    for (auto _ : state) {
        decodeColumns(reinterpret_cast<const unsigned char*>(bytes.data()) + 4, tiles.data());
        benchmark::DoNotOptimize(tiles.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

}  // namespace

BENCHMARK(BM_RawBoard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBoardLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoardModify)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoardModifyLoop)->Unit(benchmark::kMicrosecond);

// The tile-board codec. The first byte chooses the form (bit 0: 13-bit codes, else 12; bit 1:
// the cache's empty runs); the rest is decoded into a board with guard tiles after it, which
// must stay untouched, and the position must stay inside the data. Then the same bytes, read as
// tiles from -1 to 4095, must come back unchanged from the cache form, with the position right
// after the encoded bytes, and the decoded board must come back masked to 12 bits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/TByteBuffer.h"
#include "fuzz/FuzzSupport.h"
#include "level/BoardCodec.h"

namespace {

constexpr int kTiles = 4096;
constexpr int kGuard = 64;
constexpr int16_t kGuardValue = 0x5A5A;

void roundTrip(const std::vector<int16_t>& tiles, bool masked) {
    TByteBuffer out;
    encodeTileBoard(&out, tiles.data());
    if (out.position != out.size || out.size != out.data.length()) fuzz_support::fail("encoder position", "");
    out.position = 0;
    std::vector<int16_t> back(kTiles, 0);
    if (!decodeTileBoard(&out, back.data(), 13, true))
        fuzz_support::fail("encoded board not decoded whole", "");
    if (out.position != out.size)
        fuzz_support::fail("decoder stopped before the end", std::to_string(out.position));
    for (int i = 0; i < kTiles; ++i) {
        const int16_t expected = masked && tiles[i] != -1 ? static_cast<int16_t>(tiles[i] & 0xFFF) : tiles[i];
        if (back[i] != expected) fuzz_support::fail("round trip changed a tile", std::to_string(i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int bits = (data[0] & 1) ? 13 : 12;
    const bool emptyRuns = (data[0] & 2) != 0;

    TByteBuffer in;
    in.data = fuzz_support::toText(data + 1, size - 1);
    in.size = in.data.length();
    std::vector<int16_t> board(kTiles + kGuard, kGuardValue);
    decodeTileBoard(&in, board.data(), bits, emptyRuns);
    for (int i = kTiles; i < kTiles + kGuard; ++i) {
        if (board[i] != kGuardValue) fuzz_support::fail("decoder wrote past the board", std::to_string(i));
    }
    if (in.position < 0 || in.position > in.size) fuzz_support::fail("position outside the data", "");
    board.resize(kTiles);
    roundTrip(board, true);

    // The input as tiles -1 to 4095, repeated over the board.
    std::vector<int16_t> tiles(kTiles, 0);
    const size_t pairs = (size - 1) / 2;
    if (pairs > 0) {
        for (int i = 0; i < kTiles; ++i) {
            uint16_t v;
            std::memcpy(&v, data + 1 + 2 * (size_t(i) % pairs), 2);
            tiles[i] = static_cast<int16_t>(int(v % 4097) - 1);
        }
    }
    roundTrip(tiles, false);
    return 0;
}

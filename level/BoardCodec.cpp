#include "level/BoardCodec.h"

#include <bit>
#include <cstring>

#include "base/TByteBuffer.h"

namespace {

constexpr int kTiles = 4096;
constexpr int kEncodeBits = 13;
constexpr int kTopBit13 = 0x1000;
constexpr int kPairFlag = 0x100;
constexpr int16_t kEmptyTile = -1;
// One code per tile at worst, 13 bits each.
constexpr int kMaxEncodedBytes = (kTiles * kEncodeBits + 7) / 8;

// Collects 13-bit codes into a byte array, least significant bit first.
class CodePacker {
public:
    explicit CodePacker(uint8_t* bytes) : bytes_(bytes) {}

    void add(int code) {
        accumulator_ |= static_cast<uint32_t>(code & 0x1FFF) << held_;
        held_ += kEncodeBits;
        while (held_ > 7) {
            bytes_[count_++] = static_cast<uint8_t>(accumulator_);
            accumulator_ >>= 8;
            held_ -= 8;
        }
    }
    // The byte count after the last partial byte is flushed.
    int finish() {
        if (held_ > 0) bytes_[count_++] = static_cast<uint8_t>(accumulator_);
        held_ = 0;
        accumulator_ = 0;
        return count_;
    }

private:
    uint8_t* bytes_;
    uint32_t accumulator_ = 0;
    int held_ = 0;
    int count_ = 0;
};

// At least 25 bits from bit offset `bit` on, least significant first; bytes past the data read
// as zero.
uint64_t bitsAt(const uint8_t* data, int64_t size, int64_t bit) {
    const int64_t at = bit >> 3;
    uint64_t word = 0;
    if (at + 8 <= size) {
        std::memcpy(&word, data + at, 8);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    } else {
        for (int64_t i = 0; at + i < size && i < 8; ++i) word |= uint64_t(data[at + i]) << (8 * i);
    }
    return word >> (bit & 7);
}

}  // namespace

int decodeTileBoardTiles(TByteBuffer* in, int16_t* tiles, int bits, bool emptyRuns) {
    if (!in || !tiles || (bits != 12 && bits != 13)) return 0;
    const int end = in->size < in->data.length() ? in->size : in->data.length();
    if (in->position < 0) in->position = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(in->data.text());
    const uint32_t mask = (1u << bits) - 1;
    const uint32_t topBit = 1u << (bits - 1);

    // The codes are read straight from their bit offset; the position afterwards is the byte
    // after the one that holds the last bit used, as if the bytes had been taken one by one.
    const int start = in->position < end ? in->position : end;
    const uint8_t* data = bytes + start;
    const int64_t available = end - start;
    const int64_t availableBits = available * 8;
    int64_t consumed = 0;
    int written = 0;
    int count = 1;
    bool pairMode = false;
    bool haveFirst = false;
    int16_t first = 0;

    while (written < kTiles) {
        // Checked before every code, even while the last byte read still holds bits.
        if ((consumed + 7) / 8 >= available) break;
        if (consumed + bits > availableBits) {
            consumed = availableBits;  // the data ends inside a code
            break;
        }
        const uint32_t code = static_cast<uint32_t>(bitsAt(data, available, consumed)) & mask;
        consumed += bits;

        if (code & topBit) {
            if (emptyRuns && (code & kBoardEmptyRunFlag)) {
                int n = static_cast<int>(code & 0xFF);
                if (n > kTiles - written) n = kTiles - written;
                for (int k = 0; k < n; ++k) tiles[written++] = kEmptyTile;
                continue;
            }
            // A repeat code without the pair flag leaves pair mode as it was.
            if (code & kPairFlag) pairMode = true;
            count = static_cast<int>(code & 0xFF);
            continue;
        }
        const auto tile = static_cast<int16_t>(code);
        if (count == 1) {
            tiles[written++] = tile;
        } else if (!pairMode) {
            for (int k = 0; k < count && written < kTiles; ++k) tiles[written++] = tile;
            count = 1;
        } else if (!haveFirst) {
            first = tile;
            haveFirst = true;
        } else {
            // A pair is written only while both of its tiles fit.
            for (int k = 0; k < count && written <= kTiles - 2; ++k) {
                tiles[written++] = first;
                tiles[written++] = tile;
            }
            haveFirst = false;
            count = 1;
            pairMode = false;
        }
    }
    if (consumed > 0) in->position = start + static_cast<int>((consumed + 7) / 8);
    return written;
}

bool decodeTileBoard(TByteBuffer* in, int16_t* tiles, int bits, bool emptyRuns) {
    return decodeTileBoardTiles(in, tiles, bits, emptyRuns) == kTiles;
}

void encodeTileBoard(TByteBuffer* out, const int16_t* tiles) {
    if (!out || !tiles) return;
    uint8_t bytes[kMaxEncodedBytes];
    CodePacker packer(bytes);

    int i = 0;
    while (i < kTiles) {
        const int16_t t = tiles[i];
        if (t == kEmptyTile) {
            int n = 1;
            ++i;
            while (i < kTiles && n < kBoardMaxEmptyRun && tiles[i] == kEmptyTile) {
                ++n;
                ++i;
            }
            packer.add(kTopBit13 | kBoardEmptyRunFlag | n);
        } else if (i > kTiles - 4) {
            packer.add(t & 0xFFF);
            ++i;
        } else if (tiles[i + 1] == t) {
            int n = 2;
            i += 2;
            while (i < kTiles && n <= 63 && tiles[i] == t) {
                ++n;
                ++i;
            }
            packer.add(kTopBit13 + n);
            packer.add(t & 0xFFF);
        } else if (tiles[i + 2] == t && tiles[i + 3] == tiles[i + 1] && tiles[i + 1] != kEmptyTile) {
            const int16_t u = tiles[i + 1];
            int n = 2;
            i += 4;
            while (i < kTiles - 1 && n <= 63 && tiles[i] == t && tiles[i + 1] == u) {
                ++n;
                i += 2;
            }
            packer.add(kTopBit13 + kPairFlag + n);
            packer.add(t & 0xFFF);
            packer.add(u & 0xFFF);
        } else {
            packer.add(t & 0xFFF);
            ++i;
        }
    }
    const int count = packer.finish();
    out->data.append(reinterpret_cast<const char*>(bytes), count);
    out->size = out->data.length();
    out->position = out->size;
}

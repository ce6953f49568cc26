/*
 * Expands DXT blocks into R, G, B, A bytes. Control runs from decodeDxtLevel, which derives block
 * counts and row stride from a level's sides, to decodeDxtBlocks, which picks the decoder for the
 * kind once, so the texel loops carry no run-time test of it. For each block a four-entry colour
 * table is built first, then any separate alphas, and then sixteen texels are looked up and
 * written. No buffer length is passed, so the caller must size both buffers for the block counts
 * and stride.
 */
#include "graphics/images/DxtDecode.h"

#include <cstring>

namespace {

// The colour table of a block: the two RGB565 end points widened by a shift (no low bits filled
// in), the two thirds between them truncated, and the midpoint for DXT1's three-colour mode.
struct ColourTable {
    uint8_t entries[4][4];  // R, G, B, A
};

inline void widen565(uint16_t c, int out[3]) {
    // White, 0xFFFF, becomes 248, 252, 248 rather than 255 in each channel.
    out[0] = (c >> 11) << 3;
    out[1] = ((c >> 5) & 63) << 2;
    out[2] = (c & 31) << 3;
}

inline void makeColourTable(const uint8_t* block, bool dxt1, ColourTable& table) {
    const uint16_t c0 = static_cast<uint16_t>(block[0] | block[1] << 8);
    const uint16_t c1 = static_cast<uint16_t>(block[2] | block[3] << 8);
    int a[3], b[3];
    widen565(c0, a);
    widen565(c1, b);
    // For DXT1 the order of the end points selects the mode, and equal ones give three colours.
    // The other kinds use four colours whatever the order.
    const bool fourColours = !dxt1 || c0 > c1;
    for (int ch = 0; ch < 3; ++ch) {
        table.entries[0][ch] = static_cast<uint8_t>(a[ch]);
        table.entries[1][ch] = static_cast<uint8_t>(b[ch]);
        if (fourColours) {
            // The factor is just under a third, so a sum divisible by 3 lands one lower: two end
            // points of 248 give 744 * 0.333333, stored as 247.
            table.entries[2][ch] = static_cast<uint8_t>((2 * a[ch] + b[ch]) * 0.333333);
            table.entries[3][ch] = static_cast<uint8_t>((a[ch] + 2 * b[ch]) * 0.333333);
        } else {
            table.entries[2][ch] = static_cast<uint8_t>((a[ch] + b[ch]) / 2);
            table.entries[3][ch] = 0;
        }
    }
    for (int i = 0; i < 4; ++i) table.entries[i][3] = 255;
    // In three-colour mode index 3 is transparent black.
    if (!fourColours) table.entries[3][3] = 0;
}

// The 16 alphas of a DXT5 block, texel 0 first.
inline void dxt5Alphas(const uint8_t* block, uint8_t alphas[16]) {
    const int a0 = block[0], a1 = block[1];
    int values[8] = {a0, a1};
    for (int i = 2; i < 8; ++i) {
        // End points 200 and 60 give six steps between them, the first (6 * 200 + 60) / 7 = 180.
        // In the order 60 and 200, or when equal, there are four steps, the first (4 * 60 + 200) /
        // 5 = 88, and the last two codes mean 0 and 255.
        if (a0 > a1) {
            values[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
        } else if (i <= 5) {
            values[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
        } else {
            values[i] = i == 6 ? 0 : 255;
        }
    }
    uint64_t bits = 0;
    // The 3-bit codes cross byte borders (texel 5 uses bits 15 to 17), so all 48 bits are joined,
    // low byte first, before any is extracted.
    for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int t = 0; t < 16; ++t) alphas[t] = static_cast<uint8_t>(values[(bits >> (3 * t)) & 7]);
}

template <DxtKind Kind>
void decodeBlocks(const uint8_t* blocks, int across, int down, uint8_t* rgba, size_t stride) {
    for (int by = 0; by < down; ++by) {
        for (int bx = 0; bx < across; ++bx, blocks += dxtBlockBytes(Kind)) {
            const uint8_t* colour = Kind == DxtKind::Dxt1 ? blocks : blocks + 8;
            ColourTable table;
            makeColourTable(colour, Kind == DxtKind::Dxt1, table);
            uint8_t alphas[16];
            if constexpr (Kind == DxtKind::Dxt3) {
                // Two texels share a byte, the even one in the low half. Shifting up by 4 makes
                // the highest alpha 240.
                for (int t = 0; t < 16; ++t)
                    alphas[t] = static_cast<uint8_t>(((blocks[t >> 1] >> ((t & 1) * 4)) & 15) << 4);
            } else if constexpr (Kind == DxtKind::Dxt5) {
                dxt5Alphas(blocks, alphas);
            }
            uint8_t* out = rgba + static_cast<size_t>(by) * 4 * stride + static_cast<size_t>(bx) * 16;
            for (int row = 0; row < 4; ++row, out += stride) {
                const uint8_t indices = colour[4 + row];
                for (int col = 0; col < 4; ++col) {
                    uint8_t* texel = out + col * 4;
                    // The lowest two bits belong to the leftmost texel: 0xE4 picks entries 0, 1,
                    // 2, 3.
                    std::memcpy(texel, table.entries[(indices >> (2 * col)) & 3], 4);
                    // Must follow the copy, which has just written the table's own alpha.
                    if constexpr (Kind != DxtKind::Dxt1) texel[3] = alphas[row * 4 + col];
                }
            }
        }
    }
}

}  // namespace

void decodeDxtBlocks(DxtKind kind, const uint8_t* blocks, int across, int down, uint8_t* rgba,
                     size_t stride) {
    switch (kind) {
        case DxtKind::Dxt1:
            decodeBlocks<DxtKind::Dxt1>(blocks, across, down, rgba, stride);
            break;
        case DxtKind::Dxt3:
            decodeBlocks<DxtKind::Dxt3>(blocks, across, down, rgba, stride);
            break;
        case DxtKind::Dxt5:
            decodeBlocks<DxtKind::Dxt5>(blocks, across, down, rgba, stride);
            break;
    }
}

void decodeDxtLevel(DxtKind kind, const uint8_t* blocks, int width, int height, uint8_t* rgba) {
    decodeDxtBlocks(kind, blocks, width >> 2, height >> 2, rgba, static_cast<size_t>(width) * 4);
}

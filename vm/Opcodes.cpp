#include "vm/Opcodes.h"

#include <array>

namespace vm {

namespace {

using opcode_detail::Fused;
using opcode_detail::fusedOpcodes;

constexpr size_t fusedCount = std::size(fusedOpcodes);

// The opcodes that begin some fused sequence, each given a slot of its own.
constexpr int starterCount() {
    int count = 0;
    for (int opcode = 0; opcode < 256; ++opcode) {
        if (opcode_detail::table[static_cast<size_t>(opcode)].startsFusion) ++count;
    }
    return count;
}

// The fused opcodes ordered by first and second opcode, then longest first, then table order;
// for each pair of a starter's slot and a second opcode where its run begins and how long it is.
struct FusionIndex {
    std::array<uint8_t, 256> slot{};  // 0: no sequence begins with the opcode; else slot + 1
    std::array<std::array<uint8_t, 256>, starterCount()> start{};
    std::array<std::array<uint8_t, 256>, starterCount()> count{};
    std::array<uint8_t, fusedCount> order{};
};

constexpr FusionIndex buildFusionIndex() {
    FusionIndex index;
    size_t slots = 0;
    size_t at = 0;
    for (int first = 0; first < 256; ++first) {
        if (!opcode_detail::table[static_cast<size_t>(first)].startsFusion) continue;
        const size_t slot = slots++;
        index.slot[static_cast<size_t>(first)] = static_cast<uint8_t>(slot + 1);
        for (int second = 0; second < 256; ++second) {
            index.start[slot][static_cast<size_t>(second)] = static_cast<uint8_t>(at);
            for (int length = 3; length >= 2; --length) {
                for (const Fused& f : fusedOpcodes) {
                    if (f.sequence[0] != first || f.sequence[1] != second || f.length != length) continue;
                    index.order[at++] = f.opcode;
                    ++index.count[slot][static_cast<size_t>(second)];
                }
            }
        }
    }
    return index;
}

constexpr FusionIndex fusionIndex = buildFusionIndex();
static_assert(fusionIndex.start[starterCount() - 1][255] + fusionIndex.count[starterCount() - 1][255] == fusedCount,
              "every fused sequence is two or three commands long");

}  // namespace

std::span<const uint8_t> fusionsStartingWith(uint8_t first, uint8_t second) {
    const uint8_t slot = fusionIndex.slot[first];
    if (slot == 0) return {};
    return std::span<const uint8_t>(fusionIndex.order.data() + fusionIndex.start[slot - 1][second],
                                    fusionIndex.count[slot - 1][second]);
}

}  // namespace vm

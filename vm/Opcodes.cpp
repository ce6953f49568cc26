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
    uint8_t slots = 0;
    for (int first = 0; first < 256; ++first) {
        if (opcode_detail::table[static_cast<size_t>(first)].startsFusion)
            index.slot[static_cast<size_t>(first)] = ++slots;
    }
    for (const Fused& f : fusedOpcodes) ++index.count[index.slot[f.sequence[0]] - 1][f.sequence[1]];
    uint8_t at = 0;
    for (size_t slot = 0; slot < index.start.size(); ++slot) {
        for (size_t second = 0; second < 256; ++second) {
            index.start[slot][second] = at;
            at = static_cast<uint8_t>(at + index.count[slot][second]);
        }
    }
    // Longest first, in table order among equal lengths.
    std::array<std::array<uint8_t, 256>, starterCount()> placed{};
    for (int length = 3; length >= 2; --length) {
        for (const Fused& f : fusedOpcodes) {
            if (f.length != length) continue;
            const size_t slot = index.slot[f.sequence[0]] - 1;
            index.order[index.start[slot][f.sequence[1]] + placed[slot][f.sequence[1]]++] = f.opcode;
        }
    }
    return index;
}

constexpr FusionIndex fusionIndex = buildFusionIndex();

constexpr bool everySequencePlaced() {
    for (const uint8_t fused : fusionIndex.order) {
        if (fused == 0) return false;
    }
    return true;
}
static_assert(everySequencePlaced(), "every fused sequence is two or three commands long");

}  // namespace

std::span<const uint8_t> fusionsStartingWith(uint8_t first, uint8_t second) {
    const uint8_t slot = fusionIndex.slot[first];
    if (slot == 0) return {};
    return std::span<const uint8_t>(fusionIndex.order.data() + fusionIndex.start[slot - 1][second],
                                    fusionIndex.count[slot - 1][second]);
}

}  // namespace vm

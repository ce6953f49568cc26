#include "vm/Opcodes.h"

#include <array>

namespace vm {

namespace {

using opcode_detail::Fused;
using opcode_detail::fusedOpcodes;

constexpr size_t fusedCount = std::size(fusedOpcodes);

// The fused opcodes ordered by first opcode, then longest first, then table order; for each
// first opcode where its run begins and how long it is.
struct FusionIndex {
    std::array<uint8_t, fusedCount> order{};
    std::array<uint8_t, 256> start{};
    std::array<uint8_t, 256> count{};
};

constexpr FusionIndex buildFusionIndex() {
    FusionIndex index;
    size_t at = 0;
    for (int first = 0; first < 256; ++first) {
        index.start[static_cast<size_t>(first)] = static_cast<uint8_t>(at);
        for (int length = 3; length >= 2; --length) {
            for (const Fused& f : fusedOpcodes) {
                if (f.sequence[0] != first || f.length != length) continue;
                index.order[at++] = f.opcode;
                ++index.count[static_cast<size_t>(first)];
            }
        }
    }
    return index;
}

constexpr FusionIndex fusionIndex = buildFusionIndex();
static_assert(fusionIndex.start[255] + fusionIndex.count[255] == fusedCount,
              "every fused sequence is two or three commands long");

}  // namespace

std::span<const uint8_t> fusionsStartingWith(uint8_t opcode) {
    return std::span<const uint8_t>(fusionIndex.order.data() + fusionIndex.start[opcode], fusionIndex.count[opcode]);
}

}  // namespace vm

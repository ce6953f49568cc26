// Pixel and tile arithmetic on positions that come from hooks, files and scripts: worked in 64
// bits and clamped to int, so that no sum or product of two ints overflows.
#pragma once

#include <cstdint>
#include <limits>

inline int clampedInt(int64_t value) {
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

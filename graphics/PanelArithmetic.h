// The software panel's pixel arithmetic, shared by its drawing files and by the busy-frame
// benchmark's replay, which must cover exactly the pixels the panel covers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/MathUtil.h"

namespace panel_arithmetic {

// floor(v + 0.0001), plus 1 when v - 0.0001 lies above that: the pixel edge at or after v.
inline int ceilEdge(double v) {
    const double f = std::floor(v + 0.0001);
    return static_cast<int>(v - 0.0001 > f ? f + 1 : f);
}

// First whole pixel of a span starting at a (the panel's coverage rule).
inline int64_t coverStart(double a) {
    return saturateToInt32(std::ceil(a - 0.0001));
}

// The range of source columns (or rows) the scaled blit reads for `count` destination pixels
// from `start` over `size`, in its own 16.16 arithmetic.
inline void readRange(double start, double size, int count, int64_t& first, int64_t& last) {
    const int64_t whole = static_cast<int64_t>(std::trunc(start));
    const int64_t counter = static_cast<int64_t>(std::trunc((start - std::trunc(start)) * 65536.0));
    const int64_t step = static_cast<int64_t>(std::trunc(size * 65536.0)) / count;
    const int64_t a = whole + (counter >> 16), b = whole + ((counter + (count - 1) * step) >> 16);
    first = std::min(a, b);
    last = std::max(a, b);
}

// Moves the source start so that every pixel the blit reads lies in 0..limit-1; false when the
// read range is wider than that.
inline bool fitSource(double& start, double size, int count, int limit) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        int64_t first, last;
        readRange(start, size, count, first, last);
        if (first >= 0 && last < limit) return true;
        if (last - first >= limit) return false;
        start += first < 0 ? static_cast<double>(-first) : static_cast<double>(limit - 1 - last);
    }
    return false;
}

}  // namespace panel_arithmetic

// Number conversions shared by everything that hands script numbers to native code: property
// writes and, later, the argument letters of native calls. Script numbers can be NaN (0/0) or
// far out of range (1e20), so every conversion saturates instead of invoking undefined
// behaviour.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/MathUtil.h"

// The script's integer reading of a number: floor(v + 0.0001), so that 2.99995 is 3 and -0.5
// is -1, saturated to -2147483648..2147483647; NaN gives 0.
inline int32_t scriptNumberToInt(double value) {
    return saturateToInt32(std::floor(value + 0.0001));
}

// A number as an unsigned value: the fraction dropped, saturated to 0..4294967295; NaN and
// negative numbers give 0.
inline uint32_t scriptNumberToUInt(double value) {
    return saturateToUInt32(value);
}

// A number narrowed to float: a finite double beyond the float range (which has no float value)
// gives the largest float of its sign; infinities stay; NaN gives 0.
inline float scriptNumberToFloat(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::isnan(value)) return 0.0f;
    if (std::isinf(value)) return static_cast<float>(value);
    if (value > largest) return std::numeric_limits<float>::max();
    if (value < -largest) return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

// Doubles from the platform and from scripts narrowed to float: out of range saturates at the
// largest finite float, NaN reads 0 (a plain conversion of such values is undefined).
#pragma once

#include <cmath>
#include <limits>

inline float saturateToFloat(double value) {
    if (std::isnan(value)) return 0.0f;
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest) return std::numeric_limits<float>::max();
    if (value < -largest) return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

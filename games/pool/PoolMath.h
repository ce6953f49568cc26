// The angle arithmetic the pool physics and the control share, in double precision on widened
// float values, and the 4×4 product the rolling balls need.
#pragma once

#include <cmath>
#include <numbers>

#include "scriptlib/Geometry.h"

namespace pool {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
inline constexpr double kHalfPi = std::numbers::pi / 2.0;

// a brought into [0, 2π).
inline double wrapAngle(double a) {
    return a - kTwoPi * std::floor(a / kTwoPi);
}

// The unsigned angle between two directions, in [0, π].
inline double angleDistance(double a, double b) {
    const double d = wrapAngle(a - b);
    return d > kPi ? kTwoPi - d : d;
}

// The row-major product a × b.
MatrixF multiplyMatrices(const MatrixF& a, const MatrixF& b);

}  // namespace pool

/*
 * Numeric helpers without state of their own, except that both random functions advance the one
 * generator word, so mixed calls draw from a single sequence.
 */
#include "base/MathUtil.h"

#include <cmath>
#include <numbers>

uint32_t randomSeed = 0;

uint32_t randomNextSeed() {
    // Unsigned arithmetic wraps modulo 2^32; from seed 0 the first values are 1 and 134775814.
    randomSeed = randomSeed * 134775813u + 1u;
    return randomSeed;
}

double randomUnit() {
    return static_cast<double>(randomNextSeed()) * (1.0 / 4294967296.0);
}

double getAngle(double dx, double dy) {
    constexpr double pi = std::numbers::pi;
    if (dx == 0) return dy > 0 ? 1.5 * pi : 0.5 * pi;
    double a = std::atan(-dy / dx);
    // atan covers just the right half-plane, so the left half is turned by pi: (-1, 0) gives pi.
    if (dx < 0) a += pi;
    if (a < 0) a += 2 * pi;
    return a;
}

bool isBetween(double value, double low, double high, int mode) {
    constexpr double eps = 0.0001;
    double fromLow = value - low;
    double fromHigh = value - high;
    switch (mode) {
        case 0:
            return fromLow > -eps && fromHigh < eps;
        case 1:
            // With high 5, a value of 4.99995 is already refused, being within the tolerance of
            // the excluded end.
            return fromLow > -eps && fromHigh < -eps;
        case 2:
            return fromLow > eps && fromHigh < eps;
        case 3:
            return fromLow > eps && fromHigh < -eps;
        default:
            return false;
    }
}

int32_t saturateToInt32(double value) {
    if (std::isnan(value)) return 0;
    // The range is tested before the cast, because casting an out-of-range double is undefined.
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint32_t saturateToUInt32(double value) {
    if (std::isnan(value) || value <= 0) return 0;
    if (value >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

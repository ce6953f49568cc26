#include "vm/PowerX.h"

#include <cmath>

double PowerX(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) return 0;
    if (y == 2) return x * x;
    if (x > 0) return y == 0.5 ? std::sqrt(x) : std::pow(x, y);
    if (x == 0) return 0;
    // A negative base from here on.
    if (y < 0) {
        const double r = PowerX(x, -y);
        return r == 0 ? 0 : 1 / r;
    }
    if (y == 0) return 1;
    // The whole number is kept as a double: an exponent beyond the int range is still whole, and
    // its parity is still defined.
    const double n = std::floor(y + 0.0001);
    if (y != n) return 0;
    return std::fmod(n, 2) == 1 ? -std::pow(-x, y) : std::pow(-x, y);
}

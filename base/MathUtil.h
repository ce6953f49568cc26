// Small numeric helpers: the process-wide random generator, the screen angle of a vector, the
// script interpreter's tolerant range test, and saturating double-to-integer conversions.
#pragma once

#include <cstdint>

// State of the process-wide linear congruential generator; starts at 0. Code that needs a
// reproducible sequence sets it directly before drawing. Not locked: game thread only.
extern uint32_t randomSeed;

// randomSeed = randomSeed * 134775813 + 1 (mod 2^32); returns the new value.
uint32_t randomNextSeed();
// Advances the generator the same way and returns the new value times 2^-32, in [0, 1).
double randomUnit();

// Direction of (dx, dy) in radians in [0, 2*pi), counter-clockwise on a screen whose y axis
// grows downwards: (1, 0) is 0, (0, -1) is pi/2. A zero vector gives pi/2.
double getAngle(double dx, double dy);

// Range test with a tolerance of 0.0001. Modes: 0 both ends included, 1 low included and
// high excluded, 2 low excluded and high included, 3 both excluded; any other mode, and a
// NaN value, is never between.
bool isBetween(double value, double low, double high, int mode);

// Double to integer, truncating towards zero and saturating at the type's range; NaN gives 0.
int32_t saturateToInt32(double value);
uint32_t saturateToUInt32(double value);
// A 64-bit sum or product back to 32 bits, saturating at the range.
inline int32_t saturateInt64ToInt32(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

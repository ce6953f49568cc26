// The library's random numbers for the engine: the global generator, the default seeds of
// generators made without one, and three range functions.
//
// Everything repeats from run to run: the default seeds follow a fixed series whose first value
// (29377) always goes to the global generator, and randomDouble draws from LibraryRand, which
// nothing else seeds. Game thread only.
#pragma once

#include <cstdint>

class MRandomLCG;

// The state of the default-seed series; starts at 1376312589.
extern uint32_t nextDefaultSeed;
// Advances the series and returns the new value (0 to 32767): ((s * 22695477 + 1) mod 2^32) >> 16,
// low 15 bits. The global generator is made first, so that it always takes the first value.
uint32_t takeDefaultSeed();

// The unnamed generator behind randomInt and randomFloat, seeded 29377. Made on first use (and by
// installScriptLib()) whatever the order of the calls; never deleted, and registered with no
// universe, so neither a collection nor a universe's end can take it away.
MRandomLCG& globalRandomGenerator();

// A number in [min, max) from a and b in either order; a when a equals b. A whole-number max at
// least 0.0001 above min is lowered by 0.0001, so that the integer part never reaches it. NaN
// bounds read as 0; when infinite bounds give no number, the result is min.
double randomDouble(double a, double b);
// min + (max - min) * the global generator's randF, a and b in either order. NaN bounds read
// as 0; when infinite bounds give no number, the result is min.
float randomFloat(float a, float b);
// An integer from min to max, both included, a and b in either order: min plus the global
// generator's draw modulo the range size; over the full 32-bit range, min plus the raw draw.
// The foundation's randomInt (BuiltInLibrary, base/hooks.h) reaches it once installScriptLib()
// has run, as the machine's random numbers reach randomDouble.
int libraryRandomInt(int a, int b);

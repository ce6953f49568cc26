// MRandomLCG: the minimal-standard linear congruential generator (multiplier 16807, modulus
// 2^31 - 1), script class "MRandomLCG". Its state is the last value produced; "seed" reads it.
#pragma once

#include <cstdint>

#include "scriptlib/MRandomGenerator.h"

class MRandomLCG : public MRandomGenerator {
public:
    // Named or unnamed, seeded with the next default seed.
    MRandomLCG();
    explicit MRandomLCG(const TString& name);
    // Unnamed, seeded with seed.
    explicit MRandomLCG(int32_t seed);

    // One step of the generator from state s, in signed 32-bit arithmetic: for s above 127773
    // Schrage's split keeps 16807 * s within 32 bits; otherwise the product is reduced with the
    // remainder taking the sign of s (a seed of 0 stays 0; a negative seed gives negative states).
    static int32_t step(int32_t s);

    // The state becomes the seed unchanged.
    void setSeed(int32_t seed) override;
    // The state advances one step; the new state, read as unsigned.
    uint32_t randI() override;
    uint32_t seedValue() const override { return static_cast<uint32_t>(state); }

    // The last value produced; the seed right after setSeed.
    int32_t state = 0;
};

// The creator behind the type name "MRandomLCG": a generator with that object name and the next
// default seed.
TKelnoVar* createMRandomLCG(const TString& name);

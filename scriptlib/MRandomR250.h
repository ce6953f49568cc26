// MRandomR250: the R250 shift-register generator (x[n] = x[n-250] XOR x[n-147]), script class
// "MRandomR250", seeded from the linear congruential generator. "seed" reads the last seed given,
// which drawing does not change.
#pragma once

#include <cstdint>

#include "scriptlib/MRandomGenerator.h"

class MRandomR250 : public MRandomGenerator {
public:
    static constexpr int tableSize = 250;

    // Named or unnamed, seeded with the next default seed.
    MRandomR250();
    explicit MRandomR250(const TString& name);
    // Unnamed, seeded with seed.
    explicit MRandomR250(int32_t seed);

    // Fills the register from the linear congruential sequence that starts at seed, then sets one
    // bit on a diagonal of 32 words so that the words are linearly independent.
    void setSeed(int32_t seed) override;
    // A 31-bit value.
    uint32_t randI() override;
    uint32_t seedValue() const override { return static_cast<uint32_t>(seed); }

    // The value last given to setSeed.
    int32_t seed = 0;
    uint32_t table[tableSize] = {};
    // The next word to produce, 0 to 249.
    int32_t index = 0;
};

// The creator behind the type name "MRandomR250": a generator with that object name and the next
// default seed.
TKelnoVar* createMRandomR250(const TString& name);

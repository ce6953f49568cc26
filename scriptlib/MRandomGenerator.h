// MRandomGenerator: the base of the script objects that produce pseudo-random numbers. Scripts
// make them by type name ("MRandomLCG", "MRandomR250"), set and read their seed, draw integers
// and floats, and destroy them; the universe's collector frees the ones scripts no longer reach.
//
// A generator is a native script object (value kind object) with the class table of its class.
// Sequences depend only on the seed, so a script that seeds a generator gets the same numbers in
// every run; a generator made without a seed takes the next of a fixed series of default seeds
// (scriptlib/RandomGenerators.h).
#pragma once

#include <cstdint>

#include "script/TStaticVar.h"

class MRandomGenerator : public TStaticVar {
public:
    // Native, value kind object, text = name; the class table is set by each generator.
    explicit MRandomGenerator(const TString& name);

    // Restarts the sequence from seed.
    virtual void setSeed(int32_t seed) = 0;
    // The next value; a generator with a valid seed never exceeds 2^31 - 1.
    virtual uint32_t randI() = 0;
    // randI() times 2^-31 in float: in [0, 1] for a valid seed (a draw within 64 of 2^31 rounds
    // to exactly 1).
    virtual float randF();

    // What the script property "seed" reads: the generator's current state or last seed.
    virtual uint32_t seedValue() const = 0;

protected:
    // setSeed with the next default seed (a generator made without a seed).
    void seedWithDefault();
};

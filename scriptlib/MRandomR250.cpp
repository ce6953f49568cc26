#include "scriptlib/MRandomR250.h"

#include "script/TObjectCreator.h"
#include "scriptlib/MRandomGeneratorProperties.h"
#include "scriptlib/MRandomLCG.h"

MRandomR250::MRandomR250() : MRandomR250(TString()) {}

MRandomR250::MRandomR250(const TString& name) : MRandomGenerator(name) {
    classTable = MRandomGeneratorProperties::r250Table();
    seedWithDefault();
}

MRandomR250::MRandomR250(int32_t seed) : MRandomGenerator(TString()) {
    classTable = MRandomGeneratorProperties::r250Table();
    setSeed(seed);
}

void MRandomR250::setSeed(int32_t newSeed) {
    seed = newSeed;
    index = 0;
    // The seeding sequence is the plain generator step; no generator object is needed for it.
    int32_t s = newSeed;
    for (uint32_t& word : table) {
        s = MRandomLCG::step(s);
        word = static_cast<uint32_t>(s);
    }
    for (uint32_t& word : table) {
        s = MRandomLCG::step(s);
        if (static_cast<uint32_t>(s) > 0x40000000u) word |= 0x80000000u;
    }
    uint32_t mask = 0xFFFFFFFFu;
    uint32_t bit = 0x80000000u;
    for (int k = 0; k < 32; ++k) {
        uint32_t& word = table[3 + 7 * k];
        word = (word & mask) | bit;
        mask >>= 1;
        bit >>= 1;
    }
}

uint32_t MRandomR250::randI() {
    // index stays in 0..249 (only this class moves it), but a value written from outside must not
    // reach past the table.
    int32_t i = (index >= 0 && index < tableSize) ? index : 0;
    const int32_t j = i > 146 ? i - 147 : i + 103;
    table[i] ^= table[j];
    const uint32_t result = table[i] >> 1;
    index = i == tableSize - 1 ? 0 : i + 1;
    return result;
}

TKelnoVar* createMRandomR250(const TString& name) {
    return new MRandomR250(name);
}

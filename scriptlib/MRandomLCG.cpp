#include "scriptlib/MRandomLCG.h"

#include "script/TObjectCreator.h"
#include "scriptlib/MRandomGeneratorProperties.h"

MRandomLCG::MRandomLCG() : MRandomLCG(TString()) {}

MRandomLCG::MRandomLCG(const TString& name) : MRandomGenerator(name) {
    classTable = MRandomGeneratorProperties::lcgTable();
    seedWithDefault();
}

MRandomLCG::MRandomLCG(int32_t seed) : MRandomGenerator(TString()) {
    classTable = MRandomGeneratorProperties::lcgTable();
    setSeed(seed);
}

int32_t MRandomLCG::step(int32_t s) {
    constexpr int32_t modulus = 2147483647;
    if (s > 127773) {
        const int32_t q = s / 127773;
        const int32_t r = s % 127773;
        int32_t next = 16807 * r - 2836 * q;  // both products stay below 2^31
        if (next <= 0) next += modulus;
        return next;
    }
    // 16807 * s fits in 32 bits for -127773 <= s <= 127773; below that (negative seeds only) the
    // product wraps as 32-bit arithmetic does, computed unsigned so that it is defined.
    const auto product = static_cast<int32_t>(16807u * static_cast<uint32_t>(s));
    return product % modulus;
}

void MRandomLCG::setSeed(int32_t seed) {
    state = seed;
}

uint32_t MRandomLCG::randI() {
    state = step(state);
    return static_cast<uint32_t>(state);
}

TKelnoVar* createMRandomLCG(const TString& name) {
    return new MRandomLCG(name);
}

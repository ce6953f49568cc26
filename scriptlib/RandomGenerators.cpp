#include "scriptlib/RandomGenerators.h"

#include <cmath>

#include "base/TList.h"
#include "base/hooks.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "scriptlib/LibraryRand.h"
#include "scriptlib/MRandomLCG.h"
#include "vm/hooks.h"

uint32_t nextDefaultSeed = 1376312589u;

namespace {

uint32_t advanceDefaultSeed() {
    nextDefaultSeed = ((nextDefaultSeed * 22695477u + 1u) >> 16) & 0x7FFFu;
    return nextDefaultSeed;
}

MRandomLCG* makeGlobalGenerator() {
    // Seeded here rather than through takeDefaultSeed, which would come back to this function.
    auto* generator = new MRandomLCG(static_cast<int32_t>(advanceDefaultSeed()));
    // Made while a universe exists, it would be listed for that universe's collector, which
    // deletes what scripts do not reach. It belongs to the library instead.
    if (TScriptUniverse* universe = generator->universe; universe && universe->nativeObjects) {
        TList* list = universe->nativeObjects;
        if (list->get(generator->nativeIndex) == generator) {
            list->set(generator->nativeIndex, nullptr);
        } else {
            list->remove(generator);
        }
    }
    generator->universe = nullptr;
    generator->nativeIndex = -1;
    return generator;
}

double readBound(double value) {
    return std::isnan(value) ? 0.0 : value;
}

}  // namespace

uint32_t takeDefaultSeed() {
    globalRandomGenerator();
    return advanceDefaultSeed();
}

MRandomLCG& globalRandomGenerator() {
    // A function-local static: the first caller, from whichever unit, makes it. Never deleted,
    // because engine code may draw while other statics are torn down at exit.
    static MRandomLCG* const generator = makeGlobalGenerator();
    return *generator;
}

double randomDouble(double a, double b) {
    a = readBound(a);
    b = readBound(b);
    if (a == b) return a;
    const double low = a < b ? a : b;
    double high = a < b ? b : a;
    if (low + 0.0001 < high && high == std::floor(high + 0.0001)) high -= 0.0001;
    const double result = low + (high - low) * libraryRand() * (1.0 / 2147483648.0);
    return std::isnan(result) ? low : result;
}

float randomFloat(float a, float b) {
    if (std::isnan(a)) a = 0.0f;
    if (std::isnan(b)) b = 0.0f;
    const float low = a < b ? a : b;
    const float high = a < b ? b : a;
    const float result = low + (high - low) * globalRandomGenerator().randF();
    return std::isnan(result) ? low : result;
}

int libraryRandomInt(int a, int b) {
    const int low = a < b ? a : b;
    const int high = a < b ? b : a;
    // Counted unsigned: the size of the full range, 2^32, wraps to 0.
    const uint32_t size = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
    const uint32_t draw = globalRandomGenerator().randI();
    const uint32_t offset = size == 0 ? draw : draw % size;
    return static_cast<int>(static_cast<uint32_t>(low) + offset);
}

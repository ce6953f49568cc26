/*
 * Keeps one table of function pointers and sends each call through it, falling back to a default
 * while the pointer is null.
 */
#include "base/LibraryHooks.h"

#include <cstdint>

#include "base/MathUtil.h"

namespace {
LibraryHooks hooks;
}  // namespace

LibraryHooks& libraryHooks() {
    return hooks;
}

void resetLibraryHooks() {
    hooks = LibraryHooks();
}

int randomInt(int a, int b) {
    if (hooks.randomInt) return hooks.randomInt(a, b);
    const int64_t low = a < b ? a : b;
    const int64_t high = a < b ? b : a;
    // The range can hold 2^32 values, so it is counted in 64 bits.
    const uint64_t size = uint64_t(high - low) + 1;
    // For a = 5 and b = 3, low is 3 and size is 3; a generator value of 7 gives 3 + 7 % 3 = 4.
    return static_cast<int>(low + int64_t(randomNextSeed() % size));
}

void* newRegion() {
    return hooks.newRegion ? hooks.newRegion() : nullptr;
}

void regionAddRect(void* region, double left, double top, double width, double height) {
    // A null region, which newRegion gives without a hook, is ignored here.
    if (hooks.regionAddRect && region) hooks.regionAddRect(region, left, top, width, height);
}

void deleteRegion(void* region) {
    if (hooks.deleteRegion && region) hooks.deleteRegion(region);
}

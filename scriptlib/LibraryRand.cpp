/*
 * Fills the 31-word state in the constructor, then updates one word in place per draw, with all
 * callers of libraryRand() sharing one generator.
 */
#include "scriptlib/LibraryRand.h"

LibraryRand::LibraryRand() {
    int64_t word = 1;
    state_[0] = 1;
    for (int i = 1; i < degree; ++i) {
        // 16807 * word mod (2^31 - 1) without leaving 32 bits.
        const int64_t hi = word / 127773;
        const int64_t lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        // For word 127773, hi is 1 and lo 0, giving -2836, which becomes 2147480811.
        if (word < 0) word += 2147483647;
        state_[i] = static_cast<uint32_t>(word);
    }
    for (int i = 0; i < degree * 10; ++i) next();
}

int32_t LibraryRand::next() {
    // Unsigned addition supplies the mod 2^32.
    const uint32_t value = state_[front_] += state_[rear_];
    front_ = front_ == degree - 1 ? 0 : front_ + 1;
    rear_ = rear_ == degree - 1 ? 0 : rear_ + 1;
    return static_cast<int32_t>(value >> 1);
}

int32_t libraryRand() {
    static LibraryRand generator;
    return generator.next();
}

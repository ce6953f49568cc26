// Stand-ins for local players in the tests of folders below player/: the seams there take a
// TPlayer*, a class those folders see only declared, so they never look inside one. A test that
// only checks which player a seam was handed gives it a token: a distinct, suitably aligned
// address that no object lives at, typed as TPlayer*. Never dereference one (nor hand it to a
// provider that would).
#pragma once

#include <cassert>
#include <cstddef>

class TPlayer;

namespace testing_support {

inline constexpr int kPlayerTokens = 4;

// Token n (0 to kPlayerTokens - 1); the same n gives the same token.
inline TPlayer* playerToken(int n) {
    struct alignas(std::max_align_t) Slot {
        unsigned char bytes[alignof(std::max_align_t)];
    };
    static Slot slots[kPlayerTokens];
    assert(n >= 0 && n < kPlayerTokens);
    return reinterpret_cast<TPlayer*>(&slots[n]);
}

}  // namespace testing_support

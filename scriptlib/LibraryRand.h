// LibraryRand: the built-in library's own counterpart of the C library's rand(): values 0 to
// 2^31 - 1 from the same fixed start in every run. The additive feedback generator of degree 31
// (x[n] = x[n-31] + x[n-3] mod 2^32, the low bit dropped), started from seed 1 through 16807
// steps and 310 discarded draws, gives exactly the values an unseeded rand() gives on the
// platform's C library; being private, no other code's srand() changes what scripts see.
#pragma once

#include <cstdint>

class LibraryRand {
public:
    LibraryRand();
    // 0 to 2147483647.
    int32_t next();

private:
    static constexpr int degree = 31;
    static constexpr int separation = 3;
    uint32_t state_[degree];
    int front_ = separation;
    int rear_ = 0;
};

// The next value of the process-wide LibraryRand (game thread only).
int32_t libraryRand();

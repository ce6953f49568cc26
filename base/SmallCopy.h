// copyBytes: memcpy for the short runs that packets and texts mostly are. Up to 32 bytes it copies
// with a few fixed-size moves the compiler keeps inline (overlapping at the end), which saves the
// library call that dominates copies of a few dozen bytes; longer runs go to memcpy. The two
// ranges must not overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline void copyBytes(char* to, const char* from, size_t count) {
    if (count > 32) {
        std::memcpy(to, from, count);
    } else if (count >= 16) {
        char head[16], tail[16];
        std::memcpy(head, from, 16);
        std::memcpy(tail, from + count - 16, 16);
        std::memcpy(to, head, 16);
        std::memcpy(to + count - 16, tail, 16);
    } else if (count >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + count - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + count - 8, &tail, 8);
    } else if (count >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + count - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + count - 4, &tail, 4);
    } else {
        for (size_t i = 0; i < count; ++i) to[i] = from[i];
    }
}

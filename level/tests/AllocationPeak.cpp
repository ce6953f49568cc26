#include "level/tests/AllocationPeak.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> held{0};
std::atomic<size_t> base{0};
std::atomic<size_t> peak{0};

void* allocate(size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block) std::abort();  // the tests' own allocator: nothing to report to
    const size_t now = held.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
    size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return block;
}

void release(void* block) {
    if (!block) return;
    held.fetch_sub(malloc_usable_size(block));
    std::free(block);
}

}  // namespace

// Every plain form, so that no block is made by one allocator and freed by the other (the
// aligned forms are left to the library, which pairs them itself).
void* operator new(size_t size) {
    return allocate(size);
}
void* operator new[](size_t size) {
    return allocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, size_t) noexcept {
    release(block);
}
void operator delete[](void* block, size_t) noexcept {
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    release(block);
}

namespace allocation_peak {

void reset() {
    base = held.load();
    peak = held.load();
}

size_t peakSinceReset() {
    const size_t b = base.load();
    const size_t p = peak.load();
    return p > b ? p - b : 0;
}

}  // namespace allocation_peak

// Counts every allocation of the program, so that a loop can tell how many it made: include it in
// exactly one source file of a benchmark program (it replaces the global operator new and delete).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

// (GCC takes the free below for a mismatch once it inlines these into code that calls new.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
size_t allocationCount = 0;
}  // namespace

void* operator new(size_t size) {
    ++allocationCount;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

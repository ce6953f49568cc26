// Counts every malloc, calloc and realloc of the program (the C libraries' allocations included,
// which the operator-new counter of AllocationCounting.h does not see), and reports the count per
// iteration as the counter "allocs". Include it in exactly one source file of a benchmark program.
// Large blocks stay in the heap (no mmap, no trimming), so that timings do not include the page
// faults of blocks handed back to the system after every iteration.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstddef>

namespace {
std::atomic<long> allocationCount{0};
}

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
}

namespace {

[[maybe_unused]] const bool allocatorFixed = [] {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
}();

// Counts the allocations made while it lives and reports them per iteration.
class AllocationMeter {
public:
    explicit AllocationMeter(benchmark::State& state) : state_(state), start_(allocationCount.load()) {}
    ~AllocationMeter() {
        const long used = allocationCount.load() - start_;
        state_.counters["allocs"] =
            benchmark::Counter(static_cast<double>(used) / static_cast<double>(state_.iterations()));
    }

private:
    benchmark::State& state_;
    long start_;
};

}  // namespace

// Cost of bracketing a place with a profiler section.
//
// - Off: an enter/leave pair through PROFILE_SECTION while profiling is off (the state after
//   start-up). Goal: at most 3 ns per pair.
// - On: the same pair while profiling runs, at top level and nested inside a measured section
//   (the usual case of a drawing operation), against a pair of clock_gettime(CLOCK_MONOTONIC)
//   calls, the reference. Goal: at most 2 times the reference.
#include <benchmark/benchmark.h>

#include <ctime>

#include "base/Profiler.h"

namespace {

void profiledPlace() {
    PROFILE_SECTION("Bench_Place");
    benchmark::ClobberMemory();
}

void BM_ProfilerPairOff(benchmark::State& state) {
    for (auto _ : state) profiledPlace();
}
BENCHMARK(BM_ProfilerPairOff);

// Runs the pair on a profiler of its own that measures, installed as the global one.
class RunningProfiler {
public:
    RunningProfiler() : saved_(globalProfiler) {
        globalProfiler = &profiler_;
        profiler_.requestProfiling(true);
        profiledPlace();  // the request takes effect after this top-level pair
    }
    ~RunningProfiler() { globalProfiler = saved_; }

private:
    ProfilerData profiler_;
    ProfilerData* saved_;
};

void BM_ProfilerPairOnTopLevel(benchmark::State& state) {
    RunningProfiler running;
    for (auto _ : state) profiledPlace();
}
BENCHMARK(BM_ProfilerPairOnTopLevel);

void BM_ProfilerPairOnNested(benchmark::State& state) {
    RunningProfiler running;
    static ProfilerRootData outer("Bench_Outer");
    ProfilerGuard guard(outer);
    for (auto _ : state) profiledPlace();
}
BENCHMARK(BM_ProfilerPairOnNested);

void BM_ClockGettimePair(benchmark::State& state) {
    for (auto _ : state) {
        timespec a, b;
        clock_gettime(CLOCK_MONOTONIC, &a);
        benchmark::DoNotOptimize(a);
        clock_gettime(CLOCK_MONOTONIC, &b);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_ClockGettimePair);

}  // namespace

// Timing for rows that run their side and a reference in turn: the thread's CPU time, the median
// of the rounds' figures and the rounds themselves (pairs made under the same load hold better on
// a shared machine than two separate rows).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace bench {

inline double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The upper median; 0 for none.
inline double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Our side and the reference in turn, perRound runs of each a round (one round an iteration of
// the state), in thread CPU time: counters "ours_us" and "ref_us" (medians per run) and "ratio"
// (the median of the rounds' ratios, ours / reference).
template <typename Ours, typename Reference>
void runPairedRounds(benchmark::State& state, int perRound, Ours ours, Reference reference) {
    std::vector<double> oursTimes, refTimes, ratios;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        for (int i = 0; i < perRound; ++i) ours();
        const double t1 = threadSeconds();
        for (int i = 0; i < perRound; ++i) reference();
        const double t2 = threadSeconds();
        oursTimes.push_back((t1 - t0) / perRound);
        refTimes.push_back((t2 - t1) / perRound);
        if (t2 > t1) ratios.push_back((t1 - t0) / (t2 - t1));
    }
    state.counters["ours_us"] = medianOf(oursTimes) * 1e6;
    state.counters["ref_us"] = medianOf(refTimes) * 1e6;
    state.counters["ratio"] = medianOf(ratios);
}

}  // namespace bench

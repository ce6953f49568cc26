// Timing for rows that run their side and a reference in turn: the thread's CPU time, and the
// median of the rounds' figures (pairs made under the same load hold better on a shared machine
// than two separate rows).
#pragma once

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

}  // namespace bench

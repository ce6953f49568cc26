/*
 * Holds a hand-set time and serves it as the engine's clock source from construction to
 * destruction.
 */
#include "testing/ControllableClock.h"

#include <cmath>

namespace testing_support {

ControllableClock::ControllableClock() : ControllableClock(getStartTime()) {}

// now_ is declared before previous_, so the time is set before this clock is installed.
ControllableClock::ControllableClock(double absoluteSeconds)
    : now_(absoluteSeconds), previous_(setClockSource(this)) {}

ControllableClock::~ControllableClock() {
    setClockSource(previous_);
}

void ControllableClock::setSinceStart(double seconds) {
    now_ = getStartTime() + seconds;
}

int64_t ControllableClock::unixTime() {
    double seconds = std::floor(now_ + kUnixTimeOf2001);
    if (std::isnan(seconds)) return 0;
    // Casting a double outside int64_t's range is undefined, so values near its limits (about
    // 9.22e18) are clamped first.
    if (seconds >= 9.2e18) return INT64_MAX;
    if (seconds <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(seconds);
}

}  // namespace testing_support

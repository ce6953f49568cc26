// A clock that tests set and advance by hand. While it lives it is the source of every engine
// clock (getAbsoluteTime, getTickCount, getUnixTime, getSecondsOfDay); its destructor puts
// back the source that was installed before it.
#pragma once

#include <cstdint>

#include "base/Clock.h"

namespace testing_support {

class ControllableClock : public ClockSource {
public:
    // Starts at the program's start time, so getTickCount reads 0.
    ControllableClock();
    explicit ControllableClock(double absoluteSeconds);
    ~ControllableClock() override;
    ControllableClock(const ControllableClock&) = delete;
    ControllableClock& operator=(const ControllableClock&) = delete;

    // Seconds since 2001-01-01 00:00 UTC.
    void setAbsoluteTime(double seconds) { now_ = seconds; }
    // The absolute time `seconds` after the program's start time.
    void setSinceStart(double seconds);
    // Calendar seconds since 1970-01-01 00:00 UTC.
    void setUnixTime(double seconds) { now_ = seconds - kUnixTimeOf2001; }
    void advance(double seconds) { now_ += seconds; }
    void advanceMilliseconds(double milliseconds) { now_ += milliseconds / 1000.0; }

    double absoluteTime() override { return now_; }
    // The absolute time on the calendar, rounded down to whole seconds.
    int64_t unixTime() override;

private:
    double now_;
    ClockSource* previous_;
};

}  // namespace testing_support

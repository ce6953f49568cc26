// The engine's clocks.
//
// getAbsoluteTime is the clock of timers, timeouts, profiling and the file caches: seconds
// since 1 January 2001, 00:00 UTC, as a double. It is the wall clock read once at start-up
// plus a monotonic clock, so setting the system clock never moves a timer. getTickCount
// counts milliseconds from the moment the program was loaded.
//
// Every clock reads through one ClockSource, which tests replace (testing/ControllableClock.h).
#pragma once

#include <cstdint>

// Seconds between 1970-01-01 and 2001-01-01, both UTC.
constexpr double kUnixTimeOf2001 = 978307200.0;

class ClockSource {
public:
    virtual ~ClockSource() = default;
    // Seconds since 2001-01-01 00:00 UTC.
    virtual double absoluteTime() = 0;
    // Calendar seconds since 1970-01-01 00:00 UTC.
    virtual int64_t unixTime() = 0;
};

// Installs `source` for every clock; null puts the real clocks back. Returns the source that
// was installed before (null when it was the real one). The caller keeps `source` alive
// while it is installed.
ClockSource* setClockSource(ClockSource* source);

// Seconds since 2001-01-01 00:00 UTC.
double getAbsoluteTime();
// The absolute time taken when the program was loaded; the origin of getTickCount.
double getStartTime();
// Milliseconds since the start time, truncated, modulo 2^32 (it wraps after about 49.7 days).
uint32_t getTickCount();
// Calendar seconds since 1970-01-01 00:00 UTC.
int64_t getUnixTime();
// Seconds since midnight UTC, 0 to 86399.
int32_t getSecondsOfDay();

// A packed DOS date and time (the time stamp of a zip archive member) read as local time,
// in calendar seconds; -1 when the platform cannot represent it.
int64_t dosDateTimeToUnix(uint32_t packed);

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "base/Clock.h"
#include "testing/ControllableClock.h"

// Everything below is local to this file (the tests build in unity batches).
namespace clock_test {

using testing_support::ControllableClock;

TEST(Clock, TickCountFollowsTheSourceAndTruncates) {
    ControllableClock clock;
    EXPECT_EQ(getTickCount(), 0u);
    clock.setSinceStart(0.0019999);
    EXPECT_EQ(getTickCount(), 1u);
    clock.setSinceStart(0.5);
    EXPECT_EQ(getTickCount(), 500u);
    clock.advanceMilliseconds(250);
    EXPECT_EQ(getTickCount(), 750u);
}

TEST(Clock, TickCountWrapsModulo2To32) {
    ControllableClock clock;
    clock.setSinceStart(4294967.296 + 0.0055);  // 2^32 ms and 5.5 ms
    EXPECT_EQ(getTickCount(), 5u);
    clock.setSinceStart(3 * 4294967.296 + 1.0);
    EXPECT_EQ(getTickCount(), 1000u);
    clock.setSinceStart(-0.0015);  // a source set before the start: counts back from 2^32
    EXPECT_EQ(getTickCount(), 4294967295u);

    clock.setAbsoluteTime(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(getTickCount(), 0u);
    clock.setAbsoluteTime(std::numeric_limits<double>::infinity());
    EXPECT_EQ(getTickCount(), 0u);
    clock.setAbsoluteTime(1e300);
    getTickCount();  // any value; it must not overflow
}

TEST(Clock, CalendarTimeFromTheSource) {
    ControllableClock clock(0.0);
    EXPECT_EQ(getAbsoluteTime(), 0.0);
    EXPECT_EQ(getUnixTime(), 978307200) << "the absolute clock counts from 2001-01-01 UTC";

    clock.setUnixTime(3 * 86400 + 3661.7);
    EXPECT_EQ(getUnixTime(), 3 * 86400 + 3661);
    EXPECT_EQ(getSecondsOfDay(), 3661);
    EXPECT_NEAR(getAbsoluteTime(), 3 * 86400 + 3661.7 - 978307200.0, 1e-6);

    clock.setUnixTime(-1);
    EXPECT_EQ(getSecondsOfDay(), 86399) << "before 1970 the seconds of the day stay in range";
}

TEST(Clock, ControllableClocksNestAndRestore) {
    double realBefore = getAbsoluteTime();
    {
        ControllableClock outer(100.0);
        {
            ControllableClock inner(200.0);
            EXPECT_EQ(getAbsoluteTime(), 200.0);
        }
        EXPECT_EQ(getAbsoluteTime(), 100.0);
        outer.advance(2.5);
        EXPECT_EQ(getAbsoluteTime(), 102.5);
    }
    double realAfter = getAbsoluteTime();
    EXPECT_GE(realAfter, realBefore) << "the real clock is back and never runs backwards";
    EXPECT_GE(realAfter, getStartTime());
}

TEST(Clock, RealClockCountsFrom2001) {
    double unixNow =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The real absolute clock is the wall clock of start-up plus monotonic time, so it agrees
    // with the wall clock unless the system clock was set meanwhile.
    EXPECT_NEAR(getAbsoluteTime(), unixNow - kUnixTimeOf2001, 3600.0);
    EXPECT_NEAR(static_cast<double>(getUnixTime()), unixNow, 5.0);
}

namespace {

// Sets TZ for the lifetime of the object and restores what was there.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

int64_t localSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

}  // namespace

TEST(Clock, DosDateTimeIsLocalTime) {
    const uint32_t start1980 = (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
    const uint32_t summer2020 = (40u << 25) | (6u << 21) | (15u << 16) | (13u << 11) | (45u << 5) | 29u;

    struct Zone {
        const char* tz;
        int64_t expected1980, expectedSummer;
    };
    const Zone zones[] = {
        {"UTC0", 315532800, 1592228758},
        {"EST5", 315532800 + 5 * 3600, 1592228758 + 5 * 3600},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 315532800 - 3600, 1592228758 - 2 * 3600},  // summer time in June
    };
    for (const Zone& z : zones) {
        ScopedTimeZone zone(z.tz);
        EXPECT_EQ(dosDateTimeToUnix(start1980), localSeconds(1980, 1, 1, 0, 0, 0)) << z.tz;
        EXPECT_EQ(dosDateTimeToUnix(start1980), z.expected1980) << z.tz;
        EXPECT_EQ(dosDateTimeToUnix(summer2020), z.expectedSummer) << z.tz;
    }
    {
        // Out-of-range fields (month 0, hour 31) are normalised by the library, never trusted.
        ScopedTimeZone zone("UTC0");
        EXPECT_EQ(dosDateTimeToUnix(0), localSeconds(1980, 0, 0, 0, 0, 0));
        dosDateTimeToUnix(0xFFFFFFFFu);
    }
}

}  // namespace clock_test

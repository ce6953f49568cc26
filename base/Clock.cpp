#include "base/Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

namespace {

// The real clock: the wall clock is read once, and from then on only the monotonic clock moves
// the absolute time forward.
class RealClock final : public ClockSource {
public:
    RealClock()
        : wallAtStart_(
              std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
              kUnixTimeOf2001),
          monotonicAtStart_(std::chrono::steady_clock::now()) {}

    double absoluteTime() override {
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - monotonicAtStart_;
        return wallAtStart_ + elapsed.count();
    }

    int64_t unixTime() override { return static_cast<int64_t>(std::time(nullptr)); }

private:
    const double wallAtStart_;
    const std::chrono::steady_clock::time_point monotonicAtStart_;
};

RealClock& realClock() {
    static RealClock clock;
    return clock;
}

std::atomic<ClockSource*> g_source{nullptr};

ClockSource& currentSource() {
    ClockSource* source = g_source.load(std::memory_order_acquire);
    return source ? *source : realClock();
}

const double& startTime() {
    static const double start = realClock().absoluteTime();
    return start;
}

// Takes the start time while the program loads, before the entry point.
[[maybe_unused]] const double& g_startTimeAtLoad = startTime();

}  // namespace

ClockSource* setClockSource(ClockSource* source) {
    return g_source.exchange(source, std::memory_order_acq_rel);
}

double getAbsoluteTime() {
    return currentSource().absoluteTime();
}

double getStartTime() {
    return startTime();
}

uint32_t getTickCount() {
    double ms = std::trunc((getAbsoluteTime() - startTime()) * 1000.0);
    if (!std::isfinite(ms)) return 0;
    double wrapped = std::fmod(ms, 4294967296.0);
    if (wrapped < 0) wrapped += 4294967296.0;
    return static_cast<uint32_t>(wrapped);
}

int64_t getUnixTime() {
    return currentSource().unixTime();
}

int32_t getSecondsOfDay() {
    int64_t seconds = getUnixTime() % 86400;
    if (seconds < 0) seconds += 86400;
    return static_cast<int32_t>(seconds);
}

int64_t dosDateTimeToUnix(uint32_t packed) {
    // Every field mktime reads comes from the packed value; the library decides on daylight
    // saving time for that local moment.
    std::tm t{};
    t.tm_sec = static_cast<int>(packed & 0x1F) * 2;
    t.tm_min = static_cast<int>((packed >> 5) & 0x3F);
    t.tm_hour = static_cast<int>((packed >> 11) & 0x1F);
    t.tm_mday = static_cast<int>((packed >> 16) & 0x1F);
    t.tm_mon = static_cast<int>((packed >> 21) & 0x0F) - 1;
    t.tm_year = static_cast<int>((packed >> 25) & 0x7F) + 80;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

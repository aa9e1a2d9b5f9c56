/*
 * Turns one microsecond counter into every time reading. reset() picks the start epoch and zone
 * offset, advance() moves the counter, and the wall-clock readings add the counter to the start.
 * Local time is the epoch shifted by the offset and then broken down as UTC, so later conversions
 * do not consult the system's zone.
 */
#include "engine/Clock.h"

#include <cmath>
#include <ctime>

namespace engine {

Clock& Clock::instance() {
    static Clock clock;
    return clock;
}

void Clock::reset(Mode mode) {
    mode_ = mode;
    engineUs_ = 0;
    if (mode == Mode::Real) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        startEpoch_ = static_cast<int64_t>(now);
        zoneOffset_ = static_cast<int>(local.tm_gmtoff);
    } else {
        startEpoch_ = kVirtualStartEpoch;
        zoneOffset_ = 0;
    }
}

void Clock::advance(int64_t us) {
    if (us > 0) {
        engineUs_ += us;
    }
}

int64_t Clock::toMicros(double seconds) {
    // Written as a negation so that NaN gives 0 too, like zero and negative values.
    if (!(seconds > 0.0)) {
        return 0;
    }
    // Rounds to the nearest microsecond: 1/60 s becomes 16667, not 16666.
    return static_cast<int64_t>(std::llround(seconds * 1e6));
}

LocalTime Clock::localTimeOf(int64_t epochSeconds) const {
    // With an offset of 3600, epoch 0 reads as 01:00.
    const std::time_t shifted = static_cast<std::time_t>(epochSeconds + zoneOffset_);
    std::tm tm{};
    gmtime_r(&shifted, &tm);
    LocalTime out;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    out.weekday = tm.tm_wday;
    out.yearday = tm.tm_yday;
    return out;
}

std::string Clock::formatLocal(const char* format) const { return formatLocalOf(epochSeconds(), format); }

std::string Clock::formatLocalOf(int64_t epochSeconds, const char* format) const {
    const std::time_t shifted = static_cast<std::time_t>(epochSeconds + zoneOffset_);
    std::tm tm{};
    gmtime_r(&shifted, &tm);
    char buffer[128];
    // strftime returns 0 when the text does not fit the buffer, which gives an empty string.
    const size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, n);
}

int64_t Clock::processCpuMs() const {
    if (mode_ == Mode::Virtual) {
        return monotonicMs();
    }
    return static_cast<int64_t>(std::clock()) * 1000 / CLOCKS_PER_SEC;
}

} // namespace engine

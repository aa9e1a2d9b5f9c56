#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace localplatform {

// The platform's own time: the epoch seconds of its clock (the wall clock unless a test sets one) in
// one zone. Days (check-ins, referral figures, first-recharge windows) start at midnight in that zone.
class Calendar {
public:
    using Now = std::function<int64_t()>;

    Calendar() = default;
    Calendar(Now now, int zoneOffsetSeconds);

    int64_t now() const;
    int zoneOffset() const { return zoneOffset_; }

    // Days since 1970-01-01 in the zone.
    int64_t dayNumber(int64_t epochSeconds) const;
    int64_t today() const { return dayNumber(now()); }
    // The day as the number yyyymmdd, and the day's first second.
    int64_t dateId(int64_t epochSeconds) const;
    int64_t dayStart(int64_t dayNumber) const;
    int64_t dateIdOfDay(int64_t dayNumber) const { return dateId(dayStart(dayNumber)); }
    // Seconds left until the next midnight.
    int64_t secondsToNextDay() const;
    // "2026-01-01 10:00:00", or "2026-01-01" without the time.
    std::string text(int64_t epochSeconds, bool withTime = true) const;

    static int64_t systemNow();

private:
    Now now_;
    int zoneOffset_ = 0;
};

} // namespace localplatform

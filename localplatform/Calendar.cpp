/*
 * Turns epoch seconds into day numbers, yyyymmdd numbers and text by plain integer arithmetic. The
 * zone is one fixed offset, added before the division into days and subtracted again in dayStart.
 * Every day therefore lasts exactly 86400 seconds.
 */
#include "localplatform/Calendar.h"

#include <chrono>
#include <cstdio>

namespace localplatform {
namespace {

constexpr int64_t kDay = 86400;

// Rounds towards minus infinity where C++ division rounds towards zero: floorDiv(-1, 86400) is -1,
// so the second before the epoch falls on day -1, not day 0.
int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Civil date of a day count (days since 1970-01-01), proleptic Gregorian.
void civil(int64_t days, int& year, int& month, int& day) {
    // Counts from 1 March of year 0, which puts the leap day at the end of a year; each 400-year
    // era then has 146097 days.
    days += 719468;
    const int64_t era = floorDiv(days, 146097);
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close a March-based year, so they belong to the next calendar year.
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

} // namespace

Calendar::Calendar(Now now, int zoneOffsetSeconds)
    : now_(std::move(now))
    , zoneOffset_(zoneOffsetSeconds) {}

int64_t Calendar::systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t Calendar::now() const {
    return now_ ? now_() : systemNow();
}

int64_t Calendar::dayNumber(int64_t epochSeconds) const {
    return floorDiv(epochSeconds + zoneOffset_, kDay);
}

int64_t Calendar::dayStart(int64_t day) const {
    return day * kDay - zoneOffset_;
}

int64_t Calendar::dateId(int64_t epochSeconds) const {
    int y = 0, m = 0, d = 0;
    civil(dayNumber(epochSeconds), y, m, d);
    return static_cast<int64_t>(y) * 10000 + m * 100 + d;
}

int64_t Calendar::secondsToNextDay() const {
    // One clock reading serves both terms; at midnight exactly the result is 86400, never 0.
    const int64_t t = now();
    return dayStart(dayNumber(t) + 1) - t;
}

std::string Calendar::text(int64_t epochSeconds, bool withTime) const {
    int y = 0, m = 0, d = 0;
    const int64_t local = epochSeconds + zoneOffset_;
    civil(floorDiv(local, kDay), y, m, d);
    const int64_t s = local - floorDiv(local, kDay) * kDay;
    char buf[40];
    if (withTime) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, static_cast<int>(s / 3600),
                      static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    } else {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    }
    return buf;
}

} // namespace localplatform

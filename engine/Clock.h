#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace engine {

// Broken-down local time, as the client's time texts need it.
struct LocalTime {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4; // 0 = Sunday
    int yearday = 0; // 0..365
};

// The one clock of the program. Engine time is an integer count of microseconds advanced only by
// Director::step, so 50 steps of 0.02 s make exactly one second. Every timing rule of the client reads
// this clock: in tests all of its readings derive from the stepped engine time; in the desktop program
// the loop steps it by the measured real time, so the readings follow the wall clock.
class Clock {
public:
    enum class Mode { Virtual, Real };

    static Clock& instance();

    // The epoch at which virtual mode starts: 2026-01-01 00:00:00 UTC.
    static constexpr int64_t kVirtualStartEpoch = 1767225600;

    // Starts again at engine time 0. Virtual mode starts at a fixed epoch (2026-01-01 00:00:00 UTC) in
    // zone UTC; real mode reads the system's epoch and zone offset once, here.
    void reset(Mode mode = Mode::Virtual);
    Mode mode() const { return mode_; }

    // Engine time; advance() is for the director only.
    int64_t engineTimeUs() const { return engineUs_; }
    double engineSeconds() const { return static_cast<double>(engineUs_.load()) / 1e6; }
    void advance(int64_t us);
    static int64_t toMicros(double seconds);

    // Monotonic milliseconds: engine time in ms (timeouts, debounce, the toolkit's process clock).
    int64_t monotonicMs() const { return engineUs_ / 1000; }

    // Wall-clock readings: the start epoch plus the engine time.
    int64_t epochSeconds() const { return startEpoch_.load() + engineUs_.load() / 1000000; }
    int64_t epochMs() const { return startEpoch_.load() * 1000 + engineUs_.load() / 1000; }
    void setStartEpoch(int64_t epochSeconds) { startEpoch_ = epochSeconds; }

    // Local zone as an offset east of UTC in seconds.
    void setZoneOffset(int seconds) { zoneOffset_ = seconds; }
    int zoneOffset() const { return zoneOffset_; }
    LocalTime localTime() const { return localTimeOf(epochSeconds()); }
    LocalTime localTimeOf(int64_t epochSeconds) const;
    // strftime-style text of the current local time ("%Y-%m-%d %H:%M:%S" by default).
    std::string formatLocal(const char* format = "%Y-%m-%d %H:%M:%S") const;
    std::string formatLocalOf(int64_t epochSeconds, const char* format = "%Y-%m-%d %H:%M:%S") const;

    // Processor time of the process in ms; virtual mode derives it from engine time.
    int64_t processCpuMs() const;

private:
    Clock() = default;

    Mode mode_ = Mode::Virtual;
    // Atomic: the log lines of worker threads (downloads, unpacking) read the stamp while the main
    // thread steps the clock.
    std::atomic<int64_t> engineUs_ = 0;
    std::atomic<int64_t> startEpoch_ = kVirtualStartEpoch;
    std::atomic<int> zoneOffset_ = 0;
};

} // namespace engine

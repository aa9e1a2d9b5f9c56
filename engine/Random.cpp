/*
 * Hands out random numbers from one generator, with mutex_ guarding the generator and both queues
 * of scripted values. Integers and reals have separate queues, and a scripted value is returned
 * without advancing the generator.
 */
#include "engine/Random.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {
namespace {
// Used by both the constructor and reset, so that a reset replays the sequence of a fresh start.
constexpr uint64_t kStartSeed = 5489;
}

Random& Random::getInstance() {
    static Random instance;
    return instance;
}

Random::Random()
    : generator_(kStartSeed) {}

void Random::seed(uint64_t value) {
    std::lock_guard lock(mutex_);
    generator_.seed(value);
}

int64_t Random::integer(int64_t low, int64_t high) {
    // Both std::clamp and the distribution require low <= high.
    if (low > high) {
        std::swap(low, high);
    }
    std::lock_guard lock(mutex_);
    if (!scriptedIntegers_.empty()) {
        const int64_t value = scriptedIntegers_.front();
        scriptedIntegers_.pop_front();
        return std::clamp(value, low, high);
    }
    return std::uniform_int_distribution<int64_t>(low, high)(generator_);
}

double Random::real() {
    std::lock_guard lock(mutex_);
    if (!scriptedReals_.empty()) {
        const double value = scriptedReals_.front();
        scriptedReals_.pop_front();
        // Written as a negation so that NaN, for which the comparison is false, also becomes 0.
        if (!(value > 0.0)) {
            return 0.0;
        }
        // For 1 and above, gives the largest double below 1, which keeps the upper bound excluded.
        return value < 1.0 ? value : std::nextafter(1.0, 0.0);
    }
    // 53 random bits scaled into [0, 1): every value is exact and 1 is never reached.
    return static_cast<double>(generator_() >> 11) * 0x1.0p-53;
}

void Random::scriptIntegers(std::deque<int64_t> values) {
    std::lock_guard lock(mutex_);
    scriptedIntegers_ = std::move(values);
}

void Random::scriptReals(std::deque<double> values) {
    std::lock_guard lock(mutex_);
    scriptedReals_ = std::move(values);
}

void Random::reset() {
    std::lock_guard lock(mutex_);
    generator_.seed(kStartSeed);
    scriptedIntegers_.clear();
    scriptedReals_.clear();
}

} // namespace engine

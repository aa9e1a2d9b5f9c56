#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <random>

namespace engine {

// The one random generator the whole program shares. It starts from a fixed seed, so a run that never
// seeds it is repeatable; the client seeds it from the clock. Tests either fix the seed or script the
// next values outright.
class Random {
public:
    static Random& getInstance();

    void seed(uint64_t value);
    // A whole number in [low, high]; the bounds may come in either order.
    int64_t integer(int64_t low, int64_t high);
    // A real number in [0, 1).
    double real();

    // Test scripting: the next calls of integer() (clamped into their range) or real() (clamped into
    // [0, 1)) return these values in order before the generator is used again.
    void scriptIntegers(std::deque<int64_t> values);
    void scriptReals(std::deque<double> values);
    // Fixed start seed, no scripted values.
    void reset();

private:
    Random();

    std::mutex mutex_;
    std::mt19937_64 generator_;
    std::deque<int64_t> scriptedIntegers_;
    std::deque<double> scriptedReals_;
};

} // namespace engine

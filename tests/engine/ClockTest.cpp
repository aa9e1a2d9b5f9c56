/*
 * Checks the engine clock's exact time keeping and the queue that brings finished work to the main
 * thread. Both are shared instances, so each test resets or clears the one it uses before relying
 * on its state.
 */
#include "engine/Clock.h"
#include "engine/Completions.h"
#include "engine/Guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(Clock, FiftyStepsOfTwentyMillisecondsMakeExactlyOneSecond) {
    auto& clock = engine::Clock::instance();
    clock.reset();
    // Time is added in whole microseconds: 50 * 20,000 is exactly 1,000,000, with no rounding
    // error building up.
    for (int i = 0; i < 50; ++i) {
        clock.advance(engine::Clock::toMicros(0.02));
    }
    EXPECT_EQ(clock.engineTimeUs(), 1'000'000);
    EXPECT_EQ(clock.monotonicMs(), 1000);
}

TEST(Clock, WallReadingsFollowTheStartEpochAndZone) {
    auto& clock = engine::Clock::instance();
    clock.reset();
    clock.setStartEpoch(1767225600 + 23 * 3600 + 59 * 60 + 59); // 2026-01-01 23:59:59 UTC
    clock.setZoneOffset(5 * 3600 + 1800);                          // +05:30
    EXPECT_EQ(clock.formatLocal(), "2026-01-02 05:29:59");
    // Half a second past midnight UTC; epochSeconds() drops the fraction.
    clock.advance(engine::Clock::toMicros(1.5));
    EXPECT_EQ(clock.localTime().second, 0);
    EXPECT_EQ(clock.localTime().minute, 30);
    EXPECT_EQ(clock.epochSeconds(), 1767225600 + 86400);
}

TEST(Completions, RunsPostedWorkInArrivalOrderAndDefersWorkPostedWhileRunning) {
    auto& q = engine::Completions::instance();
    q.clear();
    std::vector<int> seen;
    q.post([&] {
        seen.push_back(1);
        q.post([&] { seen.push_back(3); });
    });
    q.post([&] { seen.push_back(2); });
    // One run takes only the work queued when it began, so 3 waits for the next.
    q.run();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    q.run();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(Completions, WorkerThreadPostsWakeTheWaitingMainThread) {
    auto& q = engine::Completions::instance();
    q.clear();
    int value = 0;
    std::thread worker([&] { q.post([&] { value = 42; }); });
    // The worker may post before or after this wait begins; both have to count.
    EXPECT_TRUE(q.waitForWork(std::chrono::seconds(5)));
    worker.join();
    q.run();
    EXPECT_EQ(value, 42);
}

TEST(Completions, AFaultyCompletionDoesNotStopTheOthers) {
    auto& q = engine::Completions::instance();
    q.clear();
    engine::setRethrowCallbackErrors(false);
    bool second = false;
    // With rethrowing off, run() contains this exception and goes on.
    q.post([] { throw std::runtime_error("boom"); });
    q.post([&] { second = true; });
    q.run();
    EXPECT_TRUE(second);
}

} // namespace

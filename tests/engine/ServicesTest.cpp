/*
 * Checks three engine services with shared state: random numbers, opening of addresses and host
 * lookup. That state outlives a test, so the tests that set a seed, a script, an answer or a
 * resolver put it back before they end, and those for Random and UrlOpener also reset it first.
 */
#include "engine/Dns.h"
#include "engine/Random.h"
#include "engine/UrlOpener.h"
#include "tests/engine/ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

namespace {

using namespace std::chrono_literals;

TEST(Random, TheSameSeedGivesTheSameSequence) {
    auto& random = engine::Random::getInstance();
    auto draw = [&] {
        std::vector<double> values;
        for (int i = 0; i < 20; ++i) {
            values.push_back(static_cast<double>(random.integer(1, 1000000)));
            values.push_back(random.real());
        }
        return values;
    };
    random.reset();
    random.seed(1767225600);
    const auto first = draw();
    random.seed(1767225600);
    EXPECT_EQ(draw(), first);
    random.seed(1767225601);
    EXPECT_NE(draw(), first);
    random.reset();
}

TEST(Random, ValuesStayInTheirRanges) {
    auto& random = engine::Random::getInstance();
    random.reset();
    std::set<int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const int64_t v = random.integer(1, 10);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 10);
        seen.insert(v);
        const double r = random.real();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        // Swapped bounds are accepted: 5 and -5 give a value from -5 to 5.
        const int64_t swapped = random.integer(5, -5);
        ASSERT_GE(swapped, -5);
        ASSERT_LE(swapped, 5);
    }
    // With 2000 even draws, the chance of missing one of ten values is about 10 x 0.9^2000,
    // practically zero.
    EXPECT_EQ(seen.size(), 10u) << "every value of a small range comes up";
    EXPECT_EQ(random.integer(7, 7), 7);
}

TEST(Random, ScriptedValuesComeFirstThenTheGeneratorResumes) {
    auto& random = engine::Random::getInstance();
    random.reset();
    // The generator's first value after a reset. The last check gets it again, which shows that
    // scripted values use up no generator draws.
    const int64_t unscripted = random.integer(0, 1 << 30);
    random.reset();
    random.scriptIntegers({3, 99, -4});
    // Reals must stay below 1 and not under 0, so 1.0 comes out smaller than 1 and -0.5 comes out
    // as 0.
    random.scriptReals({0.25, 1.0, -0.5});
    EXPECT_EQ(random.integer(1, 5), 3);
    EXPECT_EQ(random.integer(1, 5), 5) << "clamped into the asked range";
    EXPECT_EQ(random.integer(1, 5), 1);
    EXPECT_EQ(random.real(), 0.25);
    EXPECT_LT(random.real(), 1.0);
    EXPECT_EQ(random.real(), 0.0);
    EXPECT_EQ(random.integer(0, 1 << 30), unscripted);
    random.reset();
}

TEST(UrlOpener, RecordsEveryAddressAndAnswersAsConfigured) {
    auto& opener = engine::UrlOpener::getInstance();
    opener.reset();
    servicetest::LogCapture logs;
    EXPECT_TRUE(engine::openURL("https://pay.example/checkout?order=TX123&token=secret"));
    opener.setAnswer(false);
    EXPECT_FALSE(engine::openURL("market://details?id=app"));
    EXPECT_EQ(opener.requests(),
              (std::vector<std::string>{"https://pay.example/checkout?order=TX123&token=secret",
                                        "market://details?id=app"}));
    // The request list keeps the full address, while the log must not show the token's value.
    EXPECT_FALSE(logs.contains("secret"));
    opener.reset();
    EXPECT_TRUE(opener.requests().empty());
    // True again after the reset, so the configured false went away along with the list.
    EXPECT_TRUE(engine::openURL("https://a.example/"));
    opener.reset();
}

TEST(Dns, TheSystemLookupGivesIPv4TextOnly) {
    EXPECT_EQ(engine::resolve("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(engine::resolve("localhost"), "127.0.0.1");
    EXPECT_EQ(engine::resolve(""), std::nullopt);
    EXPECT_EQ(engine::resolve("::1"), std::nullopt);
}

TEST(Dns, AReplacedResolverAnswersUntilItIsRemoved) {
    std::vector<std::string> asked;
    // Captures the local list by reference, so the resolver must be removed before the test
    // returns.
    engine::setResolver([&](const std::string& host) -> std::optional<std::string> {
        asked.push_back(host);
        if (host == "gate.example") {
            return "203.0.113.7";
        }
        return std::nullopt;
    });
    EXPECT_EQ(engine::resolve("gate.example"), "203.0.113.7");
    // An empty answer from the replacement is final: the system lookup, which knows localhost, is
    // not tried.
    EXPECT_EQ(engine::resolve("localhost"), std::nullopt);
    EXPECT_EQ(asked, (std::vector<std::string>{"gate.example", "localhost"}));
    engine::setResolver(nullptr);
    EXPECT_EQ(engine::resolve("localhost"), "127.0.0.1");
}

TEST(Dns, ALookupThatHangsIsGivenUpAtTheLimit) {
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    // Owns a share of the gate, because the lookup given up after 30 ms still waits on it in the
    // background and may finish after the test has returned.
    auto hanging = [gate](const std::string&) -> std::optional<std::string> {
        std::unique_lock lock(gate->mutex);
        gate->cv.wait(lock, [&] { return gate->open; });
        return "198.51.100.1";
    };
    EXPECT_EQ(engine::resolveWithin("slow.example", hanging, 30ms), std::nullopt);
    {
        // Setting the flag under the lock keeps it from changing between the waiter's check and
        // its sleep, which would lose the wake-up.
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->cv.notify_all();
    // The gate stays open, so the same resolver now answers well inside the limit.
    EXPECT_EQ(engine::resolveWithin("fast.example", hanging, 5s), "198.51.100.1");
}

} // namespace

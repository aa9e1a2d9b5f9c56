/*
 * Checks how the base logger lays out lines, joins arguments, fills formats, resets and copes with
 * threads. The fixture sets the clock to a known moment, hangs in a sink that appends each line to
 * a vector, then installs the logger; the tests log something and read the vector back. Logger and
 * clock are shared by the whole process and the sink points into the fixture, so TearDown has to
 * take the sink out again. The vector has no lock: the thread test relies on the logger calling
 * the sink for one line at a time.
 */
#include "base/logger.h"

#include "engine/Clock.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::instance().reset();
        engine::Clock::instance().setStartEpoch(1767225600 + 3 * 3600 + 4 * 60 + 5); // 2026-01-01 03:04:05
        base::Logger::instance().setSink([this](std::string_view line) { lines.emplace_back(line); });
        base::Logger::instance().install();
    }
    void TearDown() override {
        base::Logger::instance().reset();
        base::Logger::instance().setSink(nullptr);
    }
    // The message part of the last line, after "[stamp] [LEVEL] [file:line] ".
    std::string message() const {
        const std::string& l = lines.back();
        size_t pos = 0;
        // Each turn lands just behind one "] "; the space inside the stamp does not match. With an
        // empty message pos ends at the line's length, for which substr gives an empty string. At
        // least one line with the full prefix must have arrived.
        for (int i = 0; i < 3; ++i) {
            pos = l.find("] ", pos) + 2;
        }
        return l.substr(pos);
    }
    std::vector<std::string> lines;
};

TEST_F(LoggerTest, LineLayoutCarriesStampLevelAndCallerPosition) {
    // The expected number is that of the print right below, so nothing may be put between the two
    // lines.
    const int line = __LINE__ + 1;
    base::print{"hello"};
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[2026-01-01 03:04:05] [DEBUG] [LoggerTest.cpp:" + std::to_string(line) + "] hello");
    base::logger::warn("%d apples", 3);
    EXPECT_EQ(lines.back().substr(0, 29), "[2026-01-01 03:04:05] [WARN] ");
    base::logger::fatal("x");
    EXPECT_NE(lines.back().find("[FATAL] [LoggerTest.cpp:"), std::string::npos);
}

TEST_F(LoggerTest, PrintJoinsArgumentsAsTheScriptRuntimeDid) {
    struct Case {
        std::function<void()> call;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {[] { base::print{}; }, ""},
        {[] {
             base::print{std::nullopt, "a"};
         },
         "a"},
        {[] {
             base::print{"", "a"};
         },
         "a"},
        {[] {
             // An empty text between others still takes its separators, hence two spaces; at the
             // front it takes none.
             base::print{"a", "", "b"};
         },
         "a  b"},
        {[] {
             base::print{1, true, 2.5, 3.0};
         },
         "1 true 2.5 3"},
        {[] {
             base::print{"a", nullptr, "b"};
         },
         "a b"},
        {[] {
             base::print{std::optional<std::string>{}, std::optional<int>{7}};
         },
         "7"},
    };
    for (const auto& c : cases) {
        c.call();
        EXPECT_EQ(message(), c.expected);
    }
}

TEST_F(LoggerTest, PrintfFillsItsFormat) {
    base::printf("no placeholders %");
    EXPECT_EQ(message(), "no placeholders %");
    // The double nearest to 1.005 lies slightly below it, so two decimals give 1.00 and not 1.01.
    base::printf("%s=%d (%0.2f) %s", "n", 42, 1.005, true);
    EXPECT_EQ(message(), "n=42 (1.00) true");
    base::printf("plain");
    EXPECT_EQ(message(), "plain");
}

TEST_F(LoggerTest, ResetPutsBackPlainLines) {
    base::logger::reset();
    base::print{"a", 1};
    base::printf("%d", 5);
    EXPECT_EQ(lines[0], "a 1");
    EXPECT_EQ(lines[1], "5");
}

// Worker threads (downloads, unpacking) log while the main thread steps the clock: every line arrives
// whole, one at a time at the sink, with a well-formed stamp.
TEST_F(LoggerTest, LinesFromWorkerThreadsArriveWholeWhileTheClockMoves) {
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    std::vector<std::thread> workers;
    for (int w = 0; w < kThreads; ++w) {
        workers.emplace_back([w] {
            for (int i = 0; i < kLines; ++i) {
                base::printf("worker %d line %d", w, i);
                engine::log(engine::LogLevel::Warn, "engine line");
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        engine::Clock::instance().advance(1'000'000);
    }
    for (auto& t : workers) {
        t.join();
    }
    ASSERT_EQ(lines.size(), static_cast<size_t>(2 * kThreads * kLines));
    // regex_match has to cover the whole line, so two messages run together would fail. The worker
    // number is a single digit, which holds for up to ten threads.
    const std::regex layout(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] \[(DEBUG|WARN)\] \[LoggerTest\.cpp:\d+\] )"
                            R"((worker \d line \d+|engine line))");
    for (const auto& line : lines) {
        EXPECT_TRUE(std::regex_match(line, layout)) << line;
    }
}

} // namespace

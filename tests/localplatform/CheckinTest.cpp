/*
 * Checks the daily check-in: info() reads a player's state, checkIn() books the day, and score()
 * shows what was credited. Before a check-in, today is the place in the run that it would take and
 * completedDay is one less; afterwards both are equal. The tests move the clock with advance() to
 * continue a run, break it or pass its seventh day, and use threads to compete for a single day.
 */
#include "RouteFixture.h"

#include <thread>

namespace {

using lptest::json;

class CheckinTest : public lptest::RouteTest {
protected:
    json info(const localplatform::Account& a) {
        return get("/WS/activity.ashx", signedParams("action", "GetSignInInfo", a));
    }
    json checkIn(const localplatform::Account& a) {
        return get("/WS/activity.ashx", signedParams("action", "SignIn", a));
    }
    static constexpr int64_t kDay = 86400;
};

TEST_F(CheckinTest, ARunOfDaysCreditsEachDaysRewardOnceAndBreaksWhenADayIsMissed) {
    const auto alice = player("alice", 100);
    const json rewards = platform.seed().dataset()["checkinRewards"];

    json state = info(alice);
    ASSERT_EQ(state["code"], 0) << state.dump();
    EXPECT_EQ(state["data"]["today"], 1);
    EXPECT_EQ(state["data"]["completedDay"], 0);
    EXPECT_EQ(state["data"]["dayDay"], rewards);
    // Seconds left until midnight: from noon that is 12 * 3600 = 43200.
    EXPECT_EQ(state["data"]["nextTime"], 12 * 3600) << "the clock stands at noon";

    struct Step {
        int64_t advanceBy;
        int64_t today;
        int64_t completedBefore;
    };
    // Day 1 at noon, day 2 late at night, day 3 just after midnight: a run of three.
    const Step run[] = {{0, 1, 0}, {kDay + 11 * 3600, 2, 1}, {3600, 3, 2}};
    double expected = 100;
    for (const auto& s : run) {
        advance(s.advanceBy);
        state = info(alice);
        EXPECT_EQ(state["data"]["today"], s.today);
        EXPECT_EQ(state["data"]["completedDay"], s.completedBefore);
        const json done = checkIn(alice);
        ASSERT_EQ(done["code"], 0) << done.dump();
        EXPECT_EQ(done["data"]["today"], s.today);
        EXPECT_EQ(done["data"]["completedDay"], s.today) << "the state with today's check-in done";
        // Rewards are indexed from zero, so day 1 earns entry 0.
        expected += rewards[static_cast<size_t>(s.today - 1)].get<double>();
        EXPECT_EQ(score(alice), expected);

        const json again = checkIn(alice);
        EXPECT_NE(again["code"], 0) << "once a day";
        EXPECT_TRUE(again["msg"].is_string());
        EXPECT_EQ(score(alice), expected) << "a refused check-in credits nothing";
    }

    // A day without a check-in breaks the run.
    advance(2 * kDay);
    state = info(alice);
    EXPECT_EQ(state["data"]["today"], 1);
    EXPECT_EQ(state["data"]["completedDay"], 0);
}

TEST_F(CheckinTest, DaysFromTheSeventhOnEarnTheSeventhReward) {
    const auto alice = player("alice");
    const json rewards = platform.seed().dataset()["checkinRewards"];
    double expected = 0;
    for (int day = 1; day <= 9; ++day) {
        const json done = checkIn(alice);
        ASSERT_EQ(done["code"], 0) << day;
        EXPECT_EQ(done["data"]["today"], day);
        // Days 8 and 9 also use index 6, the seventh reward, while the day number itself goes on
        // counting.
        expected += rewards[static_cast<size_t>(std::min(day, 7) - 1)].get<double>();
        advance(kDay);
    }
    EXPECT_EQ(score(alice), expected);
}

TEST_F(CheckinTest, ConcurrentCheckInsOfOneDayCreditOnce) {
    const auto alice = player("alice");
    std::vector<std::thread> threads;
    std::atomic<int> accepted{0};
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&] {
            if (checkIn(alice)["code"] == 0) {
                ++accepted;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(accepted.load(), 1);
    // The balance is checked as well as the replies, since a refused request could still have
    // credited the reward.
    EXPECT_EQ(score(alice), platform.seed().dataset()["checkinRewards"][0].get<double>());
}

} // namespace

/*
 * Steps the director by hand and checks when scheduled entries fire, in what order and with what
 * dt. Entries are registered on the scheduler itself or through a node, and both kinds come due
 * within the same step. Callbacks note the engine time, the dt or a name in locals captured by
 * reference, and the test compares these after stepping.
 */
#include "engine/Scheduler.h"

#include "EngineFixture.h"

namespace {

using namespace engine;
using enginetest::EngineTest;

class SchedulerTest : public EngineTest {
protected:
    Scheduler& scheduler() { return director().getScheduler(); }
};

// One row of the timing table: interval, steps and dts in seconds, firing times in microseconds of
// engine time. The two expected lists run in parallel, one element a firing, and are shorter than
// steps where a step does not fire.
struct TimingCase {
    const char* name;
    double interval;
    std::vector<double> steps;
    std::vector<int64_t> expectedFireTimesUs;
    std::vector<double> expectedDts;
};

TEST_F(SchedulerTest, IntervalTimingFollowsTheDueTimeRules) {
    const TimingCase cases[] = {
        {"interval 0 fires every step, zero-length ones too",
         0,
         {0.1, 0.0, 0.25},
         {100000, 100000, 350000},
         {0.1, 0.0, 0.25}},
        {"first firing one interval after registration",
         1,
         {0.4, 0.4, 0.4, 0.4, 0.4},
         {1200000, 2000000},
         {1.2, 0.8}},
        {"more than one interval behind: next due is now + interval",
         0.1,
         {0.35, 0.05, 0.05, 0.1},
         {350000, 450000, 550000},
         {0.35, 0.1, 0.1}},
        {"exactly one interval behind: the grid holds",
         0.1,
         {0.2, 0.05, 0.05},
         {200000, 250000, 300000},
         {0.2, 0.05, 0.05}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Expected times count from zero in each row, so the fixture is set up again first.
        SetUp();
        std::vector<int64_t> times;
        std::vector<double> dts;
        scheduler().schedule(
            [&](double dt) {
                times.push_back(Clock::instance().engineTimeUs());
                dts.push_back(dt);
            },
            c.interval);
        for (double s : c.steps) {
            director().step(s);
        }
        EXPECT_EQ(times, c.expectedFireTimesUs);
        ASSERT_EQ(dts.size(), c.expectedDts.size());
        for (size_t i = 0; i < dts.size(); ++i) {
            EXPECT_NEAR(dts[i], c.expectedDts[i], 1e-9);
        }
    }
}

TEST_F(SchedulerTest, ShortIntervalsDoNotDriftAtSixtyFramesASecond) {
    // The game-message queue: 0.02 s entries under 1/60 s frames fire 50 times a second, not 30.
    int fired = 0;
    double total = 0;
    scheduler().schedule(
        [&](double dt) {
            ++fired;
            total += dt;
        },
        0.02);
    // Frames last about 0.0167 s, so due times 0.02 to 0.10 are met by frames 2 to 6: five firings
    // in six frames, 50 in sixty. Counting each interval from the last firing would fire only
    // every second frame.
    director().advance(1.0);
    EXPECT_EQ(fired, 50);
    EXPECT_NEAR(total, 1.0, 1e-6);
}

TEST_F(SchedulerTest, EntriesFireInRegistrationOrderWhateverTheirInterval) {
    runScene();
    std::vector<std::string> order;
    scheduler().schedule([&](double) { order.push_back("slow"); }, 0.1);
    auto node = Node::create();
    director().getRunningScene()->addChild(node);
    node->schedule([&](double) { order.push_back("node"); }, 0, "k");
    scheduler().schedule([&](double) { order.push_back("fast"); }, 0);
    director().step(0.1);
    EXPECT_EQ(order, (std::vector<std::string>{"slow", "node", "fast"}));
}

TEST_F(SchedulerTest, RemovalAndAdditionDuringAStep) {
    std::vector<std::string> order;
    // Declared ahead of the callbacks, since the first one captures both by reference and reads
    // them when the step runs, after they are assigned.
    ScheduleHandle b = 0;
    ScheduleHandle a = 0;
    a = scheduler().schedule(
        [&](double) {
            order.push_back("a");
            scheduler().unschedule(b); // due in this same step, must not fire
            scheduler().unschedule(a); // its own entry, twice: idempotent
            scheduler().unschedule(a);
            scheduler().schedule([&](double) { order.push_back("added"); }, 0);
        },
        0);
    b = scheduler().schedule([&](double) { order.push_back("b"); }, 0);
    director().step(0.1);
    EXPECT_EQ(order, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(scheduler().isScheduled(a));
    EXPECT_FALSE(scheduler().isScheduled(b));
    director().step(0.1);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "added"}));
    scheduler().unschedule(0);
    scheduler().unschedule(a);
}

TEST_F(SchedulerTest, AnEntryAddedInTheCompletionPhaseWaitsForTheNextStep) {
    int fired = 0;
    Completions::instance().post([&] { scheduler().schedule([&](double) { ++fired; }, 0); });
    director().step(0.1);
    EXPECT_EQ(fired, 0);
    director().step(0.1);
    EXPECT_EQ(fired, 1);
}

TEST_F(SchedulerTest, RepeatCountsAndOneShotsRemoveThemselves) {
    std::vector<int64_t> times;
    // The last argument is the total number of firings, so 3 gives 0.1, 0.2 and 0.3 s and none at
    // 0.4 s.
    const auto thrice = scheduler().schedule(
        [&](double) { times.push_back(Clock::instance().engineTimeUs()); }, 0.1, false, 3);
    int once = 0;
    const auto single = scheduler().scheduleOnce([&](double) { ++once; }, 0.25);
    director().advance(1, 0.05);
    EXPECT_EQ(times, (std::vector<int64_t>{100000, 200000, 300000}));
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(scheduler().isScheduled(thrice));
    EXPECT_FALSE(scheduler().isScheduled(single));
}

TEST_F(SchedulerTest, PausedEntriesAndAPausedDirectorDoNotCountTime) {
    int pausedFires = 0;
    const auto h = scheduler().schedule([&](double) { ++pausedFires; }, 0, true);
    std::vector<double> dts;
    scheduler().schedule([&](double dt) { dts.push_back(dt); }, 1);
    director().advance(0.5, 0.1);
    // The 5 s asked for during the pause add nothing: 0.5 s before and 0.5 s after make up the
    // interval, and the dt is 1.0.
    director().pause();
    director().advance(5, 0.1);
    director().resume();
    EXPECT_TRUE(dts.empty());
    director().advance(0.5, 0.1);
    ASSERT_EQ(dts.size(), 1u);
    EXPECT_NEAR(dts[0], 1.0, 1e-9);
    EXPECT_EQ(pausedFires, 0);
    scheduler().setPaused(h, false);
    director().step(0.1);
    EXPECT_EQ(pausedFires, 1);
}

TEST_F(SchedulerTest, NodeTimersRunOnlyWhileTheNodeRunsAndGoAtItsCleanup) {
    auto scene = runScene();
    auto node = Node::create();
    std::vector<int64_t> times;
    node->schedule([&](double) { times.push_back(Clock::instance().engineTimeUs()); }, 0.1, "tick");
    director().advance(1, 0.1);
    EXPECT_TRUE(times.empty()); // not yet in the running scene

    scene->addChild(node);
    director().advance(0.2, 0.1);
    EXPECT_EQ(times, (std::vector<int64_t>{1100000, 1200000}));

    // Passing false skips the cleanup, so the timer survives but rests while the node is out of
    // the scene. The time from 1.2 to 2.2 s brings no catching up: the next firing is at 2.3 s,
    // one interval after the node returns.
    node->removeFromParent(false);
    director().advance(1, 0.1);
    scene->addChild(node);
    director().advance(0.1, 0.1);
    EXPECT_EQ(times, (std::vector<int64_t>{1100000, 1200000, 2300000}));

    // Re-scheduling a key replaces its entry; cleanup drops every entry of the node.
    int replaced = 0;
    node->schedule([&](double) { ++replaced; }, 0, "tick");
    director().step(0.1);
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(times.size(), 3u);
    node->removeFromParent();
    EXPECT_FALSE(node->isScheduled("tick"));
    scene->addChild(node);
    director().advance(1, 0.1);
    EXPECT_EQ(replaced, 1);
}

class Ticker : public Node {
public:
    std::vector<double> dts;
    void update(double dt) override {
        dts.push_back(dt);
        if (dts.size() == 2) {
            unscheduleUpdate(); // from inside its own call
        }
    }
};

TEST_F(SchedulerTest, ScheduleUpdateCallsTheNodesUpdateEveryStep) {
    auto scene = runScene();
    auto t = std::make_shared<Ticker>();
    scene->addChild(t);
    t->scheduleUpdate();
    t->scheduleUpdate(); // once only
    EXPECT_TRUE(t->isUpdateScheduled());
    director().step(0.1);
    director().step(0.05);
    // This step must add nothing. Had the second scheduleUpdate made another entry, the first step
    // would have given both dts and dts[1] would be 0.1.
    director().step(0.05);
    EXPECT_EQ(t->dts.size(), 2u);
    EXPECT_NEAR(t->dts[1], 0.05, 1e-9);
    EXPECT_FALSE(t->isUpdateScheduled());
}

TEST_F(SchedulerTest, GlobalEntriesOutliveSceneChanges) {
    runScene("a");
    int fired = 0;
    scheduler().schedule([&](double) { ++fired; }, 0);
    director().replaceScene(Scene::create());
    director().advance(0.3, 0.1);
    EXPECT_EQ(fired, 3);
}

} // namespace

/*
 * Checks the order in which the director does its work: scene changes, the phases of a step,
 * pausing, ending and app state notices. Recorded nodes and callbacks append short texts to a
 * list, and the tests compare the whole list, so an event too many or in the wrong place fails as
 * well. Requests such as replaceScene() or tap() only queue something; step() or advance() carries
 * it out. Lists are cleared between stages so that each comparison covers one stage.
 */
#include "EngineFixture.h"
#include "engine/Actions.h"
#include "engine/EventDispatcher.h"
#include "engine/Transition.h"

namespace {

using namespace engine;
using enginetest::EngineTest;
using Events = std::vector<std::string>;

class DirectorTest : public EngineTest {
protected:
    // A scene with one child, both recorded.
    std::shared_ptr<Scene> recordedScene(const std::string& name) {
        // The scene and its child are recorded separately under related names, which lets a test
        // see that a child's event comes before its parent's.
        auto scene = Scene::create();
        scene->setName(name);
        auto child = makeNode(name + "Child");
        scene->addChild(child);
        record(scene);
        record(child);
        return scene;
    }
};

TEST_F(DirectorTest, ImmediateReplacementAppliesAtTheNextStepInTheDocumentedOrder) {
    auto logon = recordedScene("logon");
    // The first scene is entered at once, without a step; a replacement has to wait for the next
    // one.
    director().runWithScene(logon);
    EXPECT_EQ(events, (Events{"logonChild.enter", "logon.enter", "logonChild.enterTransitionFinish",
                              "logon.enterTransitionFinish"}));
    events.clear();

    auto hall = recordedScene("hall");
    std::weak_ptr<Scene> weakLogon = logon;
    // Drops the test's own reference, so that the weak pointer expires once the director lets go
    // of the scene.
    logon.reset();
    director().replaceScene(hall);
    EXPECT_TRUE(events.empty());
    EXPECT_NE(director().getRunningScene(), hall);

    // The old scene is left and cleaned up completely before the new one is entered.
    director().step(0.02);
    EXPECT_EQ(events,
              (Events{"logonChild.exitTransitionStart", "logon.exitTransitionStart", "logonChild.exit",
                      "logon.exit", "logonChild.cleanup", "logon.cleanup", "hallChild.enter", "hall.enter",
                      "hallChild.enterTransitionFinish", "hall.enterTransitionFinish"}));
    EXPECT_EQ(director().getRunningScene(), hall);
    EXPECT_TRUE(weakLogon.expired());
}

TEST_F(DirectorTest, FadeRunsForItsDurationAndReleasesTheOldSceneAfterCleanup) {
    auto logon = recordedScene("logon");
    director().runWithScene(logon);
    std::weak_ptr<Scene> weakLogon = logon;
    auto hall = recordedScene("hall");
    events.clear();

    // Asked for from a callback: applies at the step after.
    director().getScheduler().scheduleOnce(
        [&](double) { director().replaceScene(TransitionFade::create(1.0, hall)); }, 0.1);
    // The callback fires in this step at 0.1, too late for the step's own scene change, so the
    // request stays pending.
    director().advance(0.1, 0.1);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(director().hasPendingScene());

    director().step(0.1); // the fade begins at 0.2 s
    const double fadeStart = now();
    // Both scenes are alive during the fade: the old one has only been told that its exit begins,
    // and the new one has entered without its finish event.
    EXPECT_EQ(events, (Events{"logonChild.exitTransitionStart", "logon.exitTransitionStart",
                              "hallChild.enter", "hall.enter"}));
    EXPECT_EQ(director().getRunningScene(), hall);
    EXPECT_EQ(director().getOutgoingScene(), logon);
    EXPECT_TRUE(director().isInTransition());
    EXPECT_TRUE(logon->isRunning());
    logon.reset();

    // A node added to the incoming scene during the fade waits for the scene's transition to finish.
    auto late = makeNode("late");
    record(late);
    events.clear();
    hall->addChild(late);
    EXPECT_EQ(events, (Events{"late.enter"}));

    events.clear();
    double finishedAt = -1;
    // Takes the place of the recorder on hall, so it adds the same text itself besides noting the
    // time.
    hall->setOnNodeEvent([&](NodeEvent e) {
        if (e == NodeEvent::EnterTransitionFinish) {
            finishedAt = now();
        }
        events.push_back(std::string("hall.") + nodeEventName(e));
    });
    // The fade began at 0.2 and lasts 1 s. Nothing may happen up to 1.1; the next step, at 1.2,
    // ends it.
    director().advance(0.9, 0.1);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(weakLogon.expired());

    director().step(0.1);
    EXPECT_EQ(events, (Events{"logonChild.exit", "logon.exit", "logonChild.cleanup", "logon.cleanup",
                              "hallChild.enterTransitionFinish", "late.enterTransitionFinish",
                              "hall.enterTransitionFinish"}));
    EXPECT_DOUBLE_EQ(finishedAt - fadeStart, 1.0);
    EXPECT_TRUE(weakLogon.expired());
    EXPECT_FALSE(director().isInTransition());
    EXPECT_EQ(director().getOutgoingScene(), nullptr);
}

TEST_F(DirectorTest, InputDuringAFadeIsDroppedAndAClaimedTouchIsCancelled) {
    auto logon = runScene("logon");
    auto pad = makeNode("pad", {0, 0}, {100, 100});
    logon->addChild(pad);
    Events touches;
    auto old = EventListenerTouchOneByOne::create();
    old->onTouchBegan = [&](const Touch&) {
        touches.push_back("old.began");
        // Returning true claims the touch, which is why the old scene is owed a cancel when the
        // fade takes input away.
        return true;
    };
    old->onTouchEnded = [&](const Touch&) {
        touches.push_back("old.ended");
    };
    old->onTouchCancelled = [&](const Touch&) {
        touches.push_back("old.cancelled");
    };
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(old, pad.get());

    auto hall = Scene::create();
    auto hallPad = makeNode("hallPad", {0, 0}, {100, 100});
    hall->addChild(hallPad);
    auto fresh = EventListenerTouchOneByOne::create();
    fresh->onTouchBegan = [&](const Touch&) {
        touches.push_back("new.began");
        return true;
    };
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(fresh, hallPad.get());

    director().touchDown(10, 10);
    director().step(0.1);
    director().replaceScene(TransitionFade::create(0.5, hall));
    director().touchUp(10, 10); // arrives in the step the fade starts
    // The scene change comes before input within a step, so the release is dropped and old.ended
    // is never recorded.
    director().step(0.1);
    director().tap(10, 10);
    director().step(0.1);
    EXPECT_EQ(touches, (Events{"old.began", "old.cancelled"}));

    // The fade began at 0.2 and ends at 0.2 + 0.5 = 0.7, which these four steps reach from 0.3.
    director().advance(0.4, 0.1); // fade over
    director().tap(10, 10);
    director().step(0.1);
    EXPECT_EQ(touches, (Events{"old.began", "old.cancelled", "new.began"}));
}

TEST_F(DirectorTest, OneStepRunsItsPhasesInTheFixedOrder) {
    auto first = runScene("first");
    auto second = Scene::create();
    auto node = makeNode("node", {0, 0}, {50, 50});
    second->addChild(node);
    record(node);
    auto touch = EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [&](const Touch&) {
        events.push_back("input");
        return false;
    };
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(touch, node.get());
    // The work is registered in an order different from the expected one, so the result shows the
    // phases and not the order of the calls. The action waits until its scene is running.
    node->runAction(CallFunc::create([&] { events.push_back("action"); }));
    director().getScheduler().schedule([&](double) { events.push_back("scheduler"); }, 0, false, 1);
    Completions::instance().post(
        [&] { events.push_back("completion at " + std::to_string(Clock::instance().engineTimeUs())); });
    director().replaceScene(second);
    director().tap(5, 5);
    // The completion reads 250000 microseconds, so the clock has moved on before completions run.
    // The scene change comes before them too.
    director().step(0.25);
    EXPECT_EQ(events, (Events{"node.enter", "node.enterTransitionFinish", "completion at 250000", "scheduler",
                              "action", "input"}));
}

TEST_F(DirectorTest, PauseStopsSchedulerAndActionsButNotCompletionsOrInput) {
    auto scene = runScene();
    auto node = makeNode("node", {0, 0}, {50, 50});
    scene->addChild(node);
    int ticks = 0;
    // An interval of 0 calls back in every step, so the ticks count the steps in which the
    // scheduler ran.
    director().getScheduler().schedule([&](double) { ++ticks; }, 0);
    node->runAction(MoveBy::create(1, {100, 0}));
    int taps = 0;
    auto listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](const Touch&) {
        // Counts the tap and claims it, as the count is above 0 after the increment.
        return ++taps > 0;
    };
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, node.get());

    director().advance(0.5, 0.1);
    EXPECT_EQ(ticks, 5);
    const float x = node->getPositionX();
    director().pause();
    int completions = 0;
    Completions::instance().post([&] { ++completions; });
    director().tap(10, 10);
    // These 30 steps add no tick and no movement, yet the queued completion and the tap both get
    // through.
    director().advance(3, 0.1);
    EXPECT_TRUE(director().isPaused());
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(node->getPositionX(), x);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(taps, 1);
    EXPECT_DOUBLE_EQ(now(), 3.5); // engine time still advances

    director().resume();
    // Six more steps bring the ticks to 5 + 6 = 11 and let the one-second move reach its full 100.
    director().advance(0.6, 0.1);
    EXPECT_EQ(ticks, 11);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
}

TEST_F(DirectorTest, EndStopsTheLoopAfterTheCurrentStepAndCallsTheHandlerOnce) {
    runScene();
    std::vector<int> exits;
    director().setExitHandler([&](int code) { exits.push_back(code); });
    int after = 0;
    director().getScheduler().schedule(
        [&](double) {
            director().end(3);
            director().end(9); // the first request stands
        },
        0, false, 1);
    // Scheduled after the callback that ends the director, to show that the same step still
    // reaches it.
    director().getScheduler().schedule([&](double) { ++after; }, 0);
    director().step(0.1);
    EXPECT_TRUE(director().isEndRequested());
    EXPECT_EQ(director().getExitCode(), 3);
    EXPECT_EQ(after, 1); // the rest of the step still runs
    EXPECT_EQ(exits, (std::vector<int>{3}));
    // Stepping again after the end must not call the handler a second time.
    director().step(0.1);
    EXPECT_EQ(exits, (std::vector<int>{3}));
}

TEST_F(DirectorTest, RunLoopReturnsTheExitCodeWithoutWaitingWhenEndedInItsFirstStep) {
    runScene();
    director().getScheduler().schedule([&](double) { director().end(7); }, 0);
    EXPECT_EQ(director().runLoop(60.0), 7);
    // runLoop() switches the clock to real time. One frame in total shows that the loop stopped
    // right after the step that asked for the end.
    EXPECT_EQ(Clock::instance().mode(), Clock::Mode::Real);
    EXPECT_EQ(director().getTotalFrames(), 1u);
}

TEST_F(DirectorTest, AdvanceStepsByFramesWithAShorterLastStep) {
    runScene();
    std::vector<double> dts;
    director().getScheduler().schedule([&](double dt) { dts.push_back(dt); }, 0);
    // Without a given step size a frame is 0.016667 s. In microseconds, 50000 - 2 * 16667 leaves
    // 16666 for the last step, so the total is met exactly.
    director().advance(0.05);
    ASSERT_EQ(dts.size(), 3u);
    EXPECT_DOUBLE_EQ(dts[0], 0.016667);
    EXPECT_DOUBLE_EQ(dts[2], 0.016666);
    EXPECT_EQ(Clock::instance().engineTimeUs(), 50000);
}

TEST_F(DirectorTest, SizesAndSettingsHaveTheirDefaultsAndResetRestoresThem) {
    EXPECT_EQ(director().getVisibleSize(), Size(1334, 750));
    EXPECT_EQ(director().getWinSize(), Size(1334, 750));
    EXPECT_EQ(director().getVisibleOrigin(), Vec2(0, 0));
    EXPECT_EQ(director().getTargetPlatform(), TargetPlatform::Linux);
    // Pins the numeric value, so that reordering the enumeration is noticed.
    EXPECT_EQ(static_cast<int>(TargetPlatform::IPad), 5);
    // The frame is half the design size of 1334 x 750 in both directions, so a frame point
    // doubles: (100, 50) becomes (200, 100).
    director().setFrameSize({667, 375});
    const Vec2 p = director().frameToDesign({100, 50});
    EXPECT_FLOAT_EQ(p.x, 200);
    EXPECT_FLOAT_EQ(p.y, 100);
    director().setVisibleSize({800, 600});
    director().setTargetPlatform(TargetPlatform::Android);
    director().setDisplayStats(true);
    director().reset();
    EXPECT_EQ(director().getVisibleSize(), Size(1334, 750));
    EXPECT_EQ(director().getFrameSize(), Size(1334, 750));
    EXPECT_EQ(director().getTargetPlatform(), TargetPlatform::Linux);
    EXPECT_FALSE(director().isDisplayStats());
}

TEST_F(DirectorTest, BackgroundAndForegroundNoticesArriveInTheCompletionPhase) {
    runScene();
    std::vector<std::string> seen;
    auto& dispatcher = director().getEventDispatcher();
    dispatcher.addAppStateListener([&](bool fg) { seen.push_back(fg ? "foreground" : "background"); });
    const auto second = dispatcher.addAppStateListener([&](bool) { seen.push_back("second"); });
    director().getScheduler().schedule([&](double) { seen.push_back("scheduler"); }, 0, false, 1);
    // Raising a notice only queues it. It is delivered in the completion phase of the next step,
    // which is why it comes before the scheduler's entry, and listeners hear it in the order they
    // were added.
    director().raiseBackground();
    EXPECT_TRUE(seen.empty());
    director().step(0.1);
    EXPECT_EQ(seen, (std::vector<std::string>{"background", "second", "scheduler"}));
    dispatcher.removeAppStateListener(second);
    director().raiseForeground();
    director().step(0.1);
    EXPECT_EQ(seen.back(), "foreground");
    // Three entries from the first step and one from the second: the removed listener stays
    // silent, and the callback scheduled with a final argument of 1 does not run again.
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(DirectorTest, ALaterReplacementRequestWinsAndAFadeInProgressCompletesFirst) {
    auto a = recordedScene("a");
    director().runWithScene(a);
    auto b = recordedScene("b");
    auto c = recordedScene("c");
    director().replaceScene(TransitionFade::create(1, b));
    director().step(0.1);
    events.clear();
    director().replaceScene(TransitionFade::create(1, a)); // dropped by the next request
    // Only one request is kept, so c takes the place of the fade back to a before the step.
    director().replaceScene(c);
    // The fade to b has 1 s to run but is finished early in this step: a is left and cleaned up,
    // and b gets its finish event. Only then is b replaced by c, so b goes through its full
    // sequence of events.
    director().step(0.1);
    EXPECT_EQ(events,
              (Events{"aChild.exit", "a.exit", "aChild.cleanup", "a.cleanup", "bChild.enterTransitionFinish",
                      "b.enterTransitionFinish", "bChild.exitTransitionStart", "b.exitTransitionStart",
                      "bChild.exit", "b.exit", "bChild.cleanup", "b.cleanup", "cChild.enter", "c.enter",
                      "cChild.enterTransitionFinish", "c.enterTransitionFinish"}));
    EXPECT_EQ(director().getRunningScene(), c);
}

} // namespace

/*
 * Tests the engine's actions by stepping the director by hand and reading the state of nodes in a
 * running scene. An action's first update counts as elapsed 0, so most tests make one short or
 * zero step before the steps they measure. Callbacks append to events, whose order shows what ran
 * and when. Together the tests fix how actions interpolate, pass leftover time on, and stop or
 * lose their node, and how easing, progress and frame actions reach their targets.
 */
#include "EngineFixture.h"
#include "engine/Actions.h"
#include "engine/Ease.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using namespace engine;
using enginetest::EngineTest;
using Events = std::vector<std::string>;

// Gives each test a running scene, since actions do not advance on a node outside one.
class ActionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
    }
    // Adds the node to the running scene, so that actions started on it advance from the next
    // step.
    std::shared_ptr<Node> addNode(const std::string& name) {
        auto n = makeNode(name);
        scene->addChild(n);
        return n;
    }
    // The callback holds the fixture's this pointer and a copy of the text, so the argument may be
    // a temporary.
    std::shared_ptr<CallFunc> note(const std::string& what) {
        return CallFunc::create([this, what] { events.push_back(what); });
    }
    std::shared_ptr<Scene> scene;
};

TEST_F(ActionTest, RunActionNeverRunsSynchronouslyAndTheFirstUpdateReadsTheStart) {
    auto n = addNode("n");
    n->runAction(note("called"));
    n->runAction(MoveTo::create(1, {100, 0}));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(n->getNumberOfRunningActions(), 2u);
    director().step(0.25); // the first update has elapsed 0, whatever the step's length
    EXPECT_EQ(events, (Events{"called"}));
    EXPECT_EQ(n->getPositionX(), 0);
    director().step(0.25);
    // The second step is the first that counts: 0.25 of a 1 s move to x = 100 gives 25. The
    // finished callback has left the list, so one action remains.
    EXPECT_FLOAT_EQ(n->getPositionX(), 25);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionTest, IntervalActionsEndExactlyOnTheirTargets) {
    auto n = addNode("n");
    n->setPosition(3.3f, 7.7f);
    // The three items end at different times within the 1 s of the longest. Equality is exact
    // here, so a sum of small steps that lands merely close to the target would fail.
    n->runAction(Spawn::create(MoveTo::create(1, {100.1f, -50.7f}), ScaleTo::create(0.7, 0.3f),
                               RotateTo::create(0.9, 33.3f)));
    director().advance(1.5);
    EXPECT_EQ(n->getPosition(), Vec2(100.1f, -50.7f));
    EXPECT_EQ(n->getScaleX(), 0.3f);
    EXPECT_EQ(n->getRotation(), 33.3f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

// What a node looks like part way through and at the end of one action.
struct ActionCase {
    const char* name;
    // Runs before the action is started and sets the state it interpolates from.
    std::function<void(Node&)> prepare;
    // A factory rather than an action, so the object is built only when its case runs.
    std::function<std::shared_ptr<Action>()> make;
    // Zero means the check follows the first update directly.
    double checkAt; // seconds after the first update
    std::function<void(const Node&)> check;
};

// Positions reached over many float steps are compared with a small tolerance, not exactly.
void expectPos(const Node& n, float x, float y) {
    EXPECT_NEAR(n.getPositionX(), x, 1e-3);
    EXPECT_NEAR(n.getPositionY(), y, 1e-3);
}

TEST_F(ActionTest, EachActionInterpolatesFromItsStart) {
    const auto none = [](Node&) {
    };
    const ActionCase cases[] = {
        {"MoveTo halfway", [](Node& n) { n.setPosition(10, 10); },
         [] {
             return MoveTo::create(2, {30, 50});
         },
         1,
         [](const Node& n) {
             expectPos(n, 20, 30);
         }},
        {"MoveBy halfway", [](Node& n) { n.setPosition(10, 10); },
         [] {
             return MoveBy::create(2, {30, 50});
         },
         1,
         [](const Node& n) {
             expectPos(n, 25, 35);
         }},
        {"ScaleTo per axis", [](Node& n) { n.setScale(1, -1); }, [] { return ScaleTo::create(1, 3, 1); }, 0.5,
         [](const Node& n) {
             // Each axis runs on its own: x goes from 1 to 3 and is 2 halfway, while y goes from
             // -1 to 1 and passes 0.
             EXPECT_FLOAT_EQ(n.getScaleX(), 2);
             EXPECT_FLOAT_EQ(n.getScaleY(), 0);
         }},
        {"ScaleBy multiplies", [](Node& n) { n.setScale(2); }, [] { return ScaleBy::create(1, 3); }, 1,
         [](const Node& n) {
             EXPECT_FLOAT_EQ(n.getScaleX(), 6);
         }},
        {"RotateTo takes the shorter way", [](Node& n) { n.setRotation(350); },
         [] { return RotateTo::create(1, 10); }, 0.5,
         [](const Node& n) {
             // From 350 to 10 the short way is +20, so halfway is 360 and not 180.
             EXPECT_FLOAT_EQ(n.getRotation(), 360);
         }},
        {"RotateTo backwards", [](Node& n) { n.setRotation(10); }, [] { return RotateTo::create(1, 300); },
         0.5,
         [](const Node& n) {
             // From 10 to 300 the short way is -70 instead of +290, and half of it gives 10 - 35 =
             // -25.
             EXPECT_FLOAT_EQ(n.getRotation(), -25);
         }},
        {"RotateTo ends on the angle asked", [](Node& n) { n.setRotation(350); },
         [] { return RotateTo::create(1, 10); }, 1,
         [](const Node& n) {
             // The way there leads to 370, but the last update stores the requested 10.
             EXPECT_FLOAT_EQ(n.getRotation(), 10);
         }},
        {"RotateBy adds", [](Node& n) { n.setRotation(10); }, [] { return RotateBy::create(1, 720); }, 0.25,
         [](const Node& n) {
             // A relative turn is not shortened: a quarter of 720 is 180, added to the start of
             // 10.
             EXPECT_FLOAT_EQ(n.getRotation(), 190);
         }},
        {"FadeTo rounds its target", none, [] { return FadeTo::create(1, 209.1); }, 1,
         [](const Node& n) {
             EXPECT_EQ(n.getOpacity(), 209);
         }},
        {"FadeOut rounds on the way", none, [] { return FadeOut::create(1); }, 0.5,
         [](const Node& n) {
             // Half of 255 is 127.5, which rounds up to 128; cutting off the fraction would give
             // 127.
             EXPECT_EQ(n.getOpacity(), 128);
         }},
        {"FadeIn from the start opacity", [](Node& n) { n.setOpacity(55); }, [] { return FadeIn::create(1); },
         0.5,
         [](const Node& n) {
             EXPECT_EQ(n.getOpacity(), 155);
         }},
        {"TintTo per channel",
         [](Node& n) {
             n.setColor({0, 100, 255});
         },
         [] { return TintTo::create(1, 255, 100, 0); }, 0.5,
         [](const Node& n) {
             // Red rises and blue falls through 127.5, and both round to 128. Green starts on its
             // target and stays.
             EXPECT_EQ(n.getColor(), Color3B(128, 100, 128));
         }},
        {"BezierTo at its middle", none,
         [] {
             return BezierTo::create(1, {{0, 100}, {100, 100}, {100, 0}});
         },
         0.5,
         [](const Node& n) {
             // A cubic curve from the start (0, 0): at 0.5 the two control points weigh 3/8 each
             // and the end 1/8, so x = 37.5 + 12.5 = 50 and y = 37.5 + 37.5 = 75.
             expectPos(n, 50, 75);
         }},
        {"BezierBy offsets every point", [](Node& n) { n.setPosition(10, 20); },
         [] {
             return BezierBy::create(1, {{0, 100}, {100, 100}, {100, 0}});
         },
         0.5,
         [](const Node& n) {
             expectPos(n, 60, 95);
         }},
        {"JumpBy at the top of its first hop", none,
         [] {
             return JumpBy::create(1, {40, 0}, 30, 2);
         },
         0.25,
         [](const Node& n) {
             // Two hops in 1 s last 0.5 s each, so 0.25 s is the top of the first: full height 30
             // and a quarter of the 40 across.
             expectPos(n, 10, 30);
         }},
        {"JumpTo lands on its point", [](Node& n) { n.setPosition(5, 5); },
         [] {
             return JumpTo::create(1, {50, 60}, 30, 3);
         },
         1,
         [](const Node& n) {
             expectPos(n, 50, 60);
         }},
        {"OrbitCamera stores its angles", none, [] { return OrbitCamera::create(1, 1, 0, 0, 180, 0, 0); },
         0.5,
         [](const Node& n) {
             EXPECT_FLOAT_EQ(n.getOrbitState().angleZ, 90);
             EXPECT_FLOAT_EQ(n.getOrbitState().radius, 1);
         }},
        {"OrbitCamera of zero length applies at once", none,
         [] { return OrbitCamera::create(0, 1, 0, 90, -90, 0, 0); }, 0,
         [](const Node& n) {
             // With no duration the whole change is applied on the first update: 90 - 90 = 0.
             EXPECT_FLOAT_EQ(n.getOrbitState().angleZ, 0);
         }},
        {"Blink hides in the first half of a slice", none, [] { return Blink::create(1, 2); }, 0.2,
         [](const Node& n) {
             // Two blinks in 1 s make slices of 0.5 s. At 0.2 s the node is in the hidden first
             // 0.25 s of a slice, at 0.4 s in the visible rest.
             EXPECT_FALSE(n.isVisible());
         }},
        {"Blink shows in the second half", none, [] { return Blink::create(1, 2); }, 0.4,
         [](const Node& n) {
             EXPECT_TRUE(n.isVisible());
         }},
        {"Blink restores visibility", [](Node& n) { n.setVisible(false); },
         [] { return Blink::create(1, 3); }, 1,
         [](const Node& n) {
             // The end brings back the visibility from before the blink, so a hidden node stays
             // hidden.
             EXPECT_FALSE(n.isVisible());
         }},
        {"Place", none,
         [] {
             return Place::create({7, 8});
         },
         0,
         [](const Node& n) {
             expectPos(n, 7, 8);
         }},
        {"Hide", none, [] { return Hide::create(); }, 0,
         [](const Node& n) {
             EXPECT_FALSE(n.isVisible());
         }},
        {"Show", [](Node& n) { n.setVisible(false); }, [] { return Show::create(); }, 0,
         [](const Node& n) {
             EXPECT_TRUE(n.isVisible());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = addNode(c.name);
        c.prepare(*n);
        n->runAction(c.make());
        // This step uses up the update with elapsed 0, so that checkAt counts from the action's
        // real start.
        director().step(0.01); // first update
        if (c.checkAt > 0) {
            director().advance(c.checkAt, 0.05);
        }
        c.check(*n);
        // Takes the node out before the next case, so that nothing of this one keeps running
        // beside it.
        n->removeFromParent();
    }
}

TEST_F(ActionTest, OneLongStepEqualsManyShortOnesInsideSequencesAndRepeats) {
    // The sequence takes 1 s, then five rounds of 0.3 s, then 1 s more. After 3 s the last move is
    // 0.5 s in, so y is 5. The callbacks keep a reference to hits, which has to outlive the
    // action.
    auto build = [](const std::shared_ptr<Node>& n, std::vector<int>& hits) {
        n->runAction(Sequence::create(
            MoveBy::create(1, {10, 0}), CallFunc::create([&hits] { hits.push_back(1); }),
            Repeat::create(
                Sequence::create(DelayTime::create(0.3), CallFunc::create([&hits] { hits.push_back(2); })),
                5),
            MoveBy::create(1, {0, 10})));
    };
    auto stepped = addNode("stepped");
    std::vector<int> steppedHits;
    build(stepped, steppedHits);
    director().step(0); // first update
    for (int i = 0; i < 300; ++i) {
        director().step(0.01);
    }
    EXPECT_EQ(steppedHits, (std::vector<int>{1, 2, 2, 2, 2, 2}));
    expectPos(*stepped, 10, 5);
    stepped->removeFromParent();

    auto single = addNode("single");
    std::vector<int> singleHits;
    build(single, singleHits);
    director().step(0);
    // One step has to cross the first move, the callback, five repeats and half of the last move.
    // Each part must hand its unused time to the next, or the result falls behind the stepped
    // node.
    director().step(3.0);
    EXPECT_EQ(singleHits, steppedHits);
    expectPos(*single, 10, 5);
}

TEST_F(ActionTest, AStopAllInACallbackCancelsAnotherActionDueInTheSameStep) {
    auto waitDialog = addNode("wait");
    auto other = addNode("other");
    // Two 6 s actions due in one step: the first one stops everything on both nodes.
    waitDialog->runAction(Sequence::create(DelayTime::create(6), CallFunc::create([&] {
                                               events.push_back("first");
                                               waitDialog->stopAllActions();
                                               other->stopAllActions();
                                           })));
    other->runAction(Sequence::create(DelayTime::create(6), note("second")));
    waitDialog->runAction(Sequence::create(DelayTime::create(6), note("third")));
    director().step(0);
    // All three delays are over within this step, so only the stop in the first callback can keep
    // the other two from running.
    director().step(7);
    EXPECT_EQ(events, (Events{"first"}));
    // More time shows that the stopped callbacks were cancelled and not just put off to a later
    // step.
    director().advance(10);
    EXPECT_EQ(events, (Events{"first"}));
    EXPECT_EQ(other->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, AStopInsideASequenceDropsItsPendingCallbacks) {
    auto n = addNode("n");
    std::shared_ptr<Action> seq;
    // The lambda reads seq by reference when it runs. This works because runAction returns the
    // handle before the first update can call it.
    seq = n->runAction(Sequence::create(note("a"), CallFunc::create([&] { n->stopAction(seq); }), note("b")));
    auto removing = addNode("removing");
    std::weak_ptr<Node> weakRemoving = removing;
    removing->runAction(Sequence::create(note("c"), RemoveSelf::create(), note("never")));
    // Drops the test's own pointer, so the check on weakRemoving fails if the engine keeps the
    // node alive after it has removed itself.
    removing.reset();
    director().step(0.1);
    // A second step would bring out "b" or "never" if they had been delayed instead of dropped.
    director().step(0.1);
    EXPECT_EQ(events, (Events{"a", "c"}));
    EXPECT_TRUE(weakRemoving.expired());
}

TEST_F(ActionTest, ActionsRunInGlobalStartOrderAndThoseAddedDuringThePassStartNextStep) {
    auto top = addNode("top");
    auto bottom = makeNode("bottom");
    // The low z-order puts this node before its sibling in the scene, yet "top" runs between the
    // two actions of "bottom". The order of the runAction calls decides, not the tree.
    scene->addChild(bottom, -10);
    bottom->runAction(note("bottom"));
    top->runAction(CallFunc::create([&] {
        events.push_back("top");
        // Started during the pass, so it waits for the next step even though its node still has
        // "bottom2" to run in this one.
        bottom->runAction(note("added"));
    }));
    bottom->runAction(note("bottom2"));
    director().step(0.1);
    EXPECT_EQ(events, (Events{"bottom", "top", "bottom2"}));
    director().step(0.1);
    EXPECT_EQ(events, (Events{"bottom", "top", "bottom2", "added"}));
}

TEST_F(ActionTest, ADelayedCallOnANodeRemovedBeforeItIsDueNeverRuns) {
    auto n = addNode("n");
    n->runAction(Sequence::create(DelayTime::create(1), note("late")));
    director().advance(0.5);
    n->removeFromParent();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    // Leaving the parent cleared the actions, so adding the same node again does not bring the
    // delayed call back.
    scene->addChild(n);
    director().advance(2);
    EXPECT_TRUE(events.empty());

    // A node dropped while its action waits: nothing runs, nothing dangles.
    {
        auto dropped = addNode("dropped");
        dropped->runAction(Sequence::create(DelayTime::create(1), note("dropped")));
        director().step(0.1);
        // With the scene's reference gone, the local pointer is the last one in this test and ends
        // with the block, before the call falls due.
        dropped->removeFromParent();
    }
    director().advance(2);
    EXPECT_TRUE(events.empty());
}

TEST_F(ActionTest, ActionsWaitForTheNodeToEnterAndRunOnHiddenNodes) {
    auto n = makeNode("n");
    n->setVisible(false);
    n->runAction(Sequence::create(DelayTime::create(0.5), note("done")));
    // Time that passes while the node is outside the scene does not count towards its delay.
    director().advance(2);
    EXPECT_TRUE(events.empty());
    scene->addChild(n);
    // Nine updates of 0.05, the first at elapsed 0, leave the delay at 0.40. The two steps below
    // bring it to 0.45 and then 0.50, when the callback runs.
    director().advance(0.45, 0.05);
    EXPECT_TRUE(events.empty());
    director().step(0.05);
    director().step(0.05);
    EXPECT_EQ(events, (Events{"done"}));
}

TEST_F(ActionTest, TagsStopAndFindActions) {
    auto n = addNode("n");
    n->setPosition(0, 0);
    // Returns the action it has tagged, so that it can be passed straight to runAction.
    auto tagged = [](std::shared_ptr<Action> a, int tag) {
        a->setTag(tag);
        return a;
    };
    n->runAction(tagged(MoveBy::create(1, {100, 0}), 5));
    n->runAction(tagged(ScaleTo::create(1, 2), 5));
    n->runAction(tagged(RotateBy::create(1, 90), 6));
    director().step(0);
    director().step(0.5);
    EXPECT_EQ(n->getActionByTag(5)->getTag(), 5);
    EXPECT_EQ(n->getNumberOfRunningActions(), 3u);
    n->stopActionByTag(5); // every action with the tag
    EXPECT_EQ(n->getActionByTag(5), nullptr);
    EXPECT_NE(n->getActionByTag(6), nullptr);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    director().step(0.25);
    // Stopping leaves the values reached at 0.5 s: half of 100 and a scale halfway from 1 to 2.
    EXPECT_FLOAT_EQ(n->getPositionX(), 50); // left where it was
    EXPECT_FLOAT_EQ(n->getScaleX(), 1.5f);
    n->stopAllActions();
    director().step(0.25);
    // 0.75 s of a 90 degree turn is 67.5. The step after stopAllActions adds nothing.
    EXPECT_FLOAT_EQ(n->getRotation(), 67.5f);
    EXPECT_EQ(n->getActionByTag(6), nullptr);
}

TEST_F(ActionTest, TheSameActionObjectRunOnTwoNodesRunsOnBoth) {
    auto a = addNode("a");
    auto b = addNode("b");
    auto move = MoveBy::create(1, {10, 0});
    const auto handleA = a->runAction(move);
    const auto handleB = b->runAction(move);
    // Each call gives its own handle, so the two runs keep separate progress although they share
    // one action object.
    EXPECT_NE(handleA, handleB);
    director().step(0);
    director().step(1);
    EXPECT_FLOAT_EQ(a->getPositionX(), 10);
    EXPECT_FLOAT_EQ(b->getPositionX(), 10);

    // A finished action may be run again.
    a->runAction(move);
    director().step(0);
    director().step(1);
    // The second run starts from where the first one ended, 10 + 10, not from the original
    // position.
    EXPECT_FLOAT_EQ(a->getPositionX(), 20);
}

TEST_F(ActionTest, RepeatForeverRestartsAndAZeroLengthRoundRunsOncePerStep) {
    auto n = addNode("n");
    int rounds = 0;
    n->runAction(
        RepeatForever::create(Sequence::create(DelayTime::create(0.5), CallFunc::create([&] { ++rounds; }))));
    int instant = 0;
    n->runAction(RepeatForever::create(CallFunc::create([&] { ++instant; })));
    director().step(0);
    director().step(2.2);
    // 2.2 s holds four rounds of 0.5 s and leaves 0.2 s in the fifth. The zero-length action ran
    // once in each of the two steps; repeating it for as long as time is left would never finish.
    EXPECT_EQ(rounds, 4);
    EXPECT_EQ(instant, 2);
    director().advance(0.3, 0.1);
    // Three steps of 0.1 complete the fifth round, 0.2 + 0.3 = 0.5, and give the instant action
    // three more runs.
    EXPECT_EQ(rounds, 5);
    EXPECT_EQ(instant, 5);
}

TEST_F(ActionTest, SpawnEndsWithItsLongestItemAndPassesTheRestOn) {
    auto n = addNode("n");
    n->runAction(Sequence::create(Spawn::create(MoveBy::create(1, {10, 0}), DelayTime::create(2)),
                                  MoveBy::create(1, {0, 10})));
    director().step(0);
    director().step(1.5);
    // The move ended at 1 s, but the spawn lasts as long as its 2 s delay, so the next move has
    // not begun.
    expectPos(*n, 10, 0);
    director().step(1.0);
    // At 2.5 s the spawn has been over for 0.5 s, and that rest goes to the second move: half of
    // 10.
    expectPos(*n, 10, 5);
}

TEST_F(ActionTest, EasingCurvesMatchTheirFormulas) {
    struct Curve {
        const char* name;
        std::function<double(double)> f;
    };
    // The elastic curves are wrapped in lambdas because a plain pointer to a function with a
    // further parameter, such as the period of elasticOut, does not fit a one-argument
    // std::function.
    const Curve curves[] = {
        {"elasticIn",
         [](double t) {
             return easing::elasticIn(t);
         }},
        {"elasticOut",
         [](double t) {
             return easing::elasticOut(t);
         }},
        {"elasticInOut",
         [](double t) {
             return easing::elasticInOut(t);
         }},
        {"backIn", easing::backIn},
        {"backOut", easing::backOut},
        {"backInOut", easing::backInOut},
        {"sineIn", easing::sineIn},
        {"sineOut", easing::sineOut},
        {"sineInOut", easing::sineInOut},
        {"exponentialIn", easing::exponentialIn},
        {"exponentialOut", easing::exponentialOut},
        {"exponentialInOut", easing::exponentialInOut},
    };
    for (const auto& c : curves) {
        SCOPED_TRACE(c.name);
        // An eased action has to begin on its start value and end on its target, whatever the
        // curve does in between.
        EXPECT_NEAR(c.f(0), 0, 1e-12);
        EXPECT_NEAR(c.f(1), 1, 1e-12);
    }
    const double pi = std::numbers::pi;
    const double p = 0.95;
    for (double u : {0.1, 0.37, 0.5, 0.8}) {
        // Compares the curve with its formula for a period other than the default call, at points
        // away from both ends.
        EXPECT_NEAR(easing::elasticOut(u, p), std::pow(2, -10 * u) * std::sin((u - p / 4) * 2 * pi / p) + 1,
                    1e-12);
    }
    // The two halves mirror each other: the value at 0.25 and the value at 0.75 add up to 1.
    EXPECT_NEAR(easing::exponentialInOut(0.25), 0.5 * std::pow(2, -5), 1e-12);
    EXPECT_NEAR(easing::exponentialInOut(0.75), 0.5 * (2 - std::pow(2, -5)), 1e-12);
    EXPECT_NEAR(easing::sineOut(0.5), std::sin(pi / 4), 1e-12);
    EXPECT_LT(easing::backIn(0.2), 0);       // pulls back first
    EXPECT_GT(easing::elasticOut(0.1), 1.0); // overshoots
}

TEST_F(ActionTest, ThePopInScalesUnderAnElasticEase) {
    auto n = addNode("popup");
    n->setScale(0.7f);
    n->runAction(EaseElasticOut::create(ScaleTo::create(0.5, 1.0f), 0.95));
    director().step(0);
    director().step(0.25);
    // Half of the 0.5 s has passed, so the ease turns 0.5 into its curve value, which is applied
    // to the way from 0.7 to 1.0.
    EXPECT_NEAR(n->getScaleX(), 0.7 + 0.3 * easing::elasticOut(0.5, 0.95), 1e-5);
    director().step(0.25);
    EXPECT_FLOAT_EQ(n->getScaleX(), 1.0f);

    // Eases also wrap composites, moving them forward.
    auto m = addNode("m");
    m->runAction(EaseSineIn::create(Sequence::create(MoveBy::create(1, {10, 0}), note("eased end"))));
    director().step(0);
    director().step(1);
    // The callback closing the inner sequence still runs when the ease reaches its end.
    EXPECT_EQ(events, (Events{"eased end"}));
    expectPos(*m, 10, 0);
}

// A node with just enough of ProgressTarget for the progress actions to drive it. It starts at 20
// so that a run from the current value differs from one that starts at 0.
class Gauge : public Node, public ProgressTarget {
public:
    void setPercentage(float p) override { percent = p; }
    float getPercentage() const override { return percent; }
    float percent = 20;
};

// Keeps each frame it is given, in order, so a test can see repeated or skipped frames and not
// only the last one.
class Picture : public Node, public FrameTarget {
public:
    void setDisplayFrame(std::shared_ptr<const DisplayFrame> f) override {
        frame = std::move(f);
        // Reads the member, because f has been moved from by now. A null frame is noted as "-".
        shown.push_back(frame ? frame->getFrameName() : "-");
    }
    std::shared_ptr<const DisplayFrame> getDisplayFrame() const override { return frame; }
    std::shared_ptr<const DisplayFrame> frame;
    std::vector<std::string> shown;
};

TEST_F(ActionTest, ProgressActionsDriveAProgressTarget) {
    auto g = std::make_shared<Gauge>();
    scene->addChild(g);
    g->runAction(Sequence::create(ProgressTo::create(1, 100), ProgressFromTo::create(1, 50, 0)));
    director().step(0);
    director().step(0.5);
    // ProgressTo starts from the current value: halfway from 20 to 100 is 60.
    EXPECT_FLOAT_EQ(g->percent, 60);
    director().step(1);
    // 1.5 s in, the second action is halfway from its own start of 50 to 0. The 100 reached before
    // plays no part.
    EXPECT_FLOAT_EQ(g->percent, 25);
    director().step(0.5);
    EXPECT_FLOAT_EQ(g->percent, 0);

    auto plain = addNode("plain"); // no progress: nothing happens
    plain->runAction(ProgressTo::create(0.1, 50));
    director().advance(0.2);
    EXPECT_EQ(plain->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, AnimateShowsFramesInTurnAndCanRestoreTheOriginal) {
    auto pic = std::make_shared<Picture>();
    scene->addChild(pic);
    // Set directly on the member, so "idle" is the frame to restore but is not yet in the shown
    // list.
    pic->frame = std::make_shared<DisplayFrame>("idle");
    Animation anim;
    for (const char* name : {"f0", "f1", "f2"}) {
        anim.frames.push_back(std::make_shared<DisplayFrame>(name));
    }
    anim.delayPerUnit = 0.1;
    anim.loops = 2;
    anim.restoreOriginalFrame = true;
    const auto animate = Animate::create(anim);
    // Three frames of 0.1 s, played twice.
    EXPECT_NEAR(animate->getDuration(), 0.6, 1e-9);
    pic->runAction(animate);
    director().advance(0.7, 0.05);
    // Updates come every 0.05 s, two for each frame, yet a frame is listed once per turn: it is
    // set only when it changes. The final "idle" is the restored original.
    EXPECT_EQ(pic->shown, (std::vector<std::string>{"f0", "f1", "f2", "f0", "f1", "f2", "idle"}));
}

} // namespace

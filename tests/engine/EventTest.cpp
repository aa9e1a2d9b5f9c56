/*
 * Checks in which order the event dispatcher hands touches, the back key and custom events to
 * listeners, and what happens when listeners or nodes come and go meanwhile. Listeners push short
 * strings into the fixture's event list, and most checks compare that list with an expected order.
 * Touches and keys are queued on the director and reach the listeners in its next step, while
 * custom events are delivered inside the dispatch call itself. The list grows until a test clears
 * it, so some later expectations repeat the entries of earlier rounds.
 */
#include "EngineFixture.h"
#include "engine/EventDispatcher.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace {

using namespace engine;
using enginetest::EngineTest;
using Events = std::vector<std::string>;

class EventTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The base class resets the director first, so the scene has to be started after it.
        scene = runScene();
    }
    EventDispatcher& dispatcher() { return director().getEventDispatcher(); }

    // Without a parent the node goes straight into the scene. All nodes share one origin and size,
    // so they overlap and z and tree position alone tell them apart.
    std::shared_ptr<Node> addNode(const std::string& name, int z = 0, Node* parent = nullptr) {
        auto n = makeNode(name, {0, 0}, {200, 200});
        (parent ? parent : scene.get())->addChild(n, z);
        return n;
    }

    // A touch listener that records every phase as "name.phase" and claims when told to.
    std::shared_ptr<EventListenerTouchOneByOne> touchRecorder(const std::string& name, bool claims,
                                                              bool swallows = false) {
        auto l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallows);
        // Name and claim are captured by value because the listener lives on after this function
        // returns.
        l->onTouchBegan = [this, name, claims](const Touch&) {
            events.push_back(name + ".began");
            // The return value is the claim: a listener that returns false here hears no moved or
            // ended for this touch.
            return claims;
        };
        l->onTouchMoved = [this, name](const Touch&) {
            events.push_back(name + ".moved");
        };
        l->onTouchEnded = [this, name](const Touch&) {
            events.push_back(name + ".ended");
        };
        l->onTouchCancelled = [this, name](const Touch&) {
            events.push_back(name + ".cancelled");
        };
        return l;
    }

    // Plays one whole touch. The three inputs are queued and the single step at the end delivers
    // them all.
    void drag() {
        director().touchDown(10, 10);
        director().touchMove(12, 12);
        director().touchUp(12, 12);
        director().step(0.02);
    }

    std::shared_ptr<Scene> scene;
};

// One row of the table below. Just the listener named "above" and the pause vary: "below" claims
// without swallowing in each row, while "first" and "last" do not claim.
struct SwallowCase {
    const char* name;
    bool aboveClaims;
    // Counts only together with a claim: in the third row "above" swallows but does not claim, and
    // the touch still goes on down.
    bool aboveSwallows;
    bool paused;
    Events expected;
};

TEST_F(EventTest, ClaimingAndSwallowingDecideWhoGetsATouch) {
    const SwallowCase cases[] = {
        {"a swallowing claimant hides the touch from everything below",
         true,
         true,
         false,
         {"first.began", "above.began", "above.moved", "above.ended"}},
        {"a claimant that does not swallow lets it go on",
         true,
         false,
         false,
         {"first.began", "above.began", "below.began", "last.began", "above.moved", "below.moved",
          "above.ended", "below.ended"}},
        {"an unclaimed began goes on down",
         false,
         true,
         false,
         {"first.began", "above.began", "below.began", "last.began", "below.moved", "below.ended"}},
        {"the same while the director is paused",
         true,
         true,
         true,
         {"first.began", "above.began", "above.moved", "above.ended"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand because gtest runs it once per test, not per row. It resets the director,
        // so neither the listeners nor the pause of one row reach the next.
        SetUp();
        // The list belongs to the fixture object, and SetUp() does not empty it.
        events.clear();
        auto below = addNode("below", 0);
        auto above = addNode("above", 1);
        dispatcher().addEventListenerWithSceneGraphPriority(touchRecorder("below", true), below.get());
        dispatcher().addEventListenerWithSceneGraphPriority(
            touchRecorder("above", c.aboveClaims, c.aboveSwallows), above.get());
        // Fixed priorities below zero come before the node-bound listeners and those above zero
        // after them. "last" is registered before "first" to show that the order of registration
        // does not decide this.
        dispatcher().addEventListenerWithFixedPriority(touchRecorder("last", false), 1);
        dispatcher().addEventListenerWithFixedPriority(touchRecorder("first", false), -1);
        if (c.paused) {
            director().pause();
        }
        drag();
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(EventTest, SceneGraphPriorityIsTheReverseOfDrawingOrder) {
    // Drawing order is negative, parent, c1, c1child, c2, top. A child with a negative z is drawn
    // before its parent, the others after it, by z and then by the order they were added. The
    // listener on what is drawn last hears the touch first.
    auto parent = addNode("parent");
    auto negative = addNode("negative", -1, parent.get());
    auto c1 = addNode("c1", 0, parent.get());
    auto c1child = addNode("c1child", 0, c1.get());
    auto c2 = addNode("c2", 0, parent.get());
    auto top = addNode("top", 2, parent.get());
    for (const auto& n : {parent, negative, c1, c1child, c2, top}) {
        // None of the listeners claims, so each one gets a began and the list shows the full
        // order.
        dispatcher().addEventListenerWithSceneGraphPriority(touchRecorder(n->getName(), false), n.get());
    }
    drag();
    EXPECT_EQ(events, (Events{"top.began", "c2.began", "c1child.began", "c1.began", "parent.began",
                              "negative.began"}));

    events.clear();
    c1->setLocalZOrder(5); // re-sorting applies to the next touch
    drag();
    // With z 5, c1 now lies above top with z 2. Its child moves up with it although the child's
    // own z is still 0, because z is compared among siblings.
    EXPECT_EQ(events, (Events{"c1child.began", "c1.began", "top.began", "c2.began", "parent.began",
                              "negative.began"}));
}

TEST_F(EventTest, ATouchCarriesItsStartPreviousAndCurrentLocation) {
    auto pad = addNode("pad");
    // One entry per phase: start x and y, previous x and y, current x and y.
    std::vector<std::array<float, 6>> seen;
    auto l = EventListenerTouchOneByOne::create();
    auto keep = [&](const Touch& t) {
        seen.push_back({t.getStartLocation().x, t.getStartLocation().y, t.getPreviousLocation().x,
                        t.getPreviousLocation().y, t.getLocation().x, t.getLocation().y});
    };
    l->onTouchBegan = [&](const Touch& t) {
        keep(t);
        // Without this claim the moves and the end would not arrive, and one entry would be seen
        // instead of four.
        return true;
    };
    l->onTouchMoved = keep;
    l->onTouchEnded = keep;
    dispatcher().addEventListenerWithSceneGraphPriority(l, pad.get());
    director().touchDown(1, 2);
    director().touchMove(3, 4);
    director().touchMove(5, 6);
    director().touchUp(7, 8);
    director().step(0.02);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (std::array<float, 6>{1, 2, 1, 2, 1, 2}));
    // The second move: the start stays at (1, 2), while the previous location is where the first
    // move went, (3, 4).
    EXPECT_EQ(seen[2], (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
    // Lifting at a new place counts as a change of location too, so the previous one is the last
    // move, (5, 6).
    EXPECT_EQ(seen[3], (std::array<float, 6>{1, 2, 5, 6, 7, 8}));
}

TEST_F(EventTest, ListenersAddedDuringADispatchWaitAndRemovedOnesAreSkippedAtOnce) {
    auto top = addNode("top", 2);
    auto middle = addNode("middle", 1);
    auto bottom = addNode("bottom", 0);
    auto bottomListener = touchRecorder("bottom", false);
    dispatcher().addEventListenerWithSceneGraphPriority(bottomListener, bottom.get());
    auto topListener = EventListenerTouchOneByOne::create();
    bool once = true;
    topListener->onTouchBegan = [&](const Touch&) {
        events.push_back("top.began");
        // Limits the change to the first touch, so the second drag meets a settled set of
        // listeners.
        if (once) {
            once = false;
            // bottom lies below top and has not had its turn yet, so the removal must already
            // count for the rest of this dispatch.
            dispatcher().removeEventListener(bottomListener);
            // middle would also come after top, but a listener added now has to wait for the next
            // touch.
            dispatcher().addEventListenerWithSceneGraphPriority(touchRecorder("middle", false), middle.get());
        }
        // The touch stays unclaimed, so the silence of the other two in the first drag comes from
        // the removal and the wait, not from swallowing.
        return false;
    };
    dispatcher().addEventListenerWithSceneGraphPriority(topListener, top.get());
    drag();
    EXPECT_EQ(events, (Events{"top.began"}));
    drag();
    // The first entry is left from the first drag; the second drag adds the other two.
    EXPECT_EQ(events, (Events{"top.began", "top.began", "middle.began"}));
}

TEST_F(EventTest, ListenersHearTouchesOnHiddenNodesAndDecideThemselves) {
    auto hidden = addNode("hidden");
    hidden->setVisible(false);
    // Starts as true so that the check at the end fails if the listener is not called at all.
    bool sawVisible = true;
    auto l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](const Touch&) {
        sawVisible = hidden->isVisibleInTree();
        return false;
    };
    dispatcher().addEventListenerWithSceneGraphPriority(l, hidden.get());
    director().tap(5, 5);
    director().step(0.02);
    EXPECT_FALSE(sawVisible);
}

TEST_F(EventTest, AClaimantWhoseNodeExitsDuringATouchIsCancelled) {
    auto button = addNode("button", 1);
    auto watcher = addNode("watcher", 0);
    dispatcher().addEventListenerWithSceneGraphPriority(touchRecorder("button", true), button.get());
    dispatcher().addEventListenerWithSceneGraphPriority(touchRecorder("watcher", true), watcher.get());
    director().touchDown(10, 10);
    // Delivers the began first, so that the button holds a claim on the touch when its node is
    // taken out.
    director().step(0.02);
    // The cancel comes from within this call, without a step. The watcher claimed the same touch,
    // since neither swallows, and goes on to get its end.
    button->removeFromParent(false);
    EXPECT_EQ(events, (Events{"button.began", "watcher.began", "button.cancelled"}));
    director().touchUp(10, 10);
    director().step(0.02);
    EXPECT_EQ(events.back(), "watcher.ended");
    EXPECT_EQ(std::count(events.begin(), events.end(), "button.ended"), 0);

    // Kept through a removal without cleanup, gone after one with cleanup.
    scene->addChild(button);
    events.clear();
    director().tap(10, 10);
    director().step(0.02);
    EXPECT_EQ(events.front(), "button.began");
    // A second listener on the same node, kept in a variable so that its registration can be
    // checked after the removal.
    const auto listener = touchRecorder("again", true);
    dispatcher().addEventListenerWithSceneGraphPriority(listener, button.get());
    // Without the false argument the removal cleans up as well, and both listeners bound to the
    // button go with it.
    button->removeFromParent();
    EXPECT_FALSE(listener->isRegistered());
    events.clear();
    director().tap(10, 10);
    director().step(0.02);
    EXPECT_EQ(events, (Events{"watcher.began", "watcher.ended"}));
}

TEST_F(EventTest, TheBackKeyReachesEveryEnabledListenerTopMostFirst) {
    auto bottom = addNode("bottom", 0);
    auto middle = addNode("middle", 1);
    auto top = addNode("top", 2);
    // Not added to the scene: its listener is registered below but must stay silent, as its node
    // is outside the tree.
    auto offstage = makeNode("offstage");
    auto listen = [&](const std::shared_ptr<Node>& n) {
        auto l = EventListenerKeyboard::create();
        const std::string name = n->getName();
        l->onKeyReleased = [this, name](KeyCode k) {
            if (k == KeyCode::Back) {
                events.push_back(name);
            }
        };
        dispatcher().addEventListenerWithSceneGraphPriority(l, n.get());
        return l;
    };
    listen(bottom);
    auto middleListener = listen(middle);
    listen(top);
    listen(offstage);
    // Disabling keeps the registration, so enabling it again further down brings it back to its
    // place between top and bottom.
    middleListener->setEnabled(false);
    director().pressBack();
    // The key has just been queued; nothing is heard before the next step.
    EXPECT_TRUE(events.empty());
    director().step(0.02);
    EXPECT_EQ(events, (Events{"top", "bottom"}));
    middleListener->setEnabled(true);
    director().pressBack();
    director().pause(); // input still flows
    director().step(0.02);
    EXPECT_EQ(events, (Events{"top", "bottom", "top", "middle", "bottom"}));
}

TEST_F(EventTest, CustomEventsGoInPriorityOrderWithTiesByRegistration) {
    auto bottom = addNode("bottom", 0);
    auto top = addNode("top", 1);
    auto hear = [this](const std::string& name) {
        return [this, name](const EventCustom&) {
            events.push_back(name);
        };
    };
    const std::string ev = "QV_USERINFO_NOTIFY";
    // The registrations are shuffled on purpose. Expected are -2 and -1, then the node-bound ones
    // with the top-most first, then 1, 1 and 3, where the two with priority 1 keep the order in
    // which they were added.
    dispatcher().addCustomListener(ev, hear("fixed1a"), 1);
    dispatcher().addCustomListener(ev, hear("fixed-2"), -2);
    dispatcher().addCustomListener(ev, hear("bottom"), bottom.get());
    dispatcher().addCustomListener(ev, hear("top"), top.get());
    dispatcher().addCustomListener(ev, hear("fixed-1"), -1);
    dispatcher().addCustomListener(ev, hear("fixed1b"), 1);
    dispatcher().addCustomListener(ev, hear("fixed3"), 3);
    dispatcher().addCustomListener("other", hear("other"), 1);
    dispatcher().dispatchCustomEvent(ev);
    EXPECT_EQ(events, (Events{"fixed-2", "fixed-1", "top", "bottom", "fixed1a", "fixed1b", "fixed3"}));

    // Node-bound listeners are silent while their node is out of the tree and go at its cleanup.
    events.clear();
    // Removed without cleanup, so the registration survives and top is heard again, in its old
    // place, once it is back in the scene.
    top->removeFromParent(false);
    dispatcher().dispatchCustomEvent(ev);
    EXPECT_EQ(std::count(events.begin(), events.end(), "top"), 0);
    scene->addChild(top);
    // Removed with cleanup, so this listener is gone for good and is missing from the list below.
    bottom->removeFromParent();
    events.clear();
    dispatcher().dispatchCustomEvent(ev);
    EXPECT_EQ(events, (Events{"fixed-2", "fixed-1", "top", "fixed1a", "fixed1b", "fixed3"}));

    // Goes by event name and takes fixed and node-bound listeners alike; the one for "other"
    // stays.
    dispatcher().removeCustomListeners(ev);
    events.clear();
    dispatcher().dispatchCustomEvent(ev);
    dispatcher().dispatchCustomEvent("other");
    EXPECT_EQ(events, (Events{"other"}));
}

TEST_F(EventTest, CustomEventRemovalAndAdditionDuringADispatch) {
    const std::string ev = "notify";
    // Declared ahead of the first listener, which captures it by reference, and filled in before
    // the first dispatch uses it.
    std::shared_ptr<EventListenerCustom> second;
    std::string payload;
    int extra = 0;
    dispatcher().addCustomListener(
        ev,
        [&](const EventCustom& e) {
            events.push_back("first");
            // The second dispatch sends neither data nor user data, so both reads have to cope
            // with nothing being there.
            if (e.getData().is_object()) {
                payload = e.getEventName() + ":" + e.getData().value("obj", std::string{});
            }
            // Given a pointer, any_cast returns null for an empty value or another type instead of
            // throwing.
            if (const int* v = std::any_cast<int>(&e.getUserData())) {
                extra = *v;
            }
            // second has the same priority and would be called next, so the removal must work
            // within the running dispatch. In the second dispatch it is no longer registered, and
            // the call must change nothing.
            dispatcher().removeEventListener(second);
            dispatcher().addCustomListener(
                ev, [&](const EventCustom&) { events.push_back("added"); }, 1);
        },
        1);
    second = dispatcher().addCustomListener(
        ev, [&](const EventCustom&) { events.push_back("second"); }, 1);
    dispatcher().dispatchCustomEvent(ev, nlohmann::json{{"obj", "QV_MSG_USERWEALTH"}}, 42);
    EXPECT_EQ(events, (Events{"first"}));
    EXPECT_EQ(payload, "notify:QV_MSG_USERWEALTH");
    EXPECT_EQ(extra, 42);
    EXPECT_FALSE(second->isRegistered());

    events.clear();
    dispatcher().dispatchCustomEvent(ev);
    // "added" appears once: it was registered during the first dispatch. The one registered during
    // this dispatch would be heard from the next one on.
    EXPECT_EQ(events, (Events{"first", "added"}));

    // A listener removed and registered again inside a dispatch is called once per dispatch after.
    dispatcher().removeCustomListeners(ev);
    bool readded = false;
    dispatcher().addCustomListener(
        ev,
        [&](const EventCustom&) {
            events.push_back("readd");
            if (!readded) {
                readded = true;
                // second is still due in this dispatch when it is taken out and put back, which
                // could leave it listed twice.
                dispatcher().removeEventListener(second);
                dispatcher().addEventListenerWithFixedPriority(second, 2);
                dispatcher().addEventListenerWithFixedPriority(second, 2); // refused: already registered
            }
        },
        1);
    dispatcher().addEventListenerWithFixedPriority(second, 2);
    dispatcher().dispatchCustomEvent(ev);
    // What the first dispatch recorded is not checked; the next one shows whether second is called
    // just once.
    events.clear();
    dispatcher().dispatchCustomEvent(ev);
    EXPECT_EQ(events, (Events{"readd", "second"}));
}

TEST_F(EventTest, ATouchTestsHitsAgainstWorldTransforms) {
    auto card = makeNode("card", {300, 200}, {100, 40});
    card->setAnchorPoint({0.5f, 0.5f});
    card->setRotation(90);
    card->setScale(2);
    scene->addChild(card);
    std::vector<bool> hits;
    auto l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](const Touch& t) {
        // The listener is called for points outside the card as well, so the hit test is its own
        // work and both answers get recorded.
        hits.push_back(card->hitTest(t.getLocation()));
        return false;
    };
    dispatcher().addEventListenerWithSceneGraphPriority(l, card.get());
    // Turned upright and doubled: 80 wide, 200 tall around (300, 200).
    for (Vec2 p : {Vec2{300, 295}, Vec2{335, 200}, Vec2{350, 200}, Vec2{300, 305}}) {
        // The card spans 260..340 by 100..300, so y 295 and x 335 hit while x 350 and y 305 miss.
        // Without the turn it would span 200..400 by 160..240, and the first and third answers
        // would be the other way round.
        director().tap(p.x, p.y);
        director().step(0.02);
    }
    EXPECT_EQ(hits, (std::vector<bool>{true, true, false, false}));
}

} // namespace

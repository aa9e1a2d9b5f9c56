/*
 * Runs keyframe timelines on node trees and checks which frame is shown, which property values
 * result and when callbacks fire. Tree and timeline are created separately from the same layout
 * text and meet when runAction puts the timeline on a node; it then binds to nodes by id in the
 * next director step. That first step shows the start frame without advancing, which is why the
 * expected frame lists begin one step late. Time comes from the director alone, so the expected
 * frames and callback times are exact.
 */
#include "LayoutTestSupport.h"
#include "engine/CSLoader.h"
#include "engine/ImageView.h"
#include "engine/Sprite.h"

#include <gmock/gmock.h>

namespace {

using namespace engine;
using testing::ElementsAre;
using testing::IsEmpty;
using widgettest::LayoutTest;

// One text serves both loaders: the root part gives the nodes, the timeline part the tracks, and a
// track's node number refers to a child's id. Keys blend linearly unless the key or its track says
// step. The animations open and idle meet at frame 30.
constexpr const char* kLayout = R"({
  "root": { "name": "root", "children": [
    { "name": "mover", "id": 1 },
    { "type": "ImageView", "name": "pic", "id": 2, "image": "img/btn.png" },
    { "type": "Sprite", "name": "spr", "id": 3, "image": { "frame": "star.png", "sheet": "img/icons.plist" } }
  ] },
  "timeline": {
    "length": 60,
    "animations": [ { "name": "open", "start": 0, "end": 30 }, { "name": "idle", "start": 30, "end": 60 } ],
    "tracks": [
      { "node": 1, "property": "position", "keys": [
        { "frame": 0, "value": [0, 0] }, { "frame": 30, "value": [300, 60] },
        { "frame": 40, "value": [0, 0], "interpolation": "step" }, { "frame": 50, "value": [10, 10] } ] },
      { "node": 1, "property": "opacity", "keys": [ { "frame": 10, "value": 0 }, { "frame": 20, "value": 255 } ] },
      { "node": 1, "property": "visible", "keys": [ { "frame": 0, "value": true }, { "frame": 30, "value": false } ] },
      { "node": 1, "property": "color", "keys": [ { "frame": 0, "value": "#000000" }, { "frame": 30, "value": [255, 100, 0] } ] },
      { "node": 1, "property": "scale", "interpolation": "step", "keys": [ { "frame": 0, "value": 1 }, { "frame": 20, "value": [2, 0.5] } ] },
      { "node": 1, "property": "rotation", "keys": [ { "frame": 0, "value": -90 }, { "frame": 60, "value": 90 } ] },
      { "node": 2, "property": "image", "keys": [ { "frame": 0, "value": "img/btn.png" }, { "frame": 15, "value": "img/btn_p.png" } ] },
      { "node": 3, "property": "image", "keys": [ { "frame": 0, "value": { "frame": "star.png" } },
                                                  { "frame": 15, "value": { "frame": "moon.png", "sheet": "img/icons.plist" } } ] }
    ]
  }
})";

class TimelineTest : public LayoutTest {
protected:
    // The base SetUp has to run first, since the scene used here comes from it. The timeline is
    // only created at this point and is bound to no node until a test runs it.
    void SetUp() override {
        LayoutTest::SetUp();
        root = CSLoader::createNodeFromText(kLayout, "anim.csb");
        ASSERT_TRUE(root);
        scene->addChild(root);
        mover = root->getChildByName("mover");
        timeline = CSLoader::createTimelineFromText(kLayout, "anim.csb");
        ASSERT_TRUE(timeline);
    }
    // Records the engine time of every last-frame callback.
    void recordLastFrames() {
        timeline->setLastFrameCallFunc([this] { lastFrames.push_back(now()); });
    }

    Node::Ptr root;
    Node::Ptr mover;
    std::shared_ptr<ActionTimeline> timeline;
    std::vector<double> lastFrames;
};

TEST_F(TimelineTest, TrackValuesFollowTheirKeyFrames) {
    root->runAction(timeline);
    // A step of zero binds the timeline without using up time, so the gotos below take effect at
    // once.
    director().step(0); // bound in the first action pass
    auto pic = root->getChildByName<ImageView>("pic");
    auto spr = root->getChildByName<Sprite>("spr");

    struct Row {
        int frame;
        Vec2 position;
        int opacity;
        bool visible;
        Color3B color;
        Vec2 scale;
        float rotation;
        const char* image;
        const char* spriteFrame;
    };
    // Expected values are the blend between the neighbouring keys, rounded for opacity and colour.
    // At frame 15 opacity is halfway from key 10 to key 20, 127.5, so 128; at frame 5 red is 255 *
    // 5 / 30 = 42.5, so 43. Outside its keys a track holds the nearest one: position at frame 60
    // is still that of key 50.
    const std::vector<Row> rows = {
        // Before the first opacity key: its value. Scale steps.
        {0, {0, 0}, 0, true, {0, 0, 0}, {1, 1}, -90, "img/btn.png", "star.png"},
        {15, {150, 30}, 128, true, {128, 50, 0}, {1, 1}, -45, "img/btn_p.png", "moon.png"},
        {20, {200, 40}, 255, true, {170, 67, 0}, {2, 0.5f}, -30, "img/btn_p.png", "moon.png"},
        {30, {300, 60}, 255, false, {255, 100, 0}, {2, 0.5f}, 0, "img/btn_p.png", "moon.png"},
        // Key 30 is linear towards key 40; key 40 is a step key held until key 50.
        {35, {150, 30}, 255, false, {255, 100, 0}, {2, 0.5f}, 15, "img/btn_p.png", "moon.png"},
        {45, {0, 0}, 255, false, {255, 100, 0}, {2, 0.5f}, 45, "img/btn_p.png", "moon.png"},
        {60, {10, 10}, 255, false, {255, 100, 0}, {2, 0.5f}, 90, "img/btn_p.png", "moon.png"},
        // Going back shows the earlier frame again.
        {5, {50, 10}, 0, true, {43, 17, 0}, {1, 1}, -75, "img/btn.png", "star.png"},
    };
    // The rows share one timeline and run in this order, so the last one really jumps back from
    // frame 60 to 5 and has to undo the image and visibility changes.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.frame);
        timeline->gotoFrameAndPause(r.frame);
        EXPECT_EQ(timeline->getCurrentFrame(), r.frame);
        EXPECT_EQ(mover->getPosition(), r.position);
        EXPECT_EQ(mover->getOpacity(), r.opacity);
        EXPECT_EQ(mover->isVisible(), r.visible);
        EXPECT_EQ(mover->getColor(), r.color);
        EXPECT_EQ(Vec2(mover->getScaleX(), mover->getScaleY()), r.scale);
        EXPECT_FLOAT_EQ(mover->getRotation(), r.rotation);
        EXPECT_EQ(pic->getImage().name, r.image);
        EXPECT_EQ(spr->getImageName(), r.spriteFrame);
        EXPECT_TRUE(spr->hasImage());
    }
}

TEST_F(TimelineTest, FramesAdvanceWithEngineTimeFromTheFirstPassAndTheLastFrameCallbackFiresOnTime) {
    recordLastFrames();
    root->runAction(timeline);
    // Called before the timeline is bound, so the start frame is remembered and first shown by the
    // next step.
    timeline->gotoFrameAndPlay(0, 30, false);
    EXPECT_TRUE(timeline->isPlaying());
    std::vector<int> frames;
    for (int i = 0; i < 8; ++i) {
        director().step(0.1); // six frames a step
        frames.push_back(timeline->getCurrentFrame());
    }
    EXPECT_THAT(frames, ElementsAre(0, 6, 12, 18, 24, 30, 30, 30));
    // The first step ends at 0.1 s and shows frame 0. The 30 frames then take five more steps of
    // six, so the end is reached at 0.6 s, and the two further steps at frame 30 do not call back
    // again.
    EXPECT_THAT(lastFrames, ElementsAre(testing::DoubleEq(0.6)));
    EXPECT_FALSE(timeline->isPlaying());
    EXPECT_EQ(mover->getPosition(), Vec2(300, 60));
}

TEST_F(TimelineTest, ALoopingTimelineWrapsAtItsEndFrameAndCallsBackEachTime) {
    recordLastFrames();
    root->runAction(timeline);
    timeline->play("open", true);
    std::vector<int> frames;
    for (int i = 0; i < 12; ++i) {
        director().step(0.1);
        frames.push_back(timeline->getCurrentFrame());
    }
    // Frame 30 does not appear, because reaching the end already counts as frame 0 of the next
    // round. A round is therefore five steps long, which puts the callbacks at 0.6 s and 1.1 s.
    EXPECT_THAT(frames, ElementsAre(0, 6, 12, 18, 24, 0, 6, 12, 18, 24, 0, 6));
    EXPECT_THAT(lastFrames, ElementsAre(testing::DoubleEq(0.6), testing::DoubleEq(1.1)));
    EXPECT_TRUE(timeline->isPlaying());

    // One long step reaches the end frame twice: two callbacks, as many short steps would give.
    lastFrames.clear();
    // One second is 60 frames. From frame 6 that makes 66, which is two rounds of 30 and a
    // remainder of 6.
    director().step(1.0);
    EXPECT_EQ(timeline->getCurrentFrame(), 6);
    EXPECT_EQ(lastFrames.size(), 2u);
}

TEST_F(TimelineTest, TheFrameIsTheStartPlusWholeFramesOfElapsedTime) {
    const auto data = std::make_shared<TimelineData>();
    // A rate that does not divide a second into whole microseconds, so an error in rounding would
    // shift a frame.
    data->frameRate = 24;
    data->length = 100;
    auto t = ActionTimeline::create(data);
    root->runAction(t);
    t->gotoFrameAndPlay(10, false);
    director().step(0.0); // first pass: frame 10
    struct Row {
        double step;
        int frame;
    };
    // 24 frames a second: 1/24 s is 41 667 us, so 0.04 s (0.96 frame) is not a frame yet.
    for (const Row r : std::vector<Row>{{0.04, 10}, {0.01, 11}, {0.5, 23}, {1.0, 47}, {10.0, 100}}) {
        director().step(r.step);
        EXPECT_EQ(t->getCurrentFrame(), r.frame) << "after a step of " << r.step;
    }
}

TEST_F(TimelineTest, PlayPauseResumeAndTheirLimits) {
    root->runAction(timeline);
    // Nothing runs at once: the timeline binds and reads its first frame in the action pass.
    timeline->play("idle", false);
    // The start frame of idle would put the node at (300, 60), so (0, 0) shows that play alone has
    // not touched it.
    EXPECT_EQ(mover->getPosition(), Vec2(0, 0));
    director().step(0.1);
    EXPECT_EQ(timeline->getCurrentFrame(), 30);
    EXPECT_EQ(mover->getPosition(), Vec2(300, 60));

    director().step(0.1);
    EXPECT_EQ(timeline->getCurrentFrame(), 36);
    timeline->pause();
    EXPECT_FALSE(timeline->isPlaying());
    // A full second passes while the timeline is paused. It must not be made up after resume, so
    // the next step goes from 36 to 42. Unlike a new play, resume also spends no step on a first
    // pass.
    director().advance(1.0);
    EXPECT_EQ(timeline->getCurrentFrame(), 36);
    timeline->resume();
    director().step(0.1);
    EXPECT_EQ(timeline->getCurrentFrame(), 42);

    // The director's pause stops it too.
    director().pause();
    director().advance(1.0);
    EXPECT_EQ(timeline->getCurrentFrame(), 42);
    director().resume();

    // Bound now: a goto shows its frame at once.
    timeline->gotoFrameAndPause(30);
    EXPECT_EQ(mover->getPosition(), Vec2(300, 60));
    EXPECT_FALSE(timeline->isPlaying());

    servicetest::LogCapture logs;
    // An unknown name is reported through the return value and a log line, so a caller can tell
    // that nothing was started.
    EXPECT_FALSE(timeline->play("close", true));
    EXPECT_TRUE(logs.contains("no animation named close"));
    EXPECT_TRUE(timeline->isAnimationInfoExists("open"));
    EXPECT_EQ(timeline->getAnimationInfo("idle")->end, 60);
    EXPECT_EQ(timeline->getDuration(), 60);
}

TEST_F(TimelineTest, ACallbackMayReplayTheTimeline) {
    root->runAction(timeline);
    int calls = 0;
    timeline->setLastFrameCallFunc([&] {
        ++calls;
        // Runs inside the timeline's own update. The new play must survive the return from the
        // callback: if the timeline marked itself finished afterwards, the restart would be lost.
        timeline->gotoFrameAndPlay(0, 30, false);
    });
    timeline->gotoFrameAndPlay(0, 30, false);
    director().step(0.1);
    director().step(0.5); // reaches frame 30: the callback starts it again from 0
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(timeline->isPlaying());
    director().step(0.1);
    // The replay spends a step on its start frame like a first play does, so this is 0 and not 6.
    EXPECT_EQ(timeline->getCurrentFrame(), 0); // the replay's first pass
}

TEST_F(TimelineTest, ATimelineBindsToTheNodesOfItsOwnFileOnly) {
    // The outer file gives id 2 to an inlined badge whose own file uses ids 1 to 3 as well, and id 3
    // to a node of its own that comes after the badge.
    const char* outer = R"({
      "root": { "children": [ { "type": "File", "file": "layouts/badge.csb", "name": "badge", "id": 2 },
                              { "name": "other", "id": 3 } ] },
      "timeline": { "tracks": [
        { "node": 2, "property": "position", "keys": [ { "frame": 0, "value": [0, 0] }, { "frame": 10, "value": [100, 0] } ] },
        { "node": 3, "property": "opacity", "keys": [ { "frame": 0, "value": 40 } ] } ] }
    })";
    auto tree = CSLoader::createNodeFromText(outer, "outer.csb");
    ASSERT_TRUE(tree);
    scene->addChild(tree);
    auto badge = tree->getChildByName("badge");
    auto icon = badge->getChildByName("icon");
    auto count = badge->getChildByName("count");

    auto outerTimeline = CSLoader::createTimelineFromText(outer, "outer.csb");
    tree->runAction(outerTimeline);
    // Set before binding, so frame 10 is applied in the zero step that follows.
    outerTimeline->gotoFrameAndPause(10);
    director().step(0);
    EXPECT_EQ(badge->getPosition(), Vec2(100, 0));
    EXPECT_EQ(tree->getChildByName("other")->getOpacity(), 40);
    // These two nodes are inside the badge. Had the outer tracks for ids 2 and 3 been matched
    // against the ids of the inlined file, a position or opacity here would have changed.
    EXPECT_EQ(icon->getPosition(), Vec2(32, 32));
    EXPECT_EQ(count->getOpacity(), 255);

    // The badge's own timeline, run on the inlined badge, turns its icon.
    auto badgeTimeline = CSLoader::createTimeline("layouts/badge.csb");
    ASSERT_TRUE(badgeTimeline);
    badge->runAction(badgeTimeline);
    badgeTimeline->gotoFrameAndPause(10);
    director().step(0);
    EXPECT_FLOAT_EQ(icon->getRotation(), 90);
    EXPECT_FLOAT_EQ(badge->getRotation(), 0);
    // Still where the outer timeline put it: the badge's own timeline writes only to what its
    // tracks name, so both can act on one tree.
    EXPECT_EQ(badge->getPosition(), Vec2(100, 0));
}

TEST_F(TimelineTest, AClonedTreeRunsTheTimelineAsTheOriginalDoes) {
    auto copy = root->clone();
    scene->addChild(copy);
    // The timeline was created apart from either tree and binds to the node it is run on. That
    // works for the copy because clone keeps the ids the tracks refer to.
    copy->runAction(timeline);
    timeline->gotoFrameAndPause(30);
    director().step(0);
    EXPECT_EQ(copy->getChildByName("mover")->getPosition(), Vec2(300, 60));
    EXPECT_EQ(mover->getPosition(), Vec2(0, 0)); // the original is left alone

    // A file without a timeline gives an empty one that runs harmlessly.
    auto empty = CSLoader::createTimelineFromText(R"({ "root": {} })", "plain.csb");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getDuration(), 0);
    root->runAction(empty);
    // Looping over a length of zero is the edge case here: wrapping must neither divide by zero
    // nor go round without end, and the frame stays 0.
    empty->gotoFrameAndPlay(0, true);
    director().advance(0.1);
    EXPECT_EQ(empty->getCurrentFrame(), 0);
}

} // namespace

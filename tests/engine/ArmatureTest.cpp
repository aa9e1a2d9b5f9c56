/*
 * Checks how armatures and skeletons are loaded from JSON, played and reported. Both fixtures have
 * a helper that writes the media files, puts the node in a running scene and installs callbacks
 * that append event texts with the engine time to log. Tests then move the clock in steps of 0.02
 * s and compare the log. Playback starts in the first action pass after the call, so a movement
 * asked for at 0 starts at 0.02, and the expected times carry this offset.
 */
#include "engine/Armature.h"

#include "MediaFixture.h"
#include "engine/Actions.h"
#include "engine/SkeletonAnimation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

// Two armatures: "VS" (a 30-frame "vs" at 30 frames a second, a looping 15-frame "idle" at 15, and
// a 60-frame "win" at the default rate of 60) and "QY" with one animation.
constexpr const char* kVsFile = R"({
  "armatures": [
    {"name": "VS", "width": 400, "height": 240,
     "animations": [
       {"name": "vs", "frameCount": 30, "frameRate": 30, "loop": false},
       {"name": "idle", "frameCount": 15, "frameRate": 15, "loop": true},
       {"name": "win", "frameCount": 60}
     ],
     "sheets": [{"plist": "VS0.plist", "image": "VS0.png"}]},
    {"name": "QY", "animations": [{"name": "Animation1", "frameCount": 12, "frameRate": 24}]}
  ]
})";

class ArmatureTest : public mediatest::MediaTest {
protected:
    ArmatureDataManager& data() { return ArmatureDataManager::getInstance(); }

    // The JSON names its sheet without a folder, so the plist and the image are written beside it.
    // Tests look up the one frame, vs_part.png, to tell whether the sheet was loaded.
    void writeVs(const std::string& folder = "animation/VS/") {
        file(folder + "VS.ExportJson", kVsFile);
        png(folder + "VS0.png", 64, 64);
        file(folder + "VS0.plist",
             mediatest::sheetPlist({mediatest::frameAt("vs_part.png", "{{0,0},{32,32}}")}, ""));
    }

    // An armature of "VS" in the running scene whose movement events are recorded with their time.
    Armature::Ptr runningVs() {
        writeVs();
        // The ASSERT macros of GoogleTest need a function that returns void, so this helper uses
        // EXPECT, which reports a failure but does not stop it.
        EXPECT_TRUE(data().addArmatureFileInfo("animation/VS/VS.ExportJson"));
        auto armature = Armature::create("VS");
        EXPECT_TRUE(armature);
        scene_ = runScene();
        scene_->addChild(armature);
        armature->getAnimation()->setMovementEventCallFunc(
            [this](Armature&, MovementEventType type, const std::string& id) {
                log.push_back(std::string(movementEventName(type)) + " " + id + " @" + timeText());
            });
        return armature;
    }

    std::string timeText() const {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", now());
        return buf;
    }

    // Steps of 0.02 s (exact in microseconds) until `seconds` of engine time have passed.
    void run(double seconds) { director().advance(seconds, 0.02); }

    // Set by runningVs(), so that a test can put the armature back after taking it out; empty in
    // tests that do not call the helper.
    std::shared_ptr<Scene> scene_;
    std::vector<std::string> log;
};

TEST_F(ArmatureTest, LoadsDescriptionsAndTheirSheets) {
    writeVs();
    ASSERT_TRUE(data().addArmatureFileInfo("animation/VS/VS.ExportJson"));
    EXPECT_TRUE(data().isFileLoaded("animation/VS/VS.ExportJson"));
    EXPECT_TRUE(SpriteFrameCache::getInstance().getSpriteFrame("vs_part.png")); // the sheet came along

    auto vs = Armature::create("VS");
    ASSERT_TRUE(vs);
    EXPECT_EQ(vs->getContentSize(), (Size{400, 240}));
    EXPECT_EQ(vs->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(vs->getAnimation()->getMovementNames(), (std::vector<std::string>{"vs", "idle", "win"}));
    const ArmatureMovementData* win = vs->getArmatureData().findMovement("win");
    ASSERT_TRUE(win);
    EXPECT_EQ(win->frameRate, 60); // the default rate
    EXPECT_FALSE(win->loop);
    EXPECT_TRUE(Armature::create("QY"));

    servicetest::LogCapture logs;
    EXPECT_EQ(Armature::create("nobody"), nullptr);
    EXPECT_TRUE(logs.contains("nobody"));
}

TEST_F(ArmatureTest, MissingOrMalformedFilesAreLoggedAndSkipped) {
    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"not JSON", "{ armatures: "},
        {"no armature list", R"({"armature": []})"},
        {"armature without a name", R"({"armatures": [{"animations": []}]})"},
        {"no animation list", R"({"armatures": [{"name": "A"}]})"},
        {"negative frame count",
         R"({"armatures": [{"name": "A", "animations": [{"name": "x", "frameCount": -1}]}]})"},
        {"fractional frame count",
         R"({"armatures": [{"name": "A", "animations": [{"name": "x", "frameCount": 2.5}]}]})"},
        {"zero frame rate",
         R"({"armatures": [{"name": "A", "animations": [{"name": "x", "frameCount": 3, "frameRate": 0}]}]})"},
        {"loop as text",
         R"({"armatures": [{"name": "A", "animations": [{"name": "x", "frameCount": 3, "loop": "yes"}]}]})"},
        {"sheet without plist",
         R"({"armatures": [{"name": "A", "animations": [], "sheets": [{"image": "a.png"}]}]})"},
    };
    // Each round makes a new log capture, so the message of an earlier case cannot satisfy the
    // check. The count of 0 shows that nothing of a rejected file is kept, even where the armature
    // itself has a valid name, such as A.
    for (const auto& c : cases) {
        file("bad.ExportJson", c.text);
        servicetest::LogCapture logs;
        EXPECT_FALSE(data().addArmatureFileInfo("bad.ExportJson")) << c.what;
        EXPECT_TRUE(logs.contains("bad.ExportJson")) << c.what;
        EXPECT_EQ(data().getArmatureCount(), 0u) << c.what;
    }
    servicetest::LogCapture logs;
    EXPECT_FALSE(data().addArmatureFileInfo("Armature/none/none.ExportJson"));
    EXPECT_TRUE(logs.contains("none.ExportJson"));
}

TEST_F(ArmatureTest, AMovementLastsFramesOverRateAndReportsStartAndComplete) {
    auto vs = runningVs();
    vs->play("vs"); // 30 frames at 30 a second: 1 s
    EXPECT_EQ(vs->getCurrentMovementID(), "vs");
    EXPECT_DOUBLE_EQ(vs->getAnimation()->getDuration(), 1.0);
    run(0.5);
    EXPECT_TRUE(vs->isPlaying());
    EXPECT_EQ(vs->getAnimation()->getCurrentFrameIndex(), 14); // 0.48 s after its start at 0.02
    // The time goes on to 1.5, past the end of the movement. The frame index stops at 29, the last
    // of 30 frames counted from 0.
    run(1.0);
    // Starts in the first action pass (0.02), completes one second later and rests on its last frame.
    EXPECT_EQ(log, (std::vector<std::string>{"start vs @0.02", "complete vs @1.02"}));
    EXPECT_FALSE(vs->isPlaying());
    EXPECT_TRUE(vs->getAnimation()->isComplete());
    EXPECT_EQ(vs->getAnimation()->getCurrentFrameIndex(), 29);
}

TEST_F(ArmatureTest, SpeedScaleDividesTheDuration) {
    struct Case {
        float speed;
        const char* completeAt;
    };
    // Started at 0.02; steps of 0.02 s, so the 0.25 s movement at speed 4 completes in the step at 0.28.
    for (const Case& c : {Case{2, "0.52"}, Case{0.5f, "2.02"}, Case{4, "0.28"}}) {
        // The rounds share the log, the director and the clock, and the expected times count from
        // zero. That is why the clock is reset at the end of each round.
        log.clear();
        director().reset();
        auto vs = runningVs();
        vs->setSpeedScale(c.speed);
        vs->play("vs");
        EXPECT_DOUBLE_EQ(vs->getAnimation()->getDuration(), 1.0 / c.speed);
        run(3);
        ASSERT_EQ(log.size(), 2u) << c.speed;
        EXPECT_EQ(log[1], std::string("complete vs @") + c.completeAt) << c.speed;
        Clock::instance().reset();
    }
}

TEST_F(ArmatureTest, ChangingSpeedMidwayKeepsThePositionReached) {
    auto vs = runningVs();
    vs->play("vs");
    // The new speed applies to the frames left, not to the whole movement. If the 0.5 s already
    // played were measured against the new length of 2 s, the end would move to 2.02 instead of
    // 1.52.
    run(0.52);              // half way: 15 frames played
    vs->setSpeedScale(0.5); // the other 15 frames now take 1 s
    run(2);
    EXPECT_EQ(log.back(), "complete vs @1.52");
}

TEST_F(ArmatureTest, LoopsReportEachRoundAlsoWithinOneLongStep) {
    auto vs = runningVs();
    vs->play("idle"); // 15 frames at 15 a second, looping by the file's flag
    run(3.1);
    EXPECT_EQ(log, (std::vector<std::string>{"start idle @0.02", "loopComplete idle @1.02",
                                             "loopComplete idle @2.02", "loopComplete idle @3.02"}));
    EXPECT_TRUE(vs->isPlaying());

    // One step of 3.5 s covers three rounds: three reports in that step.
    log.clear();
    // At 3.1 the fourth round has been running for 0.08 s. The long step takes it to 3.58 s, past
    // the round ends at 1, 2 and 3 s.
    director().step(3.5);
    EXPECT_EQ(log.size(), 3u);
    // Compares only the beginning of each line, which leaves open the time that a report inside
    // the long step carries.
    for (const auto& line : log) {
        EXPECT_EQ(line.rfind("loopComplete idle", 0), 0u) << line;
    }
}

TEST_F(ArmatureTest, TheLoopFlagOfTheCallWinsOverTheFiles) {
    auto vs = runningVs();
    // The file marks idle as looping and vs as not looping, so the two calls try the override in
    // both directions.
    vs->play("idle", false);
    run(1.5);
    EXPECT_EQ(log, (std::vector<std::string>{"start idle @0.02", "complete idle @1.02"}));
    log.clear();
    vs->play("vs", true);
    run(2.1);
    EXPECT_EQ(log,
              (std::vector<std::string>{"start vs @1.52", "loopComplete vs @2.52", "loopComplete vs @3.52"}));
}

TEST_F(ArmatureTest, PlayingOnFromAFrameAtEachCompletion) {
    // The money-arrival popup: each time the movement completes it plays on from frame 25 again.
    auto vs = runningVs();
    // Replaces the recorder set by runningVs(), so it has to write to the log as well. It restarts
    // the movement from inside the completion report, which the playback must allow.
    vs->getAnimation()->setMovementEventCallFunc(
        [this](Armature& a, MovementEventType type, const std::string& id) {
            log.push_back(std::string(movementEventName(type)) + " " + id + " @" + timeText());
            if (type == MovementEventType::Complete) {
                a.getAnimation()->gotoAndPlay(25);
            }
        });
    vs->play("vs"); // 30 frames at 30: frames 25..29 take 1/6 s
    run(1.5);
    // The jump adds no start report, so the third entry is already the next completion. The size
    // is asserted first because the entries are read by index.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "start vs @0.02");
    EXPECT_EQ(log[1], "complete vs @1.02");
    // The tail starts in the next pass (1.04) and lasts 5 / 30 s: the first step at or past 1.2067.
    EXPECT_EQ(log[2], "complete vs @1.22");
    EXPECT_TRUE(vs->isPlaying());
}

TEST_F(ArmatureTest, PauseResumeStopAndGotoAndPause) {
    auto vs = runningVs();
    vs->play("vs");
    // Started at 0.02 and paused at 0.5, the movement has played 0.48 s. Holding it for 5 s moves
    // its end from 1.02 to 6.02.
    run(0.5);
    vs->pause();
    EXPECT_FALSE(vs->isPlaying());
    run(5);
    EXPECT_EQ(log.size(), 1u); // held: no completion while paused
    vs->resume();
    run(0.6);
    EXPECT_EQ(log.back(), "complete vs @6.02"); // 0.5 s were left

    log.clear();
    vs->play("win");
    vs->stop();
    run(2);
    EXPECT_TRUE(log.empty()); // stopped before it started: nothing reported
    EXPECT_FALSE(vs->isPlaying());

    // After stop() win is still the current movement, so the jump goes to its frame 10, and it
    // reports nothing.
    vs->gotoAndPause(10);
    run(2);
    EXPECT_EQ(vs->getAnimation()->getCurrentFrameIndex(), 10);
    EXPECT_FALSE(vs->isPlaying());
    EXPECT_TRUE(log.empty());
    // The 50 frames left take 0.8333 s, which from 10.1 gives 10.9333; the first step at or past
    // that is 10.94. The completion is reported although no start was.
    vs->resume();
    run(1);
    EXPECT_EQ(log,
              (std::vector<std::string>{"complete win @10.94"})); // 50 frames at 60 after the resume at 10.1
}

TEST_F(ArmatureTest, PlaybackFollowsTheActionRules) {
    auto vs = runningVs();
    vs->play("vs");
    director().pause();
    // Engine time goes on while the director is paused, so after the resume at 3 the movement
    // starts at 3.02.
    run(3);
    EXPECT_TRUE(log.empty()); // a paused director holds armatures

    director().resume();
    run(0.5);
    // Taken out at 3.5 with 0.48 s played and put back at 6.5, the movement needs 0.52 s more and
    // ends at 7.02.
    vs->removeFromParent(false); // out of the tree: held, not lost
    run(3);
    EXPECT_EQ(log.size(), 1u);
    scene_->addChild(vs);
    run(1);
    EXPECT_EQ(log.back(), "complete vs @7.02");

    // Removed with cleanup, the playback is gone: nothing more is reported, ever.
    log.clear();
    // Asked for at 7.5, idle starts at 7.52. Its first round would end at 8.52, well inside the 3
    // s that follow the removal.
    vs->play("idle");
    run(0.1);
    vs->removeFromParent();
    run(3);
    EXPECT_EQ(log, (std::vector<std::string>{"start idle @7.52"}));
}

TEST_F(ArmatureTest, PlayByIndexAndUnknownNames) {
    auto vs = runningVs();
    vs->playWithIndex(2);
    EXPECT_EQ(vs->getCurrentMovementID(), "win");
    servicetest::LogCapture logs;
    // Neither an unknown name nor an index past the three movements may disturb win, which is
    // chosen but has not started yet.
    vs->play("dance");
    EXPECT_TRUE(logs.contains("dance"));
    vs->playWithIndex(7);
    EXPECT_EQ(vs->getCurrentMovementID(), "win");
    run(1.1);
    EXPECT_EQ(log, (std::vector<std::string>{"start win @0.02", "complete win @1.02"}));
}

TEST_F(ArmatureTest, ACloneOfAPlayingArmaturePlaysTheSameMovement) {
    auto vs = runningVs();
    vs->setSpeedScale(2);
    vs->play("idle");
    run(0.1);
    auto copy = std::dynamic_pointer_cast<Armature>(vs->clone());
    ASSERT_TRUE(copy);
    // A clone has to be added to the scene itself, because playback is held outside the tree. The
    // looping idle cannot run out before the check below.
    scene_->addChild(copy);
    EXPECT_EQ(copy->getCurrentMovementID(), "idle");
    EXPECT_EQ(copy->getAnimation()->getSpeedScale(), 2);
    run(0.1);
    EXPECT_TRUE(copy->isPlaying());
}

TEST_F(ArmatureTest, AsyncLoadsReportSuccessAndFailureOnTheMainThread) {
    writeVs();
    // Valid JSON, but an array where an object with an armature list is needed.
    file("bad.ExportJson", "[]");
    std::map<std::string, bool> done;
    data().addArmatureFileInfoAsync("animation/VS/VS.ExportJson", [&](bool ok) {
        done["vs"] = ok;
        // Everything is in place when the report comes.
        EXPECT_TRUE(Armature::create("VS"));
        EXPECT_TRUE(SpriteFrameCache::getInstance().getSpriteFrame("vs_part.png"));
    });
    data().addArmatureFileInfoAsync("bad.ExportJson", [&](bool ok) { done["bad"] = ok; });
    data().addArmatureFileInfoAsync("none.ExportJson", [&](bool ok) { done["none"] = ok; });
    // No report may come from inside the calls themselves: nothing is done, and VS cannot be made,
    // until the main thread pumps. Each callback adds its own key, so a size of 3 means that all
    // have reported.
    EXPECT_TRUE(done.empty());
    EXPECT_FALSE(Armature::create("VS"));
    ASSERT_TRUE(pumpUntil([&] { return done.size() == 3; }));
    EXPECT_EQ(now(), 0.0);
    EXPECT_TRUE(done["vs"]);
    EXPECT_FALSE(done["bad"]);
    EXPECT_FALSE(done["none"]);
}

TEST_F(ArmatureTest, RemovingAFileForgetsItsArmaturesAndSheets) {
    auto vs = runningVs();
    // The file defines both VS and QY, so one removal has to forget both, along with the frames of
    // the sheet.
    data().removeArmatureFileInfo("animation/VS/VS.ExportJson");
    EXPECT_FALSE(data().isFileLoaded("animation/VS/VS.ExportJson"));
    EXPECT_EQ(Armature::create("VS"), nullptr);
    EXPECT_EQ(Armature::create("QY"), nullptr);
    EXPECT_EQ(SpriteFrameCache::getInstance().getSpriteFrame("vs_part.png"), nullptr);
    // An armature made before keeps its description and plays on.
    vs->play("vs");
    run(1.1);
    EXPECT_EQ(log.back(), "complete vs @1.02");
    // Loaded again, it can be made again.
    EXPECT_TRUE(data().addArmatureFileInfo("animation/VS/VS.ExportJson"));
    EXPECT_TRUE(Armature::create("VS"));
}

// ---- Skeletons ------------------------------------------------------------------------------------

class SkeletonTest : public mediatest::MediaTest {
protected:
    // Lengths are given in seconds here, not in frames. The zero length of blink makes it start
    // and complete in one pass. Only the JSON is written, not the atlas named with it.
    SkeletonAnimation::Ptr runningSkeleton() {
        file("plaza/Aram/angent/chouma.json",
             R"({"width": 200, "height": 100, "animations": [{"name": "idle", "duration": 0.5},
                 {"name": "jump", "duration": 1.2}, {"name": "blink", "duration": 0}]})");
        auto skeleton = SkeletonAnimation::createWithJsonFile("plaza/Aram/angent/chouma.json",
                                                              "plaza/Aram/angent/chouma.atlas");
        EXPECT_TRUE(skeleton);
        scene_ = runScene();
        scene_->addChild(skeleton);
        skeleton->setStartListener([this](int track, const std::string& name) {
            log.push_back("start " + std::to_string(track) + " " + name + " @" + timeText());
        });
        // The number after # counts the rounds completed on the track, starting from 1.
        skeleton->setCompleteListener([this](int track, const std::string& name, int loops) {
            log.push_back("complete " + std::to_string(track) + " " + name + " #" + std::to_string(loops) +
                          " @" + timeText());
        });
        return skeleton;
    }
    std::string timeText() const {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", now());
        return buf;
    }
    void run(double seconds) { director().advance(seconds, 0.02); }

    std::shared_ptr<Scene> scene_;
    std::vector<std::string> log;
};

TEST_F(SkeletonTest, LoopingAnimationsCompleteEveryRound) {
    auto s = runningSkeleton();
    EXPECT_EQ(s->getContentSize(), (Size{200, 100}));
    ASSERT_TRUE(s->setAnimation(0, "idle", true));
    // Rounds of 0.5 s from 0.02 end at 0.52, 1.02 and 1.52; the next end, 2.02, lies past the 1.6
    // s run.
    run(1.6);
    EXPECT_EQ(log, (std::vector<std::string>{"start 0 idle @0.02", "complete 0 idle #1 @0.52",
                                             "complete 0 idle #2 @1.02", "complete 0 idle #3 @1.52"}));
    EXPECT_TRUE(s->isTrackPlaying(0));
    EXPECT_EQ(s->getCurrentAnimation(0), "idle");
}

TEST_F(SkeletonTest, QueuedAnimationsFollowWithTheirDelay) {
    auto s = runningSkeleton();
    s->setAnimation(0, "jump", false);
    s->addAnimation(0, "idle", false, 0.3);
    s->addAnimation(1, "blink", false); // an empty track starts at once
    // The delay counts from the end of jump: 0.02 + 1.2 = 1.22, plus 0.3 gives the start of idle
    // at 1.52. Track 1 runs beside track 0 and does not wait for it.
    run(3);
    EXPECT_EQ(log, (std::vector<std::string>{"start 0 jump @0.02", "start 1 blink @0.02",
                                             "complete 1 blink #1 @0.02", "complete 0 jump #1 @1.22",
                                             "start 0 idle @1.52", "complete 0 idle #1 @2.02"}));
    EXPECT_FALSE(s->isTrackPlaying(0));
    EXPECT_EQ(s->getCurrentAnimation(0), "idle"); // rests on its end
}

TEST_F(SkeletonTest, ClearingTracksEndsTheReports) {
    auto s = runningSkeleton();
    s->setAnimation(0, "idle", true);
    run(0.3);
    // Cleared at 0.3, before the first round would end at 0.52. Unlike a track whose animation has
    // run out, a cleared one no longer names a current animation.
    s->clearTracks();
    run(2);
    EXPECT_EQ(log, (std::vector<std::string>{"start 0 idle @0.02"}));
    EXPECT_EQ(s->getCurrentAnimation(0), "");
    servicetest::LogCapture logs;
    EXPECT_FALSE(s->setAnimation(0, "fly", true));
    EXPECT_TRUE(logs.contains("fly"));
}

TEST_F(SkeletonTest, TimeScaleAndMissingFiles) {
    auto s = runningSkeleton();
    s->setTimeScale(2);
    s->setAnimation(0, "jump", false);
    // At twice the speed the 1.2 s of jump take 0.6 s, which puts the end at 0.62.
    run(1);
    EXPECT_EQ(log.back(), "complete 0 jump #1 @0.62");

    // The entry has a name but no duration. This file and the absent one both give null and a log
    // message with the path.
    file("broken.json", R"({"animations": [{"name": "x"}]})");
    servicetest::LogCapture logs;
    EXPECT_EQ(SkeletonAnimation::createWithJsonFile("broken.json"), nullptr);
    EXPECT_EQ(SkeletonAnimation::createWithJsonFile("gone.json"), nullptr);
    EXPECT_TRUE(logs.contains("broken.json"));
    EXPECT_TRUE(logs.contains("gone.json"));
}

} // namespace

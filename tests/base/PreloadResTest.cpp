// The sprite-sheet preloader and the waiting layer of the launcher package.

#include "base/app/controllers/GameloadRes.h"
#include "base/app/views/layer/other/PopWait.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

namespace {

using Sheet = base::PreloadRes::Sheet;

// The order counts: a sheet's place in this list decides its start frame, and the test with a
// missing sheet takes the emoji pair by index 1.
const std::vector<Sheet> kClientSheets = {
    {"client/res/plist/tableuserItem.plist", "client/res/plist/tableuserItem.png"},
    {"client/res/plist/emoji.plist", "client/res/plist/emoji.png"}};

class PreloadResTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useStagedPackages();
        director.runWithScene(engine::Scene::create());
    }

    // Starts the preloader without keeping it: its schedule and loads must hold it.
    void start(const std::vector<Sheet>& sheets) {
        // Both callbacks capture the fixture, so it has to outlive any load still running. Reports
        // are kept in order of arrival, and completions are counted rather than flagged so that a
        // second one would show.
        base::PreloadRes::create(
            sheets, [this](double percent) { progress.push_back(percent); }, [this] { ++finished; });
    }

    // The text is matched with its odd spacing, so a change to the preloader's log line breaks
    // these tests.
    bool loggedStart(int n) const { return env.logged(" -- > updateLoad ...  " + std::to_string(n)); }

    // Members are built in this order and destroyed in reverse, so the environment exists before
    // the director is fetched and outlives the recorded results.
    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    std::vector<double> progress;
    int finished = 0;
};

TEST_F(PreloadResTest, TwoSheetsStartOnFrames21And24AndReportHalfThenAll) {
    start(kClientSheets);
    // Twenty frames pass in silence. The first sheet starts on frame 21 and the second three
    // frames later, on 24.
    for (int frame = 1; frame <= 20; ++frame) {
        director.step(1.0 / 60);
    }
    EXPECT_FALSE(loggedStart(1));
    director.step(1.0 / 60); // frame 21
    EXPECT_TRUE(loggedStart(1));
    director.step(1.0 / 60);
    director.step(1.0 / 60);
    EXPECT_FALSE(loggedStart(2));
    director.step(1.0 / 60); // frame 24
    EXPECT_TRUE(loggedStart(2));
    EXPECT_TRUE(env.logged(" -- > stop preload res ... "));

    // The loads may end later than the frames that started them, so the test waits for completion
    // before it reads the results.
    ASSERT_TRUE(env.pumpUntil([&] { return finished > 0; }));
    // The percentage is sheets done over sheets listed: 1 of 2 gives 50, 2 of 2 gives 100.
    EXPECT_EQ(progress, (std::vector<double>{50, 100}));
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(engine::SpriteFrameCache::getInstance().getSpriteFrame("tableuser_bg.png"));
    EXPECT_TRUE(engine::SpriteFrameCache::getInstance().getSpriteFrame("emoji_1.png"));

    // The schedule has stopped: nothing more starts or reports.
    director.advance(1);
    EXPECT_FALSE(loggedStart(3));
    EXPECT_EQ(finished, 1);
}

TEST_F(PreloadResTest, AnEmptyListCompletesOnFrame21) {
    start({});
    director.advance(20.0 / 60);
    EXPECT_TRUE(progress.empty());
    director.step(1.0 / 60);
    // With no sheet to count there is no partial report, just one final 100, so a progress display
    // still reaches its end.
    EXPECT_EQ(progress, std::vector<double>{100});
    EXPECT_EQ(finished, 1);
    director.advance(1);
    EXPECT_EQ(finished, 1);
}

TEST_F(PreloadResTest, ASheetThatCannotBeLoadedStillCountsSoTheLauncherGoesOn) {
    start({{"client/res/plist/missing.plist", "client/res/plist/missing.png"}, kClientSheets[1]});
    // Twenty-five frames go past frame 24, where the second sheet starts, so both loads have been
    // requested.
    director.advance(25.0 / 60);
    ASSERT_TRUE(env.pumpUntil([&] { return finished > 0; }));
    // The failed sheet takes up a full step of 50. If it were not counted, completion would never
    // come and the launcher would wait forever.
    EXPECT_EQ(progress, (std::vector<double>{50, 100}));
    EXPECT_TRUE(env.logged("sprite sheet image failed to load:"));
    EXPECT_TRUE(engine::SpriteFrameCache::getInstance().getSpriteFrame("emoji_1.png"));
}

TEST(PopWaitTest, SwallowsEveryTouchUntilDismissedOnce) {
    testsupport::ClientEnvironment env;
    testsupport::useStagedPackages();
    auto& director = engine::Director::getInstance();
    auto scene = engine::Scene::create();
    director.runWithScene(scene);
    int clicks = 0;
    auto button = engine::Button::create("base/res/quindalo_17.png");
    // The button sits exactly where the taps below land, so a touch that got through the layer
    // would raise the count.
    button->setPosition(667, 375);
    button->addClickEventListener([&](engine::Widget*) { ++clicks; });
    scene->addChild(button);

    struct Case {
        const char* what;
        std::shared_ptr<base::PopWait> wait;
        uint8_t opacity;
        size_t children;
    };
    // The three layers are made up front but shown one at a time. Only the dimmed one has opacity;
    // the spinner or the overlay accounts for the single child.
    const Case cases[] = {
        {"dimmed, with the spinner", base::PopWait::create(), 125, 1},
        {"transparent", base::PopWait::create(true), 0, 0},
        {"with an overlay", base::PopWait::createWithOverlay(engine::Node::create()), 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.wait->show(scene.get(), "ignored"), c.wait) << c.what;
        EXPECT_EQ(c.wait->getOpacity(), c.opacity) << c.what;
        EXPECT_EQ(c.wait->getContentSize(), (engine::Size{1334, 750})) << c.what;
        EXPECT_EQ(c.wait->getChildrenCount(), c.children) << c.what;
        director.tap(667, 375);
        // A step of zero seconds runs a frame without moving time on, so a click held back until
        // the next frame is counted before the check.
        director.step(0);
        EXPECT_EQ(clicks, 0) << c.what;
        EXPECT_TRUE(c.wait->isShow());
        c.wait->dismiss();
        // The repeated call must be harmless, since more than one path may try to close the same
        // layer.
        c.wait->dismiss();
        EXPECT_FALSE(c.wait->isShow());
        // The layer stops counting as shown at once, but its removal from the scene is checked
        // only after a frame has run.
        director.step(1.0 / 60);
        EXPECT_FALSE(c.wait->getParent()) << c.what;
        // The same tap now reaches the button, which proves that the zero above came from the
        // layer and not from a badly placed tap.
        director.tap(667, 375);
        director.step(0);
        EXPECT_EQ(clicks, 1) << c.what;
        clicks = 0;
    }
    // The overlay stands above everything in the layer.
    auto overlay = engine::Node::create();
    auto wait = base::PopWait::createWithOverlay(overlay);
    EXPECT_EQ(overlay->getLocalZOrder(), 0x7FFFFFFF);
}

} // namespace

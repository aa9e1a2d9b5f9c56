// Emotes at a seat, props thrown between seats, and the further table effects: each plays for its time
// on virtual time and removes itself.

#include "client/external/ExternalFunEmote.h"

#include "client/external/ExternalFunAnimation.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/layer/plaza/TipLayer.h"
#include "engine/Actions.h"
#include "engine/ArmatureDataManager.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

namespace {

namespace fun = client::ExternalFun;

// Puts an empty table node in a running scene for the effects to play on. The engine and client
// singletons outlive a test, so they are reset both before and after it. env is the first member,
// so it is built before the scene and destroyed after it.
class EmoteTest : public ::testing::Test {
protected:
    EmoteTest() {
        testsupport::useStagedPackages();
        client::GlobalUserItem().reset();
        client::yl().reset();
        client::yl().load();
        engine::SpriteFrameCache::getInstance().reset();
        engine::ArmatureDataManager::getInstance().reset();
        engine::AudioEngine::getInstance().reset();
        fun::resetAnimationCaches();
        director.runWithScene(scene);
        table->setContentSize(director.getVisibleSize());
        scene->addChild(table);
    }
    ~EmoteTest() override {
        // Closes a strip left open by a test that stopped at a failed ASSERT, while the director
        // and the scene still exist.
        fun::closeWaitingTip();
        fun::resetAnimationCaches();
        engine::SpriteFrameCache::getInstance().reset();
        engine::ArmatureDataManager::getInstance().reset();
        engine::AudioEngine::getInstance().reset();
        client::GlobalUserItem().reset();
        client::yl().reset();
    }

    // Runs the frames up to `seconds` after the start of the effect.
    void until(double seconds) {
        // The argument is a point in time and not a length: until(1.95) followed by until(2.05)
        // advances 0.1 s. A time already passed does nothing, as the clock cannot run back.
        const double now = engine::Clock::instance().engineSeconds() - started;
        if (seconds > now) {
            director.advance(seconds - now);
        }
    }
    // Sets the zero point for until, then runs a frame of zero length so that fresh actions get
    // their first tick before time moves. Call it after the effect is shown, and again for a later
    // effect in the same test.
    void start() {
        started = engine::Clock::instance().engineSeconds();
        director.step(0);
    }
    std::vector<std::string> sounds() {
        std::vector<std::string> paths;
        for (const auto& call : engine::AudioEngine::getInstance().getCallLog()) {
            if (call.op == "playEffect") {
                paths.push_back(call.path);
            }
        }
        return paths;
    }

    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
    std::shared_ptr<engine::Node> table = engine::Node::create();
    double started = 0;
};

// The id less 200 is the number of the emote: 212 is logged as 12 and takes emojiArmatureFile(12).
// Both ends of the accepted range, 201 and 212, are among the cases.
TEST_F(EmoteTest, ASkeletalEmoteStandsTwoSecondsAtItsSeat) {
    struct Case {
        int id;
        const char* armature;
    };
    for (const Case c : {Case{212, "yun_biaoqingdonghua"}, Case{201, "daxiao_biaoqingdonghua"},
                         Case{206, "liukoushui_biaoqingdonghua"}}) {
        SCOPED_TRACE(c.id);
        // The line about the delay reads the same for each case, so an old one would satisfy the
        // last check of the loop.
        env.clearLines();
        auto emote = fun::showEmoji(c.id, table, {300, 420});
        ASSERT_TRUE(emote);
        EXPECT_EQ(emote->getArmatureName(), c.armature);
        EXPECT_EQ(emote->getName(), std::string(c.armature) + "Animation1");
        EXPECT_EQ(emote->getParent(), table.get());
        EXPECT_EQ(emote->getLocalZOrder(), 1000);
        EXPECT_EQ(emote->getPosition(), (engine::Vec2{300, 420}));
        EXPECT_EQ(emote->getCurrentMovementID(), "Animation1");
        EXPECT_TRUE(
            env.logged("ExternalFun.showEmoji " + std::to_string(c.id - 200) + " armstr==== " + c.armature));
        EXPECT_EQ(fun::animationCaches().armatureNameList.back(), fun::emojiArmatureFile(c.id - 200));
        start();
        // The two seconds are bracketed by 0.05 s on either side. The local pointer keeps the
        // emote alive after its removal, so its parent can still be read.
        until(1.95);
        EXPECT_EQ(emote->getParent(), table.get());
        until(2.05);
        EXPECT_EQ(emote->getParent(), nullptr);
        EXPECT_TRUE(env.logged("ExternalFun.showEmoji performWithDelay run>>>>"));
    }
    for (int id : {200, 213, 0}) {
        EXPECT_FALSE(fun::showEmoji(id, table, {1, 1})) << id;
    }
    // 205 lies inside the range, so the missing table alone is the cause of the refusal.
    EXPECT_FALSE(fun::showEmoji(205, nullptr, {1, 1}));
    EXPECT_EQ(table->getChildrenCount(), 0u);
}

TEST_F(EmoteTest, ASheetEmoteCyclesItsFramesAndIsFoundByItsSeat) {
    // The name is built from the coordinates, and a whole number is written without decimals: 667
    // and 120.5 give 667120.5.
    const engine::Vec2 seat{667, 120.5f};
    auto emote = fun::showEmojiEx(203, table, seat);
    ASSERT_TRUE(emote);
    EXPECT_EQ(emote->getName(), "showEmojiEx667120.5");
    EXPECT_EQ(fun::emojiExName(seat), "showEmojiEx667120.5");
    EXPECT_EQ(table->getChildByName(fun::emojiExName(seat)), emote);
    EXPECT_EQ(emote->getLocalZOrder(), 1000);
    EXPECT_EQ(emote->getPosition(), seat);
    EXPECT_EQ(emote->getImageName(), "bq_3_1.png");
    EXPECT_TRUE(emote->hasImage());
    start();
    // The times fit a step of 0.15 s: 0.16 is just after the first change, and 0.61 just after the
    // fourth at 4 * 0.15 = 0.60.
    until(0.16);
    EXPECT_EQ(emote->getImageName(), "bq_3_2.png");
    // The sheet holds four frames of the emote: the fifth step shows the first again.
    until(0.61);
    EXPECT_EQ(emote->getImageName(), "bq_3_1.png");

    // The table removes the seat's emote before it shows the next one there.
    until(1);
    // The first emote would stay until two seconds had passed. Without the removal two children
    // would bear the same name, and the lookup by seat could not tell them apart.
    table->removeChildByName(fun::emojiExName(seat));
    auto next = fun::showEmojiEx(211, table, seat);
    EXPECT_EQ(table->getChildrenCount(), 1u);
    EXPECT_EQ(next->getImageName(), "bq_11_1.png");
    start();
    until(1.95);
    EXPECT_EQ(next->getParent(), table.get());
    until(2.05);
    EXPECT_EQ(next->getParent(), nullptr);

    EXPECT_FALSE(fun::showEmojiEx(213, table, seat));
    EXPECT_FALSE(fun::showEmojiEx(200, table, seat));
    EXPECT_EQ(table->getChildrenCount(), 0u);
}

// A flier travels from one seat to the other in about 0.4 s. Props 2 and 3 then play their arrival
// on the flier itself, while 1 and 4 put separate armatures at the target, below the flier in z
// order. All four props share one table in turn, so each has to leave it empty for the next.
TEST_F(EmoteTest, EachPropFliesToItsTargetPlaysItsArrivalAndIsGoneWithinThreePointFourSeconds) {
    const engine::Vec2 from{200, 300};
    const engine::Vec2 to{1100, 500};
    struct Arrival {
        std::string name;
        int z;
        double gone; // seconds after the throw
    };
    struct Case {
        int id;
        std::string flier;
        // Counted from the throw: 1.4 is the flight of about 0.4 s plus one second, 2.4 is the
        // flight plus two.
        double flierGone;
        std::vector<Arrival> arrivals;
    };
    const Case cases[] = {
        {1,
         "jianjiaoji_mofabiaoqingAnimation1",
         1.4,
         {{"jianjiaoji_mofabiaoqingAnimation2", 999, 3.4}, {"jianjiaoji_mofabiaoqingAnimation3", 998, 3.4}}},
        {2, "meiguihua_mofabiaoqingAnimation1", 2.4, {}},
        {3, "pijiu_mofabiaoqingAnimation1", 2.4, {}},
        {4, "tuoxie_mofabiaoqingAnimation2", 1.4, {{"tuoxie_mofabiaoqingAnimation1", 999, 2.4}}},
    };
    client::GlobalUserItem().bSoundAble = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        engine::AudioEngine::getInstance().clearCallLog();
        auto flier = fun::showBiaoQing(c.id, table, from, to);
        ASSERT_TRUE(flier);
        EXPECT_EQ(sounds(), (std::vector<std::string>{"GameChatSound/ani" + std::to_string(c.id) + ".mp3"}));
        EXPECT_EQ(flier->getName(), c.flier);
        EXPECT_EQ(flier->getLocalZOrder(), 1000);
        EXPECT_EQ(flier->getPosition(), from);
        start();
        if (c.id == 2 || c.id == 3) {
            EXPECT_TRUE(flier->getAnimation()->isPaused()) << "held at frame 1 while flying";
            EXPECT_EQ(flier->getAnimation()->getCurrentFrameIndex(), 1);
        }
        until(0.2);
        EXPECT_NE(flier->getPosition(), from);
        EXPECT_NE(flier->getPosition(), to);
        until(0.42);
        EXPECT_EQ(flier->getPosition(), to);
        if (c.id == 2 || c.id == 3) {
            EXPECT_FALSE(flier->getAnimation()->isPaused()) << "plays from frame 1 at the target";
        }
        // The arrival of prop 4 is there as soon as the flier lands, about a second before the
        // flier itself goes.
        if (c.id == 4) {
            ASSERT_TRUE(table->getChildByName(c.arrivals[0].name));
        }
        until(c.flierGone - 0.05);
        EXPECT_EQ(flier->getParent(), table.get());
        until(c.flierGone + 0.05);
        EXPECT_EQ(flier->getParent(), nullptr);
        std::vector<std::shared_ptr<engine::Armature>> arrivals;
        for (const auto& a : c.arrivals) {
            auto arrival = table->getChildByName<engine::Armature>(a.name);
            ASSERT_TRUE(arrival) << a.name;
            EXPECT_EQ(arrival->getPosition(), to);
            EXPECT_EQ(arrival->getLocalZOrder(), a.z);
            arrivals.push_back(arrival);
        }
        // All arrivals are checked alive before any is checked gone. Both of prop 1 end at 3.4 and
        // until cannot go back: once the first had been checked at 3.45, the check of the second
        // at 3.35 would come too late.
        for (size_t i = 0; i < arrivals.size(); ++i) {
            until(c.arrivals[i].gone - 0.05);
            EXPECT_EQ(arrivals[i]->getParent(), table.get()) << c.arrivals[i].name;
        }
        for (size_t i = 0; i < arrivals.size(); ++i) {
            until(c.arrivals[i].gone + 0.05);
            EXPECT_EQ(arrivals[i]->getParent(), nullptr) << c.arrivals[i].name;
        }
        until(3.45);
        EXPECT_EQ(table->getChildrenCount(), 0u);
    }

    // Silent with effects off, and nothing for an unknown prop.
    client::GlobalUserItem().bSoundAble = false;
    engine::AudioEngine::getInstance().clearCallLog();
    EXPECT_TRUE(fun::showBiaoQing(3, table, from, to));
    EXPECT_TRUE(sounds().empty());
    EXPECT_FALSE(fun::showBiaoQing(0, table, from, to));
    EXPECT_FALSE(fun::showBiaoQing(5, table, from, to));
    EXPECT_FALSE(fun::showBiaoQing(1, nullptr, from, to));
}

TEST_F(EmoteTest, TheSlipperThrownTwiceAtOneSeatReusesItsArrival) {
    const engine::Vec2 to{900, 400};
    fun::showBiaoQing(4, table, {100, 100}, to);
    start();
    // By 0.5 s the slipper has landed, and its arrival, due to last until 2.4, is still playing
    // when the second one is thrown.
    until(0.5);
    auto arrival = table->getChildByName("tuoxie_mofabiaoqingAnimation1");
    ASSERT_TRUE(arrival);
    fun::showBiaoQing(4, table, {1200, 100}, to);
    director.step(0);
    director.advance(0.5);
    // Counted over the children, since a lookup by name returns one match and would hide a second
    // arrival.
    int arrivals = 0;
    for (const auto& child : table->getChildren()) {
        arrivals += child->getName() == "tuoxie_mofabiaoqingAnimation1" ? 1 : 0;
    }
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(table->getChildByName("tuoxie_mofabiaoqingAnimation1"), arrival);
    director.advance(3.5);
    EXPECT_EQ(table->getChildrenCount(), 0u);
}

TEST_F(EmoteTest, TheFlightCurveRisesOverTheStraightLine) {
    auto node = engine::Node::create();
    node->setPosition(0, 0);
    table->addChild(node);
    node->runAction(fun::getMoveBezierAction({0, 0}, {300, 0}));
    director.step(0);
    // 0.75 s is half of the flight, which the second step of 0.75 completes.
    director.step(0.75);
    // Half way: (p0 + 3 c1 + 3 c2 + p3) / 8 with c1 = (100, 40), c2 = (200, 80).
    EXPECT_NEAR(node->getPositionX(), 150, 1e-3);
    // Both ends are at height 0, so y is (3 * 40 + 3 * 80) / 8 = 360 / 8 = 45; x is (300 + 600 +
    // 300) / 8 = 150.
    EXPECT_NEAR(node->getPositionY(), 45, 1e-3);
    director.step(0.75);
    EXPECT_EQ(node->getPosition(), (engine::Vec2{300, 0}));
}

// The order of the two numbers picks the side, left when the first is smaller. Entering starts 400
// away from home and ends there, from 500 - 400 = 100 or 500 + 400 = 900; leaving runs from home
// outwards.
TEST_F(EmoteTest, ASeatSlidesInOrOutByFourHundred) {
    struct Case {
        const char* what;
        double a, b;
        bool leaving;
        float startX, endX;
    };
    const engine::Vec2 home{500, 300};
    const Case cases[] = {
        {"entering from the left", 1, 2, false, 100, 500},
        {"entering from the right", 2, 1, false, 900, 500},
        {"leaving to the left", 1, 2, true, 500, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto seat = engine::Node::create();
        // The entering seat begins far off and at another height, so the call itself has to place
        // it at startX before a frame runs and bring it to home.y by the end.
        seat->setPosition(c.leaving ? home.x : 2000, 50);
        table->addChild(seat);
        int done = 0;
        fun::addSitdownAnimal(seat, home, c.a, c.b, c.leaving, [&] { ++done; });
        EXPECT_FLOAT_EQ(seat->getPositionX(), c.startX);
        director.step(0);
        director.step(0.2);
        EXPECT_FLOAT_EQ(seat->getPositionX(), (c.startX + c.endX) / 2);
        EXPECT_EQ(done, 0);
        director.step(0.2);
        EXPECT_EQ(seat->getPosition(), (engine::Vec2{c.endX, home.y}));
        EXPECT_EQ(done, 1);
    }
    // Already where it would end: it stops and nothing more happens.
    auto seat = engine::Node::create();
    // 3 units off home still counts as being there. The running move is stopped, so after a second
    // x is 503 and not 553, the height stays at 50 and the callback is not called.
    seat->setPosition(503, 50);
    table->addChild(seat);
    seat->runAction(engine::MoveBy::create(1, {50, 0}));
    int done = 0;
    fun::addSitdownAnimal(seat, home, 1, 2, false, [&] { ++done; });
    director.advance(1);
    EXPECT_EQ(seat->getPosition(), (engine::Vec2{503, 50}));
    EXPECT_EQ(done, 0);
}

TEST_F(EmoteTest, TheWaitingStripGrowsItsDotsEverySecondUntilItCloses) {
    fun::showWaitingTip();
    auto sprite = fun::waitingTipSprite();
    ASSERT_TRUE(sprite);
    auto layer = std::dynamic_pointer_cast<client::TipLayer>(sprite->getParentPtr());
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->getParent(), scene.get());
    EXPECT_EQ(layer->getLocalZOrder(), 1000);
    start();
    std::vector<float> widths;
    for (int second = 0; second < 6; ++second) {
        // Read before the step, so the first entry is the width as first shown. Each second adds
        // 20 up to 705, then the width falls back to 645.
        widths.push_back(sprite->getTextureRect().size.width);
        EXPECT_FLOAT_EQ(sprite->getTextureRect().size.height, 78);
        director.step(1);
    }
    EXPECT_EQ(widths, (std::vector<float>{645, 665, 685, 705, 645, 665}));

    // Shown again: the same strip, started over; hidden: the dots stop.
    fun::showWaitingTip();
    // By that pattern the sixth step left 685, so a width of 645 shows that the count began again.
    EXPECT_EQ(fun::waitingTipSprite(), sprite);
    EXPECT_FLOAT_EQ(sprite->getTextureRect().size.width, 645);
    director.step(0);
    director.step(1);
    EXPECT_FLOAT_EQ(sprite->getTextureRect().size.width, 665);
    sprite->setVisible(false);
    director.step(1);
    director.step(1);
    EXPECT_FLOAT_EQ(sprite->getTextureRect().size.width, 665);

    fun::closeWaitingTip();
    EXPECT_EQ(sprite->getParent(), nullptr);
    EXPECT_EQ(layer->getParent(), nullptr);
    EXPECT_FALSE(fun::waitingTipSprite());
}

TEST_F(EmoteTest, KindTests) {
    // The result here is true or no value at all. The comparison is with a full optional, because
    // a bare truth test would also pass on one that holds false.
    EXPECT_EQ(fun::isWebGame(108), std::optional<bool>(true));
    EXPECT_FALSE(fun::isWebGame(201).has_value());
    for (int kind : {102, 104, 105, 107, 119}) {
        EXPECT_FALSE(fun::enterGameAction(kind)) << kind;
    }
    for (int kind : {201, 211, 101}) {
        EXPECT_TRUE(fun::enterGameAction(kind)) << kind;
    }
}

} // namespace

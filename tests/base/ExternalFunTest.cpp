/*
 * Checks the interface helpers on a live scene, and the small number, list and time helpers beside
 * them. Each test gets a new scene made current in the Director, and time moves when a test
 * advances it, so delays are checked without waiting. The Director, its event dispatcher and the
 * file search paths are reached through singletons, so the helpers and the test see the same
 * state.
 */
#include "base/external/ExternalFun.h"

#include "engine/Button.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/ImageHeader.h"
#include "engine/PngImage.h"
#include "engine/Scale9Sprite.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/WebView.h"
#include "native/QrNode.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

class ExternalFunTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the environment is in place before the scene starts.
    // Helpers that take no parent, such as popupTouchFilter, need this running scene.
    void SetUp() override {
        scene = engine::Scene::create();
        engine::Director::getInstance().runWithScene(scene);
    }
    testsupport::ClientEnvironment env;
    std::shared_ptr<engine::Scene> scene;
};

// The delay is 0.5 s. After 0.25 + 0.2 = 0.45 s nothing may have run; the last 0.1 s passes the
// mark, and only the node still in the scene gets its call.
TEST_F(ExternalFunTest, PerformWithDelayRunsOnlyWhileTheNodeLives) {
    auto kept = engine::Node::create();
    auto removed = engine::Node::create();
    scene->addChild(kept);
    scene->addChild(removed);
    int keptCalls = 0;
    int removedCalls = 0;
    base::performWithDelay(
        kept, [&] { ++keptCalls; }, 0.5);
    base::performWithDelay(
        removed, [&] { ++removedCalls; }, 0.5);
    engine::Director::getInstance().advance(0.25);
    removed->removeFromParent();
    // Drops the test's own reference as well; removal from the parent alone would leave the node
    // alive.
    removed.reset();
    engine::Director::getInstance().advance(0.2);
    EXPECT_EQ(keptCalls, 0);
    engine::Director::getInstance().advance(0.1);
    EXPECT_EQ(keptCalls, 1);
    EXPECT_EQ(removedCalls, 0);
    EXPECT_FALSE(base::performWithDelay(nullptr, [] {}));
}

// The listener below counts the taps that get through. It must see none while the filter is up and
// exactly one after the dismissal, which also shows that a single dismissal is enough after two
// popups.
TEST_F(ExternalFunTest, TouchFilterSwallowsTouchesAndIsOnePerParent) {
    int below = 0;
    auto listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](const engine::Touch&) {
        ++below;
        return true;
    };
    auto target = engine::Node::create();
    target->setContentSize({1334, 750});
    scene->addChild(target);
    engine::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener,
                                                                                                target.get());

    base::popupTouchFilter();
    base::popupTouchFilter();
    int filters = 0;
    for (const auto& child : scene->getChildren()) {
        // The comparison adds 1 for a match and 0 otherwise.
        filters += child->getName() == base::TouchFilter::kNodeName;
    }
    EXPECT_EQ(filters, 1);
    auto& director = engine::Director::getInstance();
    director.step(0);
    director.tap(100, 100);
    director.step(0);
    EXPECT_EQ(below, 0);
    EXPECT_TRUE(env.logged("TouchFilter:onTouchEnded"));
    base::dismissTouchFilter();
    director.tap(100, 100);
    director.step(0);
    EXPECT_EQ(below, 1);
}

TEST_F(ExternalFunTest, SmallHelpers) {
    EXPECT_EQ(base::trim("   \t "), "");
    EXPECT_EQ(base::trim(" a b\n"), "a b");
    // The result takes the sign of the divisor, unlike the C operator: -7 + 3 * 3 = 2, and 7 - 3 *
    // 3 = -2.
    EXPECT_EQ(base::mod(-7, 3), 2);
    EXPECT_EQ(base::mod(7, -3), -2);
    // Both give four digits for 5; Dec2X puts the highest bit first and the other the lowest.
    EXPECT_EQ(base::Dec2X(5), (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(base::Dec2X_Rev(5), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(base::numberTable2X({1, 0, 1}, 2), 5);
    // 16909060 is 0x01020304, one byte per part with the highest first.
    const auto ip = base::long2ip(16909060); // 1.2.3.4
    EXPECT_EQ(ip.p, 1u);
    EXPECT_EQ(ip.m, 2u);
    EXPECT_EQ(ip.s, 3u);
    EXPECT_EQ(ip.b, 4u);
    EXPECT_EQ(base::subString("a/b/c", '/'), "c");
    EXPECT_FALSE(base::subString("abc", '/'));
    const std::string order = base::getOrderID();
    ASSERT_EQ(order.size(), 10u);
    EXPECT_EQ(order, base::getOrderID());   // same second, same number
    EXPECT_EQ(order.substr(0, 5), "6955B"); // 2026-01-01 in hex seconds, upper case
}

TEST_F(ExternalFunTest, CurrentTimeFollowsTheEngineClock) {
    const double start = base::currentTime();
    engine::Director::getInstance().advance(1.5);
    // The result is in milliseconds, so 1.5 s of engine time adds 1500.
    EXPECT_NEAR(base::currentTime() - start, 1500, 1);
}

TEST_F(ExternalFunTest, ListAndEnumHelpers) {
    std::vector<std::string> list = {"a", "b", "c"};
    EXPECT_EQ(base::reverseTable(list), (std::vector<std::string>{"c", "b", "a"}));
    // The source list is emptied by the call, so a caller must go on with the returned one.
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(base::declarEnum(1, {"A", "B", "C"}),
              (std::map<std::string, int>{{"A", 1}, {"B", 2}, {"C", 3}}));
    EXPECT_EQ(base::declarEnum(10, {"X"}), (std::map<std::string, int>{{"X", 10}}));
}

TEST_F(ExternalFunTest, EnableBtnSwitchesTouchAndTheLook) {
    struct Case {
        bool enable;
        bool hide;
        bool touch;
        bool visible;
        uint8_t opacity;
    };
    for (const auto& c : {Case{true, false, true, true, 255}, Case{false, false, false, true, 125},
                          Case{false, true, false, false, 255}, Case{true, true, true, true, 255}}) {
        auto button = engine::Button::create();
        // Each button starts with the opposite visibility where it matters: enabled cases start
        // hidden and have to be shown, disabled ones start visible and are hidden only on request.
        button->setVisible(!c.enable);
        base::enableBtn(button.get(), c.enable, c.hide);
        EXPECT_EQ(button->isTouchEnabled(), c.touch);
        EXPECT_EQ(button->isVisible(), c.visible);
        // Only a button that is disabled but still shown is dimmed to 125; one that is hidden
        // keeps its full opacity.
        EXPECT_EQ(button->getOpacity(), c.opacity);
    }
    base::enableBtn(nullptr, true); // nothing happens
}

// Each case asks for the view to be hidden. That works and gives true, except on an iPhone or iPad
// whose frame is 960 on its longer side, in either orientation: there the result is false and the
// view stays visible. A null view gives no value at all.
TEST_F(ExternalFunTest, AWebViewIsShownExceptOnIosWindowsOf960) {
    using P = engine::TargetPlatform;
    struct Case {
        P platform;
        engine::Size frame;
        std::optional<bool> result;
        bool visible;
    };
    auto& director = engine::Director::getInstance();
    for (const auto& c :
         {Case{P::Android, {960, 640}, true, false}, Case{P::IPhone, {960, 640}, false, true},
          Case{P::IPad, {640, 960}, false, true}, Case{P::IPhone, {1334, 750}, true, false}}) {
        director.setTargetPlatform(c.platform);
        director.setFrameSize(c.frame);
        auto view = engine::WebView::create();
        EXPECT_EQ(base::visibleWebView(view.get(), false), c.result);
        EXPECT_EQ(view->isVisible(), c.visible);
    }
    EXPECT_EQ(base::visibleWebView(nullptr, true), std::nullopt);
}

// The tree has sprites at two depths and a nine-part sprite, so the walk has to go down through
// plain nodes and handle both kinds.
TEST_F(ExternalFunTest, GreyingTouchesEverySpriteLeafOnceAndRemovingOnlyThose) {
    auto root = engine::Node::create();
    auto leaf = engine::Sprite::create();
    auto inner = engine::Node::create();
    auto deep = engine::Sprite::create();
    auto nine = engine::Scale9Sprite::create();
    root->addChild(leaf);
    root->addChild(inner);
    inner->addChild(deep);
    root->addChild(nine);
    base::addGray(root);
    // The second addGray must not need a second removeGray: one call below clears all three. The
    // sprite greyed directly stays grey, so removal follows what addGray recorded and not the
    // current look.
    base::addGray(root);
    // Greyed by the table after addGray: not one of its nodes.
    auto later = engine::Sprite::create();
    root->addChild(later);
    native::convertToGraySprite(later);
    EXPECT_TRUE(leaf->isGray());
    EXPECT_TRUE(deep->isGray());
    EXPECT_TRUE(nine->isGray());
    base::removeGray(root);
    EXPECT_FALSE(leaf->isGray());
    EXPECT_FALSE(deep->isGray());
    EXPECT_FALSE(nine->isGray());
    EXPECT_TRUE(later->isGray());
}

// A solid 30 by 20 PNG is put in the resource folder and found by its bare name through the search
// path. The file name is worked out from the engine clock after the save, so both must fall in the
// same second. Reading the size back from the header shows that a real image was written.
TEST_F(ExternalFunTest, AnImageIsSavedUnderTheCurrentSecondInTheWritableFolder) {
    const auto bytes = engine::encodeSolidPng(30, 20, 1, 2, 3, 255);
    testsupport::writeFile(env.resources() + "pic.png", std::string(bytes.begin(), bytes.end()));
    engine::FileUtils::getInstance().addSearchPath(env.resources());
    const std::string path = base::saveSpToLocal("pic.png");
    EXPECT_EQ(path, env.writable() + std::to_string(engine::Clock::instance().epochSeconds()) + ".png");
    const auto header = engine::readImageHeaderFromFile(path);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 30);
    EXPECT_EQ(header->height, 20);
}

} // namespace

#include "base/external/ExternalFun.h"

#include "engine/Director.h"
#include "engine/Scene.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

namespace {

class ExternalFunTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = engine::Scene::create();
        engine::Director::getInstance().runWithScene(scene);
    }
    testsupport::ClientEnvironment env;
    std::shared_ptr<engine::Scene> scene;
};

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
    removed.reset();
    engine::Director::getInstance().advance(0.2);
    EXPECT_EQ(keptCalls, 0);
    engine::Director::getInstance().advance(0.1);
    EXPECT_EQ(keptCalls, 1);
    EXPECT_EQ(removedCalls, 0);
    EXPECT_FALSE(base::performWithDelay(nullptr, [] {}));
}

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
    EXPECT_EQ(base::mod(-7, 3), 2);
    EXPECT_EQ(base::mod(7, -3), -2);
    EXPECT_EQ(base::Dec2X(5), (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(base::Dec2X_Rev(5), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(base::numberTable2X({1, 0, 1}, 2), 5);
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
    EXPECT_NEAR(base::currentTime() - start, 1500, 1);
}

} // namespace

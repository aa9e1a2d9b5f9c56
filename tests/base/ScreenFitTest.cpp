// Layout loading, the pop-in helpers and the screen-fitting functions, at the design size and on a
// lower or narrower visible screen.

#include "base/external/ExternalFunFit.h"
#include "base/external/ExternalFunLayout.h"
#include "engine/Director.h"
#include "engine/Layout.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Ratios such as 0.8 have no exact float form, so fitted values are compared within this margin.
constexpr float kEps = 1e-3f;

// The properties that the fitting functions may change, taken together so that a test also notices
// a change to one that should have stayed.
struct NodeState {
    engine::Vec2 position;
    engine::Size size;
    float scaleX, scaleY;
};

NodeState stateOf(const engine::Node& node) {
    return {node.getPosition(), node.getContentSize(), node.getScaleX(), node.getScaleY()};
}

// Compares number by number, so a failure shows which property is off, and the label tells which
// table row it came from.
void expectState(const engine::Node& node, const NodeState& want, const std::string& what) {
    EXPECT_NEAR(node.getPositionX(), want.position.x, kEps) << what;
    EXPECT_NEAR(node.getPositionY(), want.position.y, kEps) << what;
    EXPECT_NEAR(node.getContentSize().width, want.size.width, kEps) << what;
    EXPECT_NEAR(node.getContentSize().height, want.size.height, kEps) << what;
    EXPECT_NEAR(node.getScaleX(), want.scaleX, kEps) << what;
    EXPECT_NEAR(node.getScaleY(), want.scaleY, kEps) << what;
}

// The starting point (100, 200) is built into the expected values of the tables below; changing it
// or the default size means working them out again.
std::shared_ptr<engine::Node> makeNode(engine::Vec2 anchor, engine::Size size = {300, 100}) {
    auto node = engine::Node::create();
    node->setAnchorPoint(anchor);
    node->setPosition(100, 200);
    node->setContentSize(size);
    return node;
}

class ScreenFitTest : public ::testing::Test {
protected:
    // Sets the visible size on the shared director. The fitting functions read it when called, so
    // it must be set before them.
    void setVisible(float w, float h) { director.setVisibleSize({w, h}); }

    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
};

// Every node function, applied at the design size.
TEST_F(ScreenFitTest, AtTheDesignSizeNothingMoves) {
    const std::vector<std::pair<const char*, std::function<void(const base::NodePtr&)>>> fits = {
        {"FixScaleUI",
         [](const base::NodePtr& n) {
             // The options are switched on here to show that they too have no effect at the design
             // size: with no height lost there is nothing to multiply, widen or shift.
             EXPECT_EQ(base::FixScaleUI(n, false, false, 4, true, true), (std::pair<float, float>{0, 0}));
         }},
        {"FixViewHeight",
         [](const base::NodePtr& n) {
             EXPECT_EQ(base::FixViewHeight(n), 0);
         }},
        {"FixScaleNode",
         [](const base::NodePtr& n) {
             base::FixScaleNode(n);
         }},
        {"FixNodeScaleX",
         [](const base::NodePtr& n) {
             base::FixNodeScaleX(n);
         }},
        {"FixTopUI",
         [](const base::NodePtr& n) {
             base::FixTopUI(n, true);
         }},
        {"FixCenterUI",
         [](const base::NodePtr& n) {
             base::FixCenterUI(n, true);
         }},
        {"FixTopSize",
         [](const base::NodePtr& n) {
             EXPECT_EQ(base::FixTopSize(n), n);
         }},
        {"FixCenterPosY",
         [](const base::NodePtr& n) {
             // When nothing needs fitting the function hands back the node's own y and leaves the
             // node alone. When it does move the node it returns nothing, as the lower-screen
             // table shows.
             EXPECT_EQ(base::FixCenterPosY(n), 200);
         }},
        {"FixNodeOffsetPointY",
         [](const base::NodePtr& n) {
             base::FixNodeOffsetPointY(n, 15);
         }},
        {"FixNodeDeltaPointY",
         [](const base::NodePtr& n) {
             base::FixNodeDeltaPointY(n);
         }},
        {"autoScaleUI",
         [](const base::NodePtr& n) {
             EXPECT_EQ(base::autoScaleUI(n), 1);
         }},
    };
    for (const auto& [name, fit] : fits) {
        // A new node for each function, so a change made by one cannot hide or cause a failure in
        // the next.
        auto node = makeNode({0, 0});
        const NodeState before = stateOf(*node);
        fit(node);
        expectState(*node, before, name);
    }

    EXPECT_EQ(base::FixPointY(200, true, 5), 200);
    EXPECT_EQ(base::FixGridY(200, 10), 200);
    EXPECT_EQ(base::FixDeltaPointY(200), 200);
    EXPECT_EQ(base::FixScalePosX(100), 100);
    EXPECT_EQ(base::FixCenterPosY(nullptr, 200.0f), 200);
    EXPECT_EQ(base::getCenterFixY(), 0);
    EXPECT_EQ(base::getTopFixY(), 0);
    std::vector<engine::Vec2> points{{10, 100}, {20, 700}};
    // The same list goes through four functions in a row. That is sound because none may change
    // it, and a single comparison at the end covers them.
    const auto original = points;
    base::FixScalePoint(&points, 1, false, 10);
    base::FixScalePointX(&points);
    base::FixTopScalePoint(&points, 2);
    base::FixCenterScalePoint(&points, 1);
    EXPECT_EQ(points, original);
    engine::Vec2 point{100, 100};
    base::FixScaleUIPoint(point, 5, 2, 5, true);
    EXPECT_EQ(point, (engine::Vec2{100, 100}));
    // A null node is no fault.
    EXPECT_EQ(base::FixScaleUI(nullptr), (std::pair<float, float>{0, 0}));
    // Zero stands for no node, in contrast to the ratio of 1 that a real node gets at the design
    // size.
    EXPECT_EQ(base::autoScaleUI(nullptr), 0);
}

// A screen 600 high: r = 0.8, 150 design units lost.
TEST_F(ScreenFitTest, OnALowerScreenNodesAreSqueezedAndMoved) {
    setVisible(1334, 600);
    struct Case {
        const char* what;
        engine::Vec2 anchor;
        engine::Size size;
        std::function<void(const base::NodePtr&)> fit;
        // The state after fitting, starting from (100, 200) at scale 1. FixTopUI takes off the
        // whole 150 lost, giving y 50, and FixTopSize takes it from the height, 400 - 150 = 250.
        // FixCenterPosY takes off 0.8 of it, 200 - 120 = 80; with its own y of 300, a ratio of 1,
        // the sign turned and an offset of 10 it gives 300 + 150 - 10 = 440.
        NodeState want;
    };
    // FixScaleUI depends on the anchor and on its options. For a height of 100 the full move is
    // 100 * 0.2 = 20; a centred anchor takes 0.4 of it, 8, and factor 4 inverted gives 200 - 80 =
    // 120. Widening divides the width by the ratio, 300 / 0.8 = 375, so that after scaling it
    // still covers 300. A node with no height uses the visible height instead, 600 * 0.2 = 120,
    // and ends at 320.
    const Case cases[] = {
        {"FixScaleUI anchor (0, 0)",
         {0, 0},
         {300, 100},
         [](const base::NodePtr& n) {
             // The pair holds the vertical move first and the horizontal one second: 100 * 0.2 =
             // 20 up, and half of 300 * 0.2, which is 30, across.
             EXPECT_EQ(base::FixScaleUI(n), (std::pair<float, float>{20, 30}));
         },
         {{130, 220}, {300, 100}, 0.8f, 0.8f}},
        {"FixScaleUI anchor (0.5, 0.5): 0.4 of the move, none across",
         {0.5f, 0.5f},
         {300, 100},
         [](const base::NodePtr& n) { base::FixScaleUI(n); },
         {{100, 208}, {300, 100}, 0.8f, 0.8f}},
        {"FixScaleUI anchor (0.5, 1): scale only",
         {0.5f, 1},
         {300, 100},
         [](const base::NodePtr& n) {
             // A node anchored at its top middle shrinks towards that point, so the scale changes
             // while both moves stay zero.
             EXPECT_EQ(base::FixScaleUI(n), (std::pair<float, float>{0, 0}));
         },
         {{100, 200}, {300, 100}, 0.8f, 0.8f}},
        {"FixScaleUI factor 4, inverted",
         {0, 0},
         {300, 100},
         [](const base::NodePtr& n) { base::FixScaleUI(n, true, false, 4); },
         {{130, 120}, {300, 100}, 0.8f, 0.8f}},
        {"FixScaleUI forced across, inverted",
         {0.5f, 0.5f},
         {300, 100},
         [](const base::NodePtr& n) { base::FixScaleUI(n, false, true, 1, false, true); },
         {{70, 208}, {300, 100}, 0.8f, 0.8f}},
        {"FixScaleUI widened",
         {0.5f, 1},
         {300, 100},
         [](const base::NodePtr& n) { base::FixScaleUI(n, false, false, 1, true); },
         {{100, 200}, {375, 100}, 0.8f, 0.8f}},
        {"FixScaleUI without a height moves by the screen's",
         {0, 0},
         {300, 0},
         [](const base::NodePtr& n) { base::FixScaleUI(n); },
         {{130, 320}, {300, 0}, 0.8f, 0.8f}},
        {"FixViewHeight",
         {0, 0},
         {300, 100},
         [](const base::NodePtr& n) { EXPECT_NEAR(base::FixViewHeight(n), 20, kEps); },
         {{100, 220}, {300, 80}, 1, 1}},
        {"FixScaleNode",
         {0, 0},
         {300, 100},
         [](const base::NodePtr& n) { base::FixScaleNode(n); },
         {{100, 200}, {300, 100}, 0.8f, 0.8f}},
        {"FixNodeScaleX tests its own width",
         {0, 0},
         {1500, 100},
         [](const base::NodePtr& n) { base::FixNodeScaleX(n); },
         {{100, 200}, {1500, 100}, 1334.0f / 1500, 1334.0f / 1500}},
        {"FixTopUI",
         {0, 0},
         {300, 100},
         [](const base::NodePtr& n) { base::FixTopUI(n, true); },
         {{100, 50}, {300, 100}, 0.8f, 0.8f}},
        {"FixCenterUI",
         {0, 0},
         {300, 100},
         [](const base::NodePtr& n) { base::FixCenterUI(n); },
         {{100, 237.5f}, {300, 100}, 1, 1}},
        {"FixTopSize",
         {0, 0},
         {300, 400},
         [](const base::NodePtr& n) { base::FixTopSize(n); },
         {{100, 200}, {300, 250}, 1, 1}},
        {"FixCenterPosY sets the node",
         {0, 0},
         {300, 100},
         [](const base::NodePtr& n) { EXPECT_EQ(base::FixCenterPosY(n), std::nullopt); },
         {{100, 80}, {300, 100}, 1, 1}},
        {"FixCenterPosY with its own y, ratio, sign and offset",
         {0, 0},
         {300, 100},
         [](const base::NodePtr& n) { base::FixCenterPosY(n, 300.0f, 1.0f, true, 10); },
         {{100, 440}, {300, 100}, 1, 1}},
        {"FixNodeOffsetPointY",
         {0, 0},
         {300, 100},
         [](const base::NodePtr& n) { base::FixNodeOffsetPointY(n, 15); },
         {{100, 215}, {300, 100}, 1, 1}},
        {"FixNodeDeltaPointY",
         {0, 0},
         {300, 100},
         [](const base::NodePtr& n) { base::FixNodeDeltaPointY(n); },
         {{100, 168}, {300, 100}, 1, 1}},
        {"autoScaleUI",
         {0, 0},
         {300, 100},
         [](const base::NodePtr& n) { EXPECT_NEAR(base::autoScaleUI(n), 0.8f, kEps); },
         {{100, 200}, {300, 100}, 0.8f, 0.8f}},
    };
    for (const auto& c : cases) {
        // The anchor and size come from the row because the result depends on both; FixNodeScaleX,
        // for one, acts on the width of 1500, which is more than the design's 1334.
        auto node = makeNode(c.anchor, c.size);
        c.fit(node);
        expectState(*node, c.want, c.what);
    }

    // These functions return a number instead of changing a node. They are called while the table
    // is being filled, so the visible size must already be set at that point.
    struct Value {
        const char* what;
        float got, want;
    };
    // With r = 0.8, FixPointY scales y to 200 * 0.8 = 160, or adds the lost 40 when inverted,
    // giving 240. FixDeltaPointY moves by 600 * 0.2 = 120 either way, to 80 or 320. FixScalePosX
    // gives 80 although the width is the full 1334, so it uses the height ratio for x. The last
    // two are 600 - 750 = -150 and half of that, -75.
    const Value values[] = {
        {"FixCenterPosY without a node", base::FixCenterPosY(nullptr, 200.0f).value_or(-1), 80},
        {"FixPointY", base::FixPointY(200), 160},
        {"FixPointY added", base::FixPointY(200, false, 5), 165},
        {"FixPointY inverted", base::FixPointY(200, true), 240},
        {"FixGridY", base::FixGridY(200, 10), 200 - 0.2f * 1.6f - 10},
        {"FixDeltaPointY", base::FixDeltaPointY(200), 80},
        {"FixDeltaPointY inverted", base::FixDeltaPointY(200, true), 320},
        {"FixScalePosX", base::FixScalePosX(100), 80},
        {"getCenterFixY", base::getCenterFixY(), -75},
        {"getTopFixY", base::getTopFixY(), -150},
    };
    for (const auto& v : values) {
        EXPECT_NEAR(v.got, v.want, kEps) << v.what;
    }
    // The log lines come from the calls made above, so these checks have to follow both tables.
    EXPECT_TRUE(env.logged("getCenterFixY -75"));
    EXPECT_TRUE(env.logged("FixScaleUI>>>>>> 0.8"));
}

TEST_F(ScreenFitTest, OnALowerScreenPointListsAreSqueezed) {
    setVisible(1334, 600);
    std::vector<engine::Vec2> seats{{0, 100}, {0, 200}, {0, 300}};
    // Seats are numbered from 1, so seat 2 is the element at index 1. The others are scaled and
    // then lowered by the offset: 100 * 0.8 - 10 = 70 and 300 * 0.8 - 10 = 230.
    base::FixScalePoint(&seats, 2, false, 10); // the own seat (2) stays
    EXPECT_EQ(seats, (std::vector<engine::Vec2>{{0, 70}, {0, 200}, {0, 230}}));
    // A null list is accepted and ignored; returning at all is the whole check.
    base::FixScalePoint(nullptr, 1);

    std::vector<engine::Vec2> top{{10, 100}, {20, 700}};
    // The numbered seat is treated apart: it goes to 8 right of the middle, 667 + 8 = 675, and
    // drops by the full 150, from 700 to 550. The other one just has its y scaled, 100 * 0.8 = 80.
    base::FixTopScalePoint(&top, 2);
    EXPECT_NEAR(top[0].y, 80, kEps);
    EXPECT_NEAR(top[1].x, 667 + 8, kEps);
    EXPECT_NEAR(top[1].y, 550, kEps);

    std::vector<engine::Vec2> centre{{0, 100}, {0, 700}};
    // The numbered seat again drops by the full 150, here from 100 to -50, so a result below zero
    // is not clamped. The other drops by 0.9 of that, 700 - 135 = 565.
    base::FixCenterScalePoint(&centre, 1);
    EXPECT_NEAR(centre[0].y, -50, kEps);
    EXPECT_NEAR(centre[1].y, 700 - 150 * 0.9f, kEps);

    engine::Vec2 p{100, 100};
    // The point is changed in place. It moves a fifth of the way to the middle, 100 + (667 - 100)
    // * 0.2 = 213.4, and down by twice the lost fifth of its height, 100 - 2 * 20 = 60.
    base::FixScaleUIPoint(p);
    EXPECT_NEAR(p.x, 100 + 567 * 0.2f, kEps);
    EXPECT_NEAR(p.y, 60, kEps);
    engine::Vec2 q{100, 100};
    // The same move with offsets added at the end: 3 to x, giving 216.4, and 5 to y, giving 65.
    base::FixScaleUIPoint(q, 5, 2, 3, true);
    EXPECT_NEAR(q.x, 100 + 567 * 0.2f + 3, kEps);
    EXPECT_NEAR(q.y, 100 - 20 * 2 + 5, kEps);
}

TEST_F(ScreenFitTest, WidthAndTallerScreens) {
    // Narrower at the full height: only the width functions act, and FixScalePointX always does.
    setVisible(1067.2f, 750);
    // The width 1067.2 was picked to give a ratio of 0.8 again: 1067.2 / 1334 = 0.8, so x goes
    // from 100 to 80 while y stays at 5.
    std::vector<engine::Vec2> xs{{100, 5}};
    base::FixScalePointX(&xs);
    EXPECT_NEAR(xs[0].x, 80, kEps);
    EXPECT_EQ(xs[0].y, 5);
    auto node = makeNode({0, 0});
    EXPECT_NEAR(base::autoScaleUI(node), 0.8f, kEps);
    // Narrower and lower: the width is tested first and only one ratio is used.
    setVisible(1000, 600);
    // The width ratio is about 0.75 and the height ratio 0.8, and the width one is returned. The
    // node was already scaled to 0.8 by the call before, and that does not carry into the result.
    EXPECT_NEAR(base::autoScaleUI(node), 1000.0f / 1334, kEps);

    // Taller than the design: FixTopUI moves the node up; the squeezing functions leave it.
    setVisible(1334, 900);
    auto top = makeNode({0, 0});
    base::FixTopUI(top);
    // The 150 gained is added, 200 + 150 = 350, the mirror image of the drop on a lower screen, so
    // the node keeps its distance from the top edge.
    EXPECT_NEAR(top->getPositionY(), 350, kEps);
    auto other = makeNode({0, 0});
    EXPECT_EQ(base::FixScaleUI(other), (std::pair<float, float>{0, 0}));
    // A returned value means that the node was not moved, the same as at the design size.
    EXPECT_EQ(base::FixCenterPosY(other), 200);
    EXPECT_EQ(other->getPositionY(), 200);
}

// Adds a small layout file to the screen-fitting fixture. The parent class has no set-up of its
// own, so there is nothing to call from the one here.
class LayoutLoadingTest : public ScreenFitTest {
protected:
    void SetUp() override {
        // The child is placed in percentages to show whether a layout was laid out again after
        // resizing: in the file's own 100 by 100 it would be at (50, 100), and in the window at
        // (667, 750). The timeline refers to the child by its id, 1, and its length of 30 is read
        // back in a later test.
        testsupport::writeFile(env.resources() + "fit/screen.csb", R"({
          "root": { "type": "Node", "name": "screen", "size": [100, 100],
            "children": [ { "type": "Node", "name": "corner", "id": 1, "position": ["50%", "100%"] } ] },
          "timeline": { "length": 30, "tracks": [
            { "node": 1, "property": "opacity", "keys": [ { "frame": 0, "value": 0 }, { "frame": 30, "value": 255 } ] } ] }
        })");
    }
};

TEST_F(LayoutLoadingTest, LoadCSBSizesTheLayoutToTheWindowAndLaysItOut) {
    auto parent = engine::Node::create();
    auto node = base::loadCSB("fit/screen.csb", parent.get());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getParent(), parent.get());
    EXPECT_EQ(node->getContentSize(), (engine::Size{1334, 750}));
    // 50% of 1334 is 667 and 100% of 750 is 750, so the percentages were applied after the new
    // size was set.
    EXPECT_EQ(node->getChildByName("corner")->getPosition(), (engine::Vec2{667, 750}));
    // A missing file gives null and leaves the parent as it was, with the one child from the first
    // load.
    EXPECT_FALSE(base::loadCSB("fit/missing.csb", parent.get()));
    EXPECT_EQ(parent->getChildrenCount(), 1u);
}

TEST_F(LayoutLoadingTest, LoadRootCSBPutsTheLayoutInAScaledRootWithOrWithoutAParent) {
    auto alone = base::loadRootCSB("fit/screen.csb");
    // Without a parent the returned pair is what holds the root, so a caller has to keep it or
    // attach it.
    ASSERT_TRUE(alone.root);
    ASSERT_TRUE(alone.node);
    EXPECT_EQ(alone.node->getParent(), alone.root.get());
    EXPECT_EQ(alone.root->getContentSize(), (engine::Size{1335, 750}));
    // The root is one unit wider than the design and scaled back by the same ratio, so on screen
    // it is 1335 * 1334 / 1335 = 1334 wide.
    EXPECT_FLOAT_EQ(alone.root->getScale(), 1334.0f / 1335.0f);
    EXPECT_FALSE(alone.root->getParent());
    // The file's own size is kept: only loadCSB sizes to the window.
    EXPECT_EQ(alone.node->getContentSize(), (engine::Size{100, 100}));

    auto parent = engine::Node::create();
    auto placed = base::loadRootCSB("fit/screen.csb", parent.get(), 7);
    EXPECT_EQ(placed.root->getParent(), parent.get());
    EXPECT_EQ(placed.root->getLocalZOrder(), 7);

    auto missing = base::loadRootCSB("fit/missing.csb", parent.get());
    // The root is made even when the file cannot be loaded, so a caller must test the node and not
    // the root to learn of a failure.
    EXPECT_TRUE(missing.root);
    EXPECT_FALSE(missing.node);
}

TEST_F(LayoutLoadingTest, TheClientCopyLogsTheFilesItLoads) {
    auto brnn = base::loadRootBrnnCSB("fit/screen.csb");
    ASSERT_TRUE(brnn.node);
    // Unlike loadRootCSB, this one uses a root of exactly 1334 and also stretches the layout
    // itself to the window.
    EXPECT_EQ(brnn.root->getContentSize(), (engine::Size{1334, 750}));
    EXPECT_EQ(brnn.node->getContentSize(), (engine::Size{1334, 750}));
    EXPECT_EQ(brnn.node->getParent(), brnn.root.get());
    auto timeline = base::loadTimeLine("fit/screen.csb");
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->getDuration(), 30);
    // This has to come before the client calls below: the log keeps earlier lines, and afterwards
    // the text would be found.
    EXPECT_FALSE(env.logged("csbFile == >> "));

    base::loadRootBrnnCSB("fit/screen.csb", nullptr, base::PackageCopy::Client);
    base::loadTimeLine("fit/screen.csb", base::PackageCopy::Client);
    // The lines are counted because a plain search would be satisfied by one, while both the
    // layout and the timeline loader must write theirs.
    int lines = 0;
    for (const auto& line : env.lines()) {
        lines += line.find("csbFile == >>  fit/screen.csb") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 2);
}

TEST_F(LayoutLoadingTest, TheSubLoadingHolderTurnsItsGroundEveryTwoSeconds) {
    // The set-up of this fixture writes only the small layout file, so the packages holding the
    // sprite images are staged here.
    testsupport::useStagedPackages();
    auto scene = engine::Scene::create();
    director.runWithScene(scene);
    auto holder = base::playSubLoading(scene);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->getPosition(), (engine::Vec2{667, 375}));
    ASSERT_EQ(holder->getChildrenCount(), 2u);
    // The ground is looked up by index, so it has to stay the first child of the holder.
    auto ground = std::dynamic_pointer_cast<engine::Sprite>(holder->getChildren()[0]);
    ASSERT_TRUE(ground && ground->hasImage());
    director.advance(1 + 1.0 / 60);
    // A full turn in 2 s makes half a turn after one second. One frame is worth 360 / 120 = 3
    // degrees, so the margin of 6 allows for two frames of difference in when the action starts.
    EXPECT_NEAR(ground->getRotation(), 180, 6);
    // A position given by the caller replaces the default, which is the middle of the design, and
    // a second holder may be made while the first is still in the scene.
    EXPECT_EQ(base::playSubLoading(scene, engine::Vec2{10, 20})->getPosition(), (engine::Vec2{10, 20}));
}

} // namespace

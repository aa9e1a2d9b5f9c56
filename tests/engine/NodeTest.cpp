/*
 * Pins down the behaviour of the scene tree: child order and lookup, life-cycle events, ownership,
 * transforms, inherited opacity and colour, and cloning. Life-cycle tests attach the fixture's
 * recorder to nodes, change the tree and compare the shared events list as a whole, so order
 * counts as much as content. Whatever happened before a node was recorded is not in that list, and
 * tests clear it between steps. Transform tests work with y upwards, clockwise rotation in
 * degrees, and values small enough to check by hand.
 */
#include "EngineFixture.h"
#include "engine/Actions.h"
#include "engine/EventDispatcher.h"

#include <cmath>

namespace {

using namespace engine;
using enginetest::EngineTest;
using Events = std::vector<std::string>;

class NodeTest : public EngineTest {};

// Names in the order the parent keeps its children, which is what the sorting test compares.
std::vector<std::string> childNames(const Node& n) {
    std::vector<std::string> out;
    for (const auto& c : n.getChildren()) {
        out.push_back(c->getName());
    }
    return out;
}

TEST_F(NodeTest, ChildrenStayOrderedByZThenArrivalAndReorderAtOnce) {
    auto parent = Node::create();
    parent->addChild(makeNode("a"), 1);
    parent->addChild(makeNode("b"), -1);
    parent->addChild(makeNode("c"), 1);
    parent->addChild(makeNode("d"));
    // Lower z comes first and arrival breaks ties: b has -1, d the default 0, and a and c share 1
    // in the order they were added.
    EXPECT_EQ(childNames(*parent), (std::vector<std::string>{"b", "d", "a", "c"}));

    parent->getChildByName("b")->setLocalZOrder(1); // goes last among its new equals
    EXPECT_EQ(childNames(*parent), (std::vector<std::string>{"d", "a", "c", "b"}));
    // Moving c from 1 to 0 puts it behind d, which already had 0, and the change shows without a
    // frame passing.
    parent->getChildByName("c")->setLocalZOrder(0);
    EXPECT_EQ(childNames(*parent), (std::vector<std::string>{"d", "c", "a", "b"}));

    auto keeps = makeNode("e");
    keeps->setLocalZOrder(-5);
    parent->addChild(keeps); // addChild without z keeps the child's own
    EXPECT_EQ(parent->getChildren().front(), keeps);
}

TEST_F(NodeTest, LookupsByNameAndTagSeeDirectChildrenFirstMatchAndSearchDepthFirst) {
    auto root = Node::create();
    auto inner = makeNode("panel");
    auto deep = makeNode("btn");
    inner->addChild(deep, 0, 7);
    root->addChild(inner, 0, 3);
    auto first = makeNode("btn");
    auto second = makeNode("btn");
    root->addChild(first);
    root->addChild(second);

    EXPECT_EQ(root->getChildByName("btn"), first);
    EXPECT_EQ(root->getChildByTag(3), inner);
    EXPECT_EQ(root->getChildByTag(7), nullptr); // grandchildren are not direct children
    EXPECT_EQ(inner->getChildByTag(7), deep);
    // Both kinds of lookup use the same name but find different nodes: the direct one skips the
    // button inside panel, while the deep one meets it before moving on to panel's siblings.
    EXPECT_EQ(root->findDescendantByName("btn"), deep); // pre-order: panel's subtree comes first
    EXPECT_EQ(root->findDescendantByTag(7), deep);
    // The typed lookup gives null when the named child is of another type, so a caller has to
    // check the result.
    EXPECT_EQ(root->getChildByName<Scene>("btn"), nullptr);
}

TEST_F(NodeTest, AddChildRefusesASecondParentAndCycles) {
    auto a = makeNode("a");
    auto b = makeNode("b");
    auto other = makeNode("other");
    a->addChild(b);
    // b already has a parent, so the call changes nothing: b stays with a, and other stays empty.
    // A move needs a removal first.
    other->addChild(b);
    EXPECT_EQ(b->getParent(), a.get());
    EXPECT_EQ(other->getChildrenCount(), 0u);
    // a is b's parent, so this would close a loop, and two owning pointers would keep each other
    // alive. The call is refused, as is adding a node to itself.
    b->addChild(a);
    EXPECT_EQ(b->getChildrenCount(), 0u);
    a->addChild(a);
    // The one child counted here is b from the start of the test.
    EXPECT_EQ(a->getChildrenCount(), 1u);
}

TEST_F(NodeTest, AddingASubtreeToARunningParentEntersChildrenFirstThenFinishesAtOnce) {
    auto scene = runScene();
    auto panel = makeNode("panel");
    auto icon = makeNode("icon");
    auto label = makeNode("label");
    panel->addChild(icon);
    icon->addChild(label);
    // Recording starts before the subtree joins the scene, so the enter events are caught too.
    for (auto& n : {panel, icon, label}) {
        record(n);
    }
    scene->addChild(panel);
    // The whole subtree finishes one phase before the next begins, and within a phase the deepest
    // node comes first. A parent's enter can therefore rely on its children having entered.
    EXPECT_EQ(events, (Events{"label.enter", "icon.enter", "panel.enter", "label.enterTransitionFinish",
                              "icon.enterTransitionFinish", "panel.enterTransitionFinish"}));
    EXPECT_TRUE(label->isRunning());

    events.clear();
    panel->removeFromParent();
    // Removal runs three such passes: transition start, exit, then cleanup. A node gets its
    // cleanup after the complete subtree has exited.
    EXPECT_EQ(events, (Events{"label.exitTransitionStart", "icon.exitTransitionStart",
                              "panel.exitTransitionStart", "label.exit", "icon.exit", "panel.exit",
                              "label.cleanup", "icon.cleanup", "panel.cleanup"}));
    EXPECT_FALSE(label->isRunning());
    EXPECT_EQ(panel->getParent(), nullptr);
}

TEST_F(NodeTest, RemovalWithoutCleanupKeepsTheNodeReusable) {
    auto scene = runScene();
    auto n = makeNode("n");
    scene->addChild(n);
    int fired = 0;
    n->runAction(Sequence::create(DelayTime::create(1), CallFunc::create([&] { ++fired; })));
    // Recording begins after the node has entered, so only the removal is seen. With false passed
    // there is no cleanup event, and the action survives.
    record(n);
    director().advance(0.5);
    n->removeFromParent(false);
    EXPECT_EQ(events, (Events{"n.exitTransitionStart", "n.exit"}));
    // Two seconds would be enough to finish the one second delay, so a fired count of 0 shows that
    // the action's clock stood still.
    director().advance(2); // paused while out of the tree
    EXPECT_EQ(fired, 0);
    scene->addChild(n);
    // The delay goes on from the 0.5 seconds already used: 0.9 after this step, so not yet, and
    // 1.1 after the next, so it fires once.
    director().advance(0.4);
    EXPECT_EQ(fired, 0);
    director().advance(0.2);
    EXPECT_EQ(fired, 1);
}

TEST_F(NodeTest, RemovingNodesFromInsideLifeCycleHooksIsSafe) {
    auto scene = runScene();
    auto a = makeNode("a");
    auto b = makeNode("b");
    auto c = makeNode("c");
    scene->addChild(a);
    scene->addChild(b);
    scene->addChild(c);
    std::weak_ptr<Node> weakB = b;
    // a's exit removes its sibling b; c's cleanup removes itself again.
    a->setOnNodeEvent([&](NodeEvent e) {
        if (e == NodeEvent::Exit) {
            if (auto bb = weakB.lock()) {
                bb->removeFromParent();
            }
        }
    });
    // The plain pointer is needed: a node whose handler owned the node itself would never be
    // freed.
    c->setOnNodeEvent([c = c.get()](NodeEvent e) {
        if (e == NodeEvent::Cleanup) {
            c->removeFromParent();
        }
    });
    // Drops the test's own reference, so that weakB expires only if neither the scene nor the
    // removal loop still holds b.
    b.reset();
    scene->removeAllChildren();
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_TRUE(weakB.expired());
    EXPECT_FALSE(c->isRunning());
}

// Writes a line from each overridden virtual hook into the same list the recorder uses, so the two
// sources can be compared in order. The overrides do not call the base versions.
class Probe : public Node {
public:
    explicit Probe(Events& out)
        : out_(out) {}
    void onEnter() override { out_.push_back(getName() + ".onEnter"); }
    void onExit() override { out_.push_back(getName() + ".onExit"); }
    void onCleanup() override { out_.push_back(getName() + ".onCleanup"); }

private:
    // A reference, not a copy: the list has to outlive the node.
    Events& out_;
};

TEST_F(NodeTest, VirtualHooksRunBeforeTheHandler) {
    auto scene = runScene();
    auto p = std::make_shared<Probe>(events);
    p->setName("p");
    record(p);
    scene->addChild(p);
    p->removeFromParent();
    // Each virtual hook comes directly before the handler's event for the same step. The
    // transition steps have a single line because Probe does not override those hooks. The handler
    // runs even though the overrides leave out the base call.
    EXPECT_EQ(events, (Events{"p.onEnter", "p.enter", "p.enterTransitionFinish", "p.exitTransitionStart",
                              "p.onExit", "p.exit", "p.onCleanup", "p.cleanup"}));
}

TEST_F(NodeTest, DroppedNodesAreReleasedAndNoLongerParents) {
    auto parent = Node::create();
    std::weak_ptr<Node> weak;
    {
        auto child = Node::create();
        weak = child;
        parent->addChild(child);
    }
    // The local pointer is gone, so the parent's reference is what keeps the child alive.
    EXPECT_FALSE(weak.expired());
    parent->removeAllChildren();
    EXPECT_TRUE(weak.expired());

    auto orphan = Node::create();
    {
        auto shortLived = Node::create();
        shortLived->addChild(orphan);
    }
    // getParent returns a plain pointer, so a dying parent has to clear it in children that others
    // still hold; otherwise it would point at freed memory.
    EXPECT_EQ(orphan->getParent(), nullptr);
}

// One row of the transform table: the node's settings, a point in its own space, and where that
// point belongs in the parent's space.
struct TransformCase {
    const char* name;
    Vec2 position;
    Vec2 anchor;
    Size size;
    float scaleX, scaleY, rotation;
    Vec2 localPoint;
    Vec2 expectedParentPoint;
};

TEST_F(NodeTest, NodeToParentTransformFollowsTranslateRotateScaleAnchor) {
    // The steps are: subtract anchor times size, scale, turn, then add the position. For "scaled
    // about anchor", (20, 10) - (10, 5) = (10, 5), scaled by 2 and 3 to (20, 15), plus (100, 50)
    // gives (120, 65). For the quarter turn, (1, 0) goes to (0, -1), because positive angles turn
    // clockwise.
    const TransformCase cases[] = {
        {"plain offset", {100, 50}, {0, 0}, {10, 10}, 1, 1, 0, {1, 2}, {101, 52}},
        {"anchor centred", {100, 50}, {0.5f, 0.5f}, {20, 10}, 1, 1, 0, {0, 0}, {90, 45}},
        {"scaled about anchor", {100, 50}, {0.5f, 0.5f}, {20, 10}, 2, 3, 0, {20, 10}, {120, 65}},
        {"quarter turn clockwise", {0, 0}, {0, 0}, {10, 10}, 1, 1, 90, {1, 0}, {0, -1}},
        {"mirrored in y", {0, 100}, {0, 0}, {10, 10}, 1, -1, 0, {3, 4}, {3, 96}},
        {"turn then scale", {10, 10}, {0, 0}, {10, 10}, 2, 1, 180, {1, 1}, {8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = Node::create();
        n->setPosition(c.position);
        n->setAnchorPoint(c.anchor);
        n->setContentSize(c.size);
        n->setScale(c.scaleX, c.scaleY);
        n->setRotation(c.rotation);
        const Vec2 p = n->getNodeToParentTransform().apply(c.localPoint);
        // Compared with a tolerance, because the sine and cosine of a turn are not exact in
        // floating point.
        EXPECT_NEAR(p.x, c.expectedParentPoint.x, 1e-4);
        EXPECT_NEAR(p.y, c.expectedParentPoint.y, 1e-4);
    }
}

TEST_F(NodeTest, WorldConversionsComposeParentsAndRoundTrip) {
    auto root = Node::create();
    root->setPosition(100, 100);
    root->setScale(2);
    auto child = Node::create();
    child->setContentSize({40, 20});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(10, 0);
    child->setRotation(90);
    root->addChild(child);

    // The child's anchor sits at its position in the parent: (10, 0) -> world (120, 100).
    const Vec2 anchorWorld = child->convertToWorldSpaceAR({0, 0});
    // The AR calls measure from the anchor and not from the lower left corner, so (0, 0) is the
    // child's centre here.
    EXPECT_NEAR(anchorWorld.x, 120, 1e-4);
    EXPECT_NEAR(anchorWorld.y, 100, 1e-4);
    // One unit along the child's x turns clockwise to −y, doubled by the root's scale.
    const Vec2 along = child->convertToWorldSpaceAR({1, 0});
    EXPECT_NEAR(along.x, 120, 1e-4);
    EXPECT_NEAR(along.y, 98, 1e-4);

    const Vec2 world{133, 77};
    // An arbitrary point goes into the child's space and back. The tolerance is wider because
    // rounding builds up over both conversions.
    const Vec2 back = child->convertToWorldSpace(child->convertToNodeSpace(world));
    EXPECT_NEAR(back.x, world.x, 1e-3);
    EXPECT_NEAR(back.y, world.y, 1e-3);
    const Vec2 ar = child->convertToNodeSpaceAR(anchorWorld);
    EXPECT_NEAR(ar.x, 0, 1e-4);
    EXPECT_NEAR(ar.y, 0, 1e-4);

    // Hit tests use the content rectangle in world space: the turned child spans x 100..140.
    EXPECT_TRUE(child->hitTest({110, 100}));
    // Turned, the 40 x 20 child is 20 wide and 40 high, doubled by the root to 40 x 80. Centred on
    // (120, 100) it reaches from y 60 to 140, so 139 hits and 142 misses.
    EXPECT_TRUE(child->hitTest({120, 139}));
    EXPECT_FALSE(child->hitTest({150, 100}));
    EXPECT_FALSE(child->hitTest({120, 142}));

    child->setScale(0); // singular: nothing hits
    EXPECT_FALSE(child->hitTest({120, 100}));
}

TEST_F(NodeTest, BoundingBoxIsInParentSpaceAndCoversTurnedContent) {
    auto n = Node::create();
    n->setContentSize({40, 20});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(100, 100);
    // The centre anchor sits at (100, 100), so the box starts half a size away: 100 - 20 = 80 and
    // 100 - 10 = 90.
    EXPECT_EQ(n->getBoundingBox(), Rect(80, 90, 40, 20));
    n->setRotation(90);
    const Rect r = n->getBoundingBox();
    // A quarter turn about the centre swaps the sides to 20 x 40, and the lower left corner moves
    // to (90, 80).
    EXPECT_NEAR(r.origin.x, 90, 1e-4);
    EXPECT_NEAR(r.origin.y, 80, 1e-4);
    EXPECT_NEAR(r.size.width, 20, 1e-4);
    EXPECT_NEAR(r.size.height, 40, 1e-4);
    n->setScaleY(-1); // mirrored: still a positive box
    EXPECT_GT(n->getBoundingBox().size.width, 0);
}

TEST_F(NodeTest, VisibilityInTreeNeedsEveryAncestorVisible) {
    auto a = Node::create();
    auto b = Node::create();
    auto c = Node::create();
    a->addChild(b);
    b->addChild(c);
    EXPECT_TRUE(c->isVisibleInTree());
    b->setVisible(false);
    // Hiding a parent does not touch the child's own flag, so showing the parent again needs no
    // repair further down.
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(c->isVisibleInTree());
}

TEST_F(NodeTest, OpacityAndColourCascadeOnlyFromParentsThatCascade) {
    auto top = Node::create();
    auto mid = Node::create();
    auto leaf = Node::create();
    top->addChild(mid);
    mid->addChild(leaf);
    top->setOpacity(128);
    mid->setOpacity(200);
    leaf->setOpacity(255);
    top->setColor({255, 0, 128});
    leaf->setColor({128, 255, 255});

    EXPECT_EQ(leaf->getDisplayedOpacity(), 255); // cascading off by default
    top->setCascadeOpacityEnabled(true);
    // Whole-number arithmetic: 200 * 128 / 255 is 100, rounded down. The expected values are
    // written as formulas so that they round in the same places.
    EXPECT_EQ(mid->getDisplayedOpacity(), 200 * 128 / 255);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255); // mid does not cascade
    mid->setCascadeOpacityEnabled(true);
    // The leaf multiplies by mid's displayed opacity, already reduced to 100, and not by its own
    // setting of 200.
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255 * (200 * 128 / 255) / 255);

    top->setCascadeColorEnabled(true);
    mid->setCascadeColorEnabled(true);
    // Colours multiply channel by channel. mid was given no colour and shows top's unchanged; the
    // leaf's green becomes 0, because top's green is 0.
    EXPECT_EQ(mid->getDisplayedColor(), Color3B(255, 0, 128));
    EXPECT_EQ(leaf->getDisplayedColor(), Color3B(128, 0, 128));

    // Opacity is held to 0 to 255 when it is set, so values outside do not wrap round.
    leaf->setOpacity(300);
    EXPECT_EQ(leaf->getOpacity(), 255);
    leaf->setOpacity(-4);
    EXPECT_EQ(leaf->getOpacity(), 0);
}

TEST_F(NodeTest, DefaultsAndSizesOfSceneAndLayers) {
    // Set before the nodes are made: scene, layer and tint are given no size and come out at the
    // visible size, while small keeps its own.
    director().setVisibleSize({960, 540});
    auto scene = Scene::create();
    auto layer = Layer::create();
    auto tint = LayerColor::create({10, 20, 30, 40});
    auto small = LayerColor::create({1, 2, 3, 4}, 50, 60);
    EXPECT_EQ(scene->getContentSize(), Size(960, 540));
    EXPECT_EQ(layer->getContentSize(), Size(960, 540));
    EXPECT_EQ(tint->getContentSize(), Size(960, 540));
    EXPECT_EQ(small->getContentSize(), Size(50, 60));
    EXPECT_EQ(tint->getColor4B(), Color4B(10, 20, 30, 40));
    const auto plain = Node::create();
    // The casts give the braced list one common element type. The raw pointers only borrow; the
    // shared pointers above keep the nodes alive for the loop.
    for (const Node* n : {static_cast<const Node*>(scene.get()), static_cast<const Node*>(layer.get()),
                          static_cast<const Node*>(tint.get()), static_cast<const Node*>(plain.get())}) {
        EXPECT_EQ(n->getAnchorPoint(), Vec2(0, 0));
    }
}

// A node type with a field of its own, showing what a subclass has to do to be cloned: make its
// own type, copy the common node state, then copy its own fields. A field left out here would keep
// its default in the copy.
class Badge : public Node {
public:
    int level = 0;

protected:
    Ptr cloneSelf() const override {
        auto b = std::make_shared<Badge>();
        b->copyNodeState(*this);
        b->level = level;
        return b;
    }
};

TEST_F(NodeTest, CloneCopiesTheSubtreeButNotActionsListenersOrHandlers) {
    auto scene = runScene();
    auto root = LayerColor::create({9, 8, 7, 6}, 30, 40);
    root->setName("root");
    root->setPosition(5, 6);
    root->setScale(2, -1);
    root->setRotation(30);
    root->setCascadeOpacityEnabled(true);
    root->setUserData(std::string("payload"));
    root->setCustomText("custom");
    auto badge = std::make_shared<Badge>();
    badge->level = 4;
    // The third argument is a name here and a tag in the next call. The z values put the tagged
    // node in front, although it is added second.
    root->addChild(badge, 3, "badge");
    root->addChild(makeNode("tagged"), -1, 11);
    scene->addChild(root);
    // No engine time passes after this, so the position is still (5, 6) when the copy is compared.
    root->runAction(MoveBy::create(1, {10, 0}));
    auto listener = EventListenerTouchOneByOne::create();
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, root.get());
    record(root);

    const auto copy = std::dynamic_pointer_cast<LayerColor>(root->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getName(), "root");
    EXPECT_EQ(copy->getPosition(), Vec2(5, 6));
    EXPECT_EQ(copy->getScaleY(), -1);
    EXPECT_EQ(copy->getRotation(), 30);
    EXPECT_EQ(copy->getContentSize(), Size(30, 40));
    EXPECT_EQ(copy->getColor4B(), Color4B(9, 8, 7, 6));
    EXPECT_TRUE(copy->isCascadeOpacityEnabled());
    EXPECT_EQ(*copy->getUserDataAs<std::string>(), "payload");
    EXPECT_EQ(copy->getCustomText(), "custom");
    ASSERT_EQ(copy->getChildrenCount(), 2u);
    EXPECT_EQ(copy->getChildren()[0]->getTag(), 11);
    // Finding the copy as a Badge shows that cloning a parent uses the child's own cloneSelf; a
    // plain Node would make this typed lookup return null.
    const auto badgeCopy = copy->getChildByName<Badge>("badge");
    ASSERT_TRUE(badgeCopy);
    EXPECT_EQ(badgeCopy->level, 4);
    EXPECT_EQ(badgeCopy->getLocalZOrder(), 3);
    EXPECT_NE(badgeCopy, badge);

    EXPECT_EQ(copy->getNumberOfRunningActions(), 0u);
    // The scene is running, so a copied handler would write enter events as soon as the copy is
    // added. The list is emptied first to make that visible.
    events.clear();
    scene->addChild(copy);
    EXPECT_TRUE(events.empty()); // the handler stayed with the original
}

} // namespace

/*
 * Tests the nodes that draw or show media by asking them what they would show, not by looking at a
 * screen: recorded shapes, visible points, the part of a bar that is filled, a list of drawn
 * nodes, and recorded web requests. Images are written into the fixture's temporary folder before
 * a sprite names them, because the expected sizes come from those files. Tests that need actions
 * or a live tree start a scene and move engine time on by hand. The web view tests play the
 * browser's part through the simulate calls, which run the hooks synchronously.
 */
#include "MediaFixture.h"
#include "engine/Actions.h"
#include "engine/ClippingNode.h"
#include "engine/DrawNode.h"
#include "engine/Label.h"
#include "engine/ProgressTimer.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "engine/WebView.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>

using namespace engine;

namespace {

class MediaNodesTest : public mediatest::MediaTest {};

TEST_F(MediaNodesTest, DrawNodeRecordsShapesAndKnowsWhatTheyCover) {
    auto draw = DrawNode::create();
    // The two points are opposite corners, not an origin and a size: (50, 30) is still covered and
    // (51, 20) is not.
    draw->drawSolidRect({10, 10}, {50, 30}, Color4F{1, 0, 0, 1});
    draw->drawPolygon({{100, 0}, {140, 0}, {120, 40}}, Color4F{0, 1, 0, 1}, 2, Color4F{0, 0, 0, 1});
    draw->drawDot({200, 200}, 5, Color4F{});
    draw->drawRect({300, 300}, {320, 320}, Color4F{}); // an outline covers nothing
    ASSERT_EQ(draw->getShapes().size(), 4u);
    EXPECT_EQ(draw->getShapes()[1].borderWidth, 2);

    struct Case {
        Vec2 point;
        bool covered;
    };
    // Edges and corners count as covered, as (10, 10) and the triangle's tip (120, 40) show. At y
    // 30 the triangle's left side is at x 115, so (101, 30) is outside although it lies in the
    // bounding box. The dot is a true circle of radius 5: (204, 200) is 4 from its centre, while
    // (204, 204) is about 5.7 away.
    const std::vector<Case> cases = {
        {{10, 10}, true},   {{30, 20}, true},  {{50, 30}, true},   {{51, 20}, false},   {{120, 20}, true},
        {{101, 30}, false}, {{120, 40}, true}, {{204, 200}, true}, {{204, 204}, false}, {{310, 310}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(draw->containsPoint(c.point), c.covered) << c.point.x << "," << c.point.y;
    }
    draw->clear();
    EXPECT_TRUE(draw->getShapes().empty());
}

TEST_F(MediaNodesTest, ClippingNodeAnswersThroughItsStencil) {
    auto scene = runScene();
    auto stencil = DrawNode::create();
    stencil->drawSolidRect({0, 0}, {100, 50}, Color4F{});
    stencil->setPosition(10, 0);
    auto clip = ClippingNode::create(stencil);
    clip->setPosition(200, 100);
    clip->setAlphaThreshold(0.05f);
    scene->addChild(clip);

    EXPECT_EQ(clip->getAlphaThreshold(), 0.05f);
    // Points are given in world space. The clip at (200, 100) plus the stencil's offset of 10
    // makes the window x 210 to 310 and y 100 to 150, edges included.
    EXPECT_TRUE(clip->isPointVisible({210, 100}));
    EXPECT_TRUE(clip->isPointVisible({310, 150}));
    EXPECT_FALSE(clip->isPointVisible({205, 120})); // left of the stencil, which sits 10 in
    EXPECT_FALSE(clip->isPointVisible({250, 151}));
    // Inverting swaps the answers: what the stencil covers is hidden, and a point just above it
    // becomes visible.
    clip->setInverted(true);
    EXPECT_FALSE(clip->isPointVisible({250, 120}));
    EXPECT_TRUE(clip->isPointVisible({250, 151}));

    // A sprite stencil clips to its rectangle (anchor at its centre).
    png("mask.png", 40, 40);
    auto round = ClippingNode::create(Sprite::create("mask.png"));
    scene->addChild(round);
    // The 40 x 40 mask is centred on the origin and covers -20 to 20 both ways, so 19 is inside
    // and 21 is outside.
    EXPECT_TRUE(round->isPointVisible({19, -19}));
    EXPECT_FALSE(round->isPointVisible({21, 0}));
    // Without a stencil, and not inverted, the node shows nothing at the tested point.
    EXPECT_FALSE(ClippingNode::create()->isPointVisible({0, 0}));

    auto copy = std::dynamic_pointer_cast<ClippingNode>(clip->clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isInverted());
    ASSERT_TRUE(copy->getStencil());
    // The copy has a stencil of its own, so moving or redrawing one stencil leaves the other clip
    // unchanged.
    EXPECT_NE(copy->getStencil(), clip->getStencil());
}

TEST_F(MediaNodesTest, ProgressTimerClampsAndFollowsProgressActions) {
    png("bar.png", 200, 20);
    auto scene = runScene();
    auto timer = ProgressTimer::create(Sprite::create("bar.png"));
    EXPECT_EQ(timer->getContentSize(), (Size{200, 20}));
    EXPECT_EQ(timer->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    scene->addChild(timer);

    // The percentage is held to 0 to 100 when it is set. NaN needs its own row because it fails
    // every ordered comparison and can slip through an ordinary clamp; here it has to become 0.
    for (auto [asked, kept] : std::vector<std::pair<float, float>>{{50, 50}, {-3, 0}, {140, 100}, {NAN, 0}}) {
        timer->setPercentage(asked);
        EXPECT_EQ(timer->getPercentage(), kept) << asked;
    }

    timer->runAction(ProgressFromTo::create(1.0, 0, 80));
    director().advance(0.5);
    // Halfway through a one second run from 0 to 80 gives 40. The allowed 1.5 is worth about 0.02
    // seconds of this action.
    EXPECT_NEAR(timer->getPercentage(), 40, 1.5);
    // This brings the total to 1.1 seconds, past the end of the action, which has to stop exactly
    // at 80 and not overshoot.
    director().advance(0.6);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 80);
    // ProgressTo is given no start value and goes on from the 80 left by the action before.
    timer->runAction(ProgressTo::create(0.5, 100));
    director().advance(0.6);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100);
}

TEST_F(MediaNodesTest, ProgressTimerShowsTheRightPart) {
    png("bar.png", 200, 20);
    auto timer = ProgressTimer::create(Sprite::create("bar.png"));
    timer->setType(ProgressTimerType::Bar);
    timer->setPercentage(25);
    struct Case {
        Vec2 midpoint;
        Vec2 rate;
        bool reverse;
        Rect shown;
    };
    // At 25 percent the shown part is 200 * 0.25 = 50 wide, and the midpoint shares out the other
    // 150: x is 0 for midpoint 0, 75 for 0.5 and 150 for 1. Reversing mirrors the position. A rate
    // of 0 on an axis keeps the full length there, so the vertical case is 200 wide and 20 * 0.25
    // = 5 high.
    const std::vector<Case> cases = {
        {{0, 0.5f}, {1, 0}, false, {0, 0, 50, 20}},   // grows from the left
        {{1, 0.5f}, {1, 0}, false, {150, 0, 50, 20}}, // from the right
        {{0, 0.5f}, {1, 0}, true, {150, 0, 50, 20}},  // reversed: from the other side
        {{0.5f, 0.5f}, {1, 0}, false, {75, 0, 50, 20}},
        {{0.5f, 0}, {0, 1}, false, {0, 0, 200, 5}}, // vertical from the bottom
    };
    for (const auto& c : cases) {
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setReverseDirection(c.reverse);
        EXPECT_EQ(timer->getBarRect(), c.shown) << c.midpoint.x << " " << c.reverse;
    }
    timer->setType(ProgressTimerType::Radial);
    timer->setReverseDirection(false);
    // The same 25 percent is a quarter of 360 degrees; the sign carries the direction.
    EXPECT_FLOAT_EQ(timer->getSweepDegrees(), 90);
    timer->setReverseDirection(true);
    EXPECT_FLOAT_EQ(timer->getSweepDegrees(), -90);
}

TEST_F(MediaNodesTest, RenderTextureRecordsASnapshotAndSavesAPlainPng) {
    png("card.png", 40, 60);
    auto root = Node::create();
    root->setName("root");
    root->setPosition(100, 100);
    auto card = Sprite::create("card.png");
    card->setName("card");
    card->setPosition(10, 20);
    root->addChild(card);
    auto hidden = Label::createWithSystemFont("x", "Arial", 12);
    hidden->setVisible(false);
    root->addChild(hidden);

    auto rt = RenderTexture::create(64, 32);
    // Nodes are visited between begin and end, and the snapshot is read after end. The root is in
    // no scene, so visiting does not need a running tree.
    rt->beginWithClear(1, 0, 0, 1);
    rt->visitNode(*root);
    rt->end();
    const auto& snap = rt->getSnapshot();
    ASSERT_EQ(snap.size(), 2u); // the hidden label is not drawn
    EXPECT_EQ(snap[0].name, "root");
    EXPECT_EQ(snap[1].kind, "Sprite");
    EXPECT_EQ(snap[1].image, "card.png");
    // World values add up the parents: (100, 100) + (10, 20) = (110, 120). The card is anchored at
    // its centre, so its box starts 20 to the left and 30 below that, at (90, 90).
    EXPECT_EQ(snap[1].worldPosition, (Vec2{110, 120}));
    EXPECT_EQ(snap[1].worldBounds, (Rect{90, 90, 40, 60}));

    // The relative name lands in the writable folder, which the fixture points at its temporary
    // folder.
    ASSERT_TRUE(rt->saveToFile("shot.png"));
    png_image image;
    // libpng's simplified reader wants a zeroed structure with the version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (res / "shot.png").c_str()));
    // The output format has to be chosen before the buffer is sized, because PNG_IMAGE_SIZE
    // depends on it: four bytes a pixel give 64 * 32 * 4 = 8192. The row stride of 0 below means
    // rows without padding.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 32u);
    // The first pixel is the clear colour, red 1 and alpha 1 scaled to 255.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4),
              (std::vector<uint8_t>{255, 0, 0, 255}));
    // A missing folder is not created; the save reports failure.
    EXPECT_FALSE(rt->saveToFile("no/such/folder/shot.png"));
}

TEST_F(MediaNodesTest, WebViewRecordsLoadsAndRunsItsHooks) {
    auto web = WebView::create();
    web->setContentSize({960, 540});
    web->setScalesPageToFit(true);
    web->setJavascriptInterfaceScheme("lyapp");
    std::vector<std::string> calls;
    web->setOnShouldStartLoading([&](WebView&, const std::string& url) {
        calls.push_back("should " + url);
        // True when the address starts with the shop's prefix: rfind from position 0 can match
        // only at the very start.
        return url.rfind("https://pay.local/", 0) == 0;
    });
    web->setOnDidFinishLoading([&](WebView&, const std::string& url) { calls.push_back("finish " + url); });
    web->setOnDidFailLoading([&](WebView&, const std::string& url) { calls.push_back("fail " + url); });
    web->setOnJSCallback([&](WebView&, const std::string& url) { calls.push_back("script " + url); });

    // Loading and reloading are recorded but call no hook, which is why the list of calls below
    // begins with the first simulated navigation. A reload adds the same address to the requests
    // again.
    web->loadURL("https://pay.local/shop?order=1");
    web->reload();
    EXPECT_EQ(web->getLoadRequests(),
              (std::vector<std::string>{"https://pay.local/shop?order=1", "https://pay.local/shop?order=1"}));
    EXPECT_EQ(web->getReloadCount(), 1);

    // The result of the start hook decides whether a navigation goes ahead. An address with the
    // script scheme goes to the script callback instead, without asking the start hook, and counts
    // as not navigated.
    EXPECT_TRUE(web->simulateNavigation("https://pay.local/step2"));
    EXPECT_FALSE(web->simulateNavigation("https://elsewhere.example/"));
    EXPECT_FALSE(web->simulateNavigation("lyapp://close?result=ok"));
    web->simulateDidFinish("https://pay.local/step2");
    web->simulateDidFail("https://pay.local/step3");
    EXPECT_EQ(calls,
              (std::vector<std::string>{"should https://pay.local/step2", "should https://elsewhere.example/",
                                        "script lyapp://close?result=ok", "finish https://pay.local/step2",
                                        "fail https://pay.local/step3"}));
    // Neither the refused addresses nor the failed step3 replaces the current one.
    EXPECT_EQ(web->getURL(), "https://pay.local/step2");
    EXPECT_TRUE(web->getScalesPageToFit());
}

TEST_F(MediaNodesTest, AWebViewHookMayRemoveTheView) {
    auto scene = runScene();
    auto web = WebView::create();
    scene->addChild(web);
    bool finished = false;
    web->setOnDidFinishLoading([&](WebView& view, const std::string&) {
        // The view may lose its last owner here while its own hook is still running. The write to
        // finished comes after the removal on purpose: it uses the hook's captures, so they have
        // to outlive that step.
        view.removeFromParent();
        finished = true;
    });
    // A plain pointer adds no owner. It must not be used after the simulate call, since the view
    // may be gone by then.
    WebView* raw = web.get();
    web.reset(); // only the scene holds it now
    raw->simulateDidFinish("https://pay.local/");
    EXPECT_TRUE(finished);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

} // namespace

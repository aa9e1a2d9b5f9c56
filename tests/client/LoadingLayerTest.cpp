// The plaza's loading overlay (and the client waiting layer that holds it) and the waiting-tip overlay.

#include "client/plaza/views/layer/plaza/LoadingLayer.h"

#include "base/app/models/AppDF.h"
#include "client/app/views/layer/other/PopWait.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/views/layer/plaza/TipLayer.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/ImageView.h"
#include "engine/Layout.h"
#include "engine/PngImage.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using client::LoadingLayer;

// Members are built in declaration order, so the client environment exists before the director is
// fetched and the scene is created. GoogleTest makes a fresh fixture for each test, but the
// director and the user item are reached through global accessors and carry state between tests.
class LoadingLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useStagedPackages();
        // The writable copies of the packages come first, as on a device.
        engine::FileUtils::getInstance().insertSearchPathFront(env.writable());
        director.runWithScene(scene);
    }
    // A style table set by a test lives in the shared user item, not in the fixture, so it is
    // dropped here before the next test creates a layer.
    void TearDown() override { client::GlobalUserItem().tb_gameType.reset(); }

    // Writes a one-colour PNG below the writable folder, creating the folders in its name first,
    // since "Logon/load_201.jpg" needs a Logon folder. The file holds PNG data whatever its
    // extension says. A failed write ends only this helper, because ASSERT returns from the
    // function it stands in.
    void image(const std::string& name, int w, int h) {
        const std::string path = env.writable() + name;
        engine::FileUtils::getInstance().createDirectory(std::filesystem::path(path).parent_path().string());
        // Four bytes a pixel: 667 x 300 gives 800,400 bytes. The cast comes first so that the
        // whole product is computed as size_t.
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 200);
        ASSERT_TRUE(engine::writePngFile(path, w, h, pixels));
    }

    std::shared_ptr<engine::ImageView> picture(const LoadingLayer& layer) {
        return layer.layoutNode()->getChildByName<engine::ImageView>("gameImgbg");
    }

    // A sprite the layer put behind the layout, if any.
    std::shared_ptr<engine::Sprite> topImage(const LoadingLayer& layer) {
        // The negative z-order is what marks the image, and the first such child decides. If it is
        // not a sprite the cast gives null, which callers see as no image.
        for (const auto& child : layer.getChildren()) {
            if (child->getLocalZOrder() < 0) {
                return std::dynamic_pointer_cast<engine::Sprite>(child);
            }
        }
        return nullptr;
    }

    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
};

TEST_F(LoadingLayerTest, WithoutAKindTheScreenIsDimmedAndTheBarTurnsInTheMiddle) {
    auto layer = LoadingLayer::create();
    scene->addChild(layer);
    EXPECT_EQ(layer->getOpacity(), 180);
    EXPECT_EQ(layer->getColor(), (engine::Color3B{0, 0, 0}));
    EXPECT_EQ(layer->getContentSize(), (engine::Size{1334, 750}));
    // The layout sits in the design root of loadRootCSB.
    ASSERT_TRUE(layer->layoutNode());
    // The cast gives null when the parent is not a Layout, so the assertion also checks the type
    // of the design root.
    auto root = std::dynamic_pointer_cast<engine::Layout>(layer->layoutNode()->getParentPtr());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getParent(), layer.get());
    // The design root is one unit wider than the layer itself, 1335 against 1334.
    EXPECT_EQ(root->getContentSize(), (engine::Size{1335, 750}));

    ASSERT_TRUE(layer->bar);
    EXPECT_TRUE(layer->bar->isVisible());
    // Half of the 750 high layer.
    EXPECT_EQ(layer->bar->getPositionY(), 375);
    EXPECT_EQ(picture(*layer)->getImage().name, "public/blank.png");
    EXPECT_TRUE(picture(*layer)->getImage().found());
    EXPECT_FALSE(topImage(*layer));

    // The timeline loops frames 0 to 60 for as long as the overlay exists.
    ASSERT_TRUE(layer->timeline());
    // The timeline is examined after time has passed, so the checks cover a running loop and not
    // just its start.
    director.advance(1.5);
    EXPECT_TRUE(layer->timeline()->isPlaying());
    EXPECT_TRUE(layer->timeline()->isLoop());
    EXPECT_EQ(layer->timeline()->getEndFrame(), 60);
    EXPECT_LT(layer->timeline()->getCurrentFrame(), 60);
    EXPECT_TRUE(env.logged("csbFile == >>  Logon/quindalo_load.csb"));
}

TEST_F(LoadingLayerTest, TheStoreReviewBuildHidesTheBar) {
    // The flag is shared by the whole process. It is set just around create() and put back before
    // the first assertion, so a failing check cannot leave it on for later tests.
    base::appdf().APPSTORE_VERSION = true;
    auto layer = LoadingLayer::create();
    base::appdf().APPSTORE_VERSION = false;
    ASSERT_TRUE(layer->bar);
    EXPECT_FALSE(layer->bar->isVisible());
}

TEST_F(LoadingLayerTest, WithAKindThePictureFollowsTheStyleTheFilesAndThePadFlag) {
    using nlohmann::json;
    struct Case {
        const char* what;
        // Null means no table at all. Nested braces such as {{"201", 2}} become the object {"201":
        // 2}, because nlohmann reads a list of pairs that begin with a string as an object.
        json styles; // tb_gameType of GlobalUserItem
        bool pad;
        std::vector<std::string> files;
        std::string picture; // shown by gameImgbg, "" when hidden
        std::string top;     // the image across the top, "" for none
    };
    const std::string plain = "Logon/load_201.jpg";
    // Each layer is made for kind 201. Style 2, as number or text, selects load_201_2.jpg if that
    // file exists; style 1 or an entry for kind 211 leaves the plain picture. In each row either
    // the picture or the top image is expected, never both.
    const Case cases[] = {
        {"no styles", nullptr, false, {plain}, plain, ""},
        {"style 2 with its picture",
         {{"201", 2}},
         false,
         {plain, "Logon/load_201_2.jpg"},
         "Logon/load_201_2.jpg",
         ""},
        {"style 2 (as text) whose picture is missing falls back", {{"201", "2"}}, false, {plain}, plain, ""},
        {"style 1 ignores a styled picture", {{"201", 1}}, false, {plain, "Logon/load_201_1.jpg"}, plain, ""},
        {"another kind's style", {{"211", 2}}, false, {plain, "Logon/load_201_2.jpg"}, plain, ""},
        {"pad image",
         nullptr,
         true,
         {plain, "public/pad_loading.png", "bg_splash.png"},
         "",
         "public/pad_loading.png"},
        {"pad without its image falls back to the splash",
         nullptr,
         true,
         {plain, "bg_splash.png"},
         "",
         "bg_splash.png"},
        {"the splash also without the pad flag", nullptr, false, {"bg_splash.png"}, "", "bg_splash.png"},
    };
    for (const auto& c : cases) {
        // Files of the previous case must go first: a leftover load_201_2.jpg would satisfy the
        // case that expects the fallback. Removing a path that does not exist is no error.
        std::filesystem::remove_all(env.writable() + "Logon");
        std::filesystem::remove_all(env.writable() + "public");
        std::filesystem::remove(env.writable() + "bg_splash.png");
        for (const auto& file : c.files) {
            // 667 is half the design width of 1334, which gives the factor 2 checked below.
            image(file, 667, 300);
        }
        // A null JSON value is turned into a null pointer, so "no styles" means a missing table
        // and not a table holding null. It is set before create(), which picks the picture.
        client::GlobalUserItem().tb_gameType =
            c.styles.is_null() ? nullptr : std::make_shared<json>(c.styles);
        auto layer = LoadingLayer::create(201, c.pad);
        EXPECT_EQ(layer->getOpacity(), 0) << c.what;
        EXPECT_EQ(layer->bar->getPositionY(), 154) << c.what;
        auto shown = picture(*layer);
        EXPECT_FLOAT_EQ(shown->getScale(), 1.05f) << c.what;
        EXPECT_EQ(shown->isVisible(), !c.picture.empty()) << c.what;
        if (!c.picture.empty()) {
            EXPECT_EQ(shown->getImage().name, c.picture) << c.what;
        }
        auto top = topImage(*layer);
        // Compared in both directions, so an unexpected top image fails as well as a missing one.
        EXPECT_EQ(static_cast<bool>(top), !c.top.empty()) << c.what;
        if (top) {
            EXPECT_EQ(top->getImageName(), c.top) << c.what;
            EXPECT_EQ(top->getAnchorPoint(), (engine::Vec2{0.5f, 1})) << c.what;
            // Middle of the width and top edge. With the anchor at the image's top centre, a 300
            // high file scaled by 2 hangs from y 750 down to 150.
            EXPECT_EQ(top->getPosition(), (engine::Vec2{667, 750})) << c.what;
            EXPECT_FLOAT_EQ(top->getScale(), 2.0f) << c.what; // 667 wide, scaled to the screen's width
        }
    }
}

TEST_F(LoadingLayerTest, OnALowerScreenThePictureMovesDown) {
    // Set before the layer is created, because the position is worked out from the visible height.
    // At the full 750 the shift would be 0 and the picture would stay at 375.
    director.setVisibleSize({1334, 600});
    auto layer = LoadingLayer::create(201);
    // 375 - (750 - 600) x 0.8
    EXPECT_FLOAT_EQ(picture(*layer)->getPositionY(), 255);
}

TEST_F(LoadingLayerTest, MakeAzhezhaoHidesTheBarAndTheDimming) {
    // Created without a kind so that the opacity starts at 180; with a kind it would already be 0
    // and the check would show nothing.
    auto layer = LoadingLayer::create();
    layer->makeAzhezhao();
    EXPECT_FALSE(layer->bar->isVisible());
    EXPECT_EQ(layer->getOpacity(), 0);
}

TEST_F(LoadingLayerTest, TheClientWaitBlocksEveryTouchUntilItIsDismissed) {
    int clicks = 0;
    auto button = engine::Button::create("base/res/quindalo_17.png");
    button->setPosition(200, 600);
    button->addClickEventListener([&](engine::Widget*) { ++clicks; });
    scene->addChild(button);

    auto wait = client::PopWait::create(false, std::nullopt, false);
    wait->show(scene.get());
    ASSERT_EQ(wait->getChildrenCount(), 1u);
    auto overlay = std::dynamic_pointer_cast<LoadingLayer>(wait->getChildren()[0]);
    ASSERT_TRUE(overlay);
    // The largest 32-bit signed value, so no sibling can have a higher order.
    EXPECT_EQ(overlay->getLocalZOrder(), 0x7FFFFFFF);
    EXPECT_EQ(overlay->getOpacity(), 180); // dimmed: no kind given
    director.tap(200, 600);
    director.step(0);
    EXPECT_EQ(clicks, 0);

    wait->dismiss();
    director.step(1.0 / 60);
    // The same tap at the same place now counts, which shows that the first one was blocked and
    // had not merely missed the button.
    director.tap(200, 600);
    director.step(0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(LoadingLayerTest, TheWaitingTipLetsTouchesThroughAboveTheMiddleAndInTheCorner) {
    struct Case {
        const char* what;
        engine::Vec2 at;
        bool reaches;
    };
    // The points lie on both sides of each border: y 600 and 200 around the middle, and for the
    // corner x 1200 and 1290, y 40 and 150. Moving a border past one of them changes the result.
    const Case cases[] = {
        {"upper half", {300, 600}, true},          {"lower half", {300, 200}, false},
        {"bottom right corner", {1290, 40}, true}, {"above the corner", {1290, 150}, false},
        {"left of the corner", {1200, 40}, false},
    };
    std::vector<std::string> reached;
    for (const auto& c : cases) {
        auto button = engine::Button::create("base/res/quindalo_2.png");
        button->setPosition(c.at);
        // The lambda keeps a reference to the table entry, which is valid because the table lives
        // until the end of the test.
        button->addClickEventListener([&reached, &c](engine::Widget*) { reached.push_back(c.what); });
        scene->addChild(button);
    }
    auto tip = client::TipLayer::create();
    // Order 1000 puts the tip above the buttons, which were added without an order of their own.
    scene->addChild(tip, 1000);
    EXPECT_EQ(tip->getOpacity(), 0);
    for (const auto& c : cases) {
        // Cleared for each tap, so the check speaks of this point alone.
        reached.clear();
        director.tap(c.at.x, c.at.y);
        director.step(0);
        EXPECT_EQ(!reached.empty(), c.reaches) << c.what;
    }

    tip->initWaitTip();
    ASSERT_TRUE(tip->wait_nex_game);
    EXPECT_EQ(tip->wait_nex_game->getAnchorPoint(), (engine::Vec2{0, 0.5f}));
    // With the anchor on the left edge, the image starts 300 left of the middle (667 - 300) at
    // half the height.
    EXPECT_EQ(tip->wait_nex_game->getPosition(), (engine::Vec2{367, 375}));
    EXPECT_TRUE(tip->wait_nex_game->hasImage());
}

} // namespace

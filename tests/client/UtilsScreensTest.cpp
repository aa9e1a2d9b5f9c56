/*
 * Tests the client helpers that act on a running scene: a light crossing a stencil, the resend
 * countdown, the watch and wait layers, list items, orientation, the keyboard shift, the window
 * height and logging out. The fixture starts a fresh scene for each test and makes the test's
 * resource folder searchable, so layouts written there can be loaded. Time passes only when a test
 * advances the director, so states between two ticks can be checked exactly. Settings such as the
 * platform and the host are changed by single tests.
 */
#include "base/external/ExternalFun.h"
#include "client/external/Utils.h"
#include "engine/Button.h"
#include "engine/CSLoader.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/ListView.h"
#include "engine/Scene.h"
#include "engine/Text.h"
#include "engine/UserDefault.h"
#include "host/Bridge.h"
#include "host/ScriptedHost.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

namespace {

namespace utils = client::Utils;

// Gives each test a running scene that has already been stepped once, which the helpers can add
// their nodes to.
class ScreenHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::getInstance().addSearchPath(env.resources() + "client/res/");
        scene = engine::Scene::create();
        director().runWithScene(scene);
        director().step(0);
    }
    static engine::Director& director() { return engine::Director::getInstance(); }
    void writeLayout(const std::string& file, const std::string& text) {
        testsupport::writeFile(env.resources() + "client/res/" + file, text);
    }

    // Declared before the scene, so it is destroyed after the fixture's pointer to the scene is
    // released.
    testsupport::ClientEnvironment env;
    std::shared_ptr<engine::Scene> scene;
};

// Without a light or without a stencil there is nothing to show, and the helper returns null.
TEST_F(ScreenHelpers, TheShineCrossesTheStencilAndWaitsBeforeTheNextPass) {
    auto stencil = engine::Node::create();
    stencil->setContentSize({100, 40});
    EXPECT_EQ(utils::lightEffects(scene, nullptr, stencil), nullptr);
    EXPECT_EQ(utils::lightEffects(scene, engine::Node::create(), nullptr), nullptr);

    auto light = engine::Node::create();
    light->setPosition({-100, 0});
    auto clip = utils::lightEffects(scene, light, stencil, 1);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->getParent(), scene.get());
    // Half of the stencil's 100 by 40: the clip is placed so that the stencil's lower left corner
    // falls on the scene's origin.
    EXPECT_FLOAT_EQ(clip->getPosition().x, 50);
    EXPECT_FLOAT_EQ(clip->getPosition().y, 20);
    director().advance(1);
    EXPECT_NEAR(light->getPosition().x, 0, 3);
    director().advance(1.1);
    EXPECT_FLOAT_EQ(light->getPosition().x, -100); // back at the start, waiting
    // Now 2.9 s in. The pass ended before 2.1 s and the wait given as the last argument lasts 1 s,
    // so the light has not left its start yet.
    director().advance(0.8);
    EXPECT_FLOAT_EQ(light->getPosition().x, -100);
    // At 3.9 s the second pass is under way. The first covered about 100 units in its first
    // second, so the light is now between the start and the middle, and the range leaves room for
    // frame steps.
    director().advance(1.0);
    EXPECT_GT(light->getPosition().x, -90); // crossing again after the 1 s wait
    EXPECT_LT(light->getPosition().x, 0);
}

// Times are chosen to fall between ticks, never on one, so rounding in the director cannot change
// the number shown.
TEST_F(ScreenHelpers, TheResendCountdownRunsFiftyNineSecondsThenEnablesTheButton) {
    auto view = engine::Node::create();
    auto button = engine::Button::create();
    button->setName("btn_code");
    button->setTitleText("发送验证码");
    view->addChild(button);
    scene->addChild(view);

    utils::sendVerificationCode(view, "btn_code");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->getOpacity(), 200);
    EXPECT_EQ(button->getTitleLabel().getTextColor().r, 222);
    EXPECT_EQ(button->getTitleLabel().getString(), "（59）重新获取");
    director().advance(1.05);
    EXPECT_EQ(button->getTitleLabel().getString(), "（58）重新获取");

    // Were the first countdown still running beside the second, the number would fall twice a
    // second and the checks below would fail.
    utils::sendVerificationCode(view, "btn_code"); // a second start begins again
    EXPECT_EQ(button->getTitleLabel().getString(), "（59）重新获取");
    // 57 whole seconds have passed since the restart, and 59 - 57 leaves 2.
    director().advance(57.5);
    EXPECT_EQ(button->getTitleLabel().getString(), "（2）重新获取");
    EXPECT_FALSE(button->isEnabled());
    director().advance(1.0);
    EXPECT_EQ(button->getTitleLabel().getString(), "（1）重新获取");
    // 59.5 s after the restart the 59th tick has come. The title is the original one again, not
    // the countdown text the button showed when the second start came.
    director().advance(1.0);
    EXPECT_EQ(button->getTitleLabel().getString(), "发送验证码");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->getOpacity(), 255);
    EXPECT_EQ(button->getTitleLabel().getTextColor().r, 255);
    // Five more seconds change nothing, so no tick is left running.
    director().advance(5);
    EXPECT_EQ(button->getTitleLabel().getString(), "发送验证码");

    // A name that is not in the view must be tolerated without a crash.
    utils::sendVerificationCode(view, "no_such_button"); // nothing to count on
}

TEST_F(ScreenHelpers, WatchAndWaitLayouts) {
    writeLayout("public/quindalo_watch.csb",
                R"({ "version": 1, "root": { "type": "Layer", "size": [1334, 750],
        "children": [ { "type": "Text", "name": "Text_1", "text": "", "font": "Arial", "fontSize": 24 } ] } })");
    writeLayout(
        "public/quindalo_wait.csb",
        R"({ "version": 1, "root": { "type": "Layer", "size": [1334, 750], "position": [0, 100] } })");
    // The amount passed in appears inside the sentence of the label, which is empty in the layout
    // file.
    auto watch = utils::createWacthLayer(scene, 500);
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->getParent(), scene.get());
    auto text = std::dynamic_pointer_cast<engine::Text>(base::getChildByNameRecursive(watch, "Text_1"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->getString(), "处于观战模式，需要500₹即可参与游戏");

    auto wait = utils::createWaitLayer();
    ASSERT_TRUE(wait);
    // The layout file puts the root at y 100, so 80 shows that the helper moves the layer after
    // loading it.
    EXPECT_FLOAT_EQ(wait->getPosition().y, 80);
}

TEST_F(ScreenHelpers, AnItemsNewHeightRestacksTheList) {
    auto list = engine::ListView::create();
    list->setContentSize({200, 300});
    auto first = engine::Node::create();
    first->setContentSize({200, 50});
    auto second = engine::Node::create();
    second->setContentSize({200, 50});
    list->pushBackCustomItem(first);
    list->pushBackCustomItem(second);
    // Lays the items out before the position is read; without it the comparison below would start
    // from a place the list had not yet given.
    list->refreshView();
    const float before = second->getPosition().y;
    utils::updateItemStatus(list, first, 120);
    EXPECT_FLOAT_EQ(first->getContentSize().height, 120);
    // The first item grew from 50 to 120, so the second has to move; the test asks only for a
    // change, not for an exact place.
    EXPECT_NE(second->getPosition().y, before);
}

// 1 stands for upright and 2 for lying. The frame's sides are swapped only when they do not fit
// yet, which the repeated call with 1 checks.
TEST_F(ScreenHelpers, OrientationTurnsTheDesignSizeAndTheFrameOnce) {
    director().setFrameSize({1334, 750});
    utils::setOrientation(1);
    EXPECT_EQ(director().getWinSize().width, 750);
    EXPECT_EQ(director().getWinSize().height, 1334);
    EXPECT_EQ(director().getFrameSize().width, 750);
    utils::setOrientation(1);
    EXPECT_EQ(director().getFrameSize().width, 750); // not turned back
    utils::setOrientation(2);
    EXPECT_EQ(director().getWinSize().width, 1334);
    EXPECT_EQ(director().getFrameSize().width, 1334);
}

// The scene rises by 375, half the design height of 750, less the field's bottom edge, and never
// by less than zero: 100 gives 275, while 375 and 500 give 0.
TEST_F(ScreenHelpers, AnEditedFieldBelowTheKeyboardMovesTheSceneUpUntilTheCoverIsTapped) {
    struct Case {
        float fieldBottom;
        double distance;
    };
    for (const auto& c : {Case{100, 275}, Case{375, 0}, Case{500, 0}}) {
        SCOPED_TRACE(c.fieldBottom);
        auto field = engine::Node::create();
        field->setContentSize({300, 50});
        field->setPosition(500, c.fieldBottom);
        scene->addChild(field);
        EXPECT_EQ(utils::moveInputScene(field), c.distance);
        EXPECT_EQ(utils::moveInputSceneDistance(), c.distance);
        // Long enough for the move to finish, so the scene stands at its full distance.
        director().advance(0.2);
        EXPECT_FLOAT_EQ(scene->getPositionY(), static_cast<float>(c.distance));
        // The cover exists only while the scene is raised; tapping it lowers the scene, removes
        // the cover and sets the stored distance back to 0.
        auto cover = scene->getChildByName(utils::kInputCoverName);
        EXPECT_EQ(cover != nullptr, c.distance > 0);
        if (cover) {
            EXPECT_EQ(cover->getContentSize(), (engine::Size{1334, 750}));
            director().tap(667, 600);
            director().advance(0.2);
            EXPECT_FLOAT_EQ(scene->getPositionY(), 0);
            EXPECT_FALSE(scene->getChildByName(utils::kInputCoverName));
            EXPECT_EQ(utils::moveInputSceneDistance(), 0);
        }
        // Each case starts with the scene at 0 and without the field of the case before.
        field->removeFromParent();
    }
    EXPECT_EQ(utils::moveInputScene(nullptr), 0);
}

// The host's 688 differs from the frame's 720, so each result tells which source was used.
TEST_F(ScreenHelpers, TheWindowHeightComesFromTheAndroidHostOrTheFrame) {
    director().setFrameSize({1280, 720});
    EXPECT_EQ(utils::getWinHeight(), 720);
    director().setTargetPlatform(engine::TargetPlatform::Android);
    EXPECT_EQ(utils::getWinHeight(), 720); // no host: the frame
    auto host = std::make_shared<host::ScriptedHost>();
    host->script("getAndroidWindowsHeight", host::ScriptedHost::Script::returns(int32_t{688}));
    host::installHost(host);
    EXPECT_EQ(utils::getWinHeight(), 688);
    const auto calls = host->callsOf("getAndroidWindowsHeight");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].className, "Bridge");
    // In JNI notation a method that takes no arguments and returns an int, matching the int32_t
    // scripted above.
    EXPECT_EQ(calls[0].signature, "()I");
    host::uninstallHost();
}

TEST_F(ScreenHelpers, LoggingOutOfAGameClearsTheStoredUserNameAndStays) {
    auto& store = engine::UserDefault::getInstance();
    store.setString("username", "ravi");
    utils::loginOutGame();
    // The fallback comes back only because the name is no longer stored.
    EXPECT_EQ(store.getString("username", "<none>"), "<none>");
    EXPECT_EQ(director().getRunningScene(), scene);
}

} // namespace

/*
 * Tests three kinds of client helpers: writing a text or its placeholder into a label, asking the
 * host whether a payment or chat app is installed, and showing the popup for money that has
 * arrived. The app checks run against a scripted host, with the dialogs caught in a list instead
 * of shown. The popup test writes its own layout, animation and sound files, then drives the
 * director by hand with steps, time and touches. Host, dialog opener and user data are global, so
 * the tests put them back when they end.
 */
#include "base/external/ExternalFun.h"
#include "client/Modules.h"
#include "client/external/Utils.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "engine/Armature.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "engine/Text.h"
#include "host/ScriptedHost.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

namespace {

namespace utils = client::Utils;

// A missing text and an empty one both give the placeholder at opacity 127. The real text comes
// last on the same two widgets, which are then still half transparent, so the 255 shows that the
// helper sets full opacity again.
TEST(LabelSetString, ShowsThePlaceholderHalfTransparent) {
    struct Case {
        std::optional<std::string> text;
        std::string shown;
        int opacity;
    };
    const Case cases[] = {
        {std::nullopt, "not bound", 127},
        {"", "not bound", 127},
        {"UPI 98765", "UPI 98765", 255},
    };
    auto text = engine::Text::create("", "Arial", 20);
    auto label = engine::Label::createWithSystemFont("", "Arial", 20);
    for (const auto& c : cases) {
        utils::LabelSetString(text, c.text, "not bound");
        EXPECT_EQ(text->getString(), c.shown);
        EXPECT_EQ(text->getOpacity(), c.opacity);
        utils::LabelSetString(label, c.text, "not bound");
        EXPECT_EQ(label->getString(), c.shown);
        EXPECT_EQ(label->getOpacity(), c.opacity);
    }
    utils::LabelSetString(nullptr, "x", "y"); // nothing to write into
}

// Runs each app check as on Android, with a host whose answers the test scripts and with the
// dialog texts collected in order.
class CheckAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        client::registerClientModules();
        host::installHost(scripted);
        // The opener captures this fixture, so TearDown has to clear it before the fixture is
        // destroyed; otherwise a later dialog would write into a dead list.
        utils::setQueryDialogOpener([this](const std::string& text) { dialogs.push_back(text); });
    }
    void TearDown() override {
        utils::setQueryDialogOpener(nullptr);
        host::uninstallHost();
        client::MultiPlatform::reset();
    }
    void installed(bool yes) {
        scripted->script("isPlatformInstalled", host::ScriptedHost::Script::returns(yes));
    }

    // Declared first, so it is built before the scripted host and the dialog list and destroyed
    // after them.
    testsupport::ClientEnvironment env{engine::TargetPlatform::Android};
    std::shared_ptr<host::ScriptedHost> scripted = std::make_shared<host::ScriptedHost>();
    std::vector<std::string> dialogs;
};

// Each kind is checked twice, first with the app present and then with it missing. "alipay" and
// "alipayfixed" share one platform number and one message.
TEST_F(CheckAppTest, AsksTheHostForTheKindsPlatformAndTellsThePlayerWhenItIsMissing) {
    struct Case {
        const char* kind;
        int platform;
        const char* missing;
    };
    const Case cases[] = {
        {"wxpay", client::YL::ThirdParty::WECHAT, "微信未安装,无法进行微信支付,请安装后重试"},
        {"alipay", client::YL::ThirdParty::ALIPAY, "支付宝未安装,无法进行支付宝支付,请安装后重试"},
        {"alipayfixed", client::YL::ThirdParty::ALIPAY, "支付宝未安装,无法进行支付宝支付,请安装后重试"},
        {"qqpay", client::YL::ThirdParty::QQ, "QQ未安装,无法进行QQ支付,请安装后重试"},
        {"whatsapp", client::YL::ThirdParty::WHATSAPP, "whatsapp is not install"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Calls and dialogs pile up over the loop, so both are emptied for each kind; the checks
        // for exactly one call and for one message depend on it.
        scripted->clearCalls();
        dialogs.clear();
        installed(true);
        EXPECT_TRUE(utils::checkAPPInstalled(c.kind));
        EXPECT_TRUE(dialogs.empty());
        const auto calls = scripted->callsOf("isPlatformInstalled");
        ASSERT_EQ(calls.size(), 1u);
        ASSERT_EQ(calls[0].args.size(), 1u);
        // The recorded argument must hold an int: std::get throws for another type, which would
        // fail the test.
        EXPECT_EQ(std::get<int>(calls[0].args[0]), c.platform);

        installed(false);
        EXPECT_FALSE(utils::checkAPPInstalled(c.kind));
        // The list was empty after the first check, so this also proves that the missing app
        // raised exactly one dialog.
        EXPECT_EQ(dialogs, std::vector<std::string>{c.missing});
    }

    scripted->clearCalls();
    dialogs.clear();
    EXPECT_TRUE(utils::checkAPPInstalled("paytm")); // not a listed kind: nothing is asked
    EXPECT_TRUE(scripted->callsOf("isPlatformInstalled").empty());
    EXPECT_TRUE(dialogs.empty());

    // A host that cannot be asked counts as missing.
    scripted->script("isPlatformInstalled", host::ScriptedHost::Script::fails(1));
    EXPECT_FALSE(utils::checkAPPInstalled("whatsapp"));
}

// Follows the popup through its life: refused without a scene, shown with amount, sound and
// animation, kept open by a cancelled press and closed by a full one.
TEST(ArrivalLayer, ShowsTheAmountPlaysTheTipAndClosesOnRelease) {
    testsupport::ClientEnvironment env;
    // The node names are the ones looked up below, and the button is centred on (667, 375), the
    // point the touches use.
    testsupport::writeFile(env.resources() + "client/res/Shop/quindalo_arrival.csb", R"({
      "version": 1,
      "root": { "type": "Layer", "name": "root", "size": [1334, 750], "children": [
        { "type": "Text", "name": "getmoneyText", "text": "", "font": "Arial", "fontSize": 30,
          "position": [667, 500] },
        { "type": "Button", "name": "closebt_0", "size": [200, 80], "position": [667, 375] },
        { "type": "Armature", "name": "ArmatureNode", "dataFile": "animation/Arrival.ExportJson",
          "armature": "Arrival", "animation": "shine", "autoPlay": true, "position": [667, 600] }
      ] }
    })");
    testsupport::writeFile(env.resources() + "client/res/animation/Arrival.ExportJson", R"({ "armatures": [
        { "name": "Arrival", "animations": [ { "name": "shine", "frameCount": 60, "frameRate": 60 } ] } ] })");
    testsupport::writeFile(env.resources() + "client/res/sound/happyget.mp3", "ID3");
    // The sound is checked by its path relative to this folder, "sound/happyget.mp3".
    engine::FileUtils::getInstance().addSearchPath(env.resources() + "client/res/");
    // Effects left over from an earlier test would break the count of one live effect below.
    engine::AudioEngine::getInstance().reset();
    client::GlobalUserItem().reset();
    auto& director = engine::Director::getInstance();
    EXPECT_EQ(utils::showArrivalLayer(50), nullptr); // no running scene
    director.runWithScene(engine::Scene::create());
    director.step(0);

    int closed = 0;
    auto popup = utils::showArrivalLayer(1250.5, [&] { ++closed; });
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->getParent(), director.getRunningScene().get());
    auto label =
        std::dynamic_pointer_cast<engine::Text>(base::getChildByNameRecursive(popup, "getmoneyText"));
    ASSERT_TRUE(label);
    // The amount keeps its single decimal and is not padded to two.
    EXPECT_EQ(label->getString(), "₹1250.5");
    const auto effects = engine::AudioEngine::getInstance().getLiveEffects();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].path, "sound/happyget.mp3");

    // The armature's tail repeats: each completed pass goes on from frame 25.
    auto armature =
        std::dynamic_pointer_cast<engine::Armature>(base::getChildByNameRecursive(popup, "ArmatureNode"));
    ASSERT_TRUE(armature);
    // The animation has 60 frames at 60 a second, so one pass takes a second. After 1.2 s a
    // restart from frame 0 would stand near frame 12, so an index of at least 25 shows the jump
    // into the tail.
    director.advance(1.2);
    EXPECT_TRUE(armature->getAnimation()->isPlaying());
    EXPECT_GE(armature->getAnimation()->getCurrentFrameIndex(), 25);
    // About 4.2 s in all: the tail has been repeated several times and still plays.
    director.advance(3);
    EXPECT_TRUE(armature->getAnimation()->isPlaying());

    auto button = base::getChildByNameRecursive(popup, "closebt_0");
    // Pressed, then released away from the button: cancelled, the popup stays.
    director.touchDown(667, 375);
    director.step(0);
    // A held button shrinks to 0.96, and its scale returns to 1 both when the press is cancelled
    // and when it is completed.
    EXPECT_FLOAT_EQ(button->getScale(), 0.96f);
    director.touchMove(100, 100);
    director.touchUp(100, 100);
    director.step(0);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    EXPECT_EQ(closed, 0);
    ASSERT_NE(popup->getParent(), nullptr);

    director.touchDown(667, 375);
    director.step(0);
    EXPECT_FLOAT_EQ(button->getScale(), 0.96f);
    // Still zero while the button is held: the callback belongs to the release, not to the press.
    EXPECT_EQ(closed, 0);
    director.touchUp(667, 375);
    director.step(0);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    EXPECT_EQ(closed, 1);
    // Closing takes the popup out of the scene; the test's own pointer keeps the object alive for
    // this check.
    EXPECT_EQ(popup->getParent(), nullptr);
    client::GlobalUserItem().reset();
}

} // namespace

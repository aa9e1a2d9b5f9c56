// Stacked toasts, the fixed toast, the native toast hook and the touch filter's message.

#include "base/app/views/layer/other/Toast.h"

#include "base/ModuleRegistry.h"
#include "base/external/ExternalFun.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/ListView.h"
#include "engine/Scale9Sprite.h"
#include "engine/Scene.h"
#include "native/Callbacks.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

namespace {

// Members are initialised in the order they are declared: the environment first, then the director
// reference, then the scene. SetUp runs after that, so the scene already exists when the director
// starts it, and the environment is destroyed last.
class ToastTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useStagedPackages();
        director.runWithScene(scene);
    }
    // The native callbacks are not owned by the fixture, so a toast hook installed by one test
    // would still be there for the next.
    void TearDown() override { native::clearCallbacks(); }

    // Looked up by name on each call and not kept, because the list leaves the scene with its last
    // toast. A null result means that no stacked toast is showing.
    std::shared_ptr<engine::ListView> list() const {
        return scene->getChildByName<engine::ListView>("listView");
    }
    // Texts come in item order, so the newest is first. No list gives an empty vector, the same as
    // a list without items.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        if (auto l = list()) {
            for (const auto& item : l->getItems()) {
                out.push_back(item->getChildByName<engine::Label>("toast_lab")->getString());
            }
        }
        return out;
    }
    // The fixed toast hangs directly in the scene under its own name, apart from the stacked list,
    // so the two kinds can be checked independently.
    std::shared_ptr<engine::Scale9Sprite> fixedToast() const {
        return scene->getChildByName<engine::Scale9Sprite>("toast_bg");
    }

    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
};

TEST_F(ToastTest, ThreeToastsInOneSecondStackAndLeaveOldestFirstAfterTheirOwnTime) {
    // With starts at 0, 0.4 and 0.8 s and a life of 3.55 s, the three toasts end at 3.55, 3.95 and
    // 4.35 s. The checks below fall shortly before or after those moments.
    base::showToast(nullptr, "first");
    director.advance(0.4);
    base::showToast(nullptr, "second");
    director.advance(0.4);
    base::showToast(nullptr, "third");
    director.step(1.0 / 60);

    ASSERT_TRUE(list());
    EXPECT_EQ(list()->getLocalZOrder(), 100);
    // The newest is item 0, at the lower end of the list that hangs from the top of the screen.
    EXPECT_EQ(texts(), (std::vector<std::string>{"third", "second", "first"}));
    // Heights are compared in world space, so the result does not depend on how the list places
    // its items inside itself.
    const auto worldY = [&](size_t i) {
        return list()->getItem(i)->convertToWorldSpaceAR({0, 0}).y;
    };
    EXPECT_LT(worldY(0), worldY(1));
    EXPECT_LT(worldY(1), worldY(2));
    EXPECT_GT(worldY(2), 375);

    // Each one lasts 3.55 s from its own start: flip-in 0.3 s, 3 s shown, 0.25 s fade.
    director.advance(3.55 - 0.8 - 1.0 / 60 - 0.05); // 3.50 s after the first
    EXPECT_EQ(texts().size(), 3u);
    director.advance(0.1); // 3.60 s
    EXPECT_EQ(texts(), (std::vector<std::string>{"third", "second"}));
    director.advance(0.3); // 3.90 s: the second is 3.50 s old
    EXPECT_EQ(texts().size(), 2u);
    director.advance(0.1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"third"}));
    // The clock goes from 4.00 to 4.40 s, past the third toast's end at 4.35 s.
    director.advance(0.4);
    // The list goes with its last toast.
    EXPECT_FALSE(list());
}

TEST_F(ToastTest, EveryToastIsWhiteForThreeSecondsWhateverTheCallerAsks) {
    // The duration of 1 s and the red colour are both passed on purpose: the checks below show
    // that neither has an effect.
    base::showToast(scene.get(), "red and short", 1, engine::Color3B{255, 0, 0});
    director.step(1.0 / 60);
    auto label = list()->getItem(0)->getChildByName<engine::Label>("toast_lab");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getTextColor(), (engine::Color4B{255, 255, 255, 255}));
    // Hidden while it flips into view, then opaque.
    EXPECT_EQ(label->getOpacity(), 0);
    director.advance(0.35);
    EXPECT_EQ(label->getDisplayedOpacity(), 255);
    // The fade runs from 3.3 to 3.55 s. At about 3.47 s it is roughly two thirds done, so the
    // toast still exists but is no longer opaque.
    director.advance(3.1); // 3.45 s: well past the 1 s asked for
    ASSERT_TRUE(list());
    EXPECT_EQ(texts(), std::vector<std::string>{"red and short"});
    // The fade takes the label with the image.
    EXPECT_LT(label->getDisplayedOpacity(), 255);
    director.advance(0.2);
    EXPECT_FALSE(list());
}

TEST_F(ToastTest, EmptyOrAbsentTextsShowNothing) {
    base::showToast(nullptr, std::nullopt);
    base::showToast(nullptr, "");
    base::showToastNoFade(scene.get(), std::nullopt, 2);
    base::showToastNoFade(scene.get(), "", 2);
    // A missing parent shows nothing for the fixed toast, whereas the stacked toast accepts null
    // and still appears, as the other tests do.
    base::showToastNoFade(nullptr, "no parent", 2);
    director.step(1.0 / 60);
    EXPECT_FALSE(list());
    EXPECT_FALSE(fixedToast());
}

TEST_F(ToastTest, AWideTextWidensItsImage) {
    const std::string text(80, 'W');
    base::showToast(nullptr, text);
    auto image = std::dynamic_pointer_cast<engine::Scale9Sprite>(list()->getItem(0));
    ASSERT_TRUE(image);
    auto label = image->getChildByName<engine::Label>("toast_lab");
    // This checks the test's own premise: the text must be wide enough to stretch the image, or
    // the width formula below would not be the one in effect.
    ASSERT_GT(label->getContentSize().width, 390);
    EXPECT_FLOAT_EQ(image->getContentSize().width, label->getContentSize().width + 30);
    EXPECT_EQ(image->getContentSize().height, 56); // the image's own height
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::Center);
    EXPECT_FLOAT_EQ(label->getPositionX(), image->getContentSize().width / 2);

    base::showToast(nullptr, "short");
    auto small = std::dynamic_pointer_cast<engine::Scale9Sprite>(list()->getItem(0));
    // A short text leaves the image at 400, also when a widened one came just before it.
    EXPECT_EQ(small->getContentSize().width, 400);
}

TEST_F(ToastTest, TheFixedToastIsReusedItsTimerRestartsAndItNeedsAtLeastOneSecond) {
    base::showToastNoFade(scene.get(), "waiting", 2, engine::Color3B{255, 0, 0});
    auto first = fixedToast();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getPosition(), (engine::Vec2{667, 375}));
    auto label = first->getChildByName<engine::Label>("toast_lab");
    EXPECT_EQ(label->getTextColor(), (engine::Color4B{255, 0, 0, 255}));
    EXPECT_EQ(first->getContentSize(), (engine::Size{1334, 64}));
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::Center);

    director.advance(1.5);
    base::showToastNoFade(scene.get(), "still waiting", 2);
    // The same pointer shows that the second call changed the existing image and did not stack
    // another. This is why the label fetched before is still valid for the checks that follow.
    EXPECT_EQ(fixedToast(), first);
    EXPECT_EQ(label->getString(), "still waiting");
    EXPECT_EQ(label->getTextColor(), (engine::Color4B{255, 255, 255, 255}));
    // The first call's 2 s would have ended at 2.0 s. That the toast is still there at 3.4 s shows
    // that the second call restarted the timer.
    director.advance(1.9); // 3.4 s after the first call, 1.9 s after the second
    EXPECT_TRUE(fixedToast());
    director.advance(0.2);
    EXPECT_FALSE(fixedToast());

    // The earlier toast has just gone, so an empty result here can only mean that the half-second
    // request was turned down.
    base::showToastNoFade(scene.get(), "too short", 0.5);
    EXPECT_FALSE(fixedToast());
}

TEST_F(ToastTest, ATallTextIsLeftAlignedInATallerImage) {
    // The blank between the two long runs gives the label a place to break the line, which makes
    // it taller than a single line.
    base::showToastNoFade(scene.get(), std::string(300, 'x') + " " + std::string(300, 'y'), 3);
    auto image = fixedToast();
    auto label = image->getChildByName<engine::Label>("toast_lab");
    ASSERT_GE(label->getContentSize().height, 30);
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::Left);
    EXPECT_FLOAT_EQ(image->getContentSize().height, 64 + label->getContentSize().height);
    EXPECT_FLOAT_EQ(label->getPositionY(), image->getContentSize().height / 2);
}

TEST_F(ToastTest, TheNativeHookShowsTheTextForTwoSeconds) {
    base::installNativeToast();
    native::callNamed(native::kNativeToast, {std::string("from the native layer")});
    // A step of zero runs a frame without moving the clock, so the 1.9 s and 2.1 s below count
    // from the moment the toast appears.
    director.step(0);
    ASSERT_TRUE(fixedToast());
    EXPECT_EQ(fixedToast()->getChildByName<engine::Label>("toast_lab")->getString(), "from the native layer");
    director.advance(1.9);
    EXPECT_TRUE(fixedToast());
    director.advance(0.2);
    EXPECT_FALSE(fixedToast());
}

TEST_F(ToastTest, TheTouchFilterShowsItsMessageOnEveryTapOnceTheToastModuleIsLoaded) {
    // The module has to be loaded before the tap, because the filter's message is shown through
    // it.
    base::ModuleRegistry::instance().require("base.app.views.layer.other.Toast");
    base::popupTouchFilter(2, false, std::string("please wait"));
    director.step(0);
    director.tap(100, 100);
    director.step(0);
    EXPECT_EQ(texts(), std::vector<std::string>{"please wait"});
    director.tap(100, 100);
    director.step(0);
    // No time has passed between the taps, so the first toast is still up and the second joins it.
    // It also shows that the filter stays in place after a tap.
    EXPECT_EQ(texts().size(), 2u);
}

} // namespace

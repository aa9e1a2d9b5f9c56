/*
 * Shows short messages in two ways: a stack of animated toasts on the running scene, and a single
 * fixed toast per parent. Stacked toasts share one list, found by name on the scene, and each runs
 * its own action sequence that ends by taking an item off that list. The fixed toast is also found
 * by name and is reused while it is still up. The remaining functions connect the two ways to the
 * native layer and to the touch filter.
 */
#include "base/app/views/layer/other/Toast.h"

#include "base/BaseResources.h"
#include "base/external/ExternalFun.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/ListView.h"
#include "engine/Scale9Sprite.h"
#include "engine/Scene.h"
#include "native/Callbacks.h"

#include <functional>

namespace base {
namespace {

constexpr const char* kListName = "listView";
constexpr const char* kLabelName = "toast_lab";
constexpr const char* kFixedName = "toast_bg";
constexpr float kToastWidth = 400;
constexpr float kLabelMaxWidth = 390;
constexpr float kFontSize = 24;

std::shared_ptr<engine::Label> makeLabel(const std::string& text) {
    auto label = engine::Label::createWithTTF(text, BaseResources().st_round_body, kFontSize);
    label->setName(kLabelName);
    label->setTextColor({255, 255, 255, 255});
    return label;
}

// The scene's list of stacked toasts, made on first use: it hangs down from the top of the screen
// to its middle (flipped vertically, so item 0 is at its lower end).
std::shared_ptr<engine::ListView> toastList(engine::Scene& scene, float imageHeight) {
    // An existing list keeps the size and position it got from its first toast; imageHeight
    // matters only when the list is made.
    if (auto list = scene.getChildByName<engine::ListView>(kListName)) {
        return list;
    }
    const engine::Size screen = engine::Director::getInstance().getVisibleSize();
    auto list = engine::ListView::create();
    list->setDirection(engine::ScrollView::Direction::Vertical);
    list->setAnchorPoint({0.5f, 0});
    list->setContentSize({screen.width, screen.height / 2 + imageHeight});
    // The anchor is the list's lower edge, and the flip makes it extend downwards from there. With
    // a screen 750 high and an image 60 high, the list is 435 high and reaches from 810 down to
    // 375. The extra image height lies above the screen edge.
    list->setPosition(screen.width / 2, screen.height + imageHeight);
    list->setGravity(engine::ListView::Gravity::CenterHorizontal);
    list->setBounceEnabled(true);
    list->setItemsMargin(2);
    list->setScrollBarEnabled(false);
    // The list covers the upper half of the screen, so it must not take touches meant for the
    // controls below it.
    list->setTouchEnabled(false);
    list->setSwallowTouches(false);
    list->setScaleY(-1);
    scene.addChild(list, 100, kListName);
    return list;
}

} // namespace

void showToast(engine::Node* /*parent*/, const std::optional<std::string>& text, double /*seconds*/,
               std::optional<engine::Color3B> /*colour*/) {
    if (!text || text->empty()) {
        return;
    }
    auto scene = engine::Director::getInstance().getRunningScene();
    if (!scene) {
        return;
    }
    auto image = engine::Scale9Sprite::create("popView/frame_1.png");
    const float imageHeight = image->getOriginalSize().height;
    image->setPreferredSize({kToastWidth, imageHeight});
    auto label = makeLabel(*text);
    // The text stays hidden until the flip is over, since the image starts out upside down inside
    // the flipped list.
    label->setOpacity(0);
    if (label->getContentSize().width > kLabelMaxWidth) {
        label->setHorizontalAlignment(engine::TextHAlignment::Center);
        // Long text widens the image instead of wrapping: a label 500 wide gives an image 530
        // wide, while one of 390 or less keeps the image at 400.
        image->setPreferredSize({label->getContentSize().width + 30, imageHeight});
    }
    label->setPosition(image->getContentSize().width / 2, imageHeight / 2);
    image->addChild(label);
    // The image's fade carries the label with it.
    image->setCascadeOpacityEnabled(true);

    auto list = toastList(*scene, imageHeight);
    list->insertCustomItem(image, 0);

    std::weak_ptr<engine::Label> weakLabel = label;
    // The list holds the image and the image holds the action, so a strong pointer in the action
    // would close a cycle.
    std::weak_ptr<engine::ListView> weakList = list;
    // The vertical scale ends at -1, which cancels the list's own -1 and leaves the toast upright;
    // -1.2 is a brief overshoot. The whole sequence lasts 0.2 + 0.1 + 3 + 0.25 = 3.55 s.
    image->runAction(engine::Sequence::create(
        engine::ScaleTo::create(0.2, 1, -1.2f), engine::ScaleTo::create(0.1, 1, -1),
        engine::CallFunc::create([weakLabel] {
            if (auto l = weakLabel.lock()) {
                l->setOpacity(255);
            }
        }),
        engine::DelayTime::create(3), engine::FadeOut::create(0.25), engine::CallFunc::create([weakList] {
            auto l = weakList.lock();
            if (!l) {
                return;
            }
            if (l->getItemCount() > 0) {
                // New toasts go in at index 0 and all last equally long, so the one that has just
                // faded is the last item.
                l->removeLastItem();
            }
            if (l->getItemCount() == 0) {
                l->removeFromParent();
            }
        })));
}

void showToastNoFade(engine::Node* parent, const std::optional<std::string>& text, double seconds,
                     std::optional<engine::Color3B> colour) {
    if (!parent || !text || seconds < 1 || text->empty()) {
        return;
    }
    auto image = parent->getChildByName<engine::Scale9Sprite>(kFixedName);
    std::shared_ptr<engine::Label> label;
    if (image) {
        // Stops the removal still pending from the previous call, which would otherwise take the
        // reused toast away too early.
        image->stopAllActions();
        label = image->getChildByName<engine::Label>(kLabelName);
    } else {
        image = engine::Scale9Sprite::create("General/frame_1.png");
        image->setPosition(667, 375);
        parent->addChild(image, image->getLocalZOrder(), kFixedName);
    }
    if (!label) {
        label = makeLabel("");
        // Text wraps at 930 and the height is left to the text, which is why it is measured below
        // only after the string is set.
        label->setDimensions(930, 0);
        image->addChild(label);
    }
    label->setString(*text);
    label->setTextColor({colour.value_or(engine::Color3B{255, 255, 255}), 255});
    image->runAction(
        engine::Sequence::create(engine::DelayTime::create(seconds), engine::RemoveSelf::create()));

    const float labelHeight = label->getContentSize().height;
    // Below 30 the text counts as one line and is centred in a bar 64 high. Taller text is aligned
    // left and the bar grows with it: a label 56 high gives 120, with the label centred at 60.
    if (labelHeight < 30) {
        label->setHorizontalAlignment(engine::TextHAlignment::Center);
        image->setPreferredSize({1334, 64});
    } else {
        label->setHorizontalAlignment(engine::TextHAlignment::Left);
        image->setPreferredSize({1334, 64 + labelHeight});
    }
    label->setPosition(667, image->getContentSize().height / 2);
}

void g_NativeToast(const std::string& text) {
    if (auto scene = engine::Director::getInstance().getRunningScene()) {
        showToastNoFade(scene.get(), text, 2);
    }
}

void installNativeToast() {
    native::registerCallback(native::kNativeToast, std::function<void(std::string)>(
                                                       [](const std::string& text) { g_NativeToast(text); }));
}

void loadToastModule() {
    // The filter code keeps only this function and so needs no knowledge of toasts; until it is
    // set, touching a filter shows no message.
    setTouchFilterToast([](engine::Node* parent, const std::string& text, double seconds) {
        showToast(parent, text, seconds);
    });
}

} // namespace base

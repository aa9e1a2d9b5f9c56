/*
 * Lays out a fixed 1334 by 750 page that shows a text file in a vertical scroll view, and turns
 * its button presses into calls on the logon scene. create makes the layer, sizes it and then runs
 * build, which adds the children from back to front. The buttons share one listener that passes
 * the sender's tag to onButtonClickedEvent. That method looks the scene up at each press, adjusts
 * the register view if there is one, and then asks the scene to show it.
 */
#include "client/plaza/views/layer/other/ServiceLayer.h"

#include "client/plaza/views/LogonScene.h"
#include "client/plaza/views/layer/logon/RegisterView.h"
#include "engine/Button.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"

namespace client {
namespace {

constexpr float kTextSize = 24;
constexpr engine::Size kViewSize{1100, 480};
constexpr engine::Vec2 kViewOrigin{117, 130};

// A frame missing from the cache is skipped without a message, so the page still builds with that
// piece of decoration absent.
void addFrameWhenCached(engine::Node& parent, const std::string& frame, float x, float y) {
    if (!engine::SpriteFrameCache::getInstance().getSpriteFrame(frame)) {
        return;
    }
    if (auto sprite = engine::Sprite::createWithSpriteFrameName(frame)) {
        sprite->setPosition(x, y);
        parent.addChild(sprite);
    }
}

} // namespace

std::shared_ptr<ServiceLayer> ServiceLayer::create() {
    auto layer = std::make_shared<ServiceLayer>();
    layer->setContentSize({1334, 750});
    // Has to follow make_shared: addButton calls shared_from_this, which throws while no
    // shared_ptr owns the layer, as in a constructor.
    layer->build();
    return layer;
}

void ServiceLayer::build() {
    auto background = engine::Sprite::create("base/res/bg_ios.png");
    background->setPosition(667, 375);
    addChild(background);

    addFrameWhenCached(*this, "sp_top_bg.png", 667, 705);
    addFrameWhenCached(*this, "sp_public_frame_0.png", 667, 370);
    addFrameWhenCached(*this, "sp_public_frame_2.png", 667, 370);

    auto title = engine::Sprite::create("Service/title_service.png");
    title->setPosition(667, 705);
    addChild(title);

    addButton("bt_return_0.png", "bt_return_1.png", true, 70, 705, BT_EXIT);

    _scrollView = engine::ScrollView::create();
    _scrollView->setDirection(engine::ScrollView::Direction::Vertical);
    _scrollView->setBounceEnabled(true);
    _scrollView->setScrollBarEnabled(false);
    _scrollView->setContentSize(kViewSize);
    _scrollView->setPosition(kViewOrigin);
    addChild(_scrollView);

    // Lines break at the view's width, inside words too; the content is as high as the text.
    _strLabel =
        engine::Label::createWithTTF(engine::FileUtils::getInstance().getStringFromFile(kTextFile), kFont,
                                     kTextSize, {kViewSize.width, 0}, engine::TextHAlignment::Left);
    _strLabel->setLineBreakWithoutSpace(true);
    _strLabel->setAnchorPoint({0, 1});
    // Measured after the wrapping mode is set, because the mode affects how many lines the text
    // takes.
    const float height = _strLabel->getContentSize().height;
    _scrollView->setInnerContainerSize({kViewSize.width, height});
    // The anchor is the label's top left corner, so y is where the text starts. A text 2000 high
    // starts at 2000; one only 300 high starts at 480, the view's top, instead of hanging lower
    // down.
    _strLabel->setPosition(0, std::max(height, kViewSize.height));
    _scrollView->addChild(_strLabel);
    _scrollView->jumpToTop();

    addButton("Service/bt_service_confirm_0.png", "Service/bt_service_confirm_1.png", false, 467, 65,
              BT_CONFIRM);
    addButton("Service/bt_service_cancel_0.png", "Service/bt_service_cancel_1.png", false, 867, 65,
              BT_CANCEL);
}

void ServiceLayer::addButton(const std::string& normal, const std::string& pressed, bool frames, float x,
                             float y, int tag) {
    auto button = engine::Button::create(normal, pressed, {},
                                         frames ? engine::ImageSource::Frame : engine::ImageSource::File);
    button->setPosition(x, y);
    button->setTag(tag);
    // The layer owns the button and the button owns the listener, so a shared pointer here would
    // form a cycle and keep the layer alive.
    std::weak_ptr<ServiceLayer> weak = std::static_pointer_cast<ServiceLayer>(shared_from_this());
    button->addTouchEventListener([weak](engine::Widget* sender, engine::Widget::TouchEventType type) {
        auto self = weak.lock();
        if (self && type == engine::Widget::TouchEventType::Ended) {
            self->onButtonClickedEvent(sender->getTag());
        }
    });
    addChild(button);
}

LogonScene* ServiceLayer::scene() const {
    auto* parent = getParent();
    return parent ? dynamic_cast<LogonScene*>(parent->getParent()) : nullptr;
}

// Without a logon scene two levels up the press is ignored. BT_EXIT leaves the agreement as it
// was, and an unknown tag returns before the register view is shown.
void ServiceLayer::onButtonClickedEvent(int tag) {
    auto* logon = scene();
    if (!logon) {
        return;
    }
    switch (tag) {
    case BT_CONFIRM:
        if (logon->_registerView) {
            logon->_registerView->setAgreement(true);
        }
        break;
    case BT_CANCEL:
        if (logon->_registerView) {
            logon->_registerView->setAgreement(false);
        }
        break;
    case BT_EXIT:
        break;
    default:
        return;
    }
    logon->onShowRegister();
}

} // namespace client

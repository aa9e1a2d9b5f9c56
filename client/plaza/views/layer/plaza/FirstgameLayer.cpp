/*
 * Runs a two-panel popup that blocks touches for whatever lies under it. create dims the layer and
 * calls build, which shows "bg", hides "orderLayer", wires the two buttons and adds the touch
 * listener. The go button swaps the panels and the close button removes the layer. The listener is
 * kept as a member so that onExitTransitionStart can switch it off.
 */
#include "client/plaza/views/layer/plaza/FirstgameLayer.h"

#include "base/logger.h"
#include "client/external/ExternalFunLayout.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/Widget.h"

namespace client {
namespace {

// The popup's buttons: drawn at opacity 180 while pressed, 255 again when released or cancelled; a
// release acts. No click sound.
void onFade(const std::shared_ptr<engine::Node>& node, std::function<void()> act) {
    // The cast gives null both for a missing child and for a node that is no widget, so either one
    // is left without a handler and the popup still opens.
    auto widget = std::dynamic_pointer_cast<engine::Widget>(node);
    if (!widget) {
        return;
    }
    widget->addTouchEventListener([act = std::move(act)](engine::Widget* sender, engine::Widget::TouchEventType type) {
        using Type = engine::Widget::TouchEventType;
        if (type == Type::Began) {
            sender->setOpacity(180);
        } else if (type == Type::Canceled) {
            sender->setOpacity(255);
        } else if (type == Type::Ended) {
            sender->setOpacity(255);
            act();
        }
    });
}

} // namespace

FirstgameLayer::Ptr FirstgameLayer::create(const std::shared_ptr<engine::Node>& owner) {
    auto layer = std::make_shared<FirstgameLayer>();
    layer->_scene = owner;
    plaza::dim(*layer, 125);
    if (!layer->build()) {
        return nullptr;
    }
    return layer;
}

bool FirstgameLayer::build() {
    root_ = ExternalFun::loadCSB(kLayoutFile, this);
    if (!root_) {
        return false;
    }
    auto bg = root_->getChildByName("bg");
    auto order = root_->getChildByName("orderLayer");
    // Checked before the first use of bg; create then drops the half-built layer and returns null.
    if (!bg) {
        base::print{"FirstgameLayer: the layout has no bg"};
        return false;
    }
    bg->setVisible(true);
    plaza::show(order, false);
    std::weak_ptr<FirstgameLayer> weak = std::static_pointer_cast<FirstgameLayer>(shared_from_this());
    onFade(bg->getChildByName("closebt"), [weak] {
        if (auto self = weak.lock()) {
            self->removeFromParent();
        }
    });
    onFade(bg->getChildByName("go_btn"), [weak] {
        if (auto self = weak.lock()) {
            // Looked up again at the time of the release, so the callback needs to hold no pointer
            // but the weak one.
            plaza::show(self->root_->getChildByName("orderLayer"), true);
            plaza::show(self->root_->getChildByName("bg"), false);
        }
    });
    listener_ = engine::EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    // Returning true claims the touch, and with swallowing on, a claimed touch goes no further.
    // Returning false would let it through to the scene below.
    listener_->onTouchBegan = [](const engine::Touch&) {
        return true;
    };
    engine::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_, this);
    return true;
}

void FirstgameLayer::onExitTransitionStart() {
    LayerColor::onExitTransitionStart();
    // Switched off as the exit begins, not when it ends, so the scene below takes touches again
    // while the popup is still leaving.
    if (listener_) {
        listener_->setEnabled(false);
    }
}

} // namespace client

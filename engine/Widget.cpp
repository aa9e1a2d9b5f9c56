/*
 * Turns raw touches into a press with highlight, touch reports and clicks. A listener registered
 * with the dispatcher feeds the four onTouch handlers, which first pass each phase up the widget
 * ancestors and then report it to the callbacks. An ancestor may call cancelPress during that
 * pass, so handlers check pressing_ and pressCancelled_ again afterwards. pressing_ lasts for the
 * whole touch, while pressCancelled_ silences the rest of it.
 */
#include "engine/Widget.h"

#include "engine/Director.h"
#include "engine/Guard.h"
#include "engine/Layout.h"

namespace engine {

std::shared_ptr<Widget> Widget::create() {
    return std::make_shared<Widget>();
}

Widget::Widget() {
    setAnchorPoint({0.5f, 0.5f});
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
}

Widget::~Widget() = default;

// ---- Flags -------------------------------------------------------------------------------------

void Widget::setEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    onLookChanged();
}

void Widget::setBright(bool bright) {
    if (bright_ == bright) {
        return;
    }
    bright_ = bright;
    onLookChanged();
}

void Widget::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    if (enabled) {
        ensureListener();
    } else {
        dropListener();
        // With pressing_ cleared, a late move or end of the same touch is passed up but not
        // reported.
        if (pressing_) {
            pressing_ = false;
            setHighlighted(false);
        }
    }
}

void Widget::setSwallowTouches(bool swallow) {
    swallow_ = swallow;
    if (listener_) {
        listener_->setSwallowTouches(swallow);
    }
}

float Widget::getRendererScale() const {
    // With the default zoom of 0.1 a pressed, enabled widget is drawn at 1.1; without the press
    // action it stays at 1.
    return pressedAction_ && highlighted_ && enabled_ ? 1.0f + zoomScale_ : 1.0f;
}

Widget::Look Widget::getLook() const {
    if (!enabled_ || !bright_) {
        return Look::Disabled;
    }
    return highlighted_ ? Look::Highlighted : Look::Normal;
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) {
        return;
    }
    highlighted_ = highlighted;
    onHighlightChanged();
    onLookChanged();
}

void Widget::adaptSizeToImage(Size imageSize) {
    if (!followsImage_ || keepsOwnSize() || imageSize == Size{}) {
        return;
    }
    // Marks the resize as the widget's own, so onContentSizeChanged does not take it for a size
    // set from outside and stop following the image.
    adapting_ = true;
    setContentSize(imageSize);
    adapting_ = false;
}

void Widget::onContentSizeChanged() {
    if (!adapting_) {
        followsImage_ = false;
    }
}

// ---- Listener ----------------------------------------------------------------------------------

void Widget::ensureListener() {
    if (listener_ && listener_->isRegistered()) {
        return;
    }
    // A fresh listener each time: a cleanup removes the old one from the dispatcher for good.
    listener_ = EventListenerTouchOneByOne::create();
    // The flag may have been set while there was no listener, so each new one has to be given it.
    listener_->setSwallowTouches(swallow_);
    listener_->onTouchBegan = [this](const Touch& t) {
        return onTouchBegan(t);
    };
    listener_->onTouchMoved = [this](const Touch& t) {
        onTouchMoved(t);
    };
    listener_->onTouchEnded = [this](const Touch& t) {
        onTouchEnded(t);
    };
    listener_->onTouchCancelled = [this](const Touch& t) {
        onTouchCancelled(t);
    };
    Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_, this);
}

void Widget::dropListener() {
    if (listener_) {
        Director::getInstance().getEventDispatcher().removeEventListener(listener_);
        listener_.reset();
    }
}

void Widget::onEnter() {
    if (touchEnabled_) {
        ensureListener();
    }
}

// ---- Touch -------------------------------------------------------------------------------------

bool Widget::hitTestWidget(Vec2 worldPoint) const {
    if (!hitTest(worldPoint)) {
        return false;
    }
    // The walk covers the whole ancestor chain, not just the parent: a button scrolled half out of
    // a clipping layout takes touches only on the half that still shows, even with plain nodes in
    // between.
    for (const Node* p = getParent(); p; p = p->getParent()) {
        if (const auto* layout = dynamic_cast<const Layout*>(p);
            layout && layout->isClippingEnabled() && !layout->hitTest(worldPoint)) {
            return false;
        }
    }
    return true;
}

Widget* Widget::getWidgetParent() const {
    for (Node* p = getParent(); p; p = p->getParent()) {
        if (auto* w = dynamic_cast<Widget*>(p)) {
            return w;
        }
    }
    return nullptr;
}

void Widget::passTouchUp(TouchEventType type, const Touch& touch) {
    if (Widget* parent = getWidgetParent()) {
        parent->interceptTouchEvent(type, this, touch);
    }
}

void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, const Touch& touch) {
    // The sender stays the widget that was touched, however far the phase climbs. An override that
    // does not call this version ends the climb there.
    if (Widget* parent = getWidgetParent()) {
        parent->interceptTouchEvent(type, sender, touch);
    }
}

void Widget::reportTouch(TouchEventType type) {
    if (touchCallback_) {
        const TouchCallback callback = touchCallback_; // the callback may replace itself
        guarded("widget touch listener", [&] { callback(this, type); });
    }
    // clickCallback_ is read after the touch callback has run, so a click listener replaced there
    // already applies to this release.
    if (type == TouchEventType::Ended && clickCallback_) {
        const ClickCallback callback = clickCallback_;
        guarded("widget click listener", [&] { callback(this); });
    }
}

bool Widget::onTouchBegan(const Touch& touch) {
    if (!enabled_ || !touchEnabled_ || !isVisibleInTree() || !hitTestWidget(touch.getLocation())) {
        return false;
    }
    const Ptr keep = weak_from_this().lock(); // a callback may remove this widget
    // The press state is complete before the phase goes up, because cancelPress does nothing
    // unless pressing_ is set. If an ancestor cancels here, Canceled has already been reported and
    // Began is skipped.
    pressing_ = true;
    pressCancelled_ = false;
    touchBegan_ = touchMove_ = touch.getLocation();
    setHighlighted(true);
    passTouchUp(TouchEventType::Began, touch);
    if (!pressCancelled_) {
        reportTouch(TouchEventType::Began);
    }
    // Claimed even when the press was just cancelled, so later phases still arrive and can be
    // passed up.
    return true;
}

void Widget::onTouchMoved(const Touch& touch) {
    const Ptr keep = weak_from_this().lock();
    touchMove_ = touch.getLocation();
    // Ancestors see the move first. If a scroll container cancels the press on a 12 unit drag
    // (threshold 10), the widget reports Canceled and this move is not reported.
    passTouchUp(TouchEventType::Moved, touch);
    if (!pressing_ || pressCancelled_) {
        return;
    }
    setHighlighted(hitTestWidget(touch.getLocation()));
    reportTouch(TouchEventType::Moved);
}

void Widget::onTouchEnded(const Touch& touch) {
    const Ptr keep = weak_from_this().lock();
    touchEnd_ = touch.getLocation();
    passTouchUp(TouchEventType::Ended, touch);
    if (!pressing_ || pressCancelled_) {
        pressing_ = false;
        return;
    }
    // Cleared before any callback runs, so a cancelPress made from one finds no press and cannot
    // add a Canceled to this release.
    pressing_ = false;
    // Tested before the highlight hooks run, so whatever they change cannot turn a click into a
    // cancel or the reverse.
    const bool inside = hitTestWidget(touch.getLocation());
    setHighlighted(false);
    if (inside) {
        // Runs ahead of the report, so listeners see the state a subclass has updated for this
        // release.
        onReleasedInside();
        reportTouch(TouchEventType::Ended);
    } else {
        reportTouch(TouchEventType::Canceled);
    }
}

void Widget::onTouchCancelled(const Touch& touch) {
    const Ptr keep = weak_from_this().lock();
    passTouchUp(TouchEventType::Canceled, touch);
    // A press already ended by cancelPress has reported its Canceled, so only the flag is cleared
    // here.
    if (!pressing_ || pressCancelled_) {
        pressing_ = false;
        return;
    }
    pressing_ = false;
    setHighlighted(false);
    reportTouch(TouchEventType::Canceled);
}

void Widget::cancelPress() {
    if (!pressing_ || pressCancelled_) {
        return;
    }
    const Ptr keep = weak_from_this().lock();
    // pressing_ stays set until the touch itself ends; this flag alone mutes it, and being set
    // before the report it also makes a nested cancelPress return at once.
    pressCancelled_ = true;
    setHighlighted(false);
    reportTouch(TouchEventType::Canceled);
}

// ---- Copying -----------------------------------------------------------------------------------

Node::Ptr Widget::cloneSelf() const {
    auto w = std::make_shared<Widget>();
    w->copyWidgetState(*this);
    return w;
}

void Widget::copyWidgetState(const Widget& o) {
    copyNodeState(o);
    enabled_ = o.enabled_;
    bright_ = o.bright_;
    pressedAction_ = o.pressedAction_;
    zoomScale_ = o.zoomScale_;
    flippedX_ = o.flippedX_;
    flippedY_ = o.flippedY_;
    // Assigned after copyNodeState, so a size change made in there cannot leave the copy with
    // following switched off. Callbacks and the press in progress are not copied.
    followsImage_ = o.followsImage_;
    setSwallowTouches(o.swallow_);
    // Goes through the setter because a touch-enabled copy needs a listener of its own, bound to
    // itself.
    setTouchEnabled(o.touchEnabled_);
}

} // namespace engine

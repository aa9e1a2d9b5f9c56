/*
 * Shows a movable part of a larger inner container and turns touches into scrolling. Jumps, timed
 * scrolls, drags and resizes all end in applyOffset, which clamps the offset, places the inner
 * container and tells subclasses. Timed scrolls run as a tagged action, so a new jump, scroll or
 * drag can find and stop the old one. Touches on the view and those passed up from widgets inside
 * share dragBegan, dragMoved and dragEnded; a drag counts as a scroll once it passes the
 * threshold. Child calls are redirected to the inner container, which has to exist for nearly all
 * of them.
 */
#include "engine/ScrollView.h"

#include "engine/Action.h"
#include "engine/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Moves a scroll view's offset linearly to a target over a duration (scrollTo...).
class ScrollAnimation : public ActionInterval {
public:
    ScrollAnimation(double seconds, Vec2 target)
        : ActionInterval(seconds)
        , target_(target) {}

    // The start offset is read when the action starts, not when it is built, so the scroll begins
    // from wherever the view is by then. On a node that is not a scroll view the action does
    // nothing.
    void startWithTarget(Node* node) override {
        ActionInterval::startWithTarget(node);
        if (auto* view = dynamic_cast<ScrollView*>(node)) {
            start_ = view->getContentOffset();
        }
    }
    void update(double t) override {
        if (auto* view = dynamic_cast<ScrollView*>(getTarget())) {
            const auto f = static_cast<float>(std::clamp(t, 0.0, 1.0));
            // Uses applyOffset rather than setContentOffset, which would stop this very animation.
            // From -200 to 0, t = 0.25 gives -150.
            view->applyOffset(start_ + (target_ - start_) * f);
        }
    }
    // The start offset is left out, as the copy reads its own in startWithTarget.
    std::shared_ptr<Action> clone() const override {
        return std::make_shared<ScrollAnimation>(getDuration(), target_);
    }

private:
    Vec2 start_;
    Vec2 target_;
};

std::shared_ptr<ScrollView> ScrollView::create() {
    return std::make_shared<ScrollView>();
}

ScrollView::ScrollView() {
    inner_ = Layout::create();
    inner_->setAnchorPoint({0, 0});
    // The qualified call puts the container under the view itself. The view's own insertChild
    // would, with inner_ already set, try to add the container to itself.
    Node::insertChild(inner_);
    setClippingEnabled(true);
    setTouchEnabled(true);
}

void ScrollView::setDirection(Direction direction) {
    direction_ = direction;
    // Applying the offset again moves an axis that no longer scrolls back to its fixed place: x to
    // 0, y to the top.
    applyOffset(getContentOffset());
}

// ---- Geometry ----------------------------------------------------------------------------------

Size ScrollView::getInnerContainerSize() const {
    return inner_->getContentSize();
}

// Resizes the inner container, at least to the view's size, and keeps the distance from the top.
// Heights grow upwards from the bottom, so y has to be worked out anew: with a view of 100, an
// inner height of 300 and y = -150, fromTop is 50; growing the inner height to 400 gives y = 100 -
// 400 + 50 = -250.
void ScrollView::setInnerContainerSize(Size size) {
    const Size view = getContentSize();
    const Size old = inner_->getContentSize();
    const Vec2 offset = inner_->getPosition();
    // Distances scrolled from the top and from the left, measured against the view size the offset
    // was set for.
    const float fromTop = old.height + offset.y - offsetViewHeight_;
    const float fromLeft = -offset.x;
    const Size next{std::max(size.width, view.width), std::max(size.height, view.height)};
    inner_->setContentSize(next);
    offsetViewHeight_ = view.height;
    // The forced call reports the resize to onContentOffsetChanged even when the clamped offset
    // comes out the same.
    applyOffset({-fromLeft, view.height - next.height + fromTop}, true);
}

// Passing the container's own size back in enlarges it if the view has outgrown it and works out
// the offset for the new view height. A container enlarged this way does not shrink again with the
// view.
void ScrollView::onContentSizeChanged() {
    Layout::onContentSizeChanged();
    if (inner_) {
        setInnerContainerSize(inner_->getContentSize());
    }
}

Vec2 ScrollView::getContentOffset() const {
    return inner_->getPosition();
}

// The offset that shows the bottom right horizontally and the top vertically. A view of 100 over
// an inner height of 300 gives y = -200. The cap at 0 keeps the lower bound from passing the upper
// one, which std::clamp requires.
Vec2 ScrollView::getMinContentOffset() const {
    const Size view = getContentSize();
    const Size inner = inner_->getContentSize();
    return {std::min(0.0f, view.width - inner.width), std::min(0.0f, view.height - inner.height)};
}

Vec2 ScrollView::getMaxContentOffset() const {
    return {0, 0};
}

Vec2 ScrollView::clampOffset(Vec2 offset) const {
    const Vec2 lo = getMinContentOffset();
    const float x = scrollsHorizontally() ? std::clamp(offset.x, lo.x, 0.0f) : 0.0f;
    // A view that does not scroll vertically rests at lo.y, the top, since y = 0 would show the
    // bottom.
    const float y = scrollsVertically() ? std::clamp(offset.y, lo.y, 0.0f) : lo.y;
    return {x, y};
}

void ScrollView::setContentOffset(Vec2 offset) {
    stopAutoScroll();
    applyOffset(offset);
}

void ScrollView::applyOffset(Vec2 offset, bool always) {
    const Vec2 next = clampOffset(offset);
    // Recorded before the early return, so that the next resize measures from the right view
    // height even if the offset did not move.
    offsetViewHeight_ = getContentSize().height;
    if (next == inner_->getPosition() && !always) {
        return;
    }
    inner_->setPosition(next);
    onContentOffsetChanged();
}

// Vertical percentages run against the offset: with lo.y = -200, 0 gives -200 (top), 25 gives -150
// and 100 gives 0 (bottom). Values outside 0 to 100 are clamped.
Vec2 ScrollView::offsetForPercent(float horizontalPercent, float verticalPercent) const {
    const Vec2 lo = getMinContentOffset();
    const float h = std::clamp(horizontalPercent, 0.0f, 100.0f) / 100.0f;
    const float v = std::clamp(verticalPercent, 0.0f, 100.0f) / 100.0f;
    return {lo.x * h, lo.y * (1.0f - v)};
}

namespace {
// The inverse of offsetForPercent for x. When the content fits the view there is no range to
// divide by, and the result is 0.
float horizontalPercentOf(const ScrollView& v) {
    const float lo = v.getMinContentOffset().x;
    return lo < 0 ? v.getContentOffset().x / lo * 100.0f : 0.0f;
}
float verticalPercentOf(const ScrollView& v) {
    const float lo = v.getMinContentOffset().y;
    return lo < 0 ? (1.0f - v.getContentOffset().y / lo) * 100.0f : 0.0f;
}
} // namespace

void ScrollView::jumpToTop() {
    jumpToPercentVertical(0);
}
void ScrollView::jumpToBottom() {
    jumpToPercentVertical(100);
}
void ScrollView::jumpToLeft() {
    jumpToPercentHorizontal(0);
}
void ScrollView::jumpToRight() {
    jumpToPercentHorizontal(100);
}
void ScrollView::jumpToPercentVertical(float percent) {
    // Zero seconds makes scrollToOffset apply the target at once, after stopping a running scroll.
    scrollToOffset({getContentOffset().x, offsetForPercent(0, percent).y}, 0);
}
void ScrollView::jumpToPercentHorizontal(float percent) {
    scrollToOffset({offsetForPercent(percent, 0).x, getContentOffset().y}, 0);
}
void ScrollView::scrollToTop(double seconds) {
    scrollToPercentVertical(0, seconds);
}
void ScrollView::scrollToBottom(double seconds) {
    scrollToPercentVertical(100, seconds);
}
void ScrollView::scrollToLeft(double seconds) {
    scrollToPercentHorizontal(0, seconds);
}
void ScrollView::scrollToRight(double seconds) {
    scrollToPercentHorizontal(100, seconds);
}
void ScrollView::scrollToPercentVertical(float percent, double seconds) {
    scrollToOffset({getContentOffset().x, offsetForPercent(horizontalPercentOf(*this), percent).y}, seconds);
}
void ScrollView::scrollToPercentHorizontal(float percent, double seconds) {
    scrollToOffset({offsetForPercent(percent, verticalPercentOf(*this)).x, getContentOffset().y}, seconds);
}

// The old scroll is stopped first, so two animations never pull at the offset together. The target
// is clamped before the animation is built; otherwise a target beyond the edge would make the
// content arrive early and then stand still for the remaining time.
void ScrollView::scrollToOffset(Vec2 target, double seconds) {
    stopAutoScroll();
    if (seconds <= 0) {
        applyOffset(target);
        return;
    }
    auto animation = std::make_shared<ScrollAnimation>(seconds, clampOffset(target));
    animation->setTag(kAutoScrollTag);
    runAction(animation);
}

void ScrollView::stopAutoScroll() {
    stopActionByTag(kAutoScrollTag);
}

// ---- Children ----------------------------------------------------------------------------------

void ScrollView::insertChild(const Ptr& child) {
    if (!inner_) {
        Node::insertChild(child);
        return;
    }
    inner_->addChild(child, child->getLocalZOrder());
}

void ScrollView::removeChild(const Ptr& child, bool cleanup) {
    if (!child) {
        return;
    }
    if (child == inner_) {
        log(LogLevel::Error, "a scroll view keeps its inner container");
        return;
    }
    // Ordinary children have the inner container as parent; anything else is handed to the view's
    // own child list.
    if (child->getParent() == inner_.get()) {
        inner_->removeChild(child, cleanup);
    } else {
        Node::removeChild(child, cleanup);
    }
}

void ScrollView::removeAllChildren(bool cleanup) {
    inner_->removeAllChildren(cleanup);
}

Node::Ptr ScrollView::getChildByName(const std::string& name) const {
    return inner_->getChildByName(name);
}

Node::Ptr ScrollView::getChildByTag(int tag) const {
    return inner_->getChildByTag(tag);
}

// ---- Touch -------------------------------------------------------------------------------------

void ScrollView::onExit() {
    // A view that leaves the scene in the middle of a scroll still gets its onScrollEnded, and no
    // drag is left tracking.
    dragEnded();
    Layout::onExit();
}

bool ScrollView::onTouchBegan(const Touch& touch) {
    if (!Layout::onTouchBegan(touch)) {
        return false;
    }
    dragBegan(touch, nullptr);
    return true;
}

void ScrollView::onTouchMoved(const Touch& touch) {
    // The drag comes first, so a move that starts a scroll has already cancelled the view's press
    // when Layout handles it.
    dragMoved(touch);
    Layout::onTouchMoved(touch);
}

void ScrollView::onTouchEnded(const Touch& touch) {
    Layout::onTouchEnded(touch);
    dragEnded();
}

void ScrollView::onTouchCancelled(const Touch& touch) {
    Layout::onTouchCancelled(touch);
    dragEnded();
}

// Takes touches passed up from widgets inside. A disabled view leaves them to Layout; an enabled
// one uses them itself and passes nothing further from here.
void ScrollView::interceptTouchEvent(TouchEventType type, Widget* sender, const Touch& touch) {
    if (!isTouchEnabled() || !isEnabled()) {
        Layout::interceptTouchEvent(type, sender, touch);
        return;
    }
    switch (type) {
    case TouchEventType::Began:
        dragBegan(touch, sender);
        break;
    case TouchEventType::Moved:
        dragMoved(touch);
        break;
    case TouchEventType::Ended:
    case TouchEventType::Canceled:
        dragEnded();
        break;
    }
}

void ScrollView::dragBegan(const Touch& touch, Widget* pressed) {
    // The same touch can arrive twice: from the view's own listener and passed up from a widget
    // inside that does not swallow it.
    const bool sameTouch = tracking_ && touch.getStartLocation() == dragStartWorld_;
    if (!sameTouch) {
        // A finger put down halts a timed scroll at once, so the start offset stored below stays
        // valid for the whole drag.
        stopAutoScroll();
        tracking_ = true;
        scrolling_ = false;
        dragStartWorld_ = touch.getStartLocation();
        dragStartOffset_ = getContentOffset();
        pressed_.clear();
    }
    if (pressed) {
        // Held weakly, since a pressed widget may be destroyed before the drag becomes a scroll.
        pressed_.push_back(std::static_pointer_cast<Widget>(pressed->shared_from_this()));
    }
}

void ScrollView::dragMoved(const Touch& touch) {
    if (!tracking_) {
        return;
    }
    if (!scrolling_) {
        const Vec2 d = touch.getLocation() - dragStartWorld_;
        float distance = 0;
        switch (direction_) {
        case Direction::None:
            return;
        case Direction::Vertical:
            distance = std::abs(d.y);
            break;
        case Direction::Horizontal:
            distance = std::abs(d.x);
            break;
        case Direction::Both:
            distance = d.length();
            break;
        }
        // Until the threshold is passed the touch may still be a tap, so nothing moves and no
        // press is cancelled.
        if (distance <= kScrollThreshold) {
            return;
        }
        scrolling_ = true;
        // The list is taken out of the member first, because cancelPress may call back into this
        // view and dragEnded clears pressed_.
        const auto pressed = std::move(pressed_);
        pressed_.clear();
        // Keeps the view alive while the callbacks below run, as one of them could drop its last
        // other owner.
        const Ptr keep = weak_from_this().lock();
        for (const auto& w : pressed) {
            if (auto widget = w.lock()) {
                widget->cancelPress();
            }
        }
        cancelPress();
        onScrollStarted();
        if (!tracking_) {
            return; // a callback ended the drag
        }
    }
    // Repeated on each move, as a timed scroll begun during the drag would otherwise fight with
    // the finger.
    stopAutoScroll();
    // Both points are converted and then subtracted, so the delta is in the view's own units even
    // if the view is scaled. It is measured from the start of the touch, not from the last move,
    // so clamping at an edge adds up no error.
    const Vec2 delta = convertToNodeSpace(touch.getLocation()) - convertToNodeSpace(dragStartWorld_);
    applyOffset(dragStartOffset_ + delta);
}

// The state is reset before the callback, so a second call for the same touch, from the other
// route, finds nothing to end and onScrollEnded runs once.
void ScrollView::dragEnded() {
    const bool wasScrolling = scrolling_;
    tracking_ = false;
    scrolling_ = false;
    pressed_.clear();
    if (wasScrolling) {
        onScrollEnded();
    }
}

// ---- Copying -----------------------------------------------------------------------------------

Node::Ptr ScrollView::cloneSelf() const {
    auto v = std::make_shared<ScrollView>();
    v->copyScrollState(*this);
    return v;
}

void ScrollView::copyScrollState(const ScrollView& o) {
    copyLayoutState(o);
    direction_ = o.direction_;
    bounce_ = o.bounce_;
    scrollBar_ = o.scrollBar_;
    inner_->copyLayoutState(*o.inner_);
    // Goes with the inner position copied above: without it the copy's next resize would measure
    // its distance from the top against the wrong view height. Drag state is not copied.
    offsetViewHeight_ = o.offsetViewHeight_;
}

// The new view already has its own inner container, so only that container's children are cloned
// into it. The cast relies on cloneSelf returning a ScrollView, which an override in a subclass
// must keep to.
Node::Ptr ScrollView::clone() const {
    auto copy = std::static_pointer_cast<ScrollView>(cloneSelf());
    for (const auto& c : inner_->getChildren()) {
        copy->inner_->addChild(c->clone());
    }
    return copy;
}

} // namespace engine

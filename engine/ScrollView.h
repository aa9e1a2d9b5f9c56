#pragma once

#include "engine/Layout.h"

#include <memory>
#include <vector>

namespace engine {

// A view onto a larger inner container. Children added to the scroll view go into the inner container;
// the lookups by name and tag and the removals look there too (getChildren() gives the inner container
// itself: use getInnerContainer()->getChildren()).
//
// The content offset is the inner container's position in the view: (0, view height − inner height)
// shows the top left, (0, 0) the bottom. It is always clamped to the inner container, and only the
// scrolling axes move (a vertical view keeps x at 0, a horizontal one keeps the top). The inner
// container is never smaller than the view; when it or the view is resized, the distance scrolled from
// the top and from the left is kept (clamped).
//
// Drags: a touch on the view, or passed up from a widget inside, that moves more than 10 units along a
// scrolling axis becomes a scroll: the press of the widget (and of the view) is cancelled, and the
// offset follows the touch until it is released. No inertia; bounce and scroll bars are recorded
// flags only. Clipping is on by default; touch is on.
class ScrollView : public Layout {
public:
    enum class Direction { None, Vertical, Horizontal, Both };

    static std::shared_ptr<ScrollView> create();
    ScrollView();

    virtual void setDirection(Direction direction);
    Direction getDirection() const { return direction_; }

    Layout* getInnerContainer() const { return inner_.get(); }
    void setInnerContainerSize(Size size);
    Size getInnerContainerSize() const;

    void setContentOffset(Vec2 offset);
    Vec2 getContentOffset() const;
    Vec2 getMinContentOffset() const;
    Vec2 getMaxContentOffset() const;

    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    // 0 = top (left), 100 = bottom (right).
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    // The same over `seconds` of engine time, linearly, in the action pass. A drag or jump stops it.
    void scrollToTop(double seconds);
    void scrollToBottom(double seconds);
    void scrollToLeft(double seconds);
    void scrollToRight(double seconds);
    void scrollToPercentVertical(float percent, double seconds);
    void scrollToPercentHorizontal(float percent, double seconds);
    void stopAutoScroll();

    void setBounceEnabled(bool enabled) { bounce_ = enabled; }
    bool isBounceEnabled() const { return bounce_; }
    void setScrollBarEnabled(bool enabled) { scrollBar_ = enabled; }
    bool isScrollBarEnabled() const { return scrollBar_; }

    // A drag is moving the content.
    bool isScrolling() const { return scrolling_; }

    void removeChild(const Ptr& child, bool cleanup = true) override;
    void removeAllChildren(bool cleanup = true) override;
    using Node::getChildByName; // the typed forms
    using Node::getChildByTag;
    Ptr getChildByName(const std::string& name) const override;
    Ptr getChildByTag(int tag) const override;
    Ptr clone() const override;

    static constexpr int kAutoScrollTag = 0x5C2011;

protected:
    void insertChild(const Ptr& child) override;
    void onContentSizeChanged() override;
    void onExit() override;

    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, const Touch& touch) override;

    // Called after every change of the offset (drags, jumps, resizes).
    virtual void onContentOffsetChanged() {}
    // Called when a drag has turned into a scroll, and when that drag is let go.
    virtual void onScrollStarted() {}
    virtual void onScrollEnded() {}

    Ptr cloneSelf() const override;
    void copyScrollState(const ScrollView& other);

    // Drag handling shared by the view's own touches and the ones passed up from inside.
    void dragBegan(const Touch& touch, Widget* pressed);
    void dragMoved(const Touch& touch);
    void dragEnded();

    bool scrollsVertically() const {
        return direction_ == Direction::Vertical || direction_ == Direction::Both;
    }
    bool scrollsHorizontally() const {
        return direction_ == Direction::Horizontal || direction_ == Direction::Both;
    }
    Vec2 clampOffset(Vec2 offset) const;
    // Sets the clamped offset; onContentOffsetChanged() follows a change (or always, when asked).
    void applyOffset(Vec2 offset, bool always = false);
    Vec2 offsetForPercent(float horizontalPercent, float verticalPercent) const;
    void scrollToOffset(Vec2 target, double seconds);

private:
    friend class ScrollAnimation;

    std::shared_ptr<Layout> inner_;
    float offsetViewHeight_ = 0; // the view height the current offset was set for
    Direction direction_ = Direction::Vertical;
    bool bounce_ = false;
    bool scrollBar_ = true;

    bool tracking_ = false;
    bool scrolling_ = false;
    Vec2 dragStartWorld_;
    Vec2 dragStartOffset_;
    std::vector<std::weak_ptr<Widget>> pressed_;
};

} // namespace engine

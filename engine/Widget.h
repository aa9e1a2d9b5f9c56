#pragma once

#include "engine/Event.h"
#include "engine/Node.h"
#include "engine/WidgetImage.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {

// Base of the interactive nodes. Anchor (0.5, 0.5); opacity and colour cascade.
//
// Touch rule: a widget takes a touch when it and all its ancestors are visible, it is enabled and
// touch-enabled, and the point is inside its content rectangle (and inside every clipping layout
// above it). It then reports Began and is highlighted; while the touch is held it reports Moved and
// the highlight follows whether the point is inside; a release inside reports Ended (then the click),
// a release outside or a cancelled touch reports Canceled.
//
// Every phase is also passed up to the nearest widget ancestor (interceptTouchEvent). Scroll
// containers use it: once a drag goes beyond 10 units they scroll and cancel the press (the pressed
// widget reports Canceled and nothing more for that touch).
//
// Subclasses that override onEnter must call Widget::onEnter (it re-registers the touch listener a
// cleanup removed).
class Widget : public Node {
public:
    enum class TouchEventType { Began, Moved, Ended, Canceled };
    // How a widget looks: disabled (not enabled, or not bright), highlighted (pressed), or normal.
    enum class Look { Normal, Highlighted, Disabled };

    using TouchCallback = std::function<void(Widget* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Widget* sender)>;

    static constexpr float kScrollThreshold = 10.0f;

    static std::shared_ptr<Widget> create();

    Widget();
    ~Widget() override;

    // ---- Flags ------------------------------------------------------------------------------------
    // Look and touch: a disabled widget shows its disabled look and takes no touch.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Touch only.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // Look only: a widget that is not bright shows its disabled look.
    void setBright(bool bright);
    bool isBright() const { return bright_; }
    // On by default: a widget that takes a touch hides it from the listeners below.
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallow_; }
    // Press zoom, off by default: while pressed the widget's picture is drawn at 1 + zoom scale.
    void setPressedActionEnabled(bool enabled) { pressedAction_ = enabled; }
    bool isPressedActionEnabled() const { return pressedAction_; }
    void setZoomScale(float scale) { zoomScale_ = scale; }
    float getZoomScale() const { return zoomScale_; }
    // The scale the widget's picture is drawn at now (1, or 1 + zoom scale while pressed with the
    // press zoom on).
    float getRendererScale() const;

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedY() const { return flippedY_; }

    // Image widgets take their image's size until a size is set (any setContentSize from outside
    // turns this off) or nine-slice is on.
    void setSizeFollowsImage(bool follows) { followsImage_ = follows; }
    bool sizeFollowsImage() const { return followsImage_; }

    bool isHighlighted() const { return highlighted_; }
    Look getLook() const;

    // ---- Touch events ----------------------------------------------------------------------------
    // One of each; a new one replaces the old. Called on the main thread, guarded.
    void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }
    void addClickEventListener(ClickCallback callback) { clickCallback_ = std::move(callback); }

    // World positions of the last touch's began, latest move and end.
    Vec2 getTouchBeganPosition() const { return touchBegan_; }
    Vec2 getTouchMovePosition() const { return touchMove_; }
    Vec2 getTouchEndPosition() const { return touchEnd_; }

    // Whether a world point is inside the content rectangle and inside every clipping layout above.
    virtual bool hitTestWidget(Vec2 worldPoint) const;

    // Ends the press in progress as a cancelled one: Canceled is reported, the highlight goes off, and
    // the rest of the touch is not reported (it is still passed up). No effect without a press.
    void cancelPress();
    bool isPressed() const { return pressing_ && !pressCancelled_; }

    // The nearest ancestor that is a widget, or null.
    Widget* getWidgetParent() const;

protected:
    void onEnter() override;

    // Touch handlers of the widget's listener. Overrides call the base version.
    virtual bool onTouchBegan(const Touch& touch);
    virtual void onTouchMoved(const Touch& touch);
    virtual void onTouchEnded(const Touch& touch);
    virtual void onTouchCancelled(const Touch& touch);

    // A touch phase of a widget below (sender) passed up; the default passes it further up.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, const Touch& touch);
    void passTouchUp(TouchEventType type, const Touch& touch);

    // Hooks for subclasses: the highlight changed; a release inside is about to be reported.
    virtual void onHighlightChanged() {}
    virtual void onReleasedInside() {}
    virtual void onLookChanged() {}

    void setHighlighted(bool highlighted);
    // Takes the image's size as the content size while the size follows the image (and the widget
    // is not nine-slice: keepsOwnSize()). A missing image (zero size) changes nothing.
    void adaptSizeToImage(Size imageSize);
    virtual bool keepsOwnSize() const { return false; }
    void onContentSizeChanged() override;
    void reportTouch(TouchEventType type);

    Ptr cloneSelf() const override;
    // Copies the widget state (flags, look) of another widget; used by cloneSelf overrides.
    void copyWidgetState(const Widget& other);

private:
    void ensureListener();
    void dropListener();

    bool enabled_ = true;
    bool touchEnabled_ = false;
    bool bright_ = true;
    bool swallow_ = true;
    bool pressedAction_ = false;
    float zoomScale_ = 0.1f;
    bool flippedX_ = false;
    bool flippedY_ = false;
    bool followsImage_ = true;
    bool adapting_ = false;

    bool highlighted_ = false;
    bool pressing_ = false;
    bool pressCancelled_ = false;
    Vec2 touchBegan_;
    Vec2 touchMove_;
    Vec2 touchEnd_;

    TouchCallback touchCallback_;
    ClickCallback clickCallback_;
    std::shared_ptr<EventListenerTouchOneByOne> listener_;
};

} // namespace engine

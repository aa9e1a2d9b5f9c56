/*
 * Turns a touch on the slider into a whole percent and tells the listener when that percent
 * changes. Both touch handlers let Widget act first and then call followTouch, which does the
 * mapping, the clamping and the report. The percent is stored apart from the images, so loading
 * textures leaves it alone, and setPercent changes it without calling the listener.
 */
#include "engine/Slider.h"

#include "engine/Guard.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::shared_ptr<Slider> Slider::create() {
    return std::make_shared<Slider>();
}

Slider::Slider() {
    setTouchEnabled(true);
}

void Slider::loadBarTexture(const std::string& name, ImageSource source) {
    bar_ = resolveWidgetImage(name, source);
    adaptSizeToImage(bar_.size());
}

void Slider::loadProgressBarTexture(const std::string& name, ImageSource source) {
    // Only the bar image drives the slider's size; this image and the ball images leave it alone.
    progress_ = resolveWidgetImage(name, source);
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, ImageSource source) {
    ballNormal_ = resolveWidgetImage(normal, source);
    ballPressed_ = resolveWidgetImage(pressed, source);
    ballDisabled_ = resolveWidgetImage(disabled, source);
}

void Slider::setPercent(int percent) {
    percent_ = std::clamp(percent, 0, 100);
}

bool Slider::onTouchBegan(const Touch& touch) {
    if (!Widget::onTouchBegan(touch)) {
        return false;
    }
    followTouch(touch);
    return true;
}

void Slider::onTouchMoved(const Touch& touch) {
    Widget::onTouchMoved(touch);
    followTouch(touch);
}

void Slider::followTouch(const Touch& touch) {
    const float width = getContentSize().width;
    // Moves that come while the widget is not pressed are ignored, and a zero width would make the
    // division below meaningless.
    if (!isPressed() || width <= 0) {
        return;
    }
    const float x = convertToNodeSpace(touch.getLocation()).x;
    // Rounds to the nearest percent, then clamps, as a drag may leave the bar: with width 200, x
    // 50 gives 25, x -10 gives 0 and x 260 gives 100.
    const int next = std::clamp(static_cast<int>(std::lround(x / width * 100.0f)), 0, 100);
    if (next == percent_) {
        return;
    }
    // Stored before the call, so a listener that asks getPercent() sees the new value.
    percent_ = next;
    if (callback_) {
        // The copy keeps the running function alive if the listener replaces callback_ through
        // addEventListener.
        const Callback callback = callback_;
        guarded("slider listener", [&] { callback(this, EventType::PercentChanged); });
    }
}

// The listener is not carried over: a clone reports nothing until it is given its own.
Node::Ptr Slider::cloneSelf() const {
    auto s = std::make_shared<Slider>();
    s->copyWidgetState(*this);
    s->bar_ = bar_;
    s->progress_ = progress_;
    s->ballNormal_ = ballNormal_;
    s->ballPressed_ = ballPressed_;
    s->ballDisabled_ = ballDisabled_;
    s->percent_ = percent_;
    return s;
}

} // namespace engine

/*
 * Works out which part of a sprite a percentage shows, as a bar rectangle or a sweep angle. The
 * setters bring the numbers into range and turn non-finite ones into 0, so the two calculations
 * need no checks of their own.
 */
#include "engine/ProgressTimer.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

float clamp01(float v) {
    // The finite test comes first because std::clamp would let NaN through.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

} // namespace

ProgressTimer::ProgressTimer() {
    setAnchorPoint({0.5f, 0.5f});
}

ProgressTimer::Ptr ProgressTimer::create(Sprite::Ptr sprite) {
    auto timer = std::make_shared<ProgressTimer>();
    timer->setSprite(std::move(sprite));
    return timer;
}

void ProgressTimer::setSprite(Sprite::Ptr sprite) {
    sprite_ = std::move(sprite);
    // Read when the sprite is set; a later change of the sprite's size is not followed.
    setContentSize(sprite_ ? sprite_->getContentSize() : Size{});
}

void ProgressTimer::setPercentage(float percent) {
    percentage_ = std::isfinite(percent) ? std::clamp(percent, 0.0f, 100.0f) : 0.0f;
}

void ProgressTimer::setMidpoint(Vec2 midpoint) {
    midpoint_ = Vec2{clamp01(midpoint.x), clamp01(midpoint.y)};
}

void ProgressTimer::setBarChangeRate(Vec2 rate) {
    barChangeRate_ = Vec2{clamp01(rate.x), clamp01(rate.y)};
}

Rect ProgressTimer::getBarRect() const {
    const float alpha = percentage_ / 100.0f;
    const Size size = getContentSize();
    // Solves one axis. At 25 percent with rate 1, midpoint 0.5 and length 200, shown is 0.25,
    // start (0.5 - 0.125) x 200 = 75 and extent 50. With rate 0, shown is 1 and the axis stays
    // full from 0.
    auto span = [&](float rate, float mid, float length, float& start, float& extent) {
        const float shown = 1 - rate + rate * alpha;
        const float m = reverse_ ? 1 - mid : mid;
        start = (m - m * shown) * length;
        extent = shown * length;
    };
    float x = 0, w = 0, y = 0, h = 0;
    span(barChangeRate_.x, midpoint_.x, size.width, x, w);
    span(barChangeRate_.y, midpoint_.y, size.height, y, h);
    return Rect{x, y, w, h};
}

float ProgressTimer::getSweepDegrees() const {
    const float degrees = percentage_ * 3.6f;
    return reverse_ ? -degrees : degrees;
}

Node::Ptr ProgressTimer::cloneSelf() const {
    auto copy = std::make_shared<ProgressTimer>();
    copy->copyNodeState(*this);
    copy->sprite_ = sprite_ ? std::dynamic_pointer_cast<Sprite>(sprite_->clone()) : nullptr;
    copy->type_ = type_;
    copy->reverse_ = reverse_;
    copy->percentage_ = percentage_;
    copy->midpoint_ = midpoint_;
    copy->barChangeRate_ = barChangeRate_;
    return copy;
}

} // namespace engine

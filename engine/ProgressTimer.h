#pragma once

#include "engine/ActionTargets.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

#include <memory>

namespace engine {

enum class ProgressTimerType { Radial, Bar };

// Shows part of a sprite by a percentage: a radial sweep (clockwise from twelve o'clock, or
// anticlockwise when reversed) or a bar growing from the midpoint along the axes whose change rate is
// non-zero. Anchor (0.5, 0.5); its size is the sprite's. The sprite is drawn by the timer, not added as
// a child. ProgressTo and ProgressFromTo act on it.
class ProgressTimer : public Node, public ProgressTarget {
public:
    using Ptr = std::shared_ptr<ProgressTimer>;

    static Ptr create(Sprite::Ptr sprite);
    ProgressTimer();

    void setSprite(Sprite::Ptr sprite);
    const Sprite::Ptr& getSprite() const { return sprite_; }
    void setType(ProgressTimerType type) { type_ = type; }
    ProgressTimerType getType() const { return type_; }
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    void setReverseProgress(bool reverse) { reverse_ = reverse; }
    bool isReverseDirection() const { return reverse_; }

    // Clamped to 0..100.
    void setPercentage(float percent) override;
    float getPercentage() const override { return percentage_; }

    // Radial: the centre of the sweep; bar: the point the bar grows from (fractions of the size).
    void setMidpoint(Vec2 midpoint);
    Vec2 getMidpoint() const { return midpoint_; }
    // Bar: how much each axis follows the percentage (0 = always full, 1 = fully).
    void setBarChangeRate(Vec2 rate);
    Vec2 getBarChangeRate() const { return barChangeRate_; }

    // What is shown. Bar: the visible rectangle in the timer's coordinates; along each axis the shown
    // fraction is 1 - rate + rate x percent / 100, placed so that the midpoint divides it in the same
    // proportion as it divides the whole (reversed: grown from the other side). Radial: the swept angle
    // in degrees (percent x 3.6), positive clockwise, negative when reversed.
    Rect getBarRect() const;
    float getSweepDegrees() const;

protected:
    Node::Ptr cloneSelf() const override;

private:
    Sprite::Ptr sprite_;
    ProgressTimerType type_ = ProgressTimerType::Radial;
    bool reverse_ = false;
    float percentage_ = 0;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 barChangeRate_{1, 1};
};

} // namespace engine

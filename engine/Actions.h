#pragma once

#include "engine/Action.h"
#include "engine/ActionTargets.h"
#include "engine/Math.h"
#include "engine/Node.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

// The stock actions. Each is made with a static create() and run with Node::runAction. "To" actions
// start from the node's value at their first update and end exactly on their target; "By" actions add
// to the start value.

class MoveTo : public ActionInterval {
public:
    static std::shared_ptr<MoveTo> create(double duration, Vec2 position);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    std::shared_ptr<Action> clone() const override;

protected:
    MoveTo(double duration, Vec2 position)
        : ActionInterval(duration)
        , end_(position) {}
    Vec2 start_;
    Vec2 end_;
};

class MoveBy : public ActionInterval {
public:
    static std::shared_ptr<MoveBy> create(double duration, Vec2 delta);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    std::shared_ptr<Action> clone() const override;

protected:
    MoveBy(double duration, Vec2 delta)
        : ActionInterval(duration)
        , delta_(delta) {}
    Vec2 start_;
    Vec2 delta_;
};

class ScaleTo : public ActionInterval {
public:
    static std::shared_ptr<ScaleTo> create(double duration, float scale);
    static std::shared_ptr<ScaleTo> create(double duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    std::shared_ptr<Action> clone() const override;

protected:
    ScaleTo(double duration, float sx, float sy)
        : ActionInterval(duration)
        , endX_(sx)
        , endY_(sy) {}
    float startX_ = 1, startY_ = 1;
    float endX_, endY_;
};

// Multiplies the start scale.
class ScaleBy : public ActionInterval {
public:
    static std::shared_ptr<ScaleBy> create(double duration, float factor);
    static std::shared_ptr<ScaleBy> create(double duration, float factorX, float factorY);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    std::shared_ptr<Action> clone() const override;

protected:
    ScaleBy(double duration, float fx, float fy)
        : ActionInterval(duration)
        , factorX_(fx)
        , factorY_(fy) {}
    float startX_ = 1, startY_ = 1;
    float factorX_, factorY_;
};

// Turns the shorter way round (at most 180 degrees) and ends on the given angle.
class RotateTo : public ActionInterval {
public:
    static std::shared_ptr<RotateTo> create(double duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    std::shared_ptr<Action> clone() const override;

protected:
    RotateTo(double duration, float degrees)
        : ActionInterval(duration)
        , end_(degrees) {}
    float start_ = 0;
    float diff_ = 0;
    float end_;
};

class RotateBy : public ActionInterval {
public:
    static std::shared_ptr<RotateBy> create(double duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    std::shared_ptr<Action> clone() const override;

protected:
    RotateBy(double duration, float degrees)
        : ActionInterval(duration)
        , delta_(degrees) {}
    float start_ = 0;
    float delta_;
};

// The target opacity is rounded (209.1 becomes 209); so is every value on the way.
class FadeTo : public ActionInterval {
public:
    static std::shared_ptr<FadeTo> create(double duration, double opacity);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    std::shared_ptr<Action> clone() const override;
    uint8_t getTargetOpacity() const { return end_; }

protected:
    FadeTo(double duration, double opacity);
    uint8_t start_ = 255;
    uint8_t end_;
};

class FadeOut {
public:
    static std::shared_ptr<FadeTo> create(double duration) { return FadeTo::create(duration, 0); }
};

class FadeIn {
public:
    static std::shared_ptr<FadeTo> create(double duration) { return FadeTo::create(duration, 255); }
};

class TintTo : public ActionInterval {
public:
    static std::shared_ptr<TintTo> create(double duration, uint8_t r, uint8_t g, uint8_t b);
    static std::shared_ptr<TintTo> create(double duration, Color3B color);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    std::shared_ptr<Action> clone() const override;

protected:
    TintTo(double duration, Color3B color)
        : ActionInterval(duration)
        , end_(color) {}
    Color3B start_;
    Color3B end_;
};

// Act on a node implementing ProgressTarget.
class ProgressFromTo : public ActionInterval {
public:
    static std::shared_ptr<ProgressFromTo> create(double duration, float fromPercent, float toPercent);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    std::shared_ptr<Action> clone() const override;

protected:
    ProgressFromTo(double duration, float from, float to)
        : ActionInterval(duration)
        , from_(from)
        , to_(to) {}
    ProgressTarget* progress_ = nullptr;
    float from_;
    float to_;
};

// From the target's current percentage.
class ProgressTo : public ProgressFromTo {
public:
    static std::shared_ptr<ProgressTo> create(double duration, float toPercent);
    void startWithTarget(Node* target) override;
    std::shared_ptr<Action> clone() const override;

protected:
    ProgressTo(double duration, float to)
        : ProgressFromTo(duration, 0, to) {}
};

// Cubic Bezier from the start position p0 through control points c1, c2 to end:
// B(u) = (1−u)³p0 + 3(1−u)²u·c1 + 3(1−u)u²·c2 + u³·end.
struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

class BezierTo : public ActionInterval {
public:
    static std::shared_ptr<BezierTo> create(double duration, const BezierConfig& config);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    std::shared_ptr<Action> clone() const override;

protected:
    BezierTo(double duration, const BezierConfig& c)
        : ActionInterval(duration)
        , config_(c) {}
    BezierConfig config_;
    Vec2 start_;
};

// All three points are offsets from the start position.
class BezierBy : public ActionInterval {
public:
    static std::shared_ptr<BezierBy> create(double duration, const BezierConfig& config);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    std::shared_ptr<Action> clone() const override;

protected:
    BezierBy(double duration, const BezierConfig& c)
        : ActionInterval(duration)
        , config_(c) {}
    BezierConfig config_;
    Vec2 start_;
};

// Interpolates the camera radius and angles and stores them on the node (Node::getOrbitState).
class OrbitCamera : public ActionInterval {
public:
    static std::shared_ptr<OrbitCamera> create(double duration, float radius, float deltaRadius, float angleZ,
                                               float deltaAngleZ, float angleX, float deltaAngleX);
    void update(double t) override;
    std::shared_ptr<Action> clone() const override;

protected:
    OrbitCamera(double duration, OrbitState start, OrbitState delta)
        : ActionInterval(duration)
        , start_(start)
        , delta_(delta) {}
    OrbitState start_;
    OrbitState delta_;
};

class DelayTime : public ActionInterval {
public:
    static std::shared_ptr<DelayTime> create(double duration);
    void update(double) override {}
    std::shared_ptr<Action> clone() const override;

protected:
    explicit DelayTime(double duration)
        : ActionInterval(duration) {}
};

// Frames shown in turn, each for delayPerUnit seconds, loops times over.
struct Animation {
    std::vector<std::shared_ptr<const DisplayFrame>> frames;
    double delayPerUnit = 0.1;
    unsigned loops = 1;
    // At the end, show again the frame the node had before the animation (or the first frame).
    bool restoreOriginalFrame = false;

    double getDuration() const { return static_cast<double>(frames.size()) * delayPerUnit * loops; }
};

// Acts on a node implementing FrameTarget; lasts frames × delay × loops.
class Animate : public ActionInterval {
public:
    static std::shared_ptr<Animate> create(Animation animation);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    std::shared_ptr<Action> clone() const override;
    const Animation& getAnimation() const { return animation_; }

protected:
    explicit Animate(Animation animation);
    Animation animation_;
    FrameTarget* frameTarget_ = nullptr;
    std::shared_ptr<const DisplayFrame> original_;
    long shown_ = -1;
};

// Toggles visibility times times over the duration, then restores the starting visibility.
class Blink : public ActionInterval {
public:
    static std::shared_ptr<Blink> create(double duration, unsigned times);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    std::shared_ptr<Action> clone() const override;

protected:
    Blink(double duration, unsigned times)
        : ActionInterval(duration)
        , times_(times) {}
    unsigned times_;
    bool originalVisible_ = true;
};

// Parabolic hops: height above the straight line, jumps hops in all.
class JumpBy : public ActionInterval {
public:
    static std::shared_ptr<JumpBy> create(double duration, Vec2 delta, float height, unsigned jumps);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    std::shared_ptr<Action> clone() const override;

protected:
    JumpBy(double duration, Vec2 delta, float height, unsigned jumps)
        : ActionInterval(duration)
        , delta_(delta)
        , height_(height)
        , jumps_(jumps) {}
    Vec2 start_;
    Vec2 delta_;
    float height_;
    unsigned jumps_;
};

class JumpTo : public JumpBy {
public:
    static std::shared_ptr<JumpTo> create(double duration, Vec2 position, float height, unsigned jumps);
    void startWithTarget(Node* target) override;
    std::shared_ptr<Action> clone() const override;

protected:
    JumpTo(double duration, Vec2 position, float height, unsigned jumps)
        : JumpBy(duration, {}, height, jumps)
        , end_(position) {}
    Vec2 end_;
};

// ---- Instant actions --------------------------------------------------------------------------

// Calls a function as part of its node's actions (never when the node has been cleaned up). A fault in
// the function is caught and logged.
class CallFunc : public ActionInstant {
public:
    static std::shared_ptr<CallFunc> create(std::function<void()> fn);
    // The form that is handed the node.
    static std::shared_ptr<CallFunc> create(std::function<void(Node*)> fn);
    std::shared_ptr<Action> clone() const override;

protected:
    void execute() override;
    std::function<void()> fn_;
    std::function<void(Node*)> nodeFn_;
};

class Place : public ActionInstant {
public:
    static std::shared_ptr<Place> create(Vec2 position);
    std::shared_ptr<Action> clone() const override;

protected:
    explicit Place(Vec2 p)
        : position_(p) {}
    void execute() override;
    Vec2 position_;
};

class Show : public ActionInstant {
public:
    static std::shared_ptr<Show> create();
    std::shared_ptr<Action> clone() const override;

protected:
    void execute() override;
};

class Hide : public ActionInstant {
public:
    static std::shared_ptr<Hide> create();
    std::shared_ptr<Action> clone() const override;

protected:
    void execute() override;
};

// Removes the node from its parent with cleanup.
class RemoveSelf : public ActionInstant {
public:
    static std::shared_ptr<RemoveSelf> create();
    std::shared_ptr<Action> clone() const override;

protected:
    void execute() override;
};

// ---- Composites -------------------------------------------------------------------------------

// Runs its items in turn. The time left over when an item ends goes on to the next item, so
// zero-length items finish in the same update.
class Sequence : public ActionInterval {
public:
    static std::shared_ptr<Sequence> create(std::vector<std::shared_ptr<FiniteTimeAction>> items);
    template <class... A>
    static std::shared_ptr<Sequence> create(std::shared_ptr<A>... items) {
        return create(std::vector<std::shared_ptr<FiniteTimeAction>>{std::move(items)...});
    }
    void startWithTarget(Node* target) override;
    int64_t step(int64_t dtUs) override;
    // Used by eases: moves forward to fraction t (never back).
    void update(double t) override;
    void stop() override;
    std::shared_ptr<Action> clone() const override;

protected:
    explicit Sequence(std::vector<std::shared_ptr<FiniteTimeAction>> items);
    std::vector<std::shared_ptr<FiniteTimeAction>> items_;
    size_t index_ = 0;
    int64_t runUs_ = 0;
};

// Starts all items together and ends with the longest.
class Spawn : public ActionInterval {
public:
    static std::shared_ptr<Spawn> create(std::vector<std::shared_ptr<FiniteTimeAction>> items);
    template <class... A>
    static std::shared_ptr<Spawn> create(std::shared_ptr<A>... items) {
        return create(std::vector<std::shared_ptr<FiniteTimeAction>>{std::move(items)...});
    }
    void startWithTarget(Node* target) override;
    int64_t step(int64_t dtUs) override;
    void update(double t) override;
    void stop() override;
    std::shared_ptr<Action> clone() const override;

protected:
    explicit Spawn(std::vector<std::shared_ptr<FiniteTimeAction>> items);
    std::vector<std::shared_ptr<FiniteTimeAction>> items_;
    int64_t runUs_ = 0;
};

// n rounds of the inner action; one update completes as many rounds as its time covers.
class Repeat : public ActionInterval {
public:
    static std::shared_ptr<Repeat> create(std::shared_ptr<FiniteTimeAction> action, unsigned times);
    void startWithTarget(Node* target) override;
    int64_t step(int64_t dtUs) override;
    void update(double t) override;
    void stop() override;
    std::shared_ptr<Action> clone() const override;

protected:
    Repeat(std::shared_ptr<FiniteTimeAction> action, unsigned times);
    std::shared_ptr<FiniteTimeAction> inner_;
    unsigned times_;
    unsigned round_ = 0;
    int64_t runUs_ = 0;
};

// Restarts the inner action each round and never completes. An inner action of zero length runs one
// round per update.
class RepeatForever : public Action {
public:
    static std::shared_ptr<RepeatForever> create(std::shared_ptr<FiniteTimeAction> action);
    void startWithTarget(Node* target) override;
    int64_t step(int64_t dtUs) override;
    void stop() override;
    std::shared_ptr<Action> clone() const override;

protected:
    explicit RepeatForever(std::shared_ptr<FiniteTimeAction> action)
        : inner_(std::move(action)) {}
    std::shared_ptr<FiniteTimeAction> inner_;
};

// Runs an interval action on another node than the one running it, for the same time; nothing once that
// node is gone. Lets one sequence on a node move its parts in turn.
class TargetedAction : public ActionInterval {
public:
    static std::shared_ptr<TargetedAction> create(std::weak_ptr<Node> target,
                                                  std::shared_ptr<ActionInterval> inner);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    std::shared_ptr<Action> clone() const override;

protected:
    TargetedAction(std::weak_ptr<Node> target, std::shared_ptr<ActionInterval> inner);
    std::weak_ptr<Node> forced_;
    std::shared_ptr<ActionInterval> inner_;
};

} // namespace engine

/*
 * Implements the concrete actions that change a node over time or at one moment. Leaf actions read
 * their start values in startWithTarget() and write an interpolated value in update(t), while
 * instants act in execute(). Sequence, Spawn, Repeat and RepeatForever start and step their items
 * themselves and hand unused microseconds on, so the items need no slot of their own in the action
 * pass. Starting must come before stepping or updating, because it sets the target and resets
 * progress. clone() copies the parameters and leaves the progress behind.
 */
#include "engine/Actions.h"

#include "engine/Guard.h"
#include "engine/Log.h"
#include "engine/Node.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Fractions outside 0 to 1 extrapolate, which eases that overshoot rely on: from 0 to 100 at t =
// 1.1 gives 110. Float rounding can miss b slightly at t = 1, so the moves, scales and turns below
// set their end value directly.
float lerp(float a, float b, double t) {
    return static_cast<float>(a + (b - a) * t);
}
Vec2 lerp(Vec2 a, Vec2 b, double t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
}

// Each item carries its own progress, so a copied composite needs copies of its items; sharing
// them would let two runs disturb each other. The cast relies on clone() returning the same kind
// of action as the original.
std::vector<std::shared_ptr<FiniteTimeAction>>
cloneAll(const std::vector<std::shared_ptr<FiniteTimeAction>>& v) {
    std::vector<std::shared_ptr<FiniteTimeAction>> out;
    out.reserve(v.size());
    for (const auto& a : v) {
        out.push_back(std::static_pointer_cast<FiniteTimeAction>(a->clone()));
    }
    return out;
}

// Dropping null items here lets the composites use their items without checking. A list that ends
// up empty gives a composite of zero duration that finishes on its first step.
std::vector<std::shared_ptr<FiniteTimeAction>>
withoutNulls(std::vector<std::shared_ptr<FiniteTimeAction>> v) {
    std::erase(v, nullptr);
    return v;
}

// Moves a composite forward to fraction t of its duration by stepping it (eases over composites).
template <class C>
void seekForward(C& composite, int64_t runUs, double t) {
    // For a duration of 2,000,000 us with 500,000 already run, t = 0.5 gives a goal of 1,000,000
    // and a step of 500,000. A goal at or behind the time already run does nothing below t = 1,
    // because finished items cannot be stepped backwards.
    const auto goal = static_cast<int64_t>(std::llround(t * static_cast<double>(composite.getDurationUs())));
    if (t >= 1.0 || goal > runUs) {
        if (!composite.isDone()) {
            // At the end the step is made even when no time remains, so that zero-length items
            // such as callbacks still run.
            composite.step(t >= 1.0 ? std::max<int64_t>(composite.getDurationUs() - runUs, 0) : goal - runUs);
        }
    }
}

} // namespace

// ---- Move --------------------------------------------------------------------------------------

std::shared_ptr<MoveTo> MoveTo::create(double duration, Vec2 position) {
    return std::shared_ptr<MoveTo>(new MoveTo(duration, position));
}
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read when the move begins, not when it is created, so a move later in a sequence continues
    // from where the earlier items left the node.
    start_ = target->getPosition();
}
void MoveTo::update(double t) {
    // The end test is exact because the last interval update passes 1.0 itself. An eased fraction
    // just past 1 still interpolates, which allows an overshoot.
    target_->setPosition(t == 1.0 ? end_ : lerp(start_, end_, t));
}
std::shared_ptr<Action> MoveTo::clone() const {
    return create(getDuration(), end_);
}

std::shared_ptr<MoveBy> MoveBy::create(double duration, Vec2 delta) {
    return std::shared_ptr<MoveBy>(new MoveBy(duration, delta));
}
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}
void MoveBy::update(double t) {
    // Each update sets a position worked out from the start, not a step from the current one.
    // Other changes to the position during the move are overwritten, so two such moves in one
    // spawn do not add up.
    target_->setPosition(t == 1.0 ? start_ + delta_ : lerp(start_, start_ + delta_, t));
}
std::shared_ptr<Action> MoveBy::clone() const {
    return create(getDuration(), delta_);
}

// ---- Scale -------------------------------------------------------------------------------------

std::shared_ptr<ScaleTo> ScaleTo::create(double duration, float scale) {
    return std::shared_ptr<ScaleTo>(new ScaleTo(duration, scale, scale));
}
std::shared_ptr<ScaleTo> ScaleTo::create(double duration, float sx, float sy) {
    return std::shared_ptr<ScaleTo>(new ScaleTo(duration, sx, sy));
}
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}
void ScaleTo::update(double t) {
    if (t == 1.0) {
        target_->setScale(endX_, endY_);
    } else {
        target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t));
    }
}
std::shared_ptr<Action> ScaleTo::clone() const {
    return create(getDuration(), endX_, endY_);
}

std::shared_ptr<ScaleBy> ScaleBy::create(double duration, float f) {
    return std::shared_ptr<ScaleBy>(new ScaleBy(duration, f, f));
}
std::shared_ptr<ScaleBy> ScaleBy::create(double duration, float fx, float fy) {
    return std::shared_ptr<ScaleBy>(new ScaleBy(duration, fx, fy));
}
void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}
void ScaleBy::update(double t) {
    // The factor applies to the scale found at the start: 0.5 with factor 2 ends at 1.0 and passes
    // 0.75 halfway. A node that starts at scale 0 stays at 0.
    const float endX = startX_ * factorX_;
    const float endY = startY_ * factorY_;
    if (t == 1.0) {
        target_->setScale(endX, endY);
    } else {
        target_->setScale(lerp(startX_, endX, t), lerp(startY_, endY, t));
    }
}
std::shared_ptr<Action> ScaleBy::clone() const {
    return create(getDuration(), factorX_, factorY_);
}

// ---- Rotate ------------------------------------------------------------------------------------

std::shared_ptr<RotateTo> RotateTo::create(double duration, float degrees) {
    return std::shared_ptr<RotateTo>(new RotateTo(duration, degrees));
}
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
    // Takes the shorter way round. From 350 to 10 the difference is -340, which becomes +20; from
    // 0 to 200 it becomes -160. A difference of exactly 180 either way is kept.
    float diff = std::fmod(end_ - start_, 360.0f);
    if (diff > 180) {
        diff -= 360;
    } else if (diff < -180) {
        diff += 360;
    }
    diff_ = diff;
}
void RotateTo::update(double t) {
    // The interpolation from 350 to 10 runs up to 370, and the last update sets 10, the same
    // angle. This keeps the stored rotation from growing with every turn.
    target_->setRotation(t == 1.0 ? end_ : lerp(start_, start_ + diff_, t));
}
std::shared_ptr<Action> RotateTo::clone() const {
    return create(getDuration(), end_);
}

std::shared_ptr<RotateBy> RotateBy::create(double duration, float degrees) {
    return std::shared_ptr<RotateBy>(new RotateBy(duration, degrees));
}
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}
void RotateBy::update(double t) {
    // The angle is not shortened, unlike in RotateTo: a delta of 720 makes two full turns and
    // leaves the rotation 720 higher.
    target_->setRotation(t == 1.0 ? start_ + delta_ : lerp(start_, start_ + delta_, t));
}
std::shared_ptr<Action> RotateBy::clone() const {
    return create(getDuration(), delta_);
}

// ---- Look --------------------------------------------------------------------------------------

FadeTo::FadeTo(double duration, double opacity)
    : ActionInterval(duration)
    , end_(roundToByte(opacity)) {}
std::shared_ptr<FadeTo> FadeTo::create(double duration, double opacity) {
    return std::shared_ptr<FadeTo>(new FadeTo(duration, opacity));
}
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}
void FadeTo::update(double t) {
    target_->setOpacity(roundToByte(start_ + (end_ - start_) * t));
}
std::shared_ptr<Action> FadeTo::clone() const {
    return create(getDuration(), end_);
}

std::shared_ptr<TintTo> TintTo::create(double duration, uint8_t r, uint8_t g, uint8_t b) {
    return std::shared_ptr<TintTo>(new TintTo(duration, Color3B{r, g, b}));
}
std::shared_ptr<TintTo> TintTo::create(double duration, Color3B color) {
    return std::shared_ptr<TintTo>(new TintTo(duration, color));
}
void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}
void TintTo::update(double t) {
    auto channel = [t](uint8_t a, uint8_t b) {
        // The bytes are promoted to int before the subtraction, so a falling channel gets a
        // negative difference: 200 to 100 at t = 0.25 gives 175. At t = 1 the result is exactly b,
        // so no separate end case is needed.
        return roundToByte(a + (b - a) * t);
    };
    target_->setColor({channel(start_.r, end_.r), channel(start_.g, end_.g), channel(start_.b, end_.b)});
}
std::shared_ptr<Action> TintTo::clone() const {
    return create(getDuration(), end_);
}

// ---- Progress ----------------------------------------------------------------------------------

std::shared_ptr<ProgressFromTo> ProgressFromTo::create(double duration, float from, float to) {
    return std::shared_ptr<ProgressFromTo>(new ProgressFromTo(duration, from, to));
}
void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Null when the node shows no progress. The action then still takes its full time but changes
    // nothing, so a sequence around it keeps its timing.
    progress_ = dynamic_cast<ProgressTarget*>(target);
    if (!progress_) {
        log(LogLevel::Warn, "progress action on a node without progress: " + target->getName());
    }
}
void ProgressFromTo::update(double t) {
    if (progress_) {
        progress_->setPercentage(t == 1.0 ? to_ : lerp(from_, to_, t));
    }
}
std::shared_ptr<Action> ProgressFromTo::clone() const {
    return create(getDuration(), from_, to_);
}

std::shared_ptr<ProgressTo> ProgressTo::create(double duration, float to) {
    return std::shared_ptr<ProgressTo>(new ProgressTo(duration, to));
}
void ProgressTo::startWithTarget(Node* target) {
    // The base start has to run first, since it finds the progress interface that the next lines
    // read from. Reading the percentage at each start means a second round in a repeat begins
    // where the first one ended.
    ProgressFromTo::startWithTarget(target);
    if (progress_) {
        from_ = progress_->getPercentage();
    }
}
std::shared_ptr<Action> ProgressTo::clone() const {
    return create(getDuration(), to_);
}

// ---- Bezier ------------------------------------------------------------------------------------

namespace {
// Cubic curve whose four weights add up to 1. At u = 0.5 they are 0.125, 0.375, 0.375 and 0.125,
// so the points 0, 0, 100, 100 give 50. The curve meets p0 at u = 0 and end at u = 1.
float bezier(float p0, float c1, float c2, float end, double u) {
    const double v = 1 - u;
    return static_cast<float>(v * v * v * p0 + 3 * v * v * u * c1 + 3 * v * u * u * c2 + u * u * u * end);
}
Vec2 bezier(Vec2 p0, const BezierConfig& c, double u) {
    return {bezier(p0.x, c.controlPoint1.x, c.controlPoint2.x, c.endPosition.x, u),
            bezier(p0.y, c.controlPoint1.y, c.controlPoint2.y, c.endPosition.y, u)};
}
} // namespace

std::shared_ptr<BezierTo> BezierTo::create(double duration, const BezierConfig& c) {
    return std::shared_ptr<BezierTo>(new BezierTo(duration, c));
}
void BezierTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}
void BezierTo::update(double t) {
    // The control points and the end are positions in the same space as the node's own position,
    // so only the first point of the curve depends on where the node stands.
    target_->setPosition(t == 1.0 ? config_.endPosition : bezier(start_, config_, t));
}
std::shared_ptr<Action> BezierTo::clone() const {
    return create(getDuration(), config_);
}

std::shared_ptr<BezierBy> BezierBy::create(double duration, const BezierConfig& c) {
    return std::shared_ptr<BezierBy>(new BezierBy(duration, c));
}
void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}
void BezierBy::update(double t) {
    // Here the curve is computed from the origin and then added to the start, which makes the
    // control points and the end offsets from the node's starting position.
    target_->setPosition(t == 1.0 ? start_ + config_.endPosition : start_ + bezier(Vec2{}, config_, t));
}
std::shared_ptr<Action> BezierBy::clone() const {
    return create(getDuration(), config_);
}

// ---- Orbit camera ------------------------------------------------------------------------------

std::shared_ptr<OrbitCamera> OrbitCamera::create(double duration, float radius, float deltaRadius,
                                                 float angleZ, float deltaAngleZ, float angleX,
                                                 float deltaAngleX) {
    return std::shared_ptr<OrbitCamera>(new OrbitCamera(duration, OrbitState{radius, angleZ, angleX},
                                                        OrbitState{deltaRadius, deltaAngleZ, deltaAngleX}));
}
void OrbitCamera::update(double t) {
    // The start state comes from create() and is not read from the node, so the first update sets
    // it whatever orbit the node had before.
    target_->setOrbitState({lerp(start_.radius, start_.radius + delta_.radius, t),
                            lerp(start_.angleZ, start_.angleZ + delta_.angleZ, t),
                            lerp(start_.angleX, start_.angleX + delta_.angleX, t)});
}
std::shared_ptr<Action> OrbitCamera::clone() const {
    return std::shared_ptr<OrbitCamera>(new OrbitCamera(getDuration(), start_, delta_));
}

// ---- Delay -------------------------------------------------------------------------------------

std::shared_ptr<DelayTime> DelayTime::create(double duration) {
    return std::shared_ptr<DelayTime>(new DelayTime(duration));
}
std::shared_ptr<Action> DelayTime::clone() const {
    return create(getDuration());
}

// ---- Animate -----------------------------------------------------------------------------------

Animate::Animate(Animation animation)
    : ActionInterval(animation.getDuration())
    , animation_(std::move(animation)) {}
std::shared_ptr<Animate> Animate::create(Animation animation) {
    return std::shared_ptr<Animate>(new Animate(std::move(animation)));
}
void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    frameTarget_ = dynamic_cast<FrameTarget*>(target);
    original_ = frameTarget_ ? frameTarget_->getDisplayFrame() : nullptr;
    // No frame has this index, so the first update always sets a picture, even when it is frame 0.
    shown_ = -1;
    if (!frameTarget_) {
        log(LogLevel::Warn, "Animate on a node that shows no frames: " + target->getName());
    }
}
void Animate::update(double t) {
    const auto& frames = animation_.frames;
    if (!frameTarget_ || frames.empty()) {
        return;
    }
    if (t >= 1.0 && animation_.restoreOriginalFrame) {
        // A node that showed no frame before the animation has nothing to go back to and gets the
        // first frame instead.
        frameTarget_->setDisplayFrame(original_ ? original_ : frames.front());
        return;
    }
    // Counts the frame slots over all loops, with 0 loops taken as 1. Four frames in two loops
    // make 8 slots; t = 0.6 falls in slot 4, which the modulo below turns into frame 0 of the
    // second loop.
    const auto total = static_cast<long>(frames.size() * std::max(animation_.loops, 1u));
    // The small bias keeps a frame boundary reached exactly from reading as the frame before.
    long index = t >= 1.0 ? total - 1 : static_cast<long>(std::floor(t * static_cast<double>(total) + 1e-9));
    // Eased fractions can fall below 0, which would give a negative index.
    index = std::clamp(index, 0L, total - 1);
    // The frame is passed on only when the slot changes, not on every pass.
    if (index != shown_) {
        shown_ = index;
        frameTarget_->setDisplayFrame(frames[static_cast<size_t>(index) % frames.size()]);
    }
}
std::shared_ptr<Action> Animate::clone() const {
    return create(animation_);
}

// ---- Blink -------------------------------------------------------------------------------------

std::shared_ptr<Blink> Blink::create(double duration, unsigned times) {
    return std::shared_ptr<Blink>(new Blink(duration, times));
}
void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Kept so that the last update can restore it: a node that was hidden before blinking ends
    // hidden.
    originalVisible_ = target->isVisible();
}
void Blink::update(double t) {
    if (t >= 1.0 || times_ == 0) {
        target_->setVisible(originalVisible_);
        return;
    }
    // Each blink is one slice, hidden in its first half and visible in its second. With 2 blinks a
    // slice is 0.5, so t = 0.1 hides the node and t = 0.3 shows it. A count of 0 has returned
    // above, before this division.
    const double slice = 1.0 / times_;
    const double m = std::fmod(t, slice);
    target_->setVisible(m > slice / 2);
}
std::shared_ptr<Action> Blink::clone() const {
    return create(getDuration(), times_);
}

// ---- Jump --------------------------------------------------------------------------------------

std::shared_ptr<JumpBy> JumpBy::create(double duration, Vec2 delta, float height, unsigned jumps) {
    return std::shared_ptr<JumpBy>(new JumpBy(duration, delta, height, jumps));
}
void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}
void JumpBy::update(double t) {
    if (t == 1.0) {
        target_->setPosition(start_ + delta_);
        return;
    }
    // Position within the current jump, from 0 to 1. The parabola below is 0 at both ends and
    // reaches the full height at 0.5: with 2 jumps of height 50, t = 0.25 lifts the node by 50 on
    // top of a quarter of the delta. With 0 jumps the path is a straight line.
    const double frac = std::fmod(t * jumps_, 1.0);
    const double y = height_ * 4 * frac * (1 - frac) + delta_.y * t;
    const double x = delta_.x * t;
    target_->setPosition(start_ + Vec2{static_cast<float>(x), static_cast<float>(y)});
}
std::shared_ptr<Action> JumpBy::clone() const {
    return create(getDuration(), delta_, height_, jumps_);
}

std::shared_ptr<JumpTo> JumpTo::create(double duration, Vec2 position, float height, unsigned jumps) {
    return std::shared_ptr<JumpTo>(new JumpTo(duration, position, height, jumps));
}
void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // Needs the start position that the base has just read. It is worked out again at every start,
    // so a repeated JumpTo jumps on the spot from its second round, provided nothing else moved
    // the node.
    delta_ = end_ - start_;
}
std::shared_ptr<Action> JumpTo::clone() const {
    return create(getDuration(), end_, height_, jumps_);
}

// ---- Instants ----------------------------------------------------------------------------------

std::shared_ptr<CallFunc> CallFunc::create(std::function<void()> fn) {
    auto a = std::shared_ptr<CallFunc>(new CallFunc());
    a->fn_ = std::move(fn);
    return a;
}
std::shared_ptr<CallFunc> CallFunc::create(std::function<void(Node*)> fn) {
    auto a = std::shared_ptr<CallFunc>(new CallFunc());
    a->nodeFn_ = std::move(fn);
    return a;
}
// Each create() fills one of the two callbacks. The plain one is tried first, and when both are
// empty the action completes without doing anything.
void CallFunc::execute() {
    if (fn_) {
        guarded("action callback", fn_);
    } else if (nodeFn_) {
        Node* node = target_;
        guarded("action callback", [&] { nodeFn_(node); });
    }
}
std::shared_ptr<Action> CallFunc::clone() const {
    auto a = std::shared_ptr<CallFunc>(new CallFunc());
    a->fn_ = fn_;
    a->nodeFn_ = nodeFn_;
    return a;
}

std::shared_ptr<Place> Place::create(Vec2 position) {
    return std::shared_ptr<Place>(new Place(position));
}
void Place::execute() {
    target_->setPosition(position_);
}
std::shared_ptr<Action> Place::clone() const {
    return create(position_);
}

std::shared_ptr<Show> Show::create() {
    return std::shared_ptr<Show>(new Show());
}
void Show::execute() {
    target_->setVisible(true);
}
std::shared_ptr<Action> Show::clone() const {
    return create();
}

std::shared_ptr<Hide> Hide::create() {
    return std::shared_ptr<Hide>(new Hide());
}
void Hide::execute() {
    target_->setVisible(false);
}
std::shared_ptr<Action> Hide::clone() const {
    return create();
}

std::shared_ptr<RemoveSelf> RemoveSelf::create() {
    return std::shared_ptr<RemoveSelf>(new RemoveSelf());
}
void RemoveSelf::execute() {
    // Removing the node may also stop the action that is running this one, which is one reason the
    // composites test isStopped() after stepping an item.
    target_->removeFromParent(true);
}
std::shared_ptr<Action> RemoveSelf::clone() const {
    return create();
}

// ---- Sequence ----------------------------------------------------------------------------------

Sequence::Sequence(std::vector<std::shared_ptr<FiniteTimeAction>> items)
    : ActionInterval(0)
    , items_(withoutNulls(std::move(items))) {
    // The duration can only be summed once the null items are gone, so the base is built with 0
    // and corrected here.
    int64_t total = 0;
    for (const auto& a : items_) {
        total += a->getDurationUs();
    }
    setDurationUs(total);
}
std::shared_ptr<Sequence> Sequence::create(std::vector<std::shared_ptr<FiniteTimeAction>> items) {
    return std::shared_ptr<Sequence>(new Sequence(std::move(items)));
}
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    index_ = 0;
    runUs_ = 0;
    // Only the first item starts now. Each later one starts when the item before it ends, so it
    // reads the start values that item left behind.
    if (!items_.empty()) {
        items_.front()->startWithTarget(target);
    }
}
int64_t Sequence::step(int64_t dtUs) {
    runUs_ += dtUs;
    while (index_ < items_.size()) {
        const int64_t left = items_[index_]->step(dtUs);
        // A callback inside the item may have stopped the whole sequence. Returning here keeps the
        // next item from starting.
        if (isStopped() || left == kRunning) {
            return kRunning;
        }
        if (++index_ == items_.size()) {
            break;
        }
        items_[index_]->startWithTarget(target_);
        // The next item gets just the time the finished one did not use. With items of 1 s and 2
        // s, a step of 1.5 s ends the first and puts the second 0.5 s in. Instants use no time, so
        // several in a row run in the same step.
        dtUs = left;
    }
    setDone(true);
    // Kept at 0 or above, because a result of -1 would read as kRunning.
    return std::max<int64_t>(runUs_ - getDurationUs(), 0);
}
void Sequence::update(double t) {
    seekForward(*this, runUs_, t);
}
void Sequence::stop() {
    Action::stop();
    // Reaches the items that have not started too, so a stopped sequence leaves no item able to
    // count as active.
    for (auto& a : items_) {
        a->stop();
    }
}
std::shared_ptr<Action> Sequence::clone() const {
    return create(cloneAll(items_));
}

// ---- Spawn -------------------------------------------------------------------------------------

Spawn::Spawn(std::vector<std::shared_ptr<FiniteTimeAction>> items)
    : ActionInterval(0)
    , items_(withoutNulls(std::move(items))) {
    // The items run side by side, so the longest one sets the duration.
    int64_t longest = 0;
    for (const auto& a : items_) {
        longest = std::max(longest, a->getDurationUs());
    }
    setDurationUs(longest);
}
std::shared_ptr<Spawn> Spawn::create(std::vector<std::shared_ptr<FiniteTimeAction>> items) {
    return std::shared_ptr<Spawn>(new Spawn(std::move(items)));
}
void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    runUs_ = 0;
    // All items start before any is stepped, so they all read the node as it was before the spawn
    // changed it.
    for (auto& a : items_) {
        a->startWithTarget(target);
    }
}
int64_t Spawn::step(int64_t dtUs) {
    runUs_ += dtUs;
    bool allDone = true;
    for (auto& a : items_) {
        // A finished item must not be stepped again: an interval would apply its end value once
        // more and overwrite what longer items or other code have set since.
        if (a->isDone()) {
            continue;
        }
        const int64_t left = a->step(dtUs);
        if (isStopped()) {
            return kRunning;
        }
        if (left == kRunning) {
            allDone = false;
        }
    }
    if (!allDone) {
        return kRunning;
    }
    setDone(true);
    // Measured against the longest item. With items of 1 s and 3 s and 3.2 s run in total, 200,000
    // us go back to the caller.
    return std::max<int64_t>(runUs_ - getDurationUs(), 0);
}
void Spawn::update(double t) {
    seekForward(*this, runUs_, t);
}
void Spawn::stop() {
    Action::stop();
    for (auto& a : items_) {
        a->stop();
    }
}
std::shared_ptr<Action> Spawn::clone() const {
    return create(cloneAll(items_));
}

// ---- Repeat ------------------------------------------------------------------------------------

Repeat::Repeat(std::shared_ptr<FiniteTimeAction> action, unsigned times)
    : ActionInterval(0)
    , inner_(std::move(action))
    , times_(times) {
    // A missing inner action counts as zero length, and step() then finishes at once and returns
    // all of its time.
    setDurationUs(inner_ ? inner_->getDurationUs() * times_ : 0);
}
std::shared_ptr<Repeat> Repeat::create(std::shared_ptr<FiniteTimeAction> action, unsigned times) {
    return std::shared_ptr<Repeat>(new Repeat(std::move(action), times));
}
void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    round_ = 0;
    runUs_ = 0;
    if (inner_ && times_ > 0) {
        inner_->startWithTarget(target);
    }
}
int64_t Repeat::step(int64_t dtUs) {
    runUs_ += dtUs;
    if (!inner_ || times_ == 0) {
        setDone(true);
        return dtUs;
    }
    for (;;) {
        const int64_t left = inner_->step(dtUs);
        if (isStopped() || left == kRunning) {
            return kRunning;
        }
        // Three rounds of 0.4 s given one step of 1 s finish two rounds with 0.6 s and then 0.2 s
        // left, and the third round is 0.2 s in when the step returns.
        if (++round_ >= times_) {
            setDone(true);
            return left;
        }
        // Starting again clears the inner action's done state and reads new start values, so a
        // repeated MoveBy goes further with each round.
        inner_->startWithTarget(target_);
        dtUs = left;
    }
}
void Repeat::update(double t) {
    seekForward(*this, runUs_, t);
}
void Repeat::stop() {
    Action::stop();
    if (inner_) {
        inner_->stop();
    }
}
std::shared_ptr<Action> Repeat::clone() const {
    // The inner action is copied as well, since its progress belongs to one run.
    return create(inner_ ? std::static_pointer_cast<FiniteTimeAction>(inner_->clone()) : nullptr, times_);
}

// ---- RepeatForever -----------------------------------------------------------------------------

std::shared_ptr<RepeatForever> RepeatForever::create(std::shared_ptr<FiniteTimeAction> action) {
    return std::shared_ptr<RepeatForever>(new RepeatForever(std::move(action)));
}
void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (inner_) {
        inner_->startWithTarget(target);
    }
}
int64_t RepeatForever::step(int64_t dtUs) {
    if (!inner_) {
        // With nothing to repeat it stays active and idle until it is stopped.
        return kRunning;
    }
    for (;;) {
        const int64_t left = inner_->step(dtUs);
        if (isStopped() || left == kRunning) {
            return kRunning;
        }
        inner_->startWithTarget(target_);
        // A round of zero length gives all of its time back, so going round again would never use
        // dtUs up.
        if (inner_->getDurationUs() == 0) {
            return kRunning; // one round per update, never a busy loop
        }
        // Rounds of 0.3 s in a step of 1 s finish three times and leave the fourth 0.1 s in. A
        // round that ends exactly on the step leaves 0, and the next one still gets a step of 0
        // that applies its start.
        dtUs = left;
    }
}
void RepeatForever::stop() {
    Action::stop();
    if (inner_) {
        inner_->stop();
    }
}
std::shared_ptr<Action> RepeatForever::clone() const {
    return create(inner_ ? std::static_pointer_cast<FiniteTimeAction>(inner_->clone()) : nullptr);
}

// --- TargetedAction ----------------------------------------------------------------------------------

std::shared_ptr<TargetedAction> TargetedAction::create(std::weak_ptr<Node> target,
                                                       std::shared_ptr<ActionInterval> inner) {
    return std::shared_ptr<TargetedAction>(new TargetedAction(std::move(target), std::move(inner)));
}
// The inner action must not be null, because its duration is read here without a check. The base
// is initialised before the members, so that read happens before the pointer is moved away.
TargetedAction::TargetedAction(std::weak_ptr<Node> target, std::shared_ptr<ActionInterval> inner)
    : ActionInterval(inner->getDuration())
    , forced_(std::move(target))
    , inner_(std::move(inner)) {}
void TargetedAction::startWithTarget(Node* target) {
    // This action keeps the node it was run on as its own target, while the inner one is started
    // on the forced node.
    ActionInterval::startWithTarget(target);
    if (auto node = forced_.lock()) {
        inner_->startWithTarget(node.get());
    }
}
void TargetedAction::update(double t) {
    // The inner action holds a plain pointer to the forced node, so it may be updated only while
    // that node exists. Once the node is gone, the time still runs out as usual without any
    // effect.
    if (!forced_.expired()) {
        inner_->update(t);
    }
}
std::shared_ptr<Action> TargetedAction::clone() const {
    // The copy acts on the same forced node but gets its own inner action.
    return create(forced_, std::static_pointer_cast<ActionInterval>(inner_->clone()));
}

} // namespace engine

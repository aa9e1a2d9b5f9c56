/*
 * Shapes the time fraction of an interval action. The easing functions are pure curves; ActionEase
 * wraps an inner action, takes over its duration and hands it ease(t) in place of t. The macros
 * generate the concrete classes, each tying a curve to its create, ease and remake. The inner
 * action's start, update and stop are driven through the wrapper, so it follows the wrapper's
 * progress.
 */
#include "engine/Ease.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace easing {
namespace {
constexpr double kPi = std::numbers::pi;
// Sets how far the back curves overshoot: backIn(0.5) = 0.25 · (2.70158 · 0.5 − 1.70158) ≈ −0.088,
// and backOut(0.5) ≈ 1.088.
constexpr double kBack = 1.70158;
} // namespace

double elasticIn(double t, double p) {
    // The ends are returned exactly because the formula misses 0 at the start: with p = 0.3 it
    // gives about −0.0005 at t = 0. The sine divides by p, so p must not be 0.
    if (t <= 0 || t >= 1) {
        return t <= 0 ? 0 : 1;
    }
    const double u = t - 1;
    return -std::pow(2, 10 * u) * std::sin((u - p / 4) * 2 * kPi / p);
}

double elasticOut(double t, double p) {
    if (t <= 0 || t >= 1) {
        return t <= 0 ? 0 : 1;
    }
    // The p/4 shift puts the first peak at t = p/2: with p = 0.3, t = 0.15 gives 2^(−1.5) · 1 + 1
    // ≈ 1.354.
    return std::pow(2, -10 * t) * std::sin((t - p / 4) * 2 * kPi / p) + 1;
}

double elasticInOut(double t, double p) {
    if (t <= 0 || t >= 1) {
        return t <= 0 ? 0 : 1;
    }
    // Maps t to −1..1 so each half runs its own decaying sine at half height. Both branches give
    // 0.5 at u = 0, so the curve has no jump in the middle.
    const double u = t * 2 - 1;
    const double s = p / 4;
    if (u < 0) {
        return -0.5 * std::pow(2, 10 * u) * std::sin((u - s) * 2 * kPi / p);
    }
    return std::pow(2, -10 * u) * std::sin((u - s) * 2 * kPi / p) * 0.5 + 1;
}

double backIn(double t) {
    return t * t * ((kBack + 1) * t - kBack);
}

double backOut(double t) {
    const double u = t - 1;
    return u * u * ((kBack + 1) * u + kBack) + 1;
}

double backInOut(double t) {
    // The larger factor makes up for each half being scaled by 0.5: t = 0.25 gives about −0.0997,
    // close to the dip of backIn. The halves meet at 0.5.
    constexpr double s = kBack * 1.525;
    double u = t * 2;
    if (u < 1) {
        return 0.5 * u * u * ((s + 1) * u - s);
    }
    u -= 2;
    return 0.5 * (u * u * ((s + 1) * u + s) + 2);
}

double sineIn(double t) {
    // The cap makes the end exact, since the cosine of a rounded π/2 is not quite 0, and holds the
    // curve at 1 for larger t.
    return t >= 1 ? 1 : 1 - std::cos(t * kPi / 2);
}
double sineOut(double t) {
    return t >= 1 ? 1 : std::sin(t * kPi / 2);
}
double sineInOut(double t) {
    return t >= 1 ? 1 : -0.5 * (std::cos(kPi * t) - 1);
}

double exponentialIn(double t) {
    // The power alone never reaches 0: at t = 0 it is 2^(−10) ≈ 0.001, so both ends are set by
    // hand.
    return t <= 0 ? 0 : (t >= 1 ? 1 : std::pow(2, 10 * (t - 1)));
}
double exponentialOut(double t) {
    return t >= 1 ? 1 : (t <= 0 ? 0 : 1 - std::pow(2, -10 * t));
}

double exponentialInOut(double t) {
    if (t <= 0 || t >= 1) {
        return t <= 0 ? 0 : 1;
    }
    // t = 0.25 gives 0.5 · 2^(−5) ≈ 0.0156, and t = 0.5 takes the second branch and gives 0.5 · (2
    // − 1) = 0.5.
    if (t < 0.5) {
        return 0.5 * std::pow(2, 10 * (2 * t - 1));
    }
    return 0.5 * (2 - std::pow(2, -10 * (2 * t - 1)));
}
} // namespace easing

ActionEase::ActionEase(std::shared_ptr<ActionInterval> inner)
    : ActionInterval(inner ? inner->getDuration() : 0)
    , inner_(std::move(inner)) {
    // The parameter has been moved from by now, so only inner_ may be read. Taking the microsecond
    // count directly keeps the two lengths identical, whatever getDuration rounds.
    if (inner_) {
        setDurationUs(inner_->getDurationUs());
    }
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (inner_) {
        inner_->startWithTarget(target);
    }
}

// The eased value can fall outside [0, 1] with back and elastic curves, and it is passed on
// unclamped, so the inner action must cope with such fractions.
void ActionEase::update(double t) {
    if (inner_) {
        inner_->update(ease(t));
    }
}

void ActionEase::stop() {
    Action::stop();
    if (inner_) {
        inner_->stop();
    }
}

// The inner action is cloned too, so the copy can run independently. remake is virtual and picks
// the concrete class; the elastic versions also pass on their period. The cast relies on an
// interval action cloning to an interval action.
std::shared_ptr<Action> ActionEase::clone() const {
    return remake(inner_ ? std::static_pointer_cast<ActionInterval>(inner_->clone()) : nullptr);
}

// Uses new rather than make_shared because the constructors are protected, and make_shared could
// not reach them.
#define ENGINE_DEFINE_EASE(Name, curve)                                                                      \
    std::shared_ptr<Name> Name::create(std::shared_ptr<ActionInterval> inner) {                              \
        return std::shared_ptr<Name>(new Name(std::move(inner)));                                            \
    }                                                                                                        \
    double Name::ease(double t) const {                                                                      \
        return easing::curve(t);                                                                             \
    }                                                                                                        \
    std::shared_ptr<ActionEase> Name::remake(std::shared_ptr<ActionInterval> inner) const {                  \
        return create(std::move(inner));                                                                     \
    }

// Each class name must have a matching declaration in the header; a wrong curve here would still
// compile.
ENGINE_DEFINE_EASE(EaseBackIn, backIn)
ENGINE_DEFINE_EASE(EaseBackOut, backOut)
ENGINE_DEFINE_EASE(EaseBackInOut, backInOut)
ENGINE_DEFINE_EASE(EaseSineIn, sineIn)
ENGINE_DEFINE_EASE(EaseSineOut, sineOut)
ENGINE_DEFINE_EASE(EaseSineInOut, sineInOut)
ENGINE_DEFINE_EASE(EaseExponentialIn, exponentialIn)
ENGINE_DEFINE_EASE(EaseExponentialOut, exponentialOut)
ENGINE_DEFINE_EASE(EaseExponentialInOut, exponentialInOut)
#undef ENGINE_DEFINE_EASE

#define ENGINE_DEFINE_ELASTIC(Name, curve)                                                                   \
    std::shared_ptr<Name> Name::create(std::shared_ptr<ActionInterval> inner, double period) {               \
        return std::shared_ptr<Name>(new Name(std::move(inner), period));                                    \
    }                                                                                                        \
    double Name::ease(double t) const {                                                                      \
        return easing::curve(t, period_);                                                                    \
    }                                                                                                        \
    std::shared_ptr<ActionEase> Name::remake(std::shared_ptr<ActionInterval> inner) const {                  \
        return create(std::move(inner), period_);                                                            \
    }

ENGINE_DEFINE_ELASTIC(EaseElasticIn, elasticIn)
ENGINE_DEFINE_ELASTIC(EaseElasticOut, elasticOut)
ENGINE_DEFINE_ELASTIC(EaseElasticInOut, elasticInOut)
#undef ENGINE_DEFINE_ELASTIC

} // namespace engine

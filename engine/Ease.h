#pragma once

#include "engine/Action.h"

#include <functional>
#include <memory>

namespace engine {

// Easing curves: f(0) = 0 and f(1) = 1; elastic and back curves leave [0, 1] on the way.
namespace easing {
double elasticIn(double t, double period = 0.3);
// 2^(−10t)·sin((t − p/4)·2π/p) + 1
double elasticOut(double t, double period = 0.3);
double elasticInOut(double t, double period = 0.3);
double backIn(double t);
double backOut(double t);
double backInOut(double t);
double sineIn(double t);
double sineOut(double t);
double sineInOut(double t);
double exponentialIn(double t);
double exponentialOut(double t);
// t < ½: ½·2^(10(2t−1)); otherwise ½·(2 − 2^(−10(2t−1))).
double exponentialInOut(double t);
} // namespace easing

// Runs an interval action with its time fraction passed through a curve. Over a composite (sequence,
// spawn, repeat) time only moves forward.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void update(double t) override;
    void stop() override;
    std::shared_ptr<Action> clone() const override;
    const std::shared_ptr<ActionInterval>& getInnerAction() const { return inner_; }

    // The curve of this ease, applied to t in [0, 1].
    virtual double ease(double t) const = 0;

protected:
    explicit ActionEase(std::shared_ptr<ActionInterval> inner);
    // A fresh ease of the same kind around the given inner action.
    virtual std::shared_ptr<ActionEase> remake(std::shared_ptr<ActionInterval> inner) const = 0;

    std::shared_ptr<ActionInterval> inner_;
};

// Declares an ease class whose curve is easing::fn(t).
#define ENGINE_DECLARE_EASE(Name)                                                                            \
    class Name : public ActionEase {                                                                         \
    public:                                                                                                  \
        static std::shared_ptr<Name> create(std::shared_ptr<ActionInterval> inner);                          \
        double ease(double t) const override;                                                                \
                                                                                                             \
    protected:                                                                                               \
        using ActionEase::ActionEase;                                                                        \
        std::shared_ptr<ActionEase> remake(std::shared_ptr<ActionInterval> inner) const override;            \
    };

ENGINE_DECLARE_EASE(EaseBackIn)
ENGINE_DECLARE_EASE(EaseBackOut)
ENGINE_DECLARE_EASE(EaseBackInOut)
ENGINE_DECLARE_EASE(EaseSineIn)
ENGINE_DECLARE_EASE(EaseSineOut)
ENGINE_DECLARE_EASE(EaseSineInOut)
ENGINE_DECLARE_EASE(EaseExponentialIn)
ENGINE_DECLARE_EASE(EaseExponentialOut)
ENGINE_DECLARE_EASE(EaseExponentialInOut)
#undef ENGINE_DECLARE_EASE

// Elastic eases take a period (default 0.3).
class EaseElastic : public ActionEase {
public:
    double getPeriod() const { return period_; }

protected:
    EaseElastic(std::shared_ptr<ActionInterval> inner, double period)
        : ActionEase(std::move(inner))
        , period_(period) {}
    double period_;
};

#define ENGINE_DECLARE_ELASTIC(Name)                                                                         \
    class Name : public EaseElastic {                                                                        \
    public:                                                                                                  \
        static std::shared_ptr<Name> create(std::shared_ptr<ActionInterval> inner, double period = 0.3);     \
        double ease(double t) const override;                                                                \
                                                                                                             \
    protected:                                                                                               \
        using EaseElastic::EaseElastic;                                                                      \
        std::shared_ptr<ActionEase> remake(std::shared_ptr<ActionInterval> inner) const override;            \
    };

ENGINE_DECLARE_ELASTIC(EaseElasticIn)
ENGINE_DECLARE_ELASTIC(EaseElasticOut)
ENGINE_DECLARE_ELASTIC(EaseElasticInOut)
#undef ENGINE_DECLARE_ELASTIC

} // namespace engine

/*
 * Works out how far a scene change has come, from elapsed and total microseconds, and builds the
 * fade variant.
 */
#include "engine/Transition.h"

#include "engine/Clock.h"

#include <algorithm>

namespace engine {

TransitionScene::TransitionScene(double duration, std::shared_ptr<Scene> scene)
    : in_(std::move(scene))
    , durationUs_(duration > 0 ? Clock::toMicros(duration) : 0) {}

// A duration of zero or less is stored as 0 and counts as finished, which also avoids dividing by
// 0.
double TransitionScene::getProgress() const {
    if (durationUs_ == 0) {
        return 1.0;
    }
    return std::min(1.0, static_cast<double>(elapsedUs_) / static_cast<double>(durationUs_));
}

std::shared_ptr<TransitionFade> TransitionFade::create(double duration, std::shared_ptr<Scene> scene,
                                                       Color3B color) {
    if (!scene) {
        return nullptr;
    }
    // make_shared cannot reach the protected constructor.
    return std::shared_ptr<TransitionFade>(new TransitionFade(duration, std::move(scene), color));
}

} // namespace engine

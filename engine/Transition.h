#pragma once

#include "engine/Scene.h"

#include <cstdint>
#include <memory>

namespace engine {

// A scene change that takes time: Director::replaceScene(TransitionFade::create(t, scene)). The
// transition itself never enters the tree; while it runs the Director's running scene is the
// incoming one and the outgoing scene is still running underneath. Transitions advance in the action
// pass, also while the director is paused.
class TransitionScene : public Scene {
public:
    const std::shared_ptr<Scene>& getInScene() const { return in_; }
    double getDuration() const { return static_cast<double>(durationUs_) / 1e6; }
    // 0 at the start, 1 at the end.
    double getProgress() const;

protected:
    TransitionScene(double duration, std::shared_ptr<Scene> scene);

private:
    friend class Director;
    std::shared_ptr<Scene> in_;
    std::shared_ptr<Scene> out_;
    int64_t durationUs_ = 0;
    int64_t elapsedUs_ = 0;
    bool fresh_ = true;
};

// Fades the old scene out through a colour (black by default) and the new one in.
class TransitionFade : public TransitionScene {
public:
    static std::shared_ptr<TransitionFade> create(double duration, std::shared_ptr<Scene> scene,
                                                  Color3B color = Color3B::black());
    Color3B getFadeColor() const { return fadeColor_; }

protected:
    TransitionFade(double duration, std::shared_ptr<Scene> scene, Color3B color)
        : TransitionScene(duration, std::move(scene))
        , fadeColor_(color) {}

private:
    Color3B fadeColor_;
};

} // namespace engine

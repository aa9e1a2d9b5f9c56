#pragma once

#include "engine/Scene.h"

#include <memory>

namespace engine {
class EventListenerTouchOneByOne;
}

namespace client {

// The newcomer popup: a first panel "bg" with a close button "closebt" and a go button "go_btn", and a
// second panel "orderLayer" that the go button shows in its place (layout "popView/xinshouLayer.csb").
// The layer is dimmed black at alpha 125 and swallows every touch until it starts to leave. Nothing
// of this client opens it; an owner adds it over a scene and removes it.
class FirstgameLayer : public engine::LayerColor {
public:
    using Ptr = std::shared_ptr<FirstgameLayer>;

    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.FirstgameLayer";
    static constexpr const char* kLayoutFile = "popView/xinshouLayer.csb";

    // Null when the layout does not load.
    static Ptr create(const std::shared_ptr<engine::Node>& owner);

    std::weak_ptr<engine::Node> _scene;

protected:
    void onExitTransitionStart() override;

private:
    bool build();

    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::EventListenerTouchOneByOne> listener_;
};

} // namespace client

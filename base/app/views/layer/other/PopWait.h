#pragma once

#include "engine/Scene.h"

#include <memory>
#include <optional>
#include <string>

namespace engine {
class EventListenerTouchOneByOne;
}

namespace base {

// The full-screen waiting layer: it swallows every touch until it is dismissed.
//
// The launcher copy is black at alpha 125 with the launcher's spinner turning at the centre, or fully
// transparent without the spinner. The client copy is a plain layer holding, above everything, the
// loading overlay that the client package makes (client/app/views/layer/other/PopWait.h).
class PopWait : public engine::LayerColor {
public:
    // The launcher copy.
    static std::shared_ptr<PopWait> create(bool transparent = false);
    // The client copy: a plain layer with the overlay at z MAX_INT.
    static std::shared_ptr<PopWait> createWithOverlay(std::shared_ptr<engine::Node> overlay);

    // Adds the layer to the parent and returns it; the text is not shown.
    std::shared_ptr<PopWait> show(engine::Node* parent,
                                  const std::optional<std::string>& text = std::nullopt);
    // True until dismissed.
    bool isShow() const { return !_dismiss; }
    // Only the first call acts: the layer goes at its next action step.
    void dismiss();

    bool _dismiss = false;

private:
    void swallowTouches();
    std::shared_ptr<engine::EventListenerTouchOneByOne> listener_;
};

} // namespace base

#pragma once

#include "engine/Action.h"

#include <cstdint>
#include <memory>

namespace engine {

// A node that plays something over engine time (armatures, skeletons) implements this; its playback
// then runs in the action pass under the action rules: only while the node runs and the director is
// not paused, discarded at the node's cleanup (and by stopAllActions on the node).
class PlaybackTarget {
public:
    virtual ~PlaybackTarget() = default;
    // Moves the playback on by dtUs (0 on the first update); false once it has nothing more to play.
    virtual bool advancePlayback(int64_t dtUs) = 0;
};

// The action that drives a PlaybackTarget; it ends when the target says so.
class PlaybackAction : public Action {
public:
    static std::shared_ptr<PlaybackAction> create();
    void startWithTarget(Node* target) override;
    int64_t step(int64_t dtUs) override;
    std::shared_ptr<Action> clone() const override { return create(); }

private:
    PlaybackAction() = default;
    PlaybackTarget* playback_ = nullptr;
};

} // namespace engine

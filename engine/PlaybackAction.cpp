/*
 * Runs a node's own playback as an action: starting finds the node's PlaybackTarget side, and each
 * step advances it until it reports the end.
 */
#include "engine/PlaybackAction.h"

#include "engine/Node.h"

namespace engine {

std::shared_ptr<PlaybackAction> PlaybackAction::create() {
    return std::shared_ptr<PlaybackAction>(new PlaybackAction());
}

void PlaybackAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    // Null for a node that is no PlaybackTarget; step then finishes at once.
    playback_ = dynamic_cast<PlaybackTarget*>(target);
}

int64_t PlaybackAction::step(int64_t dtUs) {
    if (!playback_ || !playback_->advancePlayback(dtUs)) {
        setDone(true);
        return 0;
    }
    return kRunning;
}

} // namespace engine

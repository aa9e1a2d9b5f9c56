/*
 * Maps handler ids to functions under one mutex. An answer takes its function out of the map and
 * posts it with the text to engine::Completions, so the function does not run inside answer().
 */
#include "host/Callbacks.h"

#include "engine/Completions.h"
#include "engine/Guard.h"
#include "engine/Log.h"

#include <string>

namespace host {

Callbacks& Callbacks::instance() {
    static Callbacks callbacks;
    return callbacks;
}

Callback Callbacks::add(Function fn) {
    std::lock_guard lock(mutex_);
    const HandlerId id = next_++;
    pending_.emplace(id, std::move(fn));
    return Callback{id};
}

bool Callbacks::answer(HandlerId id, std::string text) {
    // Finding and erasing under one lock lets just one of two simultaneous answers get the
    // function. The lock ends before the post.
    Function fn;
    {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(id);
        if (it == pending_.end()) {
            engine::log(engine::LogLevel::Warn, "host answer for unknown or already answered handler " +
                                                    std::to_string(id) + " dropped");
            return false;
        }
        fn = std::move(it->second);
        pending_.erase(it);
    }
    engine::Completions::instance().post([fn = std::move(fn), text = std::move(text)] {
        // An empty function may be registered: its answer still counts as queued, but calls
        // nothing.
        if (fn) {
            engine::guarded("host callback", [&] { fn(text); });
        }
    });
    return true;
}

void Callbacks::release(HandlerId id) {
    std::lock_guard lock(mutex_);
    // Erasing an unknown id does nothing, so releasing twice is harmless.
    pending_.erase(id);
}

bool Callbacks::isPending(HandlerId id) const {
    std::lock_guard lock(mutex_);
    return pending_.contains(id);
}

size_t Callbacks::pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

void Callbacks::clear() {
    std::lock_guard lock(mutex_);
    pending_.clear();
}

} // namespace host

#pragma once

#include "host/Bridge.h"

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace host {

// The registry of callback handler ids that the bridges hand to the host. The host answers an id once
// with one text: the answer is queued for the main thread (engine::Completions) and the id released.
// A repeated answer, or one for an id that was never registered or was released, is logged and
// dropped. Ids are never reused, so a late answer cannot reach a newer callback.
class Callbacks {
public:
    using Function = std::function<void(const std::string& text)>;

    static Callbacks& instance();

    Callback add(Function fn);

    // Thread-safe. True when the answer was queued.
    bool answer(HandlerId id, std::string text);

    // Forgets an id without answering it (a call that failed, a shutdown).
    void release(HandlerId id);

    bool isPending(HandlerId id) const;
    size_t pendingCount() const;

    // Forgets every id (tests and restarts). Ids keep counting up.
    void clear();

private:
    Callbacks() = default;

    mutable std::mutex mutex_;
    std::unordered_map<HandlerId, Function> pending_;
    HandlerId next_ = 1;
};

} // namespace host

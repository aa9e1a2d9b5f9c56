/*
 * Carries functions from worker threads to the main thread. One mutex guards the queue and the
 * pollers, and run() holds it just long enough to take them out. The functions are called
 * unlocked, so they may post or change the pollers themselves.
 */
#include "engine/Completions.h"

#include "engine/Guard.h"

#include <algorithm>

namespace engine {

Completions& Completions::instance() {
    static Completions completions;
    return completions;
}

void Completions::post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(fn));
    }
    cv_.notify_all();
}

Completions::PollerId Completions::addPoller(std::function<void()> poll) {
    std::lock_guard lock(mutex_);
    const PollerId id = nextPoller_++;
    pollers_.push_back({id, std::move(poll)});
    return id;
}

void Completions::removePoller(PollerId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(pollers_, [id](const Poller& p) { return p.id == id; });
}

void Completions::run() {
    phases_.fetch_add(1, std::memory_order_relaxed);
    std::vector<Poller> pollers;
    {
        std::lock_guard lock(mutex_);
        // Works on a copy, so a poller removed by another during this phase may still run once
        // more.
        pollers = pollers_;
    }
    for (auto& p : pollers) {
        guarded("completion poller", p.fn);
    }

    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Taken after the pollers have run, so what they post runs in this phase, while what the
        // batch posts waits for the next.
        batch.swap(queue_);
    }
    for (auto& fn : batch) {
        guarded("completion", fn);
    }
}

bool Completions::waitForWork(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The condition covers spurious wake-ups and work posted before the wait began. False means
    // the time-out passed with an empty queue.
    return cv_.wait_for(lock, timeout, [this] { return !queue_.empty(); });
}

size_t Completions::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void Completions::clear() {
    std::lock_guard lock(mutex_);
    queue_.clear();
    pollers_.clear();
}

} // namespace engine

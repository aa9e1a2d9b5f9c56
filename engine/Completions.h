#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// The main-thread queue of I/O completions. Worker threads (sockets, HTTP, downloads, unpacking,
// image loads, host callbacks) post a function here; Director::step runs them on the main thread in
// arrival order during its completion phase. Client code therefore never runs on a worker thread.
class Completions {
public:
    static Completions& instance();

    // Thread-safe. The function runs on the main thread during a later completion phase.
    void post(std::function<void()> fn);

    // Main-thread pumps run at the start of each completion phase, before the posted functions
    // (for sources that must be polled rather than posting on their own).
    using PollerId = uint64_t;
    PollerId addPoller(std::function<void()> poll);
    void removePoller(PollerId id);

    // The completion phase: runs the pollers, then every function posted before this call began, in
    // arrival order. Functions posted while it runs wait for the next phase. Exceptions are caught and
    // logged, so one faulty completion does not stop the others.
    void run();

    // Blocks the calling (main) thread until something is posted or the wall-clock time-out passes,
    // without touching engine time. Tests use it to wait for real I/O between virtual steps.
    bool waitForWork(std::chrono::milliseconds timeout);

    size_t pending() const;

    // How many completion phases have begun. Thread-safe; work done on the main thread between two
    // phases sees one value (a socket sends the first frame of such a turn at once, the rest together).
    uint64_t phase() const { return phases_.load(std::memory_order_relaxed); }

    // Drops every queued function and poller (tests and restarts).
    void clear();

private:
    Completions() = default;

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    struct Poller {
        PollerId id;
        std::function<void()> fn;
    };
    std::vector<Poller> pollers_;
    PollerId nextPoller_ = 1;
    std::atomic<uint64_t> phases_{0};
};

} // namespace engine

/*
 * Runs timers, each on its own microsecond time line. An entry sits both in a vector, which gives
 * the firing order, and in a table by handle. Removing a single timer only marks it; compact drops
 * it from the vector later, so update can walk by index while callbacks add and remove timers.
 * beginStep has to run before update in a step, or new entries stay unarmed.
 */
#include "engine/Scheduler.h"

#include "engine/Clock.h"
#include "engine/Guard.h"
#include "engine/Node.h"

#include <algorithm>

namespace engine {
namespace {
int64_t toUs(double seconds) {
    // Negative and NaN values become 0 too, which makes the entry due in the first step that
    // counts for it.
    return seconds > 0 ? Clock::toMicros(seconds) : 0;
}
} // namespace

std::shared_ptr<ScheduleEntry> Scheduler::add(std::function<void(double)> fn, int64_t intervalUs,
                                              int64_t firstDueUs, unsigned repeat, bool paused) {
    auto e = std::make_shared<ScheduleEntry>();
    e->id = nextId_++;
    e->fn = std::move(fn);
    e->intervalUs = intervalUs;
    e->dueUs = firstDueUs;
    e->remaining = repeat;
    e->paused = paused;
    // An entry added in step 5 gets 6, so update skips it until beginStep has counted once more.
    e->armedFromStep = stepSerial_ + 1;
    entries_.push_back(e);
    byId_.emplace(e->id, e);
    return e;
}

ScheduleHandle Scheduler::schedule(std::function<void(double)> fn, double interval, bool paused,
                                   unsigned repeat) {
    const int64_t i = toUs(interval);
    return add(std::move(fn), i, i, repeat, paused)->id;
}

ScheduleHandle Scheduler::scheduleOnce(std::function<void(double)> fn, double delay) {
    const int64_t d = toUs(delay);
    return add(std::move(fn), d, d, 1, false)->id;
}

std::shared_ptr<ScheduleEntry> Scheduler::addNodeEntry(Node* node, std::function<void(double)> fn,
                                                       double interval, unsigned repeat, double delay,
                                                       std::string key, bool isUpdate) {
    const int64_t i = toUs(interval);
    // The delay replaces the first interval rather than adding to it: interval 2 s with delay 0.5
    // s is due at 0.5 s, then at 2.5 s.
    auto e = add(std::move(fn), i, delay > 0 ? toUs(delay) : i, repeat, false);
    e->node = node;
    e->key = std::move(key);
    e->isUpdate = isUpdate;
    return e;
}

void Scheduler::unschedule(ScheduleHandle handle) {
    const auto it = byId_.find(handle);
    if (it == byId_.end()) {
        return;
    }
    it->second->removed = true;
    byId_.erase(it);
    dirty_ = true;
    // Erasing during update would shift the indices its loop uses, so then the compaction waits
    // for the loop's end.
    if (!inUpdate_) {
        compact();
    }
}

bool Scheduler::isScheduled(ScheduleHandle handle) const {
    // Entries dropped by their node stay in the table until the next compaction.
    const auto it = byId_.find(handle);
    return it != byId_.end() && !it->second->removed;
}

void Scheduler::setPaused(ScheduleHandle handle, bool paused) {
    if (const auto it = byId_.find(handle); it != byId_.end()) {
        // localUs stands still while paused, so the entry resumes with the wait it had left.
        it->second->paused = paused;
    }
}

void Scheduler::update(int64_t dtUs) {
    inUpdate_ = true;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count && i < entries_.size(); ++i) { // clear() may run inside a callback
        // A copy of the pointer, so the entry outlives a clear() made by its own callback.
        const std::shared_ptr<ScheduleEntry> e = entries_[i];
        if (e->removed) {
            dirty_ = true; // possibly dropped by its node, which does not call in here
            continue;
        }
        if (e->paused || e->armedFromStep > stepSerial_) {
            continue;
        }
        std::shared_ptr<Node> keep;
        if (e->node) {
            if (!e->node->isRunning()) {
                continue;
            }
            // Holds the node through the callback, which may drop the last other reference to it.
            keep = e->node->weak_from_this().lock();
            if (!keep) {
                continue;
            }
        }
        e->localUs += dtUs;
        if (e->localUs < e->dueUs) {
            continue;
        }
        const int64_t next = e->dueUs + e->intervalUs;
        // With a 1 s interval and due at 1 s, firing at 1.2 s sets 2 s. Firing at 2.5 s is already
        // past that and sets 3.5 s, so missed firings are not made up.
        e->dueUs = e->localUs > next ? e->localUs + e->intervalUs : next;
        const double dt = static_cast<double>(e->localUs - e->lastFireUs) / 1e6;
        e->lastFireUs = e->localUs;
        if (e->remaining > 0 && --e->remaining == 0) {
            // The last firing: gone before the call, so the callback may schedule afresh.
            e->removed = true;
            byId_.erase(e->id);
            dirty_ = true;
        }
        guarded("scheduler", [&] { e->fn(dt); });
    }
    inUpdate_ = false;
    compact();
}

void Scheduler::compact() {
    if (!dirty_) {
        return;
    }
    dirty_ = false;
    std::erase_if(entries_, [this](const std::shared_ptr<ScheduleEntry>& e) {
        if (!e->removed) {
            return false;
        }
        if (const auto it = byId_.find(e->id); it != byId_.end() && it->second == e) {
            byId_.erase(it);
        }
        return true;
    });
}

void Scheduler::clear() {
    for (auto& e : entries_) {
        e->removed = true;
    }
    entries_.clear();
    byId_.clear();
    dirty_ = false;
}

} // namespace engine

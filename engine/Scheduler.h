#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Node;

using ScheduleHandle = uint64_t;

// One scheduler entry; opaque outside the scheduler (nodes keep theirs to drop them at cleanup).
struct ScheduleEntry {
    ScheduleHandle id = 0;
    std::function<void(double)> fn;
    int64_t intervalUs = 0;
    int64_t localUs = 0; // time this entry has been active
    int64_t dueUs = 0;   // next due time on the entry's own time line
    int64_t lastFireUs = 0;
    unsigned remaining = 0; // firings left; 0 = forever
    uint64_t armedFromStep = 0;
    bool paused = false;
    bool removed = false;
    Node* node = nullptr; // owner of a node entry
    std::string key;      // key of a node timer; empty for a node's update
    bool isUpdate = false;
};

// Timers driven by the director's scheduler phase. Entries fire in registration order.
//
// Timing: interval 0 fires every step. Interval i fires in the first step at least i after the last
// due time; the next due time is that plus i (no drift), or now + i when more than one interval behind.
// At most one firing per step, and dt is the time since the last firing (or since registration).
// Time only counts while the entry is active: not while the director is paused, nor while a node
// entry's node is not running. An entry added during a step fires in the next step at the earliest;
// one removed during a step does not fire later in it.
class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // A global entry: belongs to no node and lives until unscheduled. repeat 0 fires forever;
    // otherwise the entry removes itself after that many firings.
    ScheduleHandle schedule(std::function<void(double)> fn, double interval, bool paused = false,
                            unsigned repeat = 0);
    // Fires once, delay seconds from now.
    ScheduleHandle scheduleOnce(std::function<void(double)> fn, double delay);
    // Idempotent; safe from any callback, including the entry's own.
    void unschedule(ScheduleHandle handle);
    bool isScheduled(ScheduleHandle handle) const;
    void setPaused(ScheduleHandle handle, bool paused);

    // Node entries (Node::schedule, Node::scheduleUpdate are the usual way).
    std::shared_ptr<ScheduleEntry> addNodeEntry(Node* node, std::function<void(double)> fn, double interval,
                                                unsigned repeat, double delay, std::string key,
                                                bool isUpdate);

    // Director hooks: a step begins (counts steps for the "next step at the earliest" rule), and the
    // scheduler phase of an unpaused step.
    void beginStep() { ++stepSerial_; }
    void update(int64_t dtUs);

    // Drops every entry (tests and restarts).
    void clear();
    size_t size() const { return entries_.size(); }

private:
    std::shared_ptr<ScheduleEntry> add(std::function<void(double)> fn, int64_t intervalUs, int64_t firstDueUs,
                                       unsigned repeat, bool paused);
    void compact();

    std::vector<std::shared_ptr<ScheduleEntry>> entries_;
    std::unordered_map<ScheduleHandle, std::shared_ptr<ScheduleEntry>> byId_;
    ScheduleHandle nextId_ = 1;
    uint64_t stepSerial_ = 0;
    bool inUpdate_ = false;
    bool dirty_ = false;
};

} // namespace engine

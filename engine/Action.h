#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Node;

// Base of everything that runs in the director's action pass: the actions and eases, and the
// layout-file timelines and armature playback built on top of them.
//
// Time is counted in integer microseconds of engine time, so one long step ends an action exactly as
// many short steps would. The pass calls startWithTarget() and then step(0) on an action's first
// update (it reads its start values), and step(dt) in every later pass. step() returns the part of dt
// left over once the action has completed, or kRunning while it goes on; composites pass the left-over
// time on to their next item.
//
// To write a new action: derive from ActionInterval (override update(t) for t in [0, 1]) or
// ActionInstant (override execute()), or from Action itself for open-ended actions (override step()).
// Every action implements clone(), a fresh copy of its parameters.
class Action : public std::enable_shared_from_this<Action> {
public:
    static constexpr int kInvalidTag = -1;
    static constexpr int64_t kRunning = -1;

    Action() = default;
    virtual ~Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    // The node the action acts on (set by startWithTarget).
    Node* getTarget() const { return target_; }
    // The node whose action list holds this action while it is scheduled.
    Node* getOwner() const { return owner_; }

    // Begins (or, inside a repeat, begins again) on the target: resets the action's own progress.
    virtual void startWithTarget(Node* target);
    virtual int64_t step(int64_t dtUs) = 0;
    virtual std::shared_ptr<Action> clone() const = 0;

    // Stops the action (and everything inside it) where it is; it is not updated again and its
    // pending callbacks never run. Node::stopAction is the usual way to call it.
    virtual void stop();
    bool isStopped() const { return stopped_; }
    bool isDone() const { return done_; }
    // Scheduled on a node and neither done nor stopped.
    bool isActive() const { return owner_ != nullptr && !done_ && !stopped_; }

protected:
    void setDone(bool done) { done_ = done; }

    Node* target_ = nullptr;

private:
    friend class Node;
    friend class ActionManager;

    Node* owner_ = nullptr;
    int tag_ = kInvalidTag;
    bool started_ = false;
    bool queued_ = false; // has a slot in the action pass's list
    bool done_ = false;
    bool stopped_ = false;
};

// An action with a known duration; the items of sequences, spawns and repeats.
class FiniteTimeAction : public Action {
public:
    double getDuration() const { return static_cast<double>(durationUs_) / 1e6; }
    int64_t getDurationUs() const { return durationUs_; }

    // Moves the action to fraction t of its duration (0 = start, 1 = end). Leaves interpolate; eases
    // call it with the eased fraction, which may leave [0, 1] for elastic and back curves.
    virtual void update(double t) = 0;

protected:
    explicit FiniteTimeAction(double durationSeconds);
    void setDurationUs(int64_t us) { durationUs_ = us; }

private:
    int64_t durationUs_ = 0;
};

// Runs over its duration; elapsed time accumulates, update() gets the fraction, the last update is 1.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    int64_t step(int64_t dtUs) override;
    int64_t getElapsedUs() const { return elapsedUs_; }

protected:
    explicit ActionInterval(double durationSeconds)
        : FiniteTimeAction(durationSeconds) {}

private:
    int64_t elapsedUs_ = 0;
};

// Completes on its first update, taking no time.
class ActionInstant : public FiniteTimeAction {
public:
    int64_t step(int64_t dtUs) override;
    void update(double t) override;

protected:
    ActionInstant()
        : FiniteTimeAction(0) {}
    virtual void execute() = 0;
};

// The action pass: every scheduled action in global start order. Owned by the Director.
class ActionManager {
public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // One pass. Actions scheduled during the pass start in the next one; an action stopped during
    // the pass is not updated later in it.
    void update(int64_t dtUs);
    // Drops every action (tests and restarts).
    void clear();
    size_t size() const { return running_.size(); }

private:
    friend class Node;
    void add(std::shared_ptr<Action> action);
    void compact();

    std::vector<std::shared_ptr<Action>> running_;
    bool inPass_ = false;
};

} // namespace engine

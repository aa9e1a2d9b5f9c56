/*
 * Runs the engine's scheduled actions and gives intervals and instants their timing.
 * ActionManager::update() walks the list once per pass, starts or steps each active action whose
 * node is running, and detaches those that finish. Slots are emptied or marked during the pass and
 * erased by compact() at its end, so indexes stay valid while callbacks add or stop actions.
 */
#include "engine/Action.h"

#include "engine/Clock.h"
#include "engine/Node.h"

#include <algorithm>

namespace engine {

void Action::startWithTarget(Node* target) {
    target_ = target;
    // Only done_ is cleared, so a repeat can run the same object again while a stop still holds.
    done_ = false;
}

void Action::stop() {
    stopped_ = true;
}

FiniteTimeAction::FiniteTimeAction(double durationSeconds)
    : durationUs_(durationSeconds > 0 ? Clock::toMicros(durationSeconds) : 0) {}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsedUs_ = 0;
}

int64_t ActionInterval::step(int64_t dtUs) {
    elapsedUs_ += dtUs;
    const int64_t duration = getDurationUs();
    // With 1,000,000 us to run, 980,000 elapsed and a step of 50,000, this returns 30,000. A zero
    // duration also ends here, before the division below.
    if (elapsedUs_ >= duration) {
        update(1.0);
        setDone(true);
        return elapsedUs_ - duration;
    }
    update(static_cast<double>(elapsedUs_) / static_cast<double>(duration));
    return kRunning;
}

int64_t ActionInstant::step(int64_t dtUs) {
    if (!isDone()) {
        // Marked done first, so a callback that reaches this action again cannot execute it twice.
        setDone(true);
        execute();
    }
    return dtUs;
}

void ActionInstant::update(double t) {
    if (t >= 1.0 && !isDone()) {
        setDone(true);
        execute();
    }
}

void ActionManager::add(std::shared_ptr<Action> action) {
    if (action->queued_) {
        // Stopped or finished and run again before its old slot went: the old slot must not run it too.
        for (auto& slot : running_) {
            if (slot == action) {
                slot = nullptr;
            }
        }
    }
    action->queued_ = true;
    running_.push_back(std::move(action));
}

void ActionManager::update(int64_t dtUs) {
    inPass_ = true;
    // Fixed before the loop, so actions added by callbacks wait for the next pass.
    const size_t count = running_.size();
    for (size_t i = 0; i < count && i < running_.size(); ++i) { // clear() may run inside a callback
        std::shared_ptr<Action> action = running_[i];
        if (!action || !action->isActive()) {
            continue;
        }
        Node* owner = action->owner_;
        if (!owner->isRunning()) {
            continue; // waits until its node (re-)enters
        }
        // Keeps the node alive while its action runs, even if a callback removes it from the tree.
        const std::shared_ptr<Node> keep = owner->weak_from_this().lock();
        if (!keep) {
            continue;
        }
        int64_t left = Action::kRunning;
        if (!action->started_) {
            action->started_ = true;
            action->startWithTarget(owner);
            left = action->step(0);
        } else {
            left = action->step(dtUs);
        }
        // A callback may have stopped the action or moved it to another node; then it is no longer
        // this owner's to forget.
        if (left != Action::kRunning && !action->isStopped() && action->owner_ == owner) {
            owner->forgetAction(action.get());
            action->owner_ = nullptr;
        }
    }
    inPass_ = false;
    compact();
}

void ActionManager::compact() {
    std::erase_if(running_, [](const std::shared_ptr<Action>& a) {
        if (a && a->isActive()) {
            return false;
        }
        if (a) {
            a->queued_ = false;
        }
        return true;
    });
}

void ActionManager::clear() {
    for (auto& a : running_) {
        if (a) {
            a->stopped_ = true;
            a->queued_ = false;
        }
    }
    running_.clear();
}

} // namespace engine

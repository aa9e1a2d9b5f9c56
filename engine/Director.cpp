/*
 * Drives the program frame by frame. Manual steps, advance() and the real-time loop all end in
 * stepUs, which moves the clock, changes scenes, runs completions, updates the scheduler and
 * actions, moves the transition on and then delivers input. Scene replacements, touches, keys and
 * exit requests are merely recorded when they are made and take effect inside a step, so the code
 * that asks for them is not torn down while it runs. During a transition running_ is already the
 * incoming scene, and the transition holds the outgoing one.
 */
#include "engine/Director.h"

#include "engine/Clock.h"
#include "engine/Completions.h"
#include "engine/Guard.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Transition.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace engine {

Director& Director::getInstance() {
    static Director director;
    return director;
}

Director::Director() = default;

Director::~Director() {
    // Scenes go first, while the parts their nodes refer to still exist.
    transition_.reset();
    pending_.reset();
    running_.reset();
}

void Director::reset() {
    auto abandon = [](const std::shared_ptr<Scene>& scene) {
        if (scene) {
            scene->abandonTree();
        }
    };
    // Moving the scenes into locals clears the members at once but keeps the trees alive until the
    // function returns, after the scheduler, actions and dispatcher have been cleared. The pending
    // scene is not abandoned, because the director has not entered it yet.
    std::shared_ptr<TransitionScene> transition = std::move(transition_);
    std::shared_ptr<Scene> running = std::move(running_);
    std::shared_ptr<Scene> pending = std::move(pending_);
    if (transition) {
        abandon(transition->out_);
    }
    abandon(running);
    scheduler_.clear();
    actions_.clear();
    dispatcher_.clear();

    paused_ = false;
    frames_ = 0;
    endRequested_ = false;
    exitHandled_ = false;
    exitCode_ = 0;
    exitHandler_ = nullptr;
    designSize_ = visibleSize_ = frameSize_ = kDesignSize;
    displayStats_ = false;
    platform_ = TargetPlatform::Linux;
}

// ---- Scenes ------------------------------------------------------------------------------------

void Director::runWithScene(std::shared_ptr<Scene> scene) {
    if (!scene) {
        log(LogLevel::Error, "runWithScene without a scene");
        return;
    }
    // Only a plain first scene enters at once. With a scene already running or pending, or with a
    // transition, the change waits for the next step.
    if (running_ || pending_ || dynamic_cast<TransitionScene*>(scene.get())) {
        replaceScene(std::move(scene));
        return;
    }
    running_ = scene;
    scene->enterTree();
    scene->finishEnterTransition();
}

void Director::replaceScene(std::shared_ptr<Scene> scene) {
    if (!scene) {
        log(LogLevel::Error, "replaceScene without a scene");
        return;
    }
    // A second call before the next step overwrites the first, whose scene is then never entered
    // by the director.
    pending_ = std::move(scene);
}

const std::shared_ptr<Scene>& Director::getOutgoingScene() const {
    // Gives the returned reference something lasting to refer to when no transition runs.
    static const std::shared_ptr<Scene> kNone;
    return transition_ ? transition_->out_ : kNone;
}

void Director::applyPendingScene() {
    if (!pending_) {
        return;
    }
    // Emptied before any scene code runs, so a replaceScene made while scenes leave or enter is
    // kept for the next step.
    std::shared_ptr<Scene> next = std::move(pending_);
    if (transition_) {
        finishTransition(); // a new change completes the running one first
    }
    if (auto transition = std::dynamic_pointer_cast<TransitionScene>(next)) {
        startTransition(std::move(transition));
        return;
    }
    if (next == running_) {
        log(LogLevel::Warn, "replaceScene with the running scene ignored");
        return;
    }
    std::shared_ptr<Scene> old = running_; // stays the running scene while it leaves
    if (old) {
        old->startExitTransition();
        old->exitTree();
        old->cleanupTree();
    }
    running_ = next;
    next->enterTree();
    next->finishEnterTransition();
    // `old` is released here, after its cleanup.
}

void Director::startTransition(std::shared_ptr<TransitionScene> transition) {
    const std::shared_ptr<Scene> incoming = transition->in_;
    // Refused before any state changes, so the running scene simply stays.
    if (!incoming || incoming == running_) {
        log(LogLevel::Warn, "transition to the running scene ignored");
        return;
    }
    transition->out_ = running_;
    transition->elapsedUs_ = 0;
    transition->fresh_ = true;
    transition_ = transition;
    // The touch is cancelled while running_ is still the outgoing scene.
    dispatcher_.cancelActiveTouch();
    if (transition->out_) {
        transition->out_->startExitTransition();
    }
    // The incoming scene enters now, but its finishEnterTransition waits for finishTransition.
    // Until then both scenes are in place.
    running_ = incoming;
    incoming->enterTree();
}

void Director::updateTransition(int64_t dtUs) {
    if (!transition_) {
        return;
    }
    // The transition began earlier in this same step, so this step's time does not count for it.
    // With a duration of 500000 and steps of 20000, the 26th update ends it; a duration of 0 ends
    // it in its first step.
    if (transition_->fresh_) {
        transition_->fresh_ = false; // its first update, like an action's, has elapsed 0
    } else {
        transition_->elapsedUs_ += dtUs;
    }
    if (transition_->elapsedUs_ >= transition_->durationUs_) {
        finishTransition();
    }
}

void Director::finishTransition() {
    // Emptied first, so that a nested call from the outgoing scene's exit code returns at once.
    std::shared_ptr<TransitionScene> transition = std::move(transition_);
    if (!transition) {
        return;
    }
    transition->elapsedUs_ = transition->durationUs_;
    std::shared_ptr<Scene> old = std::move(transition->out_);
    if (old) {
        old->exitTree();
        old->cleanupTree();
        old.reset(); // released after its cleanup
    }
    // Exit code may have changed running_, for example through reset(), so the incoming scene is
    // told only if it is still the running one.
    if (transition->in_ == running_) {
        running_->finishEnterTransition();
    }
}

// ---- Time --------------------------------------------------------------------------------------

void Director::step(double dtSeconds) {
    stepUs(Clock::toMicros(dtSeconds));
}

void Director::stepUs(int64_t dtUs) {
    dtUs = std::max<int64_t>(dtUs, 0);
    ++frames_;
    // The clock moves first, so everything later in the step reads the new time.
    Clock::instance().advance(dtUs);
    scheduler_.beginStep();
    applyPendingScene();
    Completions::instance().run();
    // Pausing holds back just the scheduler and the actions; the clock, scene changes,
    // completions, transitions and input go on.
    if (!paused_) {
        scheduler_.update(dtUs);
        actions_.update(dtUs);
    }
    updateTransition(dtUs);
    // Comes after updateTransition, so the flag is already false for input in the step that ends a
    // transition.
    dispatcher_.processQueuedInput(transition_ != nullptr);

    if (endRequested_ && !exitHandled_) {
        // Set before the call, so the handler runs once until reset(), even if stepping continues.
        exitHandled_ = true;
        if (exitHandler_) {
            guarded("exit handler", [&] { exitHandler_(exitCode_); });
        }
    }
}

void Director::advance(double seconds, double frame) {
    int64_t left = Clock::toMicros(seconds);
    // At least 1 µs, because a zero frame would never use up the remaining time.
    const int64_t frameUs = std::max<int64_t>(Clock::toMicros(frame), 1);
    while (left > 0) {
        // The last step is cut to fit: 0.05 s with frames of 0.02 s gives 20000, 20000 and 10000.
        const int64_t dt = std::min(left, frameUs);
        stepUs(dt);
        left -= dt;
    }
}

int Director::runLoop(std::optional<double> seconds, const std::function<void()>& afterStep) {
    Clock& clock = Clock::instance();
    if (clock.mode() != Clock::Mode::Real) {
        clock.reset(Clock::Mode::Real);
    }
    using steady = std::chrono::steady_clock;
    const auto frame = std::chrono::microseconds(Clock::toMicros(kFrameSeconds));
    const auto start = steady::now();
    auto last = start;
    auto deadline = start;
    // A step of zero length applies a pending scene and queued input before the first sleep.
    stepUs(0);
    if (afterStep) {
        afterStep();
    }
    while (!endRequested_) {
        if (seconds && steady::now() - start >= std::chrono::microseconds(Clock::toMicros(*seconds))) {
            break;
        }
        // Counted from the previous deadline, not from now, so a late wake-up does not delay every
        // later frame.
        deadline += frame;
        std::this_thread::sleep_until(deadline);
        const auto now = steady::now();
        if (now - deadline > frame * 10) {
            deadline = now; // far behind (a stall): do not try to catch up frame by frame
        }
        // Steps by the measured time, not the nominal frame, so engine time follows the steady
        // clock even after a stall.
        stepUs(std::chrono::duration_cast<std::chrono::microseconds>(now - last).count());
        last = now;
        if (afterStep && !endRequested_) {
            afterStep();
        }
    }
    return endRequested_ ? exitCode_ : 0;
}

// ---- Exit --------------------------------------------------------------------------------------

void Director::end(int code) {
    // The first request wins: end(2) followed by end(0) leaves exit code 2.
    if (endRequested_) {
        return;
    }
    endRequested_ = true;
    exitCode_ = code;
}

// ---- Sizes -------------------------------------------------------------------------------------

void Director::setDesignResolutionSize(Size size) {
    designSize_ = size;
    visibleSize_ = size;
}

Vec2 Director::frameToDesign(Vec2 pixel) const {
    // Avoids dividing by zero when the frame has no area; the pixel is returned unscaled.
    if (frameSize_.width <= 0 || frameSize_.height <= 0) {
        return pixel;
    }
    // Each axis scales on its own: with a design width of 400 and a frame width of 800, x = 200
    // becomes 100.
    return {pixel.x * designSize_.width / frameSize_.width, pixel.y * designSize_.height / frameSize_.height};
}

// ---- Input -------------------------------------------------------------------------------------

void Director::touchDown(float x, float y) {
    dispatcher_.queueTouchDown({x, y});
}
void Director::touchMove(float x, float y) {
    dispatcher_.queueTouchMove({x, y});
}
void Director::touchUp(float x, float y) {
    dispatcher_.queueTouchUp({x, y});
}
void Director::tap(float x, float y) {
    // Both halves are queued together, without a move or a step between them.
    touchDown(x, y);
    touchUp(x, y);
}
void Director::pressBack() {
    dispatcher_.queueKey(KeyCode::Back, true);
    dispatcher_.queueKey(KeyCode::Back, false);
}

void Director::typeText(const std::string& utf8) {
    dispatcher_.queueText(utf8);
}

void Director::pressEditKey(EditKey key) {
    dispatcher_.queueEditKey(key);
}

void Director::raiseBackground() {
    // Posting makes this callable from any thread; the dispatch happens on the main thread in a
    // later completion phase, in order with other posted work.
    Completions::instance().post(
        [] { Director::getInstance().getEventDispatcher().dispatchAppState(false); });
}

void Director::raiseForeground() {
    Completions::instance().post([] { Director::getInstance().getEventDispatcher().dispatchAppState(true); });
}

} // namespace engine

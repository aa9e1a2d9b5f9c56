#pragma once

#include "engine/Action.h"
#include "engine/EventDispatcher.h"
#include "engine/Math.h"
#include "engine/Scheduler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class Scene;
class TransitionScene;

// The platform the program presents itself as. The desktop program is Linux; tests may pick another.
enum class TargetPlatform { Windows = 0, Linux = 1, Mac = 2, Android = 3, IPhone = 4, IPad = 5 };

// Runs the scene and drives every frame. One frame, step(dt), always runs in this order:
//   1. engine time advances by dt (engine::Clock);
//   2. a pending scene replacement applies;
//   3. queued I/O completions run (engine::Completions), background/foreground notices among them;
//   4. the scheduler (unless paused);
//   5. the action pass (unless paused), then the running transition;
//   6. queued touch and key input (dropped while a transition runs).
// Pause stops 4 and 5's actions; completions, transitions and input still flow.
class Director {
public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;
    static constexpr Size kDesignSize{1334, 750};

    static Director& getInstance();

    // Forgets every scene (without life-cycle events), entry, action, listener and queued input, and
    // restores the default settings. For tests and restarts.
    void reset();

    // ---- Scenes ------------------------------------------------------------------------------------
    // The first scene enters at once; with a scene already running this is replaceScene.
    void runWithScene(std::shared_ptr<Scene> scene);
    // Applies at the start of the next step. Immediate: old scene exitTransitionStart, exit, cleanup,
    // then new scene enter, enterTransitionFinish. With a transition of t: old exitTransitionStart and
    // new enter at once; after t, old exit and cleanup, then new enterTransitionFinish. The old scene
    // is released after its cleanup. A later request replaces an earlier one still pending.
    void replaceScene(std::shared_ptr<Scene> scene);
    // The scene shown; during a transition the incoming one.
    const std::shared_ptr<Scene>& getRunningScene() const { return running_; }
    // During a transition the scene going away, otherwise null.
    const std::shared_ptr<Scene>& getOutgoingScene() const;
    bool isInTransition() const { return transition_ != nullptr; }
    // The transition running, or null.
    const TransitionScene* getTransition() const { return transition_.get(); }
    bool hasPendingScene() const { return pending_ != nullptr; }

    // ---- Time --------------------------------------------------------------------------------------
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }

    void step(double dtSeconds);
    void stepUs(int64_t dtUs);
    // Test helper: steps of `frame` seconds until `seconds` have passed; the last step may be shorter.
    void advance(double seconds, double frame = kFrameSeconds);
    // The desktop loop: switches the clock to real time and steps by the measured wall time at about
    // 60 frames a second, for `seconds` or until end(). `afterStep`, when given, runs after every
    // step (an input script). Returns the exit code.
    int runLoop(std::optional<double> seconds = std::nullopt, const std::function<void()>& afterStep = {});
    uint64_t getTotalFrames() const { return frames_; }

    // ---- Exit --------------------------------------------------------------------------------------
    // Asks the loop to stop after the current step; the exit handler (if any) is called then, once.
    void end(int code = 0);
    bool isEndRequested() const { return endRequested_; }
    int getExitCode() const { return exitCode_; }
    void setExitHandler(std::function<void(int code)> handler) { exitHandler_ = std::move(handler); }

    // ---- Sizes and settings ------------------------------------------------------------------------
    // Stretched to the window: the visible size equals the design size, origin (0, 0).
    void setDesignResolutionSize(Size size);
    Size getDesignResolutionSize() const { return designSize_; }
    Size getWinSize() const { return designSize_; }
    Size getVisibleSize() const { return visibleSize_; }
    Vec2 getVisibleOrigin() const { return {}; }
    // Tests may narrow the visible size for the screen-fitting helpers.
    void setVisibleSize(Size size) { visibleSize_ = size; }
    // The window's size in pixels.
    void setFrameSize(Size size) { frameSize_ = size; }
    Size getFrameSize() const { return frameSize_; }
    // Window pixels (origin bottom left) to design coordinates.
    Vec2 frameToDesign(Vec2 pixel) const;

    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }
    void setTargetPlatform(TargetPlatform p) { platform_ = p; }
    TargetPlatform getTargetPlatform() const { return platform_; }

    // ---- Parts -------------------------------------------------------------------------------------
    Scheduler& getScheduler() { return scheduler_; }
    ActionManager& getActionManager() { return actions_; }
    EventDispatcher& getEventDispatcher() { return dispatcher_; }

    // ---- Input and notices (from the desktop window or tests) --------------------------------------
    // Queued for the input phase of the next step; design coordinates.
    void touchDown(float x, float y);
    void touchMove(float x, float y);
    void touchUp(float x, float y);
    // Down and up at one point, delivered in one input phase.
    void tap(float x, float y);
    // The back key (Escape on the desktop): a press and a release of KeyCode::Back.
    void pressBack();
    // Typed text and the editing keys, for the edit box being edited (if any).
    void typeText(const std::string& utf8);
    void pressEditKey(EditKey key);
    // Queued to the completion phase, then delivered to the background/foreground listeners.
    void raiseBackground();
    void raiseForeground();

    ~Director();

private:
    Director();
    void applyPendingScene();
    void startTransition(std::shared_ptr<TransitionScene> transition);
    void finishTransition();
    void updateTransition(int64_t dtUs);

    std::shared_ptr<Scene> running_;
    std::shared_ptr<Scene> pending_;
    std::shared_ptr<TransitionScene> transition_;

    Scheduler scheduler_;
    ActionManager actions_;
    EventDispatcher dispatcher_;

    bool paused_ = false;
    uint64_t frames_ = 0;
    bool endRequested_ = false;
    bool exitHandled_ = false;
    int exitCode_ = 0;
    std::function<void(int)> exitHandler_;

    Size designSize_ = kDesignSize;
    Size visibleSize_ = kDesignSize;
    Size frameSize_ = kDesignSize;
    bool displayStats_ = false;
    TargetPlatform platform_ = TargetPlatform::Linux;
};

} // namespace engine

#pragma once

#include "engine/ArmatureDataManager.h"
#include "engine/Node.h"
#include "engine/PlaybackAction.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Armature;

enum class MovementEventType { Start, Complete, LoopComplete };
const char* movementEventName(MovementEventType type);

// The player of an armature's animations ("movements"). Time runs in the director's action pass:
// a movement of n frames at rate r plays for n / (r x speed) seconds of engine time. It starts (and
// reports Start) in the first action pass after play; a looping movement reports LoopComplete at the
// end of each round and goes on from frame 0; another reports Complete and rests on its last frame.
// Calls made from the movement callback take effect from the next pass.
class ArmatureAnimation {
public:
    using MovementCallback =
        std::function<void(Armature& armature, MovementEventType type, const std::string& movementID)>;

    // loop: as given, else the file's flag. An unknown name is logged and changes nothing.
    void play(const std::string& name, std::optional<bool> loop = std::nullopt);
    // The movement at a position in the file's list.
    void playWithIndex(int index, std::optional<bool> loop = std::nullopt);
    // The current movement (else the first) from a frame, playing or paused there.
    void gotoAndPlay(int frame);
    void gotoAndPause(int frame);
    void pause();
    void resume();
    // Stops where it is; nothing more is reported.
    void stop();

    // 0 holds the movement still; negative values count as 0.
    void setSpeedScale(float scale);
    float getSpeedScale() const { return speed_; }

    const std::string& getCurrentMovementID() const { return movement_; }
    int getCurrentFrameIndex() const;
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    bool isComplete() const { return complete_; }
    // The current movement's length in seconds at the current speed (infinite at speed 0).
    double getDuration() const;
    int getMovementCount() const;
    std::vector<std::string> getMovementNames() const;

    void setMovementEventCallFunc(MovementCallback fn) { callback_ = std::move(fn); }

private:
    friend class Armature;
    explicit ArmatureAnimation(Armature& owner)
        : owner_(owner) {}
    void begin(const ArmatureMovementData& movement, bool loop, double fromFrame, bool paused, bool announce);
    bool advance(int64_t dtUs);
    void emit(MovementEventType type);
    // Frames per microsecond at the current speed.
    double framesPerUs() const;
    double position() const;
    void rebase();

    Armature& owner_;
    std::string movement_;
    int frameCount_ = 0;
    double frameRate_ = 60;
    bool loop_ = false;
    float speed_ = 1;
    double baseFrame_ = 0;  // position when elapsedUs_ was last zero
    int64_t elapsedUs_ = 0; // since then, at the current speed
    bool playing_ = false;  // a movement is loaded and not stopped or complete
    bool paused_ = false;
    bool complete_ = false;
    bool fresh_ = false;    // the next update is the movement's first (it takes no time)
    bool announce_ = false; // Start is due at the first update
    uint64_t serial_ = 0;   // bumped by every call that changes the movement
    MovementCallback callback_;
};

// A node playing an armature's animations, made from a description loaded into ArmatureDataManager.
// Anchor (0.5, 0.5); its content size is the description's.
class Armature : public Node, public PlaybackTarget {
public:
    using Ptr = std::shared_ptr<Armature>;

    // Null with a log line when no loaded description has the name.
    static Ptr create(const std::string& name);
    explicit Armature(std::shared_ptr<const ArmatureData> data);
    ~Armature() override;

    const std::string& getArmatureName() const { return data_->name; }
    const ArmatureData& getArmatureData() const { return *data_; }
    ArmatureAnimation* getAnimation() { return animation_.get(); }
    const ArmatureAnimation* getAnimation() const { return animation_.get(); }

    // Shorthands for getAnimation()->...
    void play(const std::string& name, std::optional<bool> loop = std::nullopt) {
        animation_->play(name, loop);
    }
    void playWithIndex(int index, std::optional<bool> loop = std::nullopt) {
        animation_->playWithIndex(index, loop);
    }
    void gotoAndPlay(int frame) { animation_->gotoAndPlay(frame); }
    void gotoAndPause(int frame) { animation_->gotoAndPause(frame); }
    void pause() { animation_->pause(); }
    void resume() { animation_->resume(); }
    void stop() { animation_->stop(); }
    void setSpeedScale(float scale) { animation_->setSpeedScale(scale); }
    bool isPlaying() const { return animation_->isPlaying(); }
    const std::string& getCurrentMovementID() const { return animation_->getCurrentMovementID(); }

    bool advancePlayback(int64_t dtUs) override;

protected:
    Node::Ptr cloneSelf() const override;

private:
    friend class ArmatureAnimation;
    // Makes sure the playback action is scheduled on this node.
    void ensurePlayback();
    bool playbackActive() const;

    std::shared_ptr<const ArmatureData> data_;
    std::unique_ptr<ArmatureAnimation> animation_;
    std::weak_ptr<Action> playback_;
};

} // namespace engine

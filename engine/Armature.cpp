/*
 * Plays frame-based movements of an armature: it turns elapsed microseconds into a frame position
 * and reports start, loop and end to a callback. Starting a movement goes through begin, which
 * resets the clock and makes sure a PlaybackAction is running on the owning node. Time then
 * arrives through Armature::advancePlayback and is consumed in advance. Position is kept as a base
 * frame plus the time elapsed since it, and a serial number tells advance when a callback has
 * started or stopped a movement.
 */
#include "engine/Armature.h"

#include "engine/Guard.h"
#include "engine/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

const char* movementEventName(MovementEventType type) {
    switch (type) {
    case MovementEventType::Start:
        return "start";
    case MovementEventType::Complete:
        return "complete";
    case MovementEventType::LoopComplete:
        return "loopComplete";
    }
    return "?";
}

// ---- ArmatureAnimation --------------------------------------------------------------------------

void ArmatureAnimation::play(const std::string& name, std::optional<bool> loop) {
    const ArmatureMovementData* movement = owner_.data_->findMovement(name);
    if (!movement) {
        log(LogLevel::Warn, "armature \"" + owner_.data_->name + "\" has no animation \"" + name + "\"");
        return;
    }
    begin(*movement, loop.value_or(movement->loop), 0, false, true);
}

void ArmatureAnimation::playWithIndex(int index, std::optional<bool> loop) {
    const auto& movements = owner_.data_->movements;
    if (index < 0 || static_cast<size_t>(index) >= movements.size()) {
        log(LogLevel::Warn,
            "armature \"" + owner_.data_->name + "\" has no animation number " + std::to_string(index));
        return;
    }
    play(movements[static_cast<size_t>(index)].name, loop);
}

// Restarts the current movement at the given frame and keeps its loop setting. If no current
// movement is found, the first one is used with its own loop flag. No Start event is sent.
void ArmatureAnimation::gotoAndPlay(int frame) {
    const ArmatureMovementData* movement = owner_.data_->findMovement(movement_);
    const bool known = movement != nullptr;
    if (!movement && !owner_.data_->movements.empty()) {
        movement = &owner_.data_->movements.front();
    }
    if (!movement) {
        return;
    }
    begin(*movement, known ? loop_ : movement->loop, frame, false, false);
}

void ArmatureAnimation::gotoAndPause(int frame) {
    gotoAndPlay(frame);
    paused_ = true;
}

void ArmatureAnimation::begin(const ArmatureMovementData& movement, bool loop, double fromFrame, bool paused,
                              bool announce) {
    movement_ = movement.name;
    frameCount_ = movement.frameCount;
    frameRate_ = movement.frameRate;
    loop_ = loop;
    // Keeps the start within the frames: with 10 frames, 25 becomes 9 and -3 becomes 0. A movement
    // without frames starts at 0.
    baseFrame_ = std::clamp(fromFrame, 0.0, static_cast<double>(std::max(frameCount_ - 1, 0)));
    elapsedUs_ = 0;
    playing_ = true;
    paused_ = paused;
    complete_ = false;
    fresh_ = true;
    announce_ = announce;
    ++serial_;
    owner_.ensurePlayback();
}

void ArmatureAnimation::pause() {
    paused_ = true;
}

void ArmatureAnimation::resume() {
    if (playing_) {
        paused_ = false;
    }
}

// Rebasing first keeps the reached frame readable after the stop. The new serial lets an advance
// that is inside a callback notice the change.
void ArmatureAnimation::stop() {
    rebase();
    playing_ = false;
    paused_ = false;
    ++serial_;
}

void ArmatureAnimation::setSpeedScale(float scale) {
    // Must run before the speed changes, because position applies the current speed to all elapsed
    // time. At 24 frames per second, 250000 µs is frame 6; doubling the speed without rebasing
    // would jump to 12.
    rebase();
    // Zero, negative, infinite and NaN scales all become 0, which makes advance hold the frame and
    // getDuration return infinity.
    speed_ = std::isfinite(scale) && scale > 0 ? scale : 0.0f;
}

double ArmatureAnimation::framesPerUs() const {
    return frameRate_ * static_cast<double>(speed_) / 1e6;
}

double ArmatureAnimation::position() const {
    return baseFrame_ + static_cast<double>(elapsedUs_) * framesPerUs();
}

void ArmatureAnimation::rebase() {
    baseFrame_ = std::min(position(), static_cast<double>(frameCount_));
    elapsedUs_ = 0;
}

int ArmatureAnimation::getCurrentFrameIndex() const {
    const int last = std::max(frameCount_ - 1, 0);
    if (complete_) {
        return last;
    }
    // The small addition stops rounding error from showing the previous frame, as when frame 3 is
    // computed as 2.9999999999.
    return std::clamp(static_cast<int>(std::floor(position() + 1e-9)), 0, last);
}

bool ArmatureAnimation::isPlaying() const {
    return playing_ && !paused_ && owner_.playbackActive();
}

double ArmatureAnimation::getDuration() const {
    const double rate = frameRate_ * static_cast<double>(speed_);
    return rate > 0 ? frameCount_ / rate : std::numeric_limits<double>::infinity();
}

int ArmatureAnimation::getMovementCount() const {
    return static_cast<int>(owner_.data_->movements.size());
}

std::vector<std::string> ArmatureAnimation::getMovementNames() const {
    std::vector<std::string> names;
    for (const auto& m : owner_.data_->movements) {
        names.push_back(m.name);
    }
    return names;
}

void ArmatureAnimation::emit(MovementEventType type) {
    if (!callback_) {
        return;
    }
    const MovementCallback fn = callback_; // the callback may replace itself
    // Copied because the callback may start another movement, which overwrites movement_.
    const std::string name = movement_;
    guarded("armature movement callback", [&] { fn(owner_, type, name); });
}

// Returns whether there is still a movement to drive; a paused one or one at speed 0 counts.
bool ArmatureAnimation::advance(int64_t dtUs) {
    if (!playing_) {
        return false;
    }
    if (fresh_) {
        fresh_ = false;
        dtUs = 0; // a movement's first update reads its start
    }
    const uint64_t serial = serial_;
    if (announce_) {
        announce_ = false;
        emit(MovementEventType::Start);
        if (serial != serial_) {
            return playing_; // the callback changed the movement: it starts from the next pass
        }
    }
    if (paused_) {
        return true;
    }
    elapsedUs_ += dtUs;
    for (;;) {
        const double fpu = framesPerUs();
        if (fpu <= 0) {
            return true; // speed 0: held where it is
        }
        // Time from the base frame to the end. 12 frames at 24 per second take 500000 µs, so a
        // looping update of 1200000 µs from frame 0 sends two LoopComplete events and leaves
        // 200000 µs, which is frame 4.
        const auto toEnd = static_cast<int64_t>(std::llround((frameCount_ - baseFrame_) / fpu));
        if (elapsedUs_ < toEnd) {
            return true;
        }
        if (!loop_) {
            // The finished state is set before the event, so a movement begun by the callback
            // isn't overwritten. In that case the result is true and playback goes on.
            baseFrame_ = frameCount_;
            elapsedUs_ = 0;
            playing_ = false;
            complete_ = true;
            emit(MovementEventType::Complete);
            return serial != serial_ && playing_;
        }
        elapsedUs_ -= toEnd;
        baseFrame_ = 0;
        emit(MovementEventType::LoopComplete);
        if (serial != serial_) {
            return playing_;
        }
        // Without this exit, a round that rounds to 0 µs would repeat endlessly within one update.
        if (std::llround(frameCount_ / fpu) <= 0) {
            elapsedUs_ = 0; // a round of no length: one per update
            return true;
        }
    }
}

// ---- Armature -----------------------------------------------------------------------------------

Armature::Ptr Armature::create(const std::string& name) {
    auto data = ArmatureDataManager::getInstance().getArmatureData(name);
    if (!data) {
        log(LogLevel::Warn, "armature not loaded: \"" + name + "\"");
        return nullptr;
    }
    return std::make_shared<Armature>(std::move(data));
}

Armature::Armature(std::shared_ptr<const ArmatureData> data)
    : data_(std::move(data))
    , animation_(new ArmatureAnimation(*this)) {
    setAnchorPoint({0.5f, 0.5f});
    // Reads data_ because the parameter has already been moved from.
    setName(data_->name);
    setContentSize(data_->size);
}

Armature::~Armature() = default;

bool Armature::advancePlayback(int64_t dtUs) {
    return animation_->advance(dtUs);
}

void Armature::ensurePlayback() {
    // An action that has expired or is no longer active is replaced; an active one is reused, so
    // time isn't advanced twice.
    if (!playbackActive()) {
        playback_ = runAction(PlaybackAction::create());
    }
}

bool Armature::playbackActive() const {
    const auto action = playback_.lock();
    return action && action->isActive();
}

Node::Ptr Armature::cloneSelf() const {
    auto copy = std::make_shared<Armature>(data_);
    copy->copyNodeState(*this);
    ArmatureAnimation& a = *copy->animation_;
    a.speed_ = animation_->speed_;
    // A playing movement is begun anew on the copy from the current position, with the same speed,
    // loop and pause state. It announces its own Start, even when paused.
    if (animation_->playing_) {
        if (const ArmatureMovementData* m = data_->findMovement(animation_->movement_)) {
            a.begin(*m, animation_->loop_, animation_->position(), animation_->paused_, true);
        }
    }
    return copy;
}

} // namespace engine

#pragma once

#include "engine/Action.h"
#include "engine/Math.h"
#include "engine/WidgetImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// The frames of a layout file's timeline, as parsed (immutable once made; timelines share it).
struct TimelineData {
    enum class Property { Position, Scale, Rotation, Opacity, Color, Visible, Image };

    struct Key {
        int frame = 0;
        bool step = false;  // hold this value until the next key (otherwise linear to the next key)
        float x = 0, y = 0; // position, scale; x alone for rotation and opacity
        Color3B color;
        bool visible = true;
        std::string image; // file path or frame name
        ImageSource source = ImageSource::File;
    };
    struct Track {
        int nodeId = -1; // the id a node has in the layout file
        Property property = Property::Position;
        std::vector<Key> keys; // by rising frame
    };
    struct Animation {
        std::string name;
        int start = 0;
        int end = 0;
    };

    double frameRate = 60; // frames per second of engine time
    int length = 0;        // the last frame: a timeline runs frames 0 to length
    std::vector<Animation> animations;
    std::vector<Track> tracks;
};

// A layout file's timeline, run on the tree loaded from the same file: node->runAction(timeline)
// binds its tracks to the nodes of that tree by their file ids (not looking inside other files
// inlined into it), in the action pass where the timeline then plays.
//
// Frame = start + floor(elapsed x frame rate), elapsed counting engine time from the first action pass
// after a play request (which reads the start frame, as an action's first update does). At the end
// frame a looping timeline wraps to its start; otherwise it stays on the end frame and stops playing.
// The last-frame callback fires each time the end frame is reached. The timeline is never done: it
// stays on its node until stopped or cleaned up, so it can be played again. Director pause stops it.
//
// Track values at a frame: the value of the key at or before it, moved linearly towards the next key
// unless that key is a step key; before the first key the first value, after the last the last.
// Visibility and image keys always step.
class ActionTimeline : public Action {
public:
    using Animation = TimelineData::Animation;

    static std::shared_ptr<ActionTimeline> create(std::shared_ptr<const TimelineData> data);
    explicit ActionTimeline(std::shared_ptr<const TimelineData> data);

    // ---- Control ----------------------------------------------------------------------------------
    // Plays from start to the last frame (length).
    void gotoFrameAndPlay(int startFrame, bool loop = true);
    void gotoFrameAndPlay(int startFrame, int endFrame, bool loop);
    // Plays the named animation; false with a log line when there is none of that name.
    bool play(const std::string& name, bool loop);
    // Shows the frame and stops playing.
    void gotoFrameAndPause(int frame);
    void pause();
    void resume();

    int getCurrentFrame() const { return current_; }
    bool isPlaying() const { return playing_ && !paused_; }
    bool isLoop() const { return loop_; }
    int getStartFrame() const { return start_; }
    int getEndFrame() const { return end_; }
    int getDuration() const { return data_->length; }
    double getFrameRate() const { return data_->frameRate; }

    const std::vector<Animation>& getAnimations() const { return data_->animations; }
    const Animation* getAnimationInfo(const std::string& name) const;
    bool isAnimationInfoExists(const std::string& name) const { return getAnimationInfo(name) != nullptr; }

    void setLastFrameCallFunc(std::function<void()> fn) { lastFrame_ = std::move(fn); }
    void clearLastFrameCallFunc() { lastFrame_ = nullptr; }

    const std::shared_ptr<const TimelineData>& getData() const { return data_; }

    // ---- Action -----------------------------------------------------------------------------------
    void startWithTarget(Node* target) override;
    int64_t step(int64_t dtUs) override;
    // The same frames, play state and last-frame callback.
    std::shared_ptr<Action> clone() const override;

private:
    struct Binding {
        const TimelineData::Track* track;
        std::weak_ptr<Node> node;
    };

    void bind(Node* root);
    void apply(int frame, bool force);
    void applyTrack(const TimelineData::Track& track, Node& node, int frame);
    int frameAfter(int64_t elapsedUs) const;

    std::shared_ptr<const TimelineData> data_;
    std::vector<Binding> bindings_;
    bool bound_ = false;

    int start_ = 0;
    int end_ = 0;
    int current_ = 0;
    int applied_ = -1;
    bool loop_ = false;
    bool playing_ = false;
    bool paused_ = false;
    bool fresh_ = false;     // the next pass reads the start frame
    bool requested_ = false; // a goto or play was asked for: frames may be applied
    int64_t elapsedUs_ = 0;  // since the play's first pass
    int64_t rateMilliHz_ = 60000;
    uint64_t generation_ = 0; // counts control calls, so a callback's replay is noticed
    std::function<void()> lastFrame_;
};

} // namespace engine

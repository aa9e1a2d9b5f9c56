#pragma once

#include "engine/Node.h"
#include "engine/PlaybackAction.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A skeleton's animations as its data file gives them (docs/animation-formats.md).
struct SkeletonData {
    struct Animation {
        std::string name;
        double duration = 0; // seconds
    };
    std::vector<Animation> animations;
    Size size;
    const Animation* find(const std::string& name) const;
};

// A skeletal-animation node (the stand-in for spine skeletons): numbered tracks, each playing one
// animation at a time with a queue of animations to follow. Time runs in the action pass. An animation
// reports completion at the end of every round (a looping one goes on, another rests at its end); a
// queued animation starts when the one before it completes a round, after its own delay. Anchor
// (0.5, 0.5); the content size is the data file's.
class SkeletonAnimation : public Node, public PlaybackTarget {
public:
    using Ptr = std::shared_ptr<SkeletonAnimation>;
    using TrackListener = std::function<void(int track, const std::string& animation)>;
    using CompleteListener = std::function<void(int track, const std::string& animation, int loopCount)>;

    // From a data file found through the search paths (the atlas names the images a drawing back end
    // would use; it is recorded only). Null with a log line when the file is missing or malformed.
    static Ptr createWithJsonFile(const std::string& jsonFile, const std::string& atlasFile = {},
                                  float scale = 1);
    SkeletonAnimation(SkeletonData data, std::string atlasFile);

    // Replaces what the track plays (and its queue). False with a log line for an unknown name.
    bool setAnimation(int track, const std::string& name, bool loop);
    // Queues an animation on the track: it starts delay seconds after the one before it completes
    // (at once on an empty track, after the delay).
    bool addAnimation(int track, const std::string& name, bool loop, double delay = 0);
    void clearTracks();
    void clearTrack(int track);

    // The animation the track plays, "" for none.
    std::string getCurrentAnimation(int track = 0) const;
    bool isTrackPlaying(int track = 0) const;
    void setTimeScale(float scale);
    float getTimeScale() const { return timeScale_; }
    double getAnimationDuration(const std::string& name) const;
    std::vector<std::string> getAnimationNames() const;
    const std::string& getAtlasFile() const { return atlasFile_; }

    void setStartListener(TrackListener fn) { onStart_ = std::move(fn); }
    void setCompleteListener(CompleteListener fn) { onComplete_ = std::move(fn); }

    bool advancePlayback(int64_t dtUs) override;

protected:
    Node::Ptr cloneSelf() const override;

private:
    struct Entry {
        std::string name;
        int64_t durationUs = 0;
        bool loop = false;
        int64_t delayUs = 0;
    };
    struct Track {
        // Playing: the current entry runs; Waiting: for the first queued entry's delay; Resting: a
        // non-looping entry has ended and nothing follows; Idle: nothing was ever set.
        enum class State { Idle, Playing, Waiting, Resting };
        State state = State::Idle;
        Entry current;
        bool started = false;  // Start reported for the current entry
        int64_t elapsedUs = 0; // in the current round, or of waiting
        int loops = 0;
        std::deque<Entry> queue;
    };
    bool makeEntry(const std::string& name, bool loop, double delay, Entry& out) const;
    void ensurePlayback();
    // False when a listener changed the tracks (the pass stops there).
    bool stepTrack(int index, int64_t dtUs);
    bool hasWork() const;
    void emitStart(int index, const std::string& name);
    void emitComplete(int index, const std::string& name, int loops);

    SkeletonData data_;
    std::string atlasFile_;
    std::map<int, Track> tracks_;
    float timeScale_ = 1;
    uint64_t serial_ = 0;
    std::weak_ptr<Action> playback_;
    TrackListener onStart_;
    CompleteListener onComplete_;
};

} // namespace engine

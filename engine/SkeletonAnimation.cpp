/*
 * Keeps time for named skeleton animations, whose names and lengths come from a JSON file, and
 * reports their starts and completed rounds to listeners. Each numbered track has a current entry
 * and a queue; setAnimation replaces them, addAnimation appends. One playback action drives all
 * tracks: advancePlayback scales the frame time and hands it to stepTrack, which moves a track
 * between waiting, playing and resting. Listeners may change tracks while they run, so changes to
 * tracks raise serial_, and stepTrack stops as soon as it sees a new value.
 */
#include "engine/SkeletonAnimation.h"

#include "engine/Clock.h"
#include "engine/FileUtils.h"
#include "engine/Guard.h"
#include "engine/Log.h"
#include "engine/MediaFiles.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace engine {

using nlohmann::json;

// The first match wins if a name occurs twice. The pointer leads into the animations vector, so it
// holds only while that vector is unchanged.
const SkeletonData::Animation* SkeletonData::find(const std::string& name) const {
    for (const auto& a : animations) {
        if (a.name == name) {
            return &a;
        }
    }
    return nullptr;
}

namespace {

// Refuses the whole file on the first bad entry and puts the reason in `error`. Width and height
// may be absent and then count as 0; a duration is required, and 0 is accepted.
std::optional<SkeletonData> parseSkeleton(const std::string& text, std::string& error) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // check catches.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("animations") || !j["animations"].is_array()) {
        error = "no list of animations";
        return std::nullopt;
    }
    SkeletonData data;
    for (const char* key : {"width", "height"}) {
        if (j.contains(key) && (!j[key].is_number() || j[key].get<double>() < 0)) {
            error = std::string(key) + " must be a number of at least 0";
            return std::nullopt;
        }
    }
    data.size = Size{j.value("width", 0.0f), j.value("height", 0.0f)};
    for (const json& a : j["animations"]) {
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string() ||
            a["name"].get<std::string>().empty()) {
            error = "an animation without a name";
            return std::nullopt;
        }
        const std::string name = a["name"].get<std::string>();
        // Written as a negated >= so that a NaN would be refused too.
        if (!a.contains("duration") || !a["duration"].is_number() || !(a["duration"].get<double>() >= 0) ||
            !std::isfinite(a["duration"].get<double>())) {
            error = "animation \"" + name + "\": duration must be a number of seconds";
            return std::nullopt;
        }
        data.animations.push_back({name, a["duration"].get<double>()});
    }
    return data;
}

} // namespace

SkeletonAnimation::Ptr SkeletonAnimation::createWithJsonFile(const std::string& jsonFile,
                                                             const std::string& atlasFile, float scale) {
    const std::string full = resolveMediaPath(jsonFile);
    if (full.empty()) {
        log(LogLevel::Warn, "skeleton file not found: \"" + jsonFile + "\"");
        return nullptr;
    }
    std::string error;
    auto data = parseSkeleton(FileUtils::getInstance().getStringFromFile(full), error);
    if (!data) {
        log(LogLevel::Warn, "skeleton file \"" + jsonFile + "\" skipped: " + error);
        return nullptr;
    }
    // The scale changes the node's size only, not the durations. A scale that is zero, negative or
    // not finite is ignored.
    if (std::isfinite(scale) && scale > 0) {
        data->size = Size{data->size.width * scale, data->size.height * scale};
    }
    return std::make_shared<SkeletonAnimation>(std::move(*data), atlasFile);
}

SkeletonAnimation::SkeletonAnimation(SkeletonData data, std::string atlasFile)
    : data_(std::move(data))
    , atlasFile_(std::move(atlasFile)) {
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(data_.size);
}

// Looks up the animation and converts its times to microseconds. On an unknown name `out` is left
// as it was; a delay that is negative or not finite becomes 0.
bool SkeletonAnimation::makeEntry(const std::string& name, bool loop, double delay, Entry& out) const {
    const SkeletonData::Animation* a = data_.find(name);
    if (!a) {
        log(LogLevel::Warn, "skeleton has no animation \"" + name + "\"");
        return false;
    }
    out = Entry{name, Clock::toMicros(a->duration), loop,
                std::isfinite(delay) && delay > 0 ? Clock::toMicros(delay) : 0};
    return true;
}

bool SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
    Entry entry;
    // Checked before tracks_[track], which would create the track: an unknown name leaves
    // everything as it was.
    if (!makeEntry(name, loop, 0, entry)) {
        return false;
    }
    Track& t = tracks_[track];
    t.state = Track::State::Playing;
    t.current = std::move(entry);
    // The start listener is not called from here but by the track's first step, so a caller can
    // still set listeners after this call.
    t.started = false;
    t.elapsedUs = 0;
    t.loops = 0;
    t.queue.clear();
    ++serial_;
    ensurePlayback();
    return true;
}

// Queues an entry behind the current one. On a playing track its delay counts from the end of the
// current round, so a looping animation gives way at the end of a round; on an idle or resting
// track it counts from now.
bool SkeletonAnimation::addAnimation(int track, const std::string& name, bool loop, double delay) {
    Entry entry;
    if (!makeEntry(name, loop, delay, entry)) {
        return false;
    }
    Track& t = tracks_[track];
    t.queue.push_back(std::move(entry));
    if (t.state == Track::State::Idle || t.state == Track::State::Resting) {
        t.state = Track::State::Waiting;
        t.elapsedUs = 0;
    }
    ++serial_;
    ensurePlayback();
    return true;
}

void SkeletonAnimation::clearTracks() {
    tracks_.clear();
    // Lets a stepTrack that is waiting on a listener notice that its track is gone, before it uses
    // its reference again.
    ++serial_;
}

void SkeletonAnimation::clearTrack(int track) {
    tracks_.erase(track);
    ++serial_;
}

// A resting or waiting track still gives the name of its last animation. The name is empty for a
// track that has not played yet.
std::string SkeletonAnimation::getCurrentAnimation(int track) const {
    const auto it = tracks_.find(track);
    if (it == tracks_.end() || it->second.state == Track::State::Idle) {
        return {};
    }
    return it->second.current.name;
}

// Waiting for a queued entry counts as playing. The playback action must be active too, since
// without it no track advances.
bool SkeletonAnimation::isTrackPlaying(int track) const {
    const auto it = tracks_.find(track);
    const auto action = playback_.lock();
    return it != tracks_.end() && action && action->isActive() &&
           (it->second.state == Track::State::Playing || it->second.state == Track::State::Waiting);
}

void SkeletonAnimation::setTimeScale(float scale) {
    // Zero freezes the tracks without ending them; negative and non-finite scales are treated the
    // same way.
    timeScale_ = std::isfinite(scale) && scale > 0 ? scale : 0.0f;
}

double SkeletonAnimation::getAnimationDuration(const std::string& name) const {
    const SkeletonData::Animation* a = data_.find(name);
    return a ? a->duration : 0;
}

std::vector<std::string> SkeletonAnimation::getAnimationNames() const {
    std::vector<std::string> names;
    for (const auto& a : data_.animations) {
        names.push_back(a.name);
    }
    return names;
}

// Starts a new action only if the last one has ended or been stopped; a second one beside it would
// advance the tracks twice a frame.
void SkeletonAnimation::ensurePlayback() {
    const auto action = playback_.lock();
    if (!action || !action->isActive()) {
        playback_ = runAction(PlaybackAction::create());
    }
}

bool SkeletonAnimation::hasWork() const {
    for (const auto& [index, t] : tracks_) {
        if (t.state == Track::State::Playing || t.state == Track::State::Waiting) {
            return true;
        }
    }
    return false;
}

void SkeletonAnimation::emitStart(int index, const std::string& name) {
    if (onStart_) {
        // Calls a copy, so a listener that replaces onStart_ does not destroy the function it is
        // running in.
        const TrackListener fn = onStart_;
        guarded("skeleton start listener", [&] { fn(index, name); });
    }
}

void SkeletonAnimation::emitComplete(int index, const std::string& name, int loops) {
    if (onComplete_) {
        const CompleteListener fn = onComplete_;
        guarded("skeleton complete listener", [&] { fn(index, name, loops); });
    }
}

// Advances one track and returns false when a listener changed the tracks. Time left over is
// carried on: with a current animation of 1 s, a queued one with a delay of 0.5 s and 1.7 s
// elapsed, the first completes, 0.7 s goes to the wait, and the second starts with 0.2 s already
// played.
bool SkeletonAnimation::stepTrack(int index, int64_t dtUs) {
    const uint64_t serial = serial_;
    auto changed = [&] {
        return serial != serial_;
    };
    // at() rather than [], so that looking a track up can never create one.
    auto trackOf = [&]() -> Track& {
        return tracks_.at(index);
    };
    {
        Track& t = trackOf();
        if (t.state == Track::State::Playing && !t.started) {
            t.started = true;
            dtUs = 0; // an animation's first update takes no time
            emitStart(index, t.current.name);
            if (changed()) {
                return false;
            }
        }
    }
    Track& t = trackOf();
    t.elapsedUs += dtUs;
    for (;;) {
        switch (t.state) {
        case Track::State::Idle:
        case Track::State::Resting:
            return true;
        case Track::State::Waiting: {
            if (t.queue.empty()) {
                t.state = Track::State::Resting;
                return true;
            }
            // A delay of 0 passes at once, so the next entry starts in the same step in which the
            // last one completed.
            if (t.elapsedUs < t.queue.front().delayUs) {
                return true;
            }
            t.elapsedUs -= t.queue.front().delayUs;
            t.current = t.queue.front();
            t.queue.pop_front();
            t.state = Track::State::Playing;
            t.loops = 0;
            // Marked as started here because the start is reported just below; unlike after
            // setAnimation, the leftover time is kept.
            t.started = true;
            // A copy, because the listener may replace the track's current entry or erase the
            // track.
            const std::string name = t.current.name;
            emitStart(index, name);
            if (changed()) {
                return false;
            }
            break;
        }
        case Track::State::Playing: {
            if (t.elapsedUs < t.current.durationUs) {
                return true;
            }
            ++t.loops;
            const std::string name = t.current.name;
            emitComplete(index, name, t.loops);
            if (changed()) {
                return false;
            }
            Track& now = trackOf();
            // The queue is checked before the loop flag, otherwise a looping animation would never
            // let a queued one in.
            if (!now.queue.empty()) {
                now.elapsedUs -= now.current.durationUs;
                now.state = Track::State::Waiting;
            } else if (now.current.loop) {
                if (now.current.durationUs <= 0) {
                    now.elapsedUs = 0; // a round of no length: one per update
                    return true;
                }
                // Going round again reports each round that fits: 2.3 s into a 1 s loop gives
                // completions 1 and 2 and leaves 0.3 s.
                now.elapsedUs -= now.current.durationUs;
            } else {
                now.elapsedUs = 0;
                now.state = Track::State::Resting;
                return true;
            }
            break;
        }
        }
    }
}

bool SkeletonAnimation::advancePlayback(int64_t dtUs) {
    // Rounded to whole microseconds in each step: 16667 at a scale of 0.5 becomes 8334.
    const auto scaled = static_cast<int64_t>(std::llround(static_cast<double>(dtUs) * timeScale_));
    // The indices are copied first, as a listener may add or erase tracks, which must not happen
    // under a loop over the map itself.
    std::vector<int> indices;
    for (const auto& [index, t] : tracks_) {
        indices.push_back(index);
    }
    for (int index : indices) {
        if (!tracks_.contains(index)) {
            continue;
        }
        if (!stepTrack(index, scaled)) {
            break; // a listener changed the tracks: the rest goes on in the next pass
        }
    }
    // True while some track is playing or waiting; resting tracks need no more time.
    return hasWork();
}

// Hands over the data, the atlas name, the node state and the time scale. Tracks and listeners are
// not copied here, so animations have to be set on the copy anew.
Node::Ptr SkeletonAnimation::cloneSelf() const {
    auto copy = std::make_shared<SkeletonAnimation>(data_, atlasFile_);
    copy->copyNodeState(*this);
    copy->timeScale_ = timeScale_;
    return copy;
}

} // namespace engine

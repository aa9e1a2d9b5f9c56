/*
 * Plays a layout file's key frames on a node tree. Control calls set the play state, and a goto or
 * play shows its frame at once if the timeline is bound to a tree. startWithTarget binds the
 * tracks to nodes by id; from then on step turns elapsed microseconds into a frame, applies it to
 * the bound nodes and runs the last-frame callback. The key data is shared and constant, while
 * position, flags and bindings belong to one timeline. A goto or play made before binding is kept,
 * and the first step afterwards shows it.
 */
#include "engine/Timeline.h"

#include "engine/Button.h"
#include "engine/Guard.h"
#include "engine/ImageView.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

std::shared_ptr<ActionTimeline> ActionTimeline::create(std::shared_ptr<const TimelineData> data) {
    return std::make_shared<ActionTimeline>(std::move(data));
}

// Null data becomes an empty timeline, so the other methods read data_ without checking it. The
// rate is kept in whole thousandths of a frame per second (29.97 becomes 29970) and is at least 1,
// even where rounding gives 0.
ActionTimeline::ActionTimeline(std::shared_ptr<const TimelineData> data)
    : data_(data ? std::move(data) : std::make_shared<const TimelineData>()) {
    rateMilliHz_ = std::max<int64_t>(1, std::llround(data_->frameRate * 1000.0));
    end_ = data_->length;
}

// ---- Control -----------------------------------------------------------------------------------

void ActionTimeline::gotoFrameAndPlay(int startFrame, bool loop) {
    gotoFrameAndPlay(startFrame, data_->length, loop);
}

// Restarts the clock: elapsedUs_ goes back to 0, and fresh_ makes the next step show the start
// frame without adding its time. The raised generation tells a step that is in the middle of its
// callbacks to stop repeating them.
void ActionTimeline::gotoFrameAndPlay(int startFrame, int endFrame, bool loop) {
    if (startFrame > endFrame) {
        log(LogLevel::Warn, "timeline: start frame after end frame; playing the start frame only");
        endFrame = startFrame;
    }
    ++generation_;
    start_ = startFrame;
    end_ = endFrame;
    current_ = startFrame;
    loop_ = loop;
    playing_ = true;
    paused_ = false;
    fresh_ = true;
    requested_ = true;
    elapsedUs_ = 0;
    if (bound_) {
        apply(current_, true);
    }
}

bool ActionTimeline::play(const std::string& name, bool loop) {
    const Animation* info = getAnimationInfo(name);
    if (!info) {
        log(LogLevel::Warn, "timeline: no animation named " + name);
        return false;
    }
    gotoFrameAndPlay(info->start, info->end, loop);
    return true;
}

// The range and the elapsed time stay as they were, but resume does not continue from here because
// playing_ is off; that takes another play call.
void ActionTimeline::gotoFrameAndPause(int frame) {
    ++generation_;
    current_ = frame;
    playing_ = false;
    paused_ = false;
    // While nothing plays, step applies a frame only if this is set, so a timeline that was never
    // asked for anything leaves the nodes as they are.
    requested_ = true;
    if (bound_) {
        apply(current_, true);
    }
}

void ActionTimeline::pause() {
    paused_ = true;
}

void ActionTimeline::resume() {
    paused_ = false;
}

const ActionTimeline::Animation* ActionTimeline::getAnimationInfo(const std::string& name) const {
    for (const auto& a : data_->animations) {
        if (a.name == name) {
            return &a;
        }
    }
    return nullptr;
}

// ---- Action ------------------------------------------------------------------------------------

void ActionTimeline::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    bind(target);
}

// Bindings point into data_->tracks, which data_ keeps alive and unchanged. Nodes are held weakly,
// so apply passes over one that has been destroyed since.
void ActionTimeline::bind(Node* root) {
    bindings_.clear();
    bound_ = root != nullptr;
    if (!root) {
        return;
    }
    std::map<int, std::weak_ptr<Node>> byId;
    // The root and its descendants carry ids of the root's file; a file inlined below carries its id
    // in this file as its include id, and its own nodes belong to the other file.
    std::function<void(Node&, bool)> visit = [&](Node& n, bool isRoot) {
        const bool inlined = !isRoot && n.layoutData().fileRoot;
        const int id = inlined ? n.layoutData().includeId : n.layoutData().layoutId;
        // Parents are visited before their children, and of two nodes with the same id the one met
        // first gets the tracks. Negative ids take no part.
        if (id >= 0 && !byId.contains(id)) {
            byId[id] = n.weak_from_this();
        }
        if (inlined) {
            return;
        }
        for (const auto& c : n.getChildren()) {
            visit(*c, false);
        }
    };
    visit(*root, true);
    bool missing = false;
    for (const auto& track : data_->tracks) {
        const auto it = byId.find(track.nodeId);
        if (it == byId.end()) {
            missing = true;
            continue;
        }
        bindings_.push_back({&track, it->second});
    }
    if (missing) {
        log(LogLevel::Warn, "timeline: some tracks address nodes that are not in the tree it runs on");
    }
    // Nothing is written to the new nodes yet; -1 makes the next step apply its frame even if the
    // same frame was shown before.
    applied_ = -1;
}

// Rounds down in integers: at 60 frames per second, 500,000 microseconds give 500000 x 60000 /
// 10^9 = 30 frames. Working from the total time keeps rounding from adding up over the steps. The
// cap keeps the result within an int.
int ActionTimeline::frameAfter(int64_t elapsedUs) const {
    const int64_t frames = elapsedUs * rateMilliHz_ / 1'000'000'000;
    return static_cast<int>(std::min<int64_t>(frames, 1 << 30));
}

int64_t ActionTimeline::step(int64_t dtUs) {
    if (!playing_ || paused_) {
        if (requested_) {
            apply(current_, false);
        }
        return kRunning;
    }
    const int64_t before = elapsedUs_;
    if (fresh_) {
        fresh_ = false; // the play's first pass reads the start frame
    } else {
        elapsedUs_ += dtUs;
    }
    const uint64_t generation = generation_;
    const int span = end_ - start_;
    const int k = frameAfter(elapsedUs_);
    int reached = 0;
    // An empty range ends on its first pass even when looping is asked for, which also keeps the
    // divisions by span below from dividing by 0.
    if (!loop_ || span <= 0) {
        if (k >= span) {
            current_ = end_;
            playing_ = false;
            reached = 1;
        } else {
            current_ = start_ + k;
        }
    } else {
        // Counts the ends passed since the last step, several after a long one: with span 10,
        // going from 8 to 23 gives 2 - 0 = 2 and shows start_ + 3. At exactly 10 the start frame
        // is shown, not the end frame.
        reached = k / span - frameAfter(before) / span;
        current_ = start_ + k % span;
    }
    apply(current_, false);
    // Callbacks run after the nodes have the new frame. Each run uses a copy, because the callback
    // may replace or clear lastFrame_ while it executes; clearing it, or a new goto or play, ends
    // the repeats.
    for (int i = 0; i < reached && lastFrame_ && generation == generation_; ++i) {
        const auto fn = lastFrame_;
        guarded("timeline last-frame callback", [&] { fn(); });
    }
    return kRunning;
}

// An unchanged frame is not written again, so values that other code sets on the nodes last until
// the frame changes. force writes regardless.
void ActionTimeline::apply(int frame, bool force) {
    if (!force && frame == applied_) {
        return;
    }
    applied_ = frame;
    for (const auto& b : bindings_) {
        if (const auto node = b.node.lock()) {
            applyTrack(*b.track, *node, frame);
        }
    }
}

namespace {

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
    return roundToByte(lerp(static_cast<float>(a), static_cast<float>(b), t));
}

// Loads only when the node shows something else, since each new frame comes here even while the
// same key holds. Nodes of other types are left alone.
void showImage(Node& node, const TimelineData::Key& key) {
    if (auto* image = dynamic_cast<ImageView*>(&node)) {
        if (!image->getImage().sameAs(key.image, key.source)) {
            image->loadTexture(key.image, key.source);
        }
    } else if (auto* button = dynamic_cast<Button*>(&node)) {
        if (!button->getNormalImage().sameAs(key.image, key.source)) {
            button->loadTextureNormal(key.image, key.source);
        }
    } else if (auto* sprite = dynamic_cast<Sprite*>(&node)) {
        const bool frame = key.source == ImageSource::Frame;
        if (sprite->getImageName() != key.image || sprite->isFrameImage() != frame) {
            if (frame) {
                sprite->setSpriteFrame(key.image);
            } else {
                sprite->setTexture(key.image);
            }
        }
    }
}

} // namespace

void ActionTimeline::applyTrack(const TimelineData::Track& track, Node& node, int frame) {
    const auto& keys = track.keys;
    if (keys.empty()) {
        return;
    }
    // The last key at or before the frame (the first key before it starts).
    auto next = std::upper_bound(keys.begin(), keys.end(), frame,
                                 [](int f, const TimelineData::Key& k) { return f < k.frame; });
    // With keys at 0, 10 and 20, frame 14 makes a the key at 10 and next the key at 20, so t = 4 /
    // 10 = 0.4.
    const TimelineData::Key& a = next == keys.begin() ? keys.front() : *(next - 1);
    // A held key serves as both ends with t = 0, so the lerps return its own value. Otherwise next
    // lies after the frame and a does not, so the divisor is above 0.
    const bool holds = next == keys.begin() || next == keys.end() || a.step ||
                       track.property == TimelineData::Property::Visible ||
                       track.property == TimelineData::Property::Image;
    const TimelineData::Key& b = holds ? a : *next;
    const float t =
        holds ? 0.0f : static_cast<float>(frame - a.frame) / static_cast<float>(b.frame - a.frame);

    switch (track.property) {
    case TimelineData::Property::Position:
        node.setPosition(lerp(a.x, b.x, t), lerp(a.y, b.y, t));
        break;
    case TimelineData::Property::Scale:
        node.setScale(lerp(a.x, b.x, t), lerp(a.y, b.y, t));
        break;
    case TimelineData::Property::Rotation:
        node.setRotation(lerp(a.x, b.x, t));
        break;
    case TimelineData::Property::Opacity:
        node.setOpacity(roundToByte(lerp(a.x, b.x, t)));
        break;
    case TimelineData::Property::Color:
        node.setColor({lerpByte(a.color.r, b.color.r, t), lerpByte(a.color.g, b.color.g, t),
                       lerpByte(a.color.b, b.color.b, t)});
        break;
    case TimelineData::Property::Visible:
        node.setVisible(a.visible);
        break;
    case TimelineData::Property::Image:
        showImage(node, a);
        break;
    }
}

// Shares the data but copies no bindings: the copy finds its own nodes when it is started on a
// target.
std::shared_ptr<Action> ActionTimeline::clone() const {
    auto copy = std::make_shared<ActionTimeline>(data_);
    copy->start_ = start_;
    copy->end_ = end_;
    copy->current_ = current_;
    copy->loop_ = loop_;
    copy->playing_ = playing_;
    copy->paused_ = paused_;
    copy->fresh_ = fresh_;
    copy->requested_ = requested_;
    copy->elapsedUs_ = elapsedUs_;
    copy->lastFrame_ = lastFrame_;
    return copy;
}

} // namespace engine

/*
 * Turns the timeline object of a layout file into a TimelineData, checking it on the way.
 * readTimeline goes through the tracks and then the animations; readTrack checks one track and
 * sorts its keys, and readValue parses a key's value according to the track's property. Faults
 * throw FormatError with the path of the entry, such as timeline.tracks[2].keys[0].frame, while
 * unknown keys go to warnUnknownKeys. The highest frame used by tracks and animations then sets
 * the length, or is the least a given length may be.
 */
#include "engine/TimelineReader.h"

#include <algorithm>
#include <map>

namespace engine::layoutfile {

namespace {

using Property = TimelineData::Property;

// Built once, on the first call. A new property needs an entry here, a case in readValue and in
// ActionTimeline::applyTrack, and its name in the error text of readTrack.
const std::map<std::string, Property>& properties() {
    static const std::map<std::string, Property> table = {
        {"position", Property::Position}, {"scale", Property::Scale}, {"rotation", Property::Rotation},
        {"opacity", Property::Opacity},   {"color", Property::Color}, {"visible", Property::Visible},
        {"image", Property::Image}};
    return table;
}

bool readInterpolation(const Json& j, const std::string& where) {
    const std::string s = readString(j, where);
    if (s != "linear" && s != "step") {
        throw FormatError(where, "expected \"linear\" or \"step\"");
    }
    return s == "step";
}

// Fills only the fields the property uses and leaves the others at their defaults;
// ActionTimeline::applyTrack reads the same fields for the same property.
void readValue(TimelineData::Key& key, Property property, const Json& v, const std::string& where) {
    switch (property) {
    case Property::Position: {
        const Vec2 p = readVec2(v, where);
        key.x = p.x;
        key.y = p.y;
        break;
    }
    case Property::Scale: {
        const Vec2 s = readScale(v, where);
        key.x = s.x;
        key.y = s.y;
        break;
    }
    case Property::Rotation:
        key.x = readNumber(v, where);
        break;
    case Property::Opacity:
        key.x = readNumber(v, where);
        // Checked here because applyTrack only interpolates and rounds: between two keys inside
        // the range, the values stay inside it as well.
        if (key.x < 0 || key.x > 255) {
            throw FormatError(where, "opacity runs from 0 to 255");
        }
        break;
    case Property::Color:
        key.color = readColor(v, where);
        break;
    case Property::Visible:
        key.visible = readBool(v, where);
        break;
    case Property::Image: {
        const ImageRef ref = readImage(v, where);
        // Called while the file is read, before any timeline plays the key. The key itself keeps
        // just the name and source that showImage compares with the node's image.
        loadSheetFor(ref);
        key.image = ref.name;
        key.source = ref.source;
        break;
    }
    }
}

TimelineData::Track readTrack(const Json& j, const std::set<int>& ids, const std::string& where,
                              const std::string& file) {
    if (!j.is_object()) {
        throw FormatError(where, "a track is {\"node\", \"property\", \"keys\"}");
    }
    warnUnknownKeys(j, {"node", "property", "interpolation", "keys"}, where, file);
    // Has to come before the lookups below, since operator[] on a const nlohmann::json object
    // requires the key to exist.
    for (const char* key : {"node", "property", "keys"}) {
        if (!j.contains(key)) {
            throw FormatError(where, std::string("a track needs \"") + key + "\"");
        }
    }
    TimelineData::Track track;
    track.nodeId = readInt(j["node"], where + ".node");
    // A wrong id is refused while reading, where its place in the file is known, instead of
    // surfacing as a missing node when the timeline is bound.
    if (!ids.contains(track.nodeId)) {
        throw FormatError(where + ".node", "no node of the file has id " + std::to_string(track.nodeId));
    }
    const std::string name = readString(j["property"], where + ".property");
    const auto p = properties().find(name);
    if (p == properties().end()) {
        throw FormatError(where + ".property",
                          "unknown property \"" + name +
                              "\" (position, scale, rotation, opacity, color, visible, image)");
    }
    track.property = p->second;
    // The default for keys that give no interpolation of their own; with neither given, a key
    // moves linearly to the next.
    const bool stepByDefault =
        j.contains("interpolation") && readInterpolation(j["interpolation"], where + ".interpolation");
    const Json& keys = j["keys"];
    // An empty list is refused too: readTimeline takes the last key of each track without checking
    // that there is one.
    if (!keys.is_array() || keys.empty()) {
        throw FormatError(where + ".keys", "expected a list of key frames");
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string at = where + ".keys[" + std::to_string(i) + "]";
        const Json& k = keys[i];
        if (!k.is_object() || !k.contains("frame") || !k.contains("value")) {
            throw FormatError(at, "a key frame is {\"frame\", \"value\"}");
        }
        warnUnknownKeys(k, {"frame", "value", "interpolation"}, at, file);
        TimelineData::Key key;
        key.frame = readInt(k["frame"], at + ".frame");
        if (key.frame < 0) {
            throw FormatError(at + ".frame", "frames are 0 or more");
        }
        // The key's own setting wins, so a key marked linear in a step track still moves towards
        // the next key.
        key.step = k.contains("interpolation") ? readInterpolation(k["interpolation"], at + ".interpolation")
                                               : stepByDefault;
        readValue(key, track.property, k["value"], at + ".value");
        track.keys.push_back(key);
    }
    // The file may list keys in any order, but the binary search in applyTrack needs them by
    // rising frame.
    std::stable_sort(
        track.keys.begin(), track.keys.end(),
        [](const TimelineData::Key& a, const TimelineData::Key& b) { return a.frame < b.frame; });
    // After the sort, equal frames are neighbours, so comparing each key with the one before it is
    // enough: frames 0, 10, 10 throw at i = 2.
    for (size_t i = 1; i < track.keys.size(); ++i) {
        if (track.keys[i].frame == track.keys[i - 1].frame) {
            throw FormatError(where + ".keys",
                              "two key frames at frame " + std::to_string(track.keys[i].frame));
        }
    }
    return track;
}

} // namespace

std::shared_ptr<const TimelineData> readTimeline(const Json& j, const std::set<int>& ids,
                                                 const std::string& file) {
    const std::string where = "timeline";
    if (!j.is_object()) {
        throw FormatError(where, "expected {\"frameRate\", \"length\", \"animations\", \"tracks\"}");
    }
    warnUnknownKeys(j, {"frameRate", "length", "animations", "tracks"}, where, file);
    auto data = std::make_shared<TimelineData>();
    // Without this entry the default of TimelineData stays, 60 frames per second.
    if (j.contains("frameRate")) {
        data->frameRate = readNumber(j["frameRate"], where + ".frameRate");
        if (data->frameRate <= 0 || data->frameRate > 1000) {
            throw FormatError(where + ".frameRate", "a frame rate runs above 0 up to 1000");
        }
    }
    // The highest frame named by a key or an animation's end. It starts at 0, so a timeline
    // without either gets length 0.
    int lastUsed = 0;
    if (j.contains("tracks")) {
        const Json& tracks = j["tracks"];
        if (!tracks.is_array()) {
            throw FormatError(where + ".tracks", "expected a list of tracks");
        }
        for (size_t i = 0; i < tracks.size(); ++i) {
            data->tracks.push_back(
                readTrack(tracks[i], ids, where + ".tracks[" + std::to_string(i) + "]", file));
            // The keys are sorted by now, so the last one has the track's highest frame.
            lastUsed = std::max(lastUsed, data->tracks.back().keys.back().frame);
        }
    }
    if (j.contains("animations")) {
        const Json& animations = j["animations"];
        if (!animations.is_array()) {
            throw FormatError(where + ".animations", "expected a list of {\"name\", \"start\", \"end\"}");
        }
        for (size_t i = 0; i < animations.size(); ++i) {
            const std::string at = where + ".animations[" + std::to_string(i) + "]";
            const Json& a = animations[i];
            if (!a.is_object() || !a.contains("name") || !a.contains("start") || !a.contains("end")) {
                throw FormatError(at, "an animation is {\"name\", \"start\", \"end\"}");
            }
            warnUnknownKeys(a, {"name", "start", "end"}, at, file);
            TimelineData::Animation anim{readString(a["name"], at + ".name"),
                                         readInt(a["start"], at + ".start"), readInt(a["end"], at + ".end")};
            // Start and end may be equal: such an animation shows its one frame and ends on the
            // first pass, looping or not.
            if (anim.start < 0 || anim.end < anim.start) {
                throw FormatError(
                    at, "an animation runs from a start frame (0 or more) to an end frame not before it");
            }
            // Names must differ because getAnimationInfo returns the first match, and a second
            // animation of that name could not be reached by it.
            for (const auto& other : data->animations) {
                if (other.name == anim.name) {
                    throw FormatError(at + ".name", "two animations named \"" + anim.name + "\"");
                }
            }
            lastUsed = std::max(lastUsed, anim.end);
            data->animations.push_back(anim);
        }
    }
    // With keys up to frame 30 and an animation ending at 45, a missing length becomes 45, a
    // length of 40 throws, and 60 is accepted; on the extra frames the tracks hold their last
    // values.
    if (j.contains("length")) {
        data->length = readInt(j["length"], where + ".length");
        if (data->length < lastUsed) {
            throw FormatError(where + ".length",
                              "the length is the last frame: " + std::to_string(lastUsed) + " or more here");
        }
    } else {
        data->length = lastUsed;
    }
    return data;
}

} // namespace engine::layoutfile

/*
 * Turns JSON animation descriptions into armature records and keeps them by name, beside a record
 * of the file each came from. Both loading calls resolve the path, parse the text, hand the listed
 * sheets to SpriteFrameCache and finish in install, which fills the three maps. The blocking call
 * does this in one go; the asynchronous one parses on a worker, which touches none of the maps,
 * and comes back through Completions. Reset raises generation_, and an asynchronous load that
 * started under an older number drops its result.
 */
#include "engine/ArmatureDataManager.h"

#include "engine/Completions.h"
#include "engine/FileUtils.h"
#include "engine/Guard.h"
#include "engine/Log.h"
#include "engine/MediaFiles.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Workers.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace engine {

using nlohmann::json;

// Takes the first match in file order, so a later movement of the same name is not reachable by
// name. The pointer leads into the movements vector and lasts only as long as this ArmatureData
// does.
const ArmatureMovementData* ArmatureData::findMovement(const std::string& movement) const {
    for (const auto& m : movements) {
        if (m.name == movement) {
            return &m;
        }
    }
    return nullptr;
}

namespace {

// Gives false so that a reader can report and leave in one return statement; a null error pointer
// just drops the text.
bool fail(std::string* error, std::string why) {
    if (error) {
        *error = std::move(why);
    }
    return false;
}

// May leave out half filled on failure, which is harmless because readArmature then discards it.
// Optional keys that are absent keep the struct's defaults, 60 frames per second and no loop.
bool readMovement(const json& j, ArmatureMovementData& out, std::string* error) {
    // The order of the tests matters: indexing a const json object with a key it lacks is
    // undefined, so contains comes before each lookup.
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string() ||
        j["name"].get<std::string>().empty()) {
        return fail(error, "an animation without a name");
    }
    out.name = j["name"].get<std::string>();
    // The range is checked in 64 bits before the value is narrowed to int, so 5000000000 is
    // refused instead of wrapping. A count of 0 passes, while 24.0 fails because it is not an
    // integer in JSON terms.
    if (!j.contains("frameCount") || !j["frameCount"].is_number_integer() ||
        j["frameCount"].get<int64_t>() < 0 || j["frameCount"].get<int64_t>() > 1'000'000) {
        return fail(error, "animation \"" + out.name + "\": frameCount must be a whole number 0..1000000");
    }
    out.frameCount = j["frameCount"].get<int>();
    if (j.contains("frameRate")) {
        if (!j["frameRate"].is_number() || !(j["frameRate"].get<double>() > 0) ||
            !std::isfinite(j["frameRate"].get<double>())) {
            return fail(error, "animation \"" + out.name + "\": frameRate must be above 0");
        }
        out.frameRate = j["frameRate"].get<double>();
    }
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) {
            return fail(error, "animation \"" + out.name + "\": loop must be true or false");
        }
        out.loop = j["loop"].get<bool>();
    }
    // The number of names is not compared with frameCount, since 4 pictures may be spread over 20
    // frames. One empty or non-text name refuses the animation.
    if (j.contains("frames")) {
        const json& frames = j["frames"];
        if (!frames.is_array()) {
            return fail(error, "animation \"" + out.name + "\": frames must be a list of frame names");
        }
        for (const json& name : frames) {
            if (!name.is_string() || name.get<std::string>().empty()) {
                return fail(error, "animation \"" + out.name + "\": frames must be a list of frame names");
            }
            out.frames.push_back(name.get<std::string>());
        }
    }
    return true;
}

// Adds to file as it goes: sheets first, the armature last. A failure can therefore leave sheets
// without their armature, and the caller has to throw the whole file record away.
bool readArmature(const json& j, const std::string& folder, ArmatureFileData& file, std::string* error) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string() ||
        j["name"].get<std::string>().empty()) {
        return fail(error, "an armature without a name");
    }
    ArmatureData a;
    a.name = j["name"].get<std::string>();
    // The types are checked here because json::value, used below for the size, throws when a key
    // is present with the wrong type. An absent key is fine and gives 0.
    for (const char* key : {"width", "height"}) {
        if (j.contains(key) && (!j[key].is_number() || j[key].get<double>() < 0)) {
            return fail(error, "armature \"" + a.name + "\": " + key + " must be a number of at least 0");
        }
    }
    a.size = Size{j.value("width", 0.0f), j.value("height", 0.0f)};
    if (!j.contains("animations") || !j["animations"].is_array()) {
        return fail(error, "armature \"" + a.name + "\": no list of animations");
    }
    for (const json& m : j["animations"]) {
        ArmatureMovementData movement;
        if (!readMovement(m, movement, error)) {
            return false;
        }
        a.movements.push_back(std::move(movement));
    }
    if (j.contains("sheets")) {
        if (!j["sheets"].is_array()) {
            return fail(error, "armature \"" + a.name + "\": sheets must be a list");
        }
        for (const json& s : j["sheets"]) {
            if (!s.is_object() || !s.contains("plist") || !s["plist"].is_string() ||
                (s.contains("image") && !s["image"].is_string())) {
                return fail(error, "armature \"" + a.name + "\": a sheet needs a \"plist\" text");
            }
            const std::string plist = s["plist"].get<std::string>();
            const std::string image = s.value("image", std::string());
            // The folder is put straight in front of the name, with no separator added here. An
            // empty image stays empty rather than becoming the bare folder path. Sheets of all
            // armatures share one list, so a sheet named by two armatures appears twice.
            file.sheets.push_back({folder + plist, image.empty() ? std::string() : folder + image});
        }
    }
    file.armatures.push_back(std::move(a));
    return true;
}

std::string readText(const std::string& fullPath) {
    return FileUtils::getInstance().getStringFromFile(fullPath);
}

} // namespace

std::optional<ArmatureFileData> parseArmatureFile(const std::string& text, const std::string& fullPath,
                                                  std::string* error) {
    // With false as the last argument the parser does not throw on malformed text but returns a
    // discarded value, tested next.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        fail(error, "not a JSON object");
        return std::nullopt;
    }
    if (!j.contains("armatures") || !j["armatures"].is_array()) {
        fail(error, "no list of armatures");
        return std::nullopt;
    }
    ArmatureFileData data;
    const std::string folder = folderOf(fullPath);
    // One bad armature refuses the whole file, so a caller never gets part of it. An empty list is
    // accepted and gives a result with no armatures.
    for (const json& a : j["armatures"]) {
        if (!readArmature(a, folder, data, error)) {
            return std::nullopt;
        }
    }
    return data;
}

ArmatureDataManager& ArmatureDataManager::getInstance() {
    static ArmatureDataManager manager;
    return manager;
}

// Armature data already handed out stays alive through its shared pointers.
void ArmatureDataManager::reset() {
    armatures_.clear();
    files_.clear();
    fullPaths_.clear();
    ++generation_;
}

// Each armature goes into a new object instead of overwriting the old one, so nodes holding the
// earlier data see no change under them. The parser leaves the file field empty; it is set here
// because removal matches on it. When a name occurs twice in one file, the later entry wins.
void ArmatureDataManager::install(const std::string& path, const std::string& fullPath,
                                  const ArmatureFileData& data) {
    fullPaths_[path] = fullPath;
    for (const ArmatureData& a : data.armatures) {
        auto copy = std::make_shared<ArmatureData>(a);
        copy->file = fullPath;
        armatures_[a.name] = std::move(copy);
    }
    files_[fullPath] = data;
}

bool ArmatureDataManager::addArmatureFileInfo(const std::string& path) {
    const std::string full = resolveMediaPath(path);
    if (full.empty()) {
        log(LogLevel::Warn, "armature file not found: \"" + path + "\"");
        return false;
    }
    std::string error;
    const auto data = parseArmatureFile(readText(full), full, &error);
    if (!data) {
        log(LogLevel::Warn, "armature file \"" + path + "\" skipped: " + error);
        return false;
    }
    // The sheets are requested before install, and their outcome does not affect the result.
    for (const auto& sheet : data->sheets) {
        SpriteFrameCache::getInstance().addSpriteFrames(sheet.plist, sheet.image);
    }
    install(path, full, *data);
    return true;
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& path,
                                                   std::function<void(bool ok)> done) {
    const uint64_t generation = generation_;
    // Held in a shared pointer because several lambdas copy it, while done is moved in only once.
    // The generation test here covers the callback alone; install needs its own.
    auto finish =
        std::make_shared<std::function<void(bool)>>([this, generation, done = std::move(done)](bool ok) {
            if (generation == generation_ && done) {
                guarded("armature load callback", [&] { done(ok); });
            }
        });
    const std::string full = resolveMediaPath(path);
    if (full.empty()) {
        log(LogLevel::Warn, "armature file not found: \"" + path + "\"");
        // Posted rather than called, so done does not run inside the caller's own call even when
        // the failure is known at once.
        Completions::instance().post([finish] { (*finish)(false); });
        return;
    }
    runInBackground([this, generation, full, path, finish] {
        std::string error;
        auto data = parseArmatureFile(readText(full), full, &error);
        Completions::instance().post([this, generation, full, path, finish, error, data] {
            if (generation != generation_) {
                return;
            }
            if (!data) {
                log(LogLevel::Warn, "armature file \"" + path + "\" skipped: " + error);
                (*finish)(false);
                return;
            }
            // The armatures go in once every sheet has answered.
            auto pending = std::make_shared<size_t>(data->sheets.size());
            auto complete = [this, generation, path, full, data, finish] {
                // Tested again because a reset can happen while the sheets are loading, after the
                // earlier test has passed.
                if (generation != generation_) {
                    return;
                }
                install(path, full, *data);
                (*finish)(true);
            };
            // Without sheets no callback would ever arrive to finish the load.
            if (*pending == 0) {
                complete();
                return;
            }
            // The counter holds the full number before the first request, so an early answer
            // cannot finish the load too soon: with 3 sheets it goes 2, 1, 0 and the last answer
            // installs. A failed sheet counts down like a loaded one. The counter has no lock, so
            // the answers must arrive on one thread.
            for (const auto& sheet : data->sheets) {
                SpriteFrameCache::getInstance().addSpriteFramesAsync(sheet.plist, sheet.image,
                                                                     [pending, complete](bool) {
                                                                         if (--*pending == 0) {
                                                                             complete();
                                                                         }
                                                                     });
            }
        });
    });
}

// The remembered path comes first, so a file that has since vanished from disk can still be found
// and removed. Failing both lookups, the text is used as given.
std::string ArmatureDataManager::knownFullPath(const std::string& path) const {
    if (const auto it = fullPaths_.find(path); it != fullPaths_.end()) {
        return it->second;
    }
    const std::string full = resolveMediaPath(path);
    return full.empty() ? path : full;
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& path) {
    const std::string full = knownFullPath(path);
    const auto it = files_.find(full);
    if (it == files_.end()) {
        return;
    }
    // An armature since replaced from another file carries that file's path and so stays.
    std::erase_if(armatures_, [&](const auto& entry) { return entry.second->file == full; });
    for (const auto& sheet : it->second.sheets) {
        SpriteFrameCache::getInstance().removeSpriteFramesFromFile(sheet.plist);
    }
    // Erased only now, as the loop above reads the sheet list through this iterator.
    files_.erase(it);
    // Several given names can lead to the same file, so all of them go. Comparing with full is
    // sound during the erase because it is a copy, not a reference into the map.
    std::erase_if(fullPaths_, [&](const auto& entry) { return entry.second == full; });
}

std::shared_ptr<const ArmatureData> ArmatureDataManager::getArmatureData(const std::string& name) const {
    const auto it = armatures_.find(name);
    return it == armatures_.end() ? nullptr : it->second;
}

bool ArmatureDataManager::isFileLoaded(const std::string& path) const {
    return files_.contains(knownFullPath(path));
}

} // namespace engine

#pragma once

#include "engine/Math.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// One animation ("movement") of an armature.
struct ArmatureMovementData {
    std::string name;
    int frameCount = 0;
    double frameRate = 60;
    bool loop = false;
    // The sprite frames it shows, spread evenly over its frames (none: it shows no picture).
    std::vector<std::string> frames;
};

// An armature as its description file gives it (docs/animation-formats.md).
struct ArmatureData {
    std::string name;
    Size size;
    std::vector<ArmatureMovementData> movements;
    std::string file; // full path of the description

    const ArmatureMovementData* findMovement(const std::string& movement) const;
};

// A parsed description file: its armatures and the sprite sheets they draw from (full paths).
struct ArmatureFileData {
    std::vector<ArmatureData> armatures;
    struct Sheet {
        std::string plist;
        std::string image; // "" = the sheet's own metadata
    };
    std::vector<Sheet> sheets;
};

// Parses the text of a description file found at fullPath (sheet paths are relative to its folder).
// None, with `error` set, for malformed JSON, a missing or mistyped field.
std::optional<ArmatureFileData> parseArmatureFile(const std::string& text, const std::string& fullPath,
                                                  std::string* error);

// The armature descriptions loaded from ".ExportJson" files (our own JSON format). Main thread only.
class ArmatureDataManager {
public:
    static ArmatureDataManager& getInstance();
    // Forgets every description; async loads still in flight report nothing.
    void reset();

    // Loads the file (through the search paths) and the sprite sheets it lists. A missing or malformed
    // file is logged and skipped (false). A sheet that cannot be loaded is logged; the armatures are
    // still added. Armatures of a name already known are replaced.
    bool addArmatureFileInfo(const std::string& path);
    // Reads and parses the file on a worker, then loads its sheets asynchronously and adds the
    // armatures on the main thread; done(ok) follows in a later completion phase, false when the file
    // is missing or malformed.
    void addArmatureFileInfoAsync(const std::string& path, std::function<void(bool ok)> done);
    // Forgets the armatures the file added (those not replaced since) and removes its sheets' frames.
    // Armature nodes already made keep playing.
    void removeArmatureFileInfo(const std::string& path);

    std::shared_ptr<const ArmatureData> getArmatureData(const std::string& name) const;
    bool isFileLoaded(const std::string& path) const;
    size_t getArmatureCount() const { return armatures_.size(); }

private:
    ArmatureDataManager() = default;
    void install(const std::string& path, const std::string& fullPath, const ArmatureFileData& data);
    std::string knownFullPath(const std::string& path) const;

    std::map<std::string, std::shared_ptr<const ArmatureData>> armatures_;
    std::map<std::string, ArmatureFileData> files_; // by full path
    std::map<std::string, std::string> fullPaths_;  // name given -> full path (the file may be gone)
    uint64_t generation_ = 0;
};

} // namespace engine

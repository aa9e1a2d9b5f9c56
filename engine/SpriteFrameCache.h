#pragma once

#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine {

// Named sprite frames, most of them from sheet descriptions (property lists; the accepted keys are
// described in docs/sprite-sheets.md). Main thread only.
class SpriteFrameCache {
public:
    using DoneCallback = std::function<void(bool ok)>;

    static SpriteFrameCache& getInstance();
    // Forgets every frame and sheet; async loads still in flight report nothing.
    void reset();

    // Adds the frames of a sheet description (found through the search paths). The texture is the one
    // given, else the image its metadata names (beside the description), else the description's name
    // with ".png". False, with a log line, when the description or its image cannot be read: then no
    // frame of it is added. Frames of the same name are replaced.
    bool addSpriteFrames(const std::string& plist);
    bool addSpriteFrames(const std::string& plist, const std::string& textureFile);
    bool addSpriteFrames(const std::string& plist, const TexturePtr& texture);
    // Reads the description and the image's header on a worker and adds the frames on the main
    // thread; done(ok) follows in the completion phase of a later step, also for a failure (nothing is
    // then added). textureFile may be empty (the metadata's image).
    void addSpriteFramesAsync(const std::string& plist, const std::string& textureFile, DoneCallback done);
    void addSpriteFramesAsync(const std::string& plist, DoneCallback done) {
        addSpriteFramesAsync(plist, {}, std::move(done));
    }
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    // Null when there is no frame of that name (the existence probe).
    SpriteFramePtr getSpriteFrame(const std::string& name) const;
    SpriteFramePtr getSpriteFrameByName(const std::string& name) const { return getSpriteFrame(name); }
    void addSpriteFrame(const SpriteFramePtr& frame, const std::string& name);
    void removeSpriteFrameByName(const std::string& name);
    // Removes the frames that the sheet added (those not replaced since by another sheet).
    void removeSpriteFramesFromFile(const std::string& plist);
    // Removes every frame nobody uses: frames that are retained, or held by a live node, stay.
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();
    size_t getSpriteFrameCount() const { return frames_.size(); }

    // retain/release by name (no-ops for an unknown name).
    void retainSpriteFrame(const std::string& name);
    void releaseSpriteFrame(const std::string& name);

private:
    SpriteFrameCache() = default;
    struct Entry {
        SpriteFramePtr frame;
        std::string sheet; // full path of the sheet that added it, "" for addSpriteFrame
    };

    std::map<std::string, Entry> frames_;
    std::set<std::string> sheets_;
    uint64_t generation_ = 0;
    friend struct SheetLoader;
};

} // namespace engine

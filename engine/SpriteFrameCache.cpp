/*
 * Loads sprite sheets into a table of frames by name, and remembers which sheet each frame came
 * from. A load resolves the description's path, parses it, finds a texture and hands both to
 * SheetLoader::add, which fills frames_ and sheets_ together. The asynchronous load does the file
 * work in the background and touches the tables only in a completion. generation_ ties such a load
 * to the cache state it began in, so a reset makes its result void. Sheets are keyed by resolved
 * path.
 */
#include "engine/SpriteFrameCache.h"

#include "engine/Completions.h"
#include "engine/FileUtils.h"
#include "engine/Guard.h"
#include "engine/ImageHeader.h"
#include "engine/Log.h"
#include "engine/MediaFiles.h"
#include "engine/SpriteSheet.h"
#include "engine/TextureCache.h"
#include "engine/Workers.h"

namespace engine {
namespace {

// The image of a sheet: the one named by the caller, else the metadata's (beside the description,
// then through the search paths), else the description's name with ".png".
std::string sheetImagePath(const std::string& plistFull, const SheetDescription& sheet,
                           const std::string& textureFile) {
    if (!textureFile.empty()) {
        return resolveMediaPath(textureFile);
    }
    std::string name = sheet.textureName;
    if (name.empty()) {
        const auto dot = plistFull.find_last_of('.');
        const auto slash = plistFull.find_last_of('/');
        // A dot counts as an extension only after the last slash: "ui/menu.plist" gives
        // "ui/menu.png", while "ui.v2/menu" has its dot in the folder and gives "ui.v2/menu.png".
        name = (dot == std::string::npos || (slash != std::string::npos && dot < slash)
                    ? plistFull
                    : plistFull.substr(0, dot)) +
               ".png";
        return resolveMediaPath(name);
    }
    // An absolute name cannot be joined to the description's folder, so it goes straight to the
    // plain lookup.
    if (name.front() != '/') {
        if (std::string beside = resolveMediaPath(folderOf(plistFull) + name); !beside.empty()) {
            return beside;
        }
    }
    return resolveMediaPath(name);
}

} // namespace

// Adds the frames of one parsed sheet on the main thread.
struct SheetLoader {
    static void add(SpriteFrameCache& cache, const std::string& plistFull, const SheetDescription& sheet,
                    const TexturePtr& texture) {
        for (const SheetFrame& f : sheet.frames) {
            auto frame = SpriteFrame::create(f.name, texture, f.rect, f.rotated, f.offset, f.originalSize);
            // A frame of the same name from an earlier sheet is replaced and now belongs to this
            // sheet; sprites showing the old frame keep it through their own pointer.
            cache.frames_[f.name] = SpriteFrameCache::Entry{std::move(frame), plistFull};
        }
        cache.sheets_.insert(plistFull);
    }
};

SpriteFrameCache& SpriteFrameCache::getInstance() {
    static SpriteFrameCache cache;
    return cache;
}

void SpriteFrameCache::reset() {
    frames_.clear();
    sheets_.clear();
    // Asynchronous loads still under way compare against this number and drop their results, so
    // nothing from before the reset gets into the emptied cache.
    ++generation_;
}

bool SpriteFrameCache::addSpriteFrames(const std::string& plist) {
    return addSpriteFrames(plist, std::string());
}

bool SpriteFrameCache::addSpriteFrames(const std::string& plist, const std::string& textureFile) {
    const std::string full = resolveMediaPath(plist);
    if (full.empty()) {
        log(LogLevel::Warn, "sprite sheet not found: \"" + plist + "\"");
        return false;
    }
    const auto sheet = parseSheet(FileUtils::getInstance().readPlist(full), plist);
    if (!sheet) {
        return false;
    }
    const std::string image = sheetImagePath(full, *sheet, textureFile);
    const TexturePtr texture = image.empty() ? nullptr : TextureCache::getInstance().addImage(image);
    if (!texture) {
        log(LogLevel::Warn, "sprite sheet \"" + plist + "\": its image cannot be loaded");
        return false;
    }
    // Reached only once both the description and the texture are there, so a failed load leaves
    // the tables as they were.
    SheetLoader::add(*this, full, *sheet, texture);
    return true;
}

// The given texture is used for all the sheet's frames and the image named in the description is
// not looked up. A null texture falls back to that lookup.
bool SpriteFrameCache::addSpriteFrames(const std::string& plist, const TexturePtr& texture) {
    if (!texture) {
        return addSpriteFrames(plist);
    }
    const std::string full = resolveMediaPath(plist);
    if (full.empty()) {
        log(LogLevel::Warn, "sprite sheet not found: \"" + plist + "\"");
        return false;
    }
    const auto sheet = parseSheet(FileUtils::getInstance().readPlist(full), plist);
    if (!sheet) {
        return false;
    }
    SheetLoader::add(*this, full, *sheet, texture);
    return true;
}

void SpriteFrameCache::addSpriteFramesAsync(const std::string& plist, const std::string& textureFile,
                                            DoneCallback done) {
    const uint64_t generation = generation_;
    auto finish = [this, generation, plist, done = std::move(done)](bool ok) {
        // After a reset the caller is not called back at all, not even with false.
        if (generation != generation_) {
            return;
        }
        if (!ok) {
            log(LogLevel::Warn, "sprite sheet \"" + plist + "\" was not loaded");
        }
        if (done) {
            guarded("sprite sheet load callback", [&] { done(ok); });
        }
    };
    const std::string full = resolveMediaPath(plist);
    if (full.empty()) {
        log(LogLevel::Warn, "sprite sheet not found: \"" + plist + "\"");
        // Failure is reported through the completion queue like the other outcomes, so done is not
        // called directly from here.
        Completions::instance().post([finish] { finish(false); });
        return;
    }
    // The job works on copies of its inputs and leaves the tables and generation_ to the
    // completion, so they need no lock against it. It reads only the image's header, as adopt
    // needs just the width and height.
    runInBackground([this, generation, full, plist, textureFile, finish] {
        auto sheet = parseSheet(FileUtils::getInstance().readPlist(full), plist);
        std::string image;
        std::optional<ImageHeader> header;
        if (sheet) {
            image = sheetImagePath(full, *sheet, textureFile);
            header = image.empty() ? std::nullopt : readImageHeaderFromFile(image);
        }
        Completions::instance().post([this, generation, full, sheet, image, header, finish] {
            // Checked before any frame is added: a load begun at generation 3 finds 4 after a
            // reset and stops here. The check inside finish alone would come too late, after the
            // tables had changed.
            if (generation != generation_) {
                return;
            }
            if (!sheet || !header) {
                finish(false);
                return;
            }
            // The frames go in before finish(true), so the callback can already look them up.
            SheetLoader::add(*this, full, *sheet,
                             TextureCache::getInstance().adopt(image, header->width, header->height));
            finish(true);
        });
    });
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    // Resolving first lets different spellings of a path match, provided they resolve to the same
    // file.
    const std::string full = resolveMediaPath(plist);
    return !full.empty() && sheets_.contains(full);
}

SpriteFramePtr SpriteFrameCache::getSpriteFrame(const std::string& name) const {
    const auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.frame;
}

void SpriteFrameCache::addSpriteFrame(const SpriteFramePtr& frame, const std::string& name) {
    if (frame) {
        // The empty sheet path keeps the frame out of reach of removeSpriteFramesFromFile, which
        // compares with a non-empty path. The key is the given name, which may differ from the
        // frame's own.
        frames_[name] = Entry{frame, {}};
    }
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    // The sheet still counts as loaded afterwards, even if this was its last frame, until
    // removeUnusedSpriteFrames or another removal drops it.
    frames_.erase(name);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    const std::string full = resolveMediaPath(plist);
    if (full.empty()) {
        return;
    }
    std::erase_if(frames_, [&](const auto& entry) { return entry.second.sheet == full; });
    sheets_.erase(full);
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    std::erase_if(frames_, [](const auto& entry) {
        // Has to be a reference: a copy would raise the use count to at least 2 and no frame would
        // ever look unused. A count of 1 means the cache is the only holder.
        const SpriteFramePtr& frame = entry.second.frame;
        return frame.use_count() == 1 && frame->getRetainCount() == 0;
    });
    // Runs after the frames are gone, to forget sheets with none left. If one frame of three is
    // still on a sprite, the sheet stays listed.
    std::erase_if(sheets_, [this](const std::string& sheet) {
        for (const auto& [name, entry] : frames_) {
            if (entry.sheet == sheet) {
                return false;
            }
        }
        return true;
    });
}

// Unlike reset, this leaves generation_ alone, so an asynchronous load under way still adds its
// frames later.
void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    sheets_.clear();
}

// The mark sits on the frame object, not on the name: a frame that later replaces it under this
// name starts at zero. An unknown name is ignored.
void SpriteFrameCache::retainSpriteFrame(const std::string& name) {
    if (auto frame = getSpriteFrame(name)) {
        frame->retain();
    }
}

void SpriteFrameCache::releaseSpriteFrame(const std::string& name) {
    if (auto frame = getSpriteFrame(name)) {
        frame->release();
    }
}

} // namespace engine

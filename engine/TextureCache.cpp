/*
 * Keeps one shared texture per resolved file path, so repeated loads of a file return the same
 * object. Both ways of loading resolve the path, look in textures_, read the size from the image
 * header and store the result through adopt(). loadAsync() reads the header in the background and
 * leaves the rest to a posted completion. generation_ tells such a completion whether the cache
 * was reset since the request.
 */
#include "engine/TextureCache.h"

#include "engine/Completions.h"
#include "engine/Guard.h"
#include "engine/ImageHeader.h"
#include "engine/Log.h"
#include "engine/MediaFiles.h"
#include "engine/Workers.h"

namespace engine {

TextureCache& TextureCache::getInstance() {
    static TextureCache cache;
    return cache;
}

void TextureCache::reset() {
    textures_.clear();
    defaultFormat_ = PixelFormat::RGBA8888;
    // Loads still under way carry the old number, so they neither call back nor fill the emptied
    // cache.
    ++generation_;
}

std::string TextureCache::resolve(const std::string& path) {
    return resolveMediaPath(path);
}

TexturePtr TextureCache::adopt(const std::string& fullPath, int pixelsWide, int pixelsHigh) {
    // A new path gets an empty slot to fill; a filled one is kept. Two loads of one file under way
    // together therefore end with the same texture.
    auto& slot = textures_[fullPath];
    if (!slot) {
        slot = std::make_shared<Texture2D>(fullPath, pixelsWide, pixelsHigh, defaultFormat_);
    }
    return slot;
}

TexturePtr TextureCache::addImage(const std::string& path) {
    return load(path, true);
}

TexturePtr TextureCache::tryAddImage(const std::string& path) {
    return load(path, false);
}

TexturePtr TextureCache::load(const std::string& path, bool logFailure) {
    const std::string full = resolve(path);
    if (full.empty()) {
        if (logFailure) {
            log(LogLevel::Warn, "image not found: \"" + path + "\"");
        }
        return nullptr;
    }
    if (auto it = textures_.find(full); it != textures_.end()) {
        return it->second;
    }
    const auto header = readImageHeaderFromFile(full);
    if (!header) {
        if (logFailure) {
            log(LogLevel::Warn, "not a PNG or JPEG image: \"" + path + "\"");
        }
        return nullptr;
    }
    return adopt(full, header->width, header->height);
}

void TextureCache::loadAsync(const std::string& path, AsyncCallback fn) {
    const uint64_t generation = generation_;
    auto report = [this, generation, fn = std::move(fn)](TexturePtr texture) {
        if (generation != generation_) {
            return; // the cache was reset meanwhile
        }
        if (fn) {
            guarded("texture load callback", [&] { fn(std::move(texture)); });
        }
    };
    const std::string full = resolve(path);
    if (full.empty()) {
        log(LogLevel::Warn, "image not found: \"" + path + "\"");
        // Posted rather than called directly, so a missing file, a cached texture and a finished
        // load all reach the callback the same way.
        Completions::instance().post([report] { report(nullptr); });
        return;
    }
    if (auto it = textures_.find(full); it != textures_.end()) {
        Completions::instance().post([report, texture = it->second] { report(texture); });
        return;
    }
    runInBackground([this, generation, full, path, report] {
        const auto header = readImageHeaderFromFile(full);
        Completions::instance().post([this, generation, full, path, header, report] {
            // The same test inside report() would come too late here: adopt() would already have
            // stored a texture in the reset cache.
            if (generation != generation_) {
                return; // the cache was reset meanwhile
            }
            if (!header) {
                log(LogLevel::Warn, "not a PNG or JPEG image: \"" + path + "\"");
                report(nullptr);
                return;
            }
            report(adopt(full, header->width, header->height));
        });
    });
}

// Tries the path as a key first and resolves it only on a miss. It does not load: a file not in
// the cache gives null.
TexturePtr TextureCache::getTextureForKey(const std::string& path) const {
    auto it = textures_.find(path);
    if (it == textures_.end()) {
        const std::string full = resolve(path);
        it = full.empty() ? textures_.end() : textures_.find(full);
    }
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeTexture(const TexturePtr& texture) {
    if (texture) {
        // Matches the object, not the key. Other holders keep the texture, and a later load of the
        // path makes a new one.
        std::erase_if(textures_, [&](const auto& entry) { return entry.second == texture; });
    }
}

void TextureCache::removeTextureForKey(const std::string& path) {
    removeTexture(getTextureForKey(path));
}

void TextureCache::removeUnusedTextures() {
    // Only the cache's own reference left: no node shows it and no sprite frame points at it.
    std::erase_if(textures_, [](const auto& entry) { return entry.second.use_count() == 1; });
}

void TextureCache::removeAllTextures() {
    // Unlike reset(), this keeps the default format and the generation, so loads under way still
    // finish and store their textures.
    textures_.clear();
}

} // namespace engine

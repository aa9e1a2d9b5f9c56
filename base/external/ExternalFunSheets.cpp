/*
 * Registers sprite sheets with the frame cache, at once or after an asynchronous image load,
 * applying a pixel format listed for the image while the frames are added.
 */
#include "base/external/ExternalFunSheets.h"

#include "base/logger.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"

namespace base {
namespace {

bool addFrames(const std::string& plist, const std::string& image, const engine::TexturePtr& texture) {
    auto& formats = spriteSheetPixelFormats();
    const auto format = formats.find(image);
    auto& textures = engine::TextureCache::getInstance();
    if (format != formats.end()) {
        textures.setDefaultPixelFormat(format->second);
    }
    auto& frames = engine::SpriteFrameCache::getInstance();
    const bool ok = texture ? frames.addSpriteFrames(plist, texture) : frames.addSpriteFrames(plist, image);
    // The default format belongs to the shared texture cache, so it is put back, to BGRA8888 and
    // not to the earlier value, before other images load.
    if (format != formats.end()) {
        textures.setDefaultPixelFormat(engine::PixelFormat::BGRA8888);
    }
    return ok;
}

} // namespace

// Callers edit this one map through the reference; an entry counts only for sheets added after it.
std::map<std::string, engine::PixelFormat>& spriteSheetPixelFormats() {
    static std::map<std::string, engine::PixelFormat> formats;
    return formats;
}

bool loadSpriteFrames(const std::string& plist, const std::string& image, std::function<void(bool ok)> done) {
    if (!done) {
        return addFrames(plist, image, nullptr);
    }
    // With a callback, the true returned below means only that loading was requested; the outcome
    // goes to done.
    engine::TextureCache::getInstance().loadAsync(
        image, [plist, image, done = std::move(done)](engine::TexturePtr texture) {
            if (!texture) {
                print{"sprite sheet image failed to load:", image};
                done(false);
                return;
            }
            done(addFrames(plist, image, texture));
        });
    return true;
}

} // namespace base

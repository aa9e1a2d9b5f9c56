#pragma once

#include "engine/Texture.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace engine {

// The textures in use, keyed by their full path. Names resolve through FileUtils' search paths.
// Main thread only; loadAsync reads the file on a worker and reports through engine::Completions.
class TextureCache {
public:
    using AsyncCallback = std::function<void(TexturePtr texture)>;

    static TextureCache& getInstance();
    // Forgets every texture and the default pixel format; async loads still in flight report nothing.
    void reset();

    // The cached texture of the file, or the file read now (PNG or JPEG header). Null with one log
    // line when the file is missing or is not an image.
    TexturePtr addImage(const std::string& path);
    TexturePtr load(const std::string& path) { return addImage(path); }
    // The same without the log line, for callers that report the failure themselves.
    TexturePtr tryAddImage(const std::string& path);
    // Reads the file on a worker; fn gets the texture (or null on failure) on the main thread, in the
    // completion phase of a later step, never synchronously. A cached texture is reported the same way.
    void loadAsync(const std::string& path, AsyncCallback fn);
    void addImageAsync(const std::string& path, AsyncCallback fn) { loadAsync(path, std::move(fn)); }

    // The cached texture of the file, or null (nothing is loaded).
    TexturePtr getTextureForKey(const std::string& path) const;
    void removeTexture(const TexturePtr& texture);
    void removeTextureForKey(const std::string& path);
    // Drops every texture that only the cache holds: one still shown by a node or held by a sprite
    // frame (the sprite-frame cache keeps its frames' textures) stays.
    void removeUnusedTextures();
    void removeAllTextures();
    size_t getTextureCount() const { return textures_.size(); }

    // Recorded only: textures loaded from now on carry this format.
    void setDefaultPixelFormat(PixelFormat format) { defaultFormat_ = format; }
    PixelFormat getDefaultPixelFormat() const { return defaultFormat_; }

    // The texture for a file whose header was read elsewhere (a worker); an existing entry wins.
    TexturePtr adopt(const std::string& fullPath, int pixelsWide, int pixelsHigh);

private:
    TextureCache() = default;
    // The full path of a name, or "" (quietly: callers log once).
    static std::string resolve(const std::string& path);
    TexturePtr load(const std::string& path, bool logFailure);

    std::map<std::string, TexturePtr> textures_;
    PixelFormat defaultFormat_ = PixelFormat::RGBA8888;
    uint64_t generation_ = 0;
};

} // namespace engine

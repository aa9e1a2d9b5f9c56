#pragma once

#include "engine/Math.h"

#include <memory>
#include <string>

namespace engine {

// How a texture's pixels would be stored on the GPU. Headless, so only recorded: a texture keeps the
// cache's default format at the time it was loaded.
enum class PixelFormat { Automatic, BGRA8888, RGBA8888, RGB888, RGB565, A8, I8, AI88, RGBA4444, RGB5A1 };
const char* pixelFormatName(PixelFormat format);

// An image known by its file and pixel size. The engine is headless: pixels are not decoded, the size
// comes from the file's header. Textures are shared: the texture cache, sprite frames and the nodes
// showing them each hold a std::shared_ptr, and the cache drops a texture nobody else holds when asked
// (TextureCache::removeUnusedTextures).
class Texture2D {
public:
    Texture2D(std::string path, int pixelsWide, int pixelsHigh, PixelFormat format = PixelFormat::RGBA8888);

    // The full path the image was read from (the cache's key).
    const std::string& getPath() const { return path_; }
    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    // The size in design units (one pixel is one unit).
    Size getContentSize() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    PixelFormat getPixelFormat() const { return format_; }

    // What a drawing back end keeps with the texture (its decoded pixels), so that it is made once and
    // goes when the texture goes. Opaque to the engine; main thread only.
    void setBackendData(std::shared_ptr<const void> data) const { backendData_ = std::move(data); }
    const std::shared_ptr<const void>& getBackendData() const { return backendData_; }

private:
    std::string path_;
    int width_;
    int height_;
    PixelFormat format_;
    mutable std::shared_ptr<const void> backendData_;
};

using TexturePtr = std::shared_ptr<Texture2D>;

} // namespace engine

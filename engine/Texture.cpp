/*
 * Names pixel formats as fixed strings and builds the texture record from a path, a pixel size and
 * a format.
 */
#include "engine/Texture.h"

namespace engine {

const char* pixelFormatName(PixelFormat format) {
    switch (format) {
    case PixelFormat::Automatic:
        return "AUTO";
    case PixelFormat::BGRA8888:
        return "BGRA8888";
    case PixelFormat::RGBA8888:
        return "RGBA8888";
    case PixelFormat::RGB888:
        return "RGB888";
    case PixelFormat::RGB565:
        return "RGB565";
    case PixelFormat::A8:
        return "A8";
    case PixelFormat::I8:
        return "I8";
    case PixelFormat::AI88:
        return "AI88";
    case PixelFormat::RGBA4444:
        return "RGBA4444";
    case PixelFormat::RGB5A1:
        return "RGB5A1";
    }
    // Reached only by a value that is none of the enumerators, such as a cast integer. Without a
    // default case, compilers can warn when a new format has no name here.
    return "?";
}

Texture2D::Texture2D(std::string path, int pixelsWide, int pixelsHigh, PixelFormat format)
    : path_(std::move(path))
    , width_(pixelsWide)
    , height_(pixelsHigh)
    , format_(format) {}

} // namespace engine

/*
 * Encodes RGBA pixels to PNG in memory with libpng's simplified API. The solid-colour and
 * file-writing functions both go through encodePng, and an empty vector stands for failure between
 * them.
 */
#include "engine/PngImage.h"

#include "engine/FileUtils.h"

#include <png.h>

#include <cstring>

namespace engine {

std::vector<uint8_t> encodePng(int width, int height, std::span<const uint8_t> rgba) {
    // Multiplied as size_t, since the product could overflow an int; a 2 x 3 image needs exactly
    // 24 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        return {};
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng just stores the needed byte count in `size`; the second call then
    // writes into a buffer of that length. The row stride of 0 means tightly packed rows, top
    // first.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> encodeSolidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = a;
    }
    return encodePng(width, height, pixels);
}

bool writePngFile(const std::string& fullPath, int width, int height, std::span<const uint8_t> rgba) {
    const std::vector<uint8_t> png = encodePng(width, height, rgba);
    return !png.empty() && FileUtils::getInstance().writeDataToFile(png, fullPath);
}

} // namespace engine

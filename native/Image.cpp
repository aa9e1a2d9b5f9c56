/*
 * Scales image files and draws QR codes, writing both as PNG. Both paths end in writePng(), which
 * encodes in memory and then replaces the target through files::writeAtomic(), so a failed
 * encoding leaves the old file untouched. Sizes are checked before pixel buffers are allocated,
 * and failures come back as false. reSizeGivenFile() runs the scaling in the background and
 * reports by a named callback.
 */
#include "native/Image.h"

#include "engine/Log.h"
#include "engine/Workers.h"
#include "native/Callbacks.h"
#include "native/Files.h"

#include <qrencode.h>
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace native {
namespace {

constexpr size_t kMaxSourceBytes = 32 * 1024 * 1024;
// At four bytes per pixel this bounds the decoded image to 256 MiB.
constexpr long long kMaxSourcePixels = 8192LL * 8192LL;
constexpr int kMaxSide = 4096;

// Called by the PNG encoder with pieces of output; context is the vector that collects them.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

bool writePng(const std::string& path, int w, int h, int channels, const uint8_t* pixels) {
    std::vector<uint8_t> png;
    if (stbi_write_png_to_func(&appendBytes, &png, w, h, channels, pixels, w * channels) == 0) {
        return false;
    }
    return files::writeAtomic(path, png);
}

} // namespace

// Fits the image into a square of size by size pixels, keeping its proportions; small images are
// enlarged.
bool resizeImageFile(const std::string& src, const std::string& dst, int size) {
    if (size <= 0 || size > kMaxSide) {
        return false;
    }
    auto bytes = files::readAll(src, kMaxSourceBytes);
    if (!bytes || bytes->empty()) {
        return false;
    }
    const int len = static_cast<int>(bytes->size());
    int w = 0;
    int h = 0;
    int channels = 0;
    // Reads only the dimensions, so a small file that claims a huge picture is rejected before
    // decoding allocates memory for it.
    if (!stbi_info_from_memory(bytes->data(), len, &w, &h, &channels) || w <= 0 || h <= 0 ||
        static_cast<long long>(w) * h > kMaxSourcePixels) {
        return false;
    }
    // The final 4 forces RGBA output whatever the file holds; channels still receives the file's
    // own count.
    std::unique_ptr<uint8_t, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes->data(), len, &w, &h, &channels, 4), &stbi_image_free);
    if (!pixels) {
        return false;
    }
    // The smaller ratio makes both sides fit: 800 x 600 at size 200 uses 0.25 and gives 200 x 150.
    // The clamp keeps a very thin image at least one pixel wide, as 1000 x 2 at size 100 would
    // round to a height of 0.
    const double scale = std::min(static_cast<double>(size) / w, static_cast<double>(size) / h);
    const int nw = std::clamp(static_cast<int>(std::lround(w * scale)), 1, size);
    const int nh = std::clamp(static_cast<int>(std::lround(h * scale)), 1, size);
    std::vector<uint8_t> out(static_cast<size_t>(nw) * nh * 4);
    if (!stbir_resize_uint8(pixels.get(), w, h, 0, out.data(), nw, nh, 0, 4)) {
        return false;
    }
    return writePng(dst, nw, nh, 4, out.data());
}

void reSizeGivenFile(const std::string& src, const std::string& dst, const std::string& callbackName,
                     int size) {
    engine::runInBackground([src, dst, callbackName, size] {
        const bool ok = resizeImageFile(src, dst, size);
        if (!ok) {
            engine::log(engine::LogLevel::Warn,
                        "image resize failed: " + std::filesystem::path(src).filename().string());
        }
        // An empty second argument tells the callback that the resize failed.
        callNamed(callbackName, {src, ok ? dst : std::string()});
    });
}

bool writeQrPng(const std::string& text, int size, int level, int border, const std::string& path) {
    if (text.empty() || size <= 0 || size > kMaxSide || border < 0 || border > 64) {
        return false;
    }
    static constexpr QRecLevel kLevels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    // Levels outside 0 to 3 are clamped, so 7 selects the strongest correction, H.
    const QRecLevel ec = kLevels[std::clamp(level, 0, 3)];
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeString8bit(text.c_str(), 0, ec),
                                                    &QRcode_free);
    if (!code) {
        return false;
    }
    // A code 21 modules wide with border 4 spans 29. At size 200 the scale is 6, covering 174
    // pixels; the spare 26 are split evenly, so drawing starts at 13 + 24 = 37. If size is below
    // 29, the scale stays 1 and the picture grows to 29 pixels.
    const int modules = code->width + 2 * border;
    const int scale = std::max(1, size / modules);
    const int side = std::max(size, modules * scale);
    const int offset = (side - modules * scale) / 2 + border * scale;
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side, 255);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of a module marks it as dark; the other bits carry libqrencode's own
            // details.
            if (!(code->data[y * code->width + x] & 1)) {
                continue;
            }
            for (int dy = 0; dy < scale; ++dy) {
                uint8_t* row = pixels.data() + static_cast<size_t>(offset + y * scale + dy) * side;
                std::fill(row + offset + x * scale, row + offset + (x + 1) * scale, uint8_t{0});
            }
        }
    }
    return writePng(path, side, side, 1, pixels.data());
}

} // namespace native

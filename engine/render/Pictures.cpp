/*
 * Turns textures and glyphs into images the canvas can draw, and keeps them so that the costly
 * work is not repeated for each use. A texture's decoded pixels are stored on the texture itself,
 * a failed decode included. Glyph images live in one shared map keyed by font file, glyph, size
 * and outline; they are rendered through TextMetrics, thickened when an outline is asked for, and
 * turned into premultiplied white pictures.
 */
#include "engine/render/Pictures.h"

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/TextMetrics.h"

#include <stb_image.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace engine::render {
namespace {

// Glyphs kept before the cache starts again (a scale animation of text makes many sizes).
constexpr size_t kMaxGlyphs = 20000;

ImagePtr decode(const Texture2D& texture) {
    const FileUtils::Data bytes = FileUtils::getInstance().getDataFromFile(texture.getPath());
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        bytes.empty() ? nullptr
                      : stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4),
        &stbi_image_free);
    // The empty image is not null, so textureImage keeps it and does not try the file again.
    if (!pixels || w <= 0 || h <= 0) {
        log(LogLevel::Warn, "image cannot be decoded for drawing: \"" + texture.getPath() + "\"");
        return std::make_shared<Image>();
    }
    return Image::fromStraightRgba(w, h, std::span<const uint8_t>(pixels.get(), static_cast<size_t>(w) * h * 4));
}

// The picture of a coverage bitmap grown by `radius` pixels: each pixel takes the highest coverage
// within the radius.
std::vector<uint8_t> grow(const GlyphBitmap& g, int radius, int& width, int& height) {
    // A 3 by 2 glyph grown by 2 becomes 7 by 6. The offset (2, 1) falls outside the disc, as 5 >
    // 4, which rounds the corners.
    width = g.width + 2 * radius;
    height = g.height + 2 * radius;
    std::vector<uint8_t> out(static_cast<size_t>(width) * height, 0);
    const int r2 = radius * radius;
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            const uint8_t c = g.coverage[static_cast<size_t>(y) * g.width + x];
            if (c == 0) {
                continue;
            }
            for (int dy = -radius; dy <= radius; ++dy) {
                for (int dx = -radius; dx <= radius; ++dx) {
                    if (dx * dx + dy * dy > r2) {
                        continue;
                    }
                    uint8_t& o = out[static_cast<size_t>(y + radius + dy) * width + (x + radius + dx)];
                    o = std::max(o, c);
                }
            }
        }
    }
    return out;
}

} // namespace

ImagePtr textureImage(const Texture2D& texture) {
    if (auto kept = std::static_pointer_cast<const Image>(texture.getBackendData())) {
        return kept;
    }
    ImagePtr image = decode(texture);
    texture.setBackendData(image);
    return image;
}

size_t GlyphCache::KeyHash::operator()(const Key& k) const {
    size_t h = std::hash<std::string>()(k.file);
    // Keys whose hashes collide are still told apart by Key's equality.
    h ^= std::hash<uint64_t>()((static_cast<uint64_t>(k.glyph) << 32) ^ (static_cast<uint64_t>(k.quarterPixels) << 8) ^
                               static_cast<uint64_t>(k.outline)) +
         0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

GlyphCache& GlyphCache::getInstance() {
    static GlyphCache cache;
    return cache;
}

GlyphCache::Glyph GlyphCache::get(const std::string& fontFile, uint32_t glyph, int quarterPixels, int outline) {
    Key key{fontFile, glyph, quarterPixels, std::max(outline, 0)};
    if (auto it = glyphs_.find(key); it != glyphs_.end()) {
        return it->second;
    }
    // Dropping the map leaves images in use alone, since draw lists hold their own shared
    // pointers.
    if (glyphs_.size() >= kMaxGlyphs) {
        glyphs_.clear();
    }
    const GlyphBitmap bitmap =
        TextMetrics::getInstance().renderGlyph(fontFile, glyph, static_cast<float>(quarterPixels) / 4.0f);
    Glyph out;
    if (bitmap.width > 0 && bitmap.height > 0) {
        int w = bitmap.width, h = bitmap.height;
        std::vector<uint8_t> coverage = key.outline > 0 ? grow(bitmap, key.outline, w, h) : bitmap.coverage;
        auto image = std::make_shared<Image>();
        image->width = w;
        image->height = h;
        image->pixels.resize(coverage.size() * 4);
        for (size_t i = 0; i < coverage.size(); ++i) {
            // White premultiplied by its alpha has the coverage in all four channels.
            std::fill_n(&image->pixels[i * 4], 4, coverage[i]);
        }
        out.image = image;
        // Growing moves the top-left corner outwards: left falls by the outline and top, counted
        // upwards, rises by it.
        out.left = bitmap.left - key.outline;
        out.top = bitmap.top + key.outline;
    }
    // A glyph without pixels is stored too, with a null image.
    return glyphs_.emplace(std::move(key), out).first->second;
}

} // namespace engine::render

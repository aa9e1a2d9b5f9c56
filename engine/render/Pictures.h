#pragma once

#include "engine/Texture.h"
#include "engine/render/Canvas.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace engine::render {

// The decoded pixels of a texture (PNG or JPEG), made the first time the texture is drawn and kept
// with the texture, so they go when the texture cache and the nodes let the texture go. A file that
// cannot be decoded gives an empty image (logged once).
ImagePtr textureImage(const Texture2D& texture);

// Glyph pictures for drawing text: white, with the glyph's coverage as alpha, made from the faces
// TextMetrics measures with. Kept by font file, glyph, pixel size (in quarter pixels) and outline
// width, for the life of the cache.
class GlyphCache {
public:
    struct Glyph {
        ImagePtr image; // null for a glyph without pixels (a space)
        int left = 0;   // offset of the picture's top-left corner from the pen on the baseline
        int top = 0;    // (top counted upwards)
    };

    static GlyphCache& getInstance();

    // outline > 0: the glyph grown by that many pixels on every side (the outline's picture).
    Glyph get(const std::string& fontFile, uint32_t glyph, int quarterPixels, int outline);
    void clear() { glyphs_.clear(); }
    size_t size() const { return glyphs_.size(); }

private:
    struct Key {
        std::string file;
        uint32_t glyph;
        int quarterPixels;
        int outline;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    std::unordered_map<Key, Glyph, KeyHash> glyphs_;
};

} // namespace engine::render

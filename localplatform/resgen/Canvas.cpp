/*
 * Draws into an RGBA pixel buffer in memory and saves it as a PNG. The shape and text methods work
 * out which pixels they touch and how strongly, then hand each one to blend, which clips it and
 * mixes it over what is there. So the order of calls is the stacking order, later drawing lying on
 * top. blit goes round blend and copies pixels as they are. Text goes through the FreeType face
 * that a Font owns, whose current pixel size is state shared by all drawing with that font.
 */
#include "localplatform/resgen/Canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace resgen {
namespace {

// Gives -1 for a character that is no hex digit, which parseColor turns into its exception.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Code points of a UTF-8 text; a malformed byte stands for itself.
std::vector<uint32_t> codePoints(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow. Plain ASCII and a stray
        // continuation byte both give 0 and are taken as they are.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra > 0 && i + extra >= text.size()) {
            extra = 0; // a cut-off sequence
        }
        // The mask keeps the payload bits of the lead byte: 5, 4 or 3 of them for one, two or
        // three further bytes. The bytes C3 A9 give 3, then 3 * 64 + 0x29 = 0xE9.
        uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
        for (int k = 1; k <= extra; ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

} // namespace

Rgba parseColor(const std::string& text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') {
        throw std::invalid_argument("colour must be #RRGGBB or #RRGGBBAA: " + text);
    }
    uint8_t parts[4] = {0, 0, 0, 255};
    // Seven characters give three rounds and leave alpha at its preset 255; nine give a fourth
    // round that overwrites it.
    for (size_t p = 0; p * 2 + 1 < text.size(); ++p) {
        const int hi = hexDigit(text[1 + p * 2]);
        const int lo = hexDigit(text[2 + p * 2]);
        if (hi < 0 || lo < 0) {
            throw std::invalid_argument("colour must be #RRGGBB or #RRGGBBAA: " + text);
        }
        parts[p] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

// Holding the FreeType handles here keeps that library's headers out of Canvas.h. Font owns both
// handles and releases them in its destructor.
struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

Font::Font(const std::string& file)
    : impl_(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl_->library) != 0) {
        throw std::runtime_error("FreeType could not start");
    }
    if (FT_New_Face(impl_->library, file.c_str(), 0, &impl_->face) != 0) {
        // A constructor that throws never gets its destructor run, so the library has to be
        // released by hand here.
        FT_Done_FreeType(impl_->library);
        throw std::runtime_error("cannot read the font " + file);
    }
}

Font::~Font() {
    // The face belongs to the library, so it goes first.
    FT_Done_Face(impl_->face);
    FT_Done_FreeType(impl_->library);
}

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width)
    , height_(height)
    , pixels_(static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("image sizes must be positive");
    }
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = fill.r;
        pixels_[i + 1] = fill.g;
        pixels_[i + 2] = fill.b;
        pixels_[i + 3] = fill.a;
    }
}

// Source-over mixing with colours not premultiplied by alpha. Coverage scales the colour's alpha:
// opaque white at coverage 127 over opaque black gives srcA 127, outA 255 and a channel value of
// 127. Over a transparent pixel the same call keeps white at 255 and stores alpha 127.
void Canvas::blend(int x, int y, Rgba color, uint8_t coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage == 0) {
        return;
    }
    uint8_t* p =
        &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    const int srcA = color.a * coverage / 255;
    const int dstA = p[3];
    const int outA = srcA + dstA * (255 - srcA) / 255;
    // Nothing visible on either side; returning here also avoids the division by zero in mix.
    if (outA == 0) {
        return;
    }
    auto mix = [&](uint8_t src, uint8_t dst) {
        return static_cast<uint8_t>((src * srcA + dst * dstA * (255 - srcA) / 255) / outA);
    };
    p[0] = mix(color.r, p[0]);
    p[1] = mix(color.g, p[1]);
    p[2] = mix(color.b, p[2]);
    p[3] = static_cast<uint8_t>(outA);
}

void Canvas::fillRect(int x, int y, int w, int h, Rgba color) {
    for (int row = std::max(0, y); row < std::min(height_, y + h); ++row) {
        for (int col = std::max(0, x); col < std::min(width_, x + w); ++col) {
            blend(col, row, color, 255);
        }
    }
}

void Canvas::strokeRect(int x, int y, int w, int h, int thickness, Rgba color) {
    // Half the shorter side is the most a frame can take before opposite strips overlap: a 10 by 6
    // rectangle cuts a thickness of 5 down to 3.
    thickness = std::min({thickness, w / 2, h / 2});
    if (thickness <= 0) {
        return;
    }
    fillRect(x, y, w, thickness, color);
    fillRect(x, y + h - thickness, w, thickness, color);
    // The side strips leave out the corners already covered by the top and bottom ones, so a
    // translucent colour is not blended there twice.
    fillRect(x, y + thickness, thickness, h - 2 * thickness, color);
    fillRect(x + w - thickness, y + thickness, thickness, h - 2 * thickness, color);
}

void Canvas::fillEllipse(int x, int y, int w, int h, Rgba color) {
    const double rx = w / 2.0;
    const double ry = h / 2.0;
    const double cx = x + rx;
    const double cy = y + ry;
    // Four samples per pixel give the edge a little coverage instead of a hard step.
    for (int row = std::max(0, y); row < std::min(height_, y + h); ++row) {
        for (int col = std::max(0, x); col < std::min(width_, x + w); ++col) {
            int inside = 0;
            for (int s = 0; s < 4; ++s) {
                // The samples sit at 0.25 and 0.75 of the pixel in both directions. Two of four
                // inside the ellipse give a coverage of 127. An empty rectangle never gets here,
                // so rx and ry are not zero.
                const double px = col + 0.25 + 0.5 * (s % 2);
                const double py = row + 0.25 + 0.5 * (s / 2);
                const double dx = (px - cx) / rx;
                const double dy = (py - cy) / ry;
                inside += dx * dx + dy * dy <= 1.0 ? 1 : 0;
            }
            blend(col, row, color, static_cast<uint8_t>(inside * 255 / 4));
        }
    }
}

void Canvas::drawText(const Font& font, const std::string& utf8, int pixelSize, int x, int y, int w, int h,
                      Rgba color) {
    FT_Face face = font.impl().face;
    const auto text = codePoints(utf8);
    // Sets the face to the given size and adds up the advances, which FreeType gives in 64ths of a
    // pixel, hence the shift by 6. The size stays set on the face afterwards.
    auto measure = [&](int size) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        long width = 0;
        for (uint32_t cp : text) {
            if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) == 0) {
                width += face->glyph->advance.x >> 6;
            }
        }
        return width;
    };
    int size = std::max(pixelSize, 4);
    // Shrinks until the text leaves two pixels of the width free and the size is no more than the
    // height. At 4 it stops, and text that is still too wide then runs over both sides equally.
    while (size > 4 && (measure(size) > w - 2 || size > h)) {
        --size;
    }
    // Needed for more than the width: when the loop ends at 4 without measuring, the face is still
    // set to 5, and the metrics and glyphs below must come from the final size.
    const long textWidth = measure(size);
    const long ascender = face->size->metrics.ascender >> 6;
    const long descender = face->size->metrics.descender >> 6; // negative
    long penX = x + (w - textWidth) / 2;
    // Centres the whole line height, not the visible ink, so different texts in equal boxes share
    // a baseline. With h 20, ascender 12 and descender -4 it lies at y + (20 - 16) / 2 + 12 = y +
    // 14.
    const long baseline = y + (h - (ascender - descender)) / 2 + ascender;
    for (uint32_t cp : text) {
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) {
            // measure skipped this character as well, so the rest stays centred.
            continue;
        }
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            for (unsigned col = 0; col < bitmap.width; ++col) {
                // Rows lie pitch bytes apart, which may be more than the bitmap's width. Each byte
                // is the coverage of one pixel.
                const uint8_t coverage = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col];
                blend(static_cast<int>(penX + glyph->bitmap_left + static_cast<long>(col)),
                      static_cast<int>(baseline - glyph->bitmap_top + static_cast<long>(row)), color,
                      coverage);
            }
        }
        penX += glyph->advance.x >> 6;
    }
}

void Canvas::blit(const Canvas& other, int x, int y) {
    for (int row = 0; row < other.height_; ++row) {
        for (int col = 0; col < other.width_; ++col) {
            const int tx = x + col;
            const int ty = y + row;
            if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_) {
                continue;
            }
            const size_t from = (static_cast<size_t>(row) * static_cast<size_t>(other.width_) + col) * 4;
            const size_t to = (static_cast<size_t>(ty) * static_cast<size_t>(width_) + tx) * 4;
            // A plain copy keeps the alpha of soft edges exact, where blending would mix it with
            // the target's.
            std::copy_n(&other.pixels_[from], 4, &pixels_[to]);
        }
    }
}

void Canvas::writePng(const std::string& path) const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 lets libpng derive it from the width, which fits because the rows are
    // stored without padding.
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels_.data(), 0, nullptr)) {
        const std::string why = image.message;
        png_image_free(&image);
        throw std::runtime_error("cannot write " + path + ": " + why);
    }
}

} // namespace resgen

/*
 * Measures, wraps and shapes text with FreeType and renders single glyphs. A font name goes
 * through resolveFont() to a file and through faceFor() to a cached face, whose advances and
 * kerning in font units are scaled to the size asked for. The faces are shared under mutex_;
 * resolveFont() may lock it itself, so the measuring methods call it before they take the lock.
 * Without a usable face, sizes are estimated from the font size alone.
 */
#include "engine/TextMetrics.h"

#include "engine/Log.h"
#include "engine/MediaFiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <unordered_map>

namespace engine {

// Has to outlive every Face: FT_Done_FreeType also frees the faces still open, and a Face
// destroyed after it would release its own a second time.
struct TextMetrics::Library {
    FT_Library ft = nullptr;
    std::set<std::string> reported; // font names already logged as missing
    ~Library() {
        if (ft) {
            FT_Done_FreeType(ft);
        }
    }
};

// A font face measured in font units, scaled linearly to the size asked for: no hinting, so widths are
// proportional to the size and the same on every machine. Without a face (no font file could be
// opened) a rough estimate stands in.
struct TextMetrics::Face {
    FT_Face face = nullptr;
    float unitsPerEm = 1000;
    bool kerning = false;
    std::unordered_map<char32_t, FT_UInt> glyphs;
    std::unordered_map<FT_UInt, float> advances; // font units
    ~Face() {
        if (face) {
            FT_Done_Face(face);
        }
    }

    // A character the font lacks gets index 0, which is cached like any other, so each character
    // is looked up once per face.
    FT_UInt glyph(char32_t c) {
        auto it = glyphs.find(c);
        if (it == glyphs.end()) {
            it = glyphs.emplace(c, FT_Get_Char_Index(face, c)).first;
        }
        return it->second;
    }
    float advanceUnits(FT_UInt g) {
        auto it = advances.find(g);
        if (it == advances.end()) {
            FT_Fixed value = 0;
            // FT_LOAD_NO_SCALE gives the advance in font units, which is why one cached value
            // serves every size. A failed lookup is cached as 0, and the glyph then takes no
            // width.
            if (FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &value) != 0) {
                value = 0;
            }
            it = advances.emplace(g, static_cast<float>(value)).first;
        }
        return it->second;
    }
    float kerningUnits(FT_UInt left, FT_UInt right) const {
        // Index 0 means "no previous character" as well as a missing glyph, so neither the first
        // character of a line nor one the font lacks is kerned.
        if (!kerning || left == 0 || right == 0) {
            return 0;
        }
        FT_Vector delta{};
        if (FT_Get_Kerning(face, left, right, FT_KERNING_UNSCALED, &delta) != 0) {
            return 0;
        }
        return static_cast<float>(delta.x);
    }
};

namespace {

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\u3000';
}

// Characters of scripts written without spaces: a line may break before or after any of them.
bool isWide(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Judges by the extension alone, in either case: "Title.TTF" passes, "Arial" has no dot and fails.
bool looksLikeFontFile(const std::string& name) {
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == "ttf" || ext == "otf" || ext == "ttc";
}

} // namespace

TextMetrics& TextMetrics::getInstance() {
    static TextMetrics metrics;
    return metrics;
}

TextMetrics::TextMetrics()
    : library_(std::make_unique<Library>()) {
    if (FT_Init_FreeType(&library_->ft) != 0) {
        // The null handle is what faceFor() tests: it then caches faces without an FT_Face, and
        // the callers fall back to estimates.
        library_->ft = nullptr;
        log(LogLevel::Error, "FreeType could not start: text sizes are estimates");
    }
}

TextMetrics::~TextMetrics() {
    faces_.clear(); // faces go before the library
}

void TextMetrics::reset() {
    std::lock_guard lock(mutex_);
    // Pointers from faceFor() end here, so a caller has to keep the lock for as long as it uses
    // one.
    faces_.clear();
    library_->reported.clear();
}

bool TextMetrics::isFontFile(const std::string& font) {
    return !resolveMediaPath(font).empty();
}

std::string TextMetrics::resolveFont(const std::string& font) {
    std::string file = resolveMediaPath(font);
    if (!file.empty()) {
        return file;
    }
    // A system name is expected to end at the fallback and is not logged. insert().second is true
    // only for a new entry, so a missing file is reported once until reset().
    if (looksLikeFontFile(font)) {
        std::lock_guard lock(mutex_);
        if (library_->reported.insert(font).second) {
            log(LogLevel::Warn, "font not found: \"" + font + "\", measuring with DejaVu Sans");
        }
    }
    return kFallbackFont;
}

// Call with mutex_ held, since it reads and fills faces_. The result is never null, but its `face`
// member is when no font could be opened, so callers test that member before using the font.
TextMetrics::Face* TextMetrics::faceFor(const std::string& file) {
    auto it = faces_.find(file);
    if (it != faces_.end()) {
        return it->second.get();
    }
    auto face = std::make_unique<Face>();
    if (library_->ft) {
        if (FT_New_Face(library_->ft, file.c_str(), 0, &face->face) != 0 || !FT_IS_SCALABLE(face->face)) {
            // A font without outlines opens but cannot be scaled, so it is closed here; after a
            // failed open there is nothing to close.
            if (face->face) {
                FT_Done_Face(face->face);
                face->face = nullptr;
            }
            log(LogLevel::Warn, "font cannot be read: \"" + file + "\"");
            // An unreadable font borrows the fallback's face. The name test ends the recursion
            // when the fallback itself is unreadable: it is then cached with a null `face`.
            if (file != kFallbackFont) {
                return faceFor(kFallbackFont);
            }
        } else {
            face->unitsPerEm = std::max<float>(face->face->units_per_EM, 1);
            face->kerning = FT_HAS_KERNING(face->face);
        }
    }
    return faces_.emplace(file, std::move(face)).first->second.get();
}

float TextMetrics::lineHeight(const std::string& font, float size) {
    const std::string file = resolveFont(font);
    std::lock_guard lock(mutex_);
    Face* face = faceFor(file);
    if (!face->face) {
        return size * 1.2f;
    }
    // Example: a height of 2400 units in a face of 2048 units per em gives 2400 * 20 / 2048 = 23.4
    // at size 20.
    return static_cast<float>(face->face->height) * size / face->unitsPerEm;
}

float TextMetrics::measureWidth(std::string_view utf8, const std::string& font, float size) {
    // A maxWidth of 0 turns wrapping off. Text that contains "\n" still splits, and the result is
    // the width of its widest line.
    const TextLayout one = layout(utf8, font, size, 0);
    return one.size.width;
}

// Sums up the advances of the whole text first, then scans each paragraph and emits a line
// whenever the next character would not fit. Any span can be measured from the sums without adding
// up its characters again.
TextLayout TextMetrics::layout(std::string_view utf8, const std::string& font, float size, float maxWidth,
                               LineWrap wrap) {
    const std::string file = resolveFont(font);
    const std::u32string text = decodeUtf8(utf8);
    std::lock_guard lock(mutex_);
    Face* face = faceFor(file);

    TextLayout out;
    const float scale = face->face ? size / face->unitsPerEm : 0;
    out.lineHeight = face->face ? static_cast<float>(face->face->height) * scale : size * 1.2f;
    out.ascender = face->face ? static_cast<float>(face->face->ascender) * scale : size;

    // Prefix sums of advance + kerning with the previous character: width(a, b) of the characters
    // [a, b) on one line is sum[b] - sum[a] - kern[a] (the kerning before a line's first character
    // does not count).
    const size_t n = text.size();
    std::vector<float> sum(n + 1, 0), kern(n + 1, 0);
    FT_UInt previous = 0;
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = text[i];
        float adv = 0;
        float k = 0;
        // A line break has no width, and clearing the previous glyph keeps a pair from being
        // kerned across it.
        if (c == U'\n' || c == U'\r') {
            previous = 0;
        } else if (face->face) {
            const FT_UInt g = face->glyph(c);
            adv = face->advanceUnits(g) * scale;
            k = face->kerningUnits(previous, g) * scale;
            previous = g;
        } else {
            adv = size * 0.6f;
        }
        kern[i] = k;
        sum[i + 1] = sum[i] + adv + k;
    }
    // Example: advances 10, 12, 11 with kerning -1 before the third give sums 0, 10, 22, 32. The
    // third character alone on a line is 32 - 22 + 1 = 11 wide, its bare advance.
    auto width = [&](size_t a, size_t b) {
        return b > a ? sum[b] - sum[a] - kern[a] : 0.0f;
    };
    // Wrapped lines pass trimEnd and lose the spaces at their end; the last line of a paragraph
    // keeps them, and they count in its width. A "\r" at the end is cut either way, so "\r\n"
    // breaks like "\n".
    auto emit = [&](size_t a, size_t b, bool trimEnd) {
        if (trimEnd) {
            while (b > a && isSpace(text[b - 1])) {
                --b;
            }
        }
        size_t end = b;
        while (end > a && text[end - 1] == U'\r') {
            --end;
        }
        out.lines.push_back(encodeUtf8(std::u32string_view(text).substr(a, end - a)));
        out.lineWidths.push_back(width(a, end));
    };

    if (n == 0) {
        return out;
    }
    size_t paragraph = 0;
    // The bound includes n so that a final "\n" opens one more, empty line: "a\n" gives "a" and
    // "".
    while (paragraph <= n) {
        size_t end = text.find(U'\n', paragraph);
        if (end == std::u32string::npos) {
            end = n;
        }
        size_t lineStart = paragraph;
        size_t lastBreak = 0; // 0: no break opportunity on this line yet
        for (size_t i = lineStart; maxWidth > 0 && i < end; ++i) {
            // Noted before the width test, so a break right in front of the character that
            // overflows can still be used.
            if (i > lineStart && (wrap == LineWrap::Character || isSpace(text[i - 1]) || isWide(text[i]) ||
                                  isWide(text[i - 1]))) {
                lastBreak = i;
            }
            if (isSpace(text[i]) || i == lineStart || width(lineStart, i + 1) <= maxWidth) {
                continue; // spaces hang past the edge; a line holds at least one character
            }
            // Without a break opportunity the word is cut before the character that overflows.
            // Example with every character 10 wide and maxWidth 35: in "ab cd" the "c" would make
            // 40, the break after the space is at 3, and the lines are "ab" and "cd".
            const size_t brk = lastBreak > lineStart ? lastBreak : i;
            emit(lineStart, brk, true);
            lineStart = brk;
            while (lineStart < end && isSpace(text[lineStart])) {
                ++lineStart;
            }
            lastBreak = 0;
            i = lineStart; // the loop's ++ moves past the new line's first character
            if (i >= end) {
                break;
            }
        }
        // The second test keeps an empty paragraph as an empty line: "a\n\nb" has three lines.
        if (lineStart < end || lineStart == paragraph) {
            emit(lineStart, end, false);
        }
        paragraph = end + 1;
    }
    float widest = 0;
    for (float w : out.lineWidths) {
        widest = std::max(widest, w);
    }
    out.size = Size{widest, out.lineHeight * static_cast<float>(out.lines.size())};
    return out;
}

ShapedLine TextMetrics::shapeLine(std::string_view utf8, const std::string& font, float size) {
    const std::string file = resolveFont(font);
    const std::u32string text = decodeUtf8(utf8);
    std::lock_guard lock(mutex_);
    Face* face = faceFor(file);
    ShapedLine out;
    // Stays the resolved name even when faceFor() borrowed the fallback's face. renderGlyph()
    // sends it through faceFor() again and reaches the same face, so the glyph indices still
    // match.
    out.fontFile = file;
    if (!face->face) {
        out.width = static_cast<float>(text.size()) * size * 0.6f;
        return out;
    }
    const float scale = size / face->unitsPerEm;
    out.glyphs.reserve(text.size());
    float pen = 0;
    FT_UInt previous = 0;
    for (const char32_t c : text) {
        if (c == U'\n' || c == U'\r') {
            previous = 0;
            continue;
        }
        const FT_UInt g = face->glyph(c);
        // Kerning moves the pen before the glyph is placed and the advance after it, which adds up
        // to the same width as in layout().
        pen += face->kerningUnits(previous, g) * scale;
        out.glyphs.push_back({g, pen});
        pen += face->advanceUnits(g) * scale;
        previous = g;
    }
    out.width = pen;
    return out;
}

GlyphBitmap TextMetrics::renderGlyph(const std::string& fontFile, uint32_t glyph, float pixelSize) {
    std::lock_guard lock(mutex_);
    Face* face = faceFor(fontFile);
    GlyphBitmap out;
    if (!face->face || pixelSize <= 0) {
        return out;
    }
    FT_Face f = face->face;
    // The size is in 26.6 fixed point, and at 72 dpi a point is a pixel: 12.5 pixels become 800.
    // Changing the size of the shared face leaves the cached advances valid, as they are read
    // unscaled.
    if (FT_Set_Char_Size(f, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64)), 72, 72) != 0 ||
        FT_Load_Glyph(f, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0) {
        return out;
    }
    const FT_Bitmap& bitmap = f->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        return out;
    }
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.left = f->glyph->bitmap_left;
    out.top = f->glyph->bitmap_top;
    out.coverage.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int row = 0; row < out.height; ++row) {
        // FreeType's rows are `pitch` bytes apart, which can be more than the width, while
        // coverage is packed without gaps; hence the copy row by row.
        const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        std::copy(src, src + out.width, out.coverage.begin() + static_cast<ptrdiff_t>(row) * out.width);
    }
    return out;
}

// The lead byte sets the length and the range allowed for the second byte; each continuation byte
// then adds six bits. Every pass consumes at least one byte, so broken input cannot stall the
// loop.
std::u32string TextMetrics::decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    const auto cont = [&](size_t at) {
        return at < s.size() && (static_cast<uint8_t>(s[at]) & 0xC0) == 0x80;
    };
    while (i < s.size()) {
        const auto b0 = static_cast<uint8_t>(s[i]);
        if (b0 < 0x80) {
            out += static_cast<char32_t>(b0);
            ++i;
            continue;
        }
        size_t len = 0;
        char32_t cp = 0;
        // Narrowed below for four lead bytes: E0 and F0 would otherwise admit overlong forms, ED
        // surrogates, and F4 values above U+10FFFF.
        uint8_t lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            cp = b0 & 0x0F;
            lo = b0 == 0xE0 ? 0xA0 : 0x80;
            hi = b0 == 0xED ? 0x9F : 0xBF;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            cp = b0 & 0x07;
            lo = b0 == 0xF0 ? 0x90 : 0x80;
            hi = b0 == 0xF4 ? 0x8F : 0xBF;
        } else {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j < len; ++j) {
            if (!cont(i + j)) {
                break;
            }
            const auto b = static_cast<uint8_t>(s[i + j]);
            if (j == 1 && (b < lo || b > hi)) {
                break;
            }
            // Example: E2 82 AC starts with 0x2, becomes 0x82 and then 0x20AC, the euro sign.
            cp = (cp << 6) | (b & 0x3F);
        }
        if (j < len) {
            out += U'\uFFFD';
            // The byte that did not fit is read again as a new start: E2 82 41 gives U+FFFD and
            // then "A".
            i += j; // the lead byte and the valid continuation bytes read so far
            continue;
        }
        out += cp;
        i += len;
    }
    return out;
}

std::string TextMetrics::encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Surrogates and values past U+10FFFF have no valid UTF-8 form, so they are written as the
        // replacement character.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = U'\uFFFD';
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Example: U+00E9 splits into 3 and 0x29 and is written as C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace engine

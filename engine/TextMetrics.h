#pragma once

#include "engine/Math.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// How a label breaks lines that do not fit its width.
enum class LineWrap {
    Word,      // at spaces (and around CJK characters); a word longer than the width breaks anywhere
    Character, // at any character
};

// The result of laying out a text: its lines (UTF-8, without the break characters), the width of each,
// the line height of the font and the whole block's size (widest line x lines x line height).
struct TextLayout {
    std::vector<std::string> lines;
    std::vector<float> lineWidths;
    float lineHeight = 0;
    float ascender = 0;
    Size size;
};

// One glyph of a shaped line: its index in the face and the pen position on the baseline, in units
// from the line's start.
struct PlacedGlyph {
    uint32_t glyph = 0;
    float x = 0;
};

// A line of text as glyphs of one font file (the file the font name resolved to).
struct ShapedLine {
    std::string fontFile;
    std::vector<PlacedGlyph> glyphs;
    float width = 0;
};

// A glyph's coverage (0..255), rows from the top. (left, top) is the bitmap's top-left corner relative
// to the pen position on the baseline, with top counted upwards.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<uint8_t> coverage;
};

// Text measurement with FreeType on real font files. A font is named by a file (found through the
// search paths) or by a system font name such as "Arial"; system names and files that no search path
// holds use DejaVu Sans, so sizes are the same on every machine with the same fonts. One unit is one
// pixel at the given size; advances are unhinted, with the font's kerning. Faces are cached.
// Invalid UTF-8 measures as the replacement character U+FFFD. Thread-safe.
class TextMetrics {
public:
    static constexpr const char* kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    static TextMetrics& getInstance();
    // Drops the cached faces (and the record of fonts already reported missing).
    void reset();

    // The font file a name measures with: the file found through the search paths, else the fallback.
    std::string resolveFont(const std::string& font);
    // Whether a name is a font file the search paths hold (false for system font names).
    static bool isFontFile(const std::string& font);

    // Height of one line (the font's ascender - descender + line gap at the size).
    float lineHeight(const std::string& font, float size);
    // Width of one line of text (line breaks measure as nothing).
    float measureWidth(std::string_view utf8, const std::string& font, float size);
    // Breaks the text at "\n" and, when maxWidth > 0, wherever a line would be wider than maxWidth.
    TextLayout layout(std::string_view utf8, const std::string& font, float size, float maxWidth = 0,
                      LineWrap wrap = LineWrap::Word);

    // Where the glyphs of one laid-out line go: the same advances and kerning that layout() measures,
    // so a drawing back end puts every glyph where the measurement counted it.
    ShapedLine shapeLine(std::string_view utf8, const std::string& font, float size);
    // The coverage bitmap of a glyph of a font file (as shapeLine names it) at a pixel size, unhinted
    // like the advances. Empty for a face that could not be read.
    GlyphBitmap renderGlyph(const std::string& fontFile, uint32_t glyph, float pixelSize);

    // UTF-8 to code points; every invalid or truncated sequence becomes one U+FFFD.
    static std::u32string decodeUtf8(std::string_view utf8);
    static std::string encodeUtf8(std::u32string_view text);

    ~TextMetrics();

private:
    TextMetrics();
    struct Face;
    Face* faceFor(const std::string& font);
    float advance(Face& face, char32_t c, char32_t previous, float size);

    std::mutex mutex_;
    struct Library;
    std::unique_ptr<Library> library_;
    std::map<std::string, std::unique_ptr<Face>> faces_; // by resolved file
    std::map<std::string, std::string> resolved_;        // by font name
};

} // namespace engine

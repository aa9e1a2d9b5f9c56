/*
 * Turns an already parsed property list into a list of frames and a texture name. parseSheet walks
 * the "frames" dictionary and hands each entry to readFrame, which chooses one of three key
 * layouts by the keys it finds. Brace texts go through parseSheetRect or parseSheetPoint to
 * numbersOf, and plain values through numberOf. Failures travel up as empty optionals, and
 * parseSheet decides their weight: an unreadable frame costs only itself, an unreadable "frames"
 * value costs the whole sheet. Nothing is kept between calls.
 */
#include "engine/SpriteSheet.h"

#include "engine/Log.h"

#include <cmath>
#include <cstdlib>

namespace engine {
namespace {

// The numbers of a brace text in order, checking the brace structure against the expected shape:
// "{a,b}" (2 numbers) or "{{a,b},{c,d}}" (4 numbers).
std::optional<std::vector<float>> numbersOf(const std::string& text, bool nested) {
    // Whitespace goes first, so that "{ 1, 2 }" can be compared with the shape character by
    // character.
    std::string compact;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            compact += c;
        }
    }
    const std::string shape = nested ? "{{#,#},{#,#}}" : "{#,#}";
    std::vector<float> numbers;
    size_t i = 0;
    // Each '#' consumes one number and every other shape character must match exactly. For
    // "{3,-4.5}" the walk takes '{', 3, ',', -4.5 and '}', leaving i at the end of the text.
    for (char expected : shape) {
        if (expected != '#') {
            if (i >= compact.size() || compact[i] != expected) {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        const char* begin = compact.c_str() + i;
        char* end = nullptr;
        const float value = std::strtof(begin, &end);
        // end stays at begin when no number starts here. The finite test also refuses "inf", "nan"
        // and values too large for a float.
        if (end == begin || !std::isfinite(value)) {
            return std::nullopt;
        }
        numbers.push_back(value);
        i += static_cast<size_t>(end - begin);
    }
    // Text left over after the last brace makes the whole value malformed, as in "{1,2}x".
    if (i != compact.size()) {
        return std::nullopt;
    }
    return numbers;
}

// The result points into dict, so it is valid only while that entry stays in place.
const PlistValue* find(const PlistDict& dict, const char* key) {
    const auto it = dict.find(key);
    return it == dict.end() ? nullptr : &it->second;
}

std::optional<std::string> textOf(const PlistDict& dict, const char* key) {
    const PlistValue* v = find(dict, key);
    return v ? v->asString() : std::nullopt;
}

// Takes an integer, a real or a text that is a number to its very end: "12" gives 12, while "12px"
// and "" give none.
std::optional<float> numberOf(const PlistDict& dict, const char* key) {
    const PlistValue* v = find(dict, key);
    if (!v) {
        return std::nullopt;
    }
    if (auto i = v->asInteger()) {
        return static_cast<float>(*i);
    }
    if (auto r = v->asReal()) {
        return static_cast<float>(*r);
    }
    if (auto s = v->asString()) {
        char* end = nullptr;
        const float value = std::strtof(s->c_str(), &end);
        if (end != s->c_str() && *end == '\0') {
            return value;
        }
    }
    return std::nullopt;
}

// An absent key counts as false, and so does a value that is neither a boolean nor an integer.
bool flagOf(const PlistDict& dict, const char* key) {
    const PlistValue* v = find(dict, key);
    if (!v) {
        return false;
    }
    if (auto b = v->asBool()) {
        return *b;
    }
    if (auto i = v->asInteger()) {
        return *i != 0;
    }
    return false;
}

// The first layout whose key holds a text wins, and a malformed rectangle there fails the frame
// without trying the next layout. The other fields are lenient: an unreadable offset becomes zero
// and an unreadable source size becomes the size of the rectangle.
std::optional<SheetFrame> readFrame(const std::string& name, const PlistDict& d) {
    SheetFrame f;
    f.name = name;
    if (auto frame = textOf(d, "frame")) { // "frame", "offset", "rotated", "sourceSize"
        auto rect = parseSheetRect(*frame);
        if (!rect) {
            return std::nullopt;
        }
        f.rect = *rect;
        f.rotated = flagOf(d, "rotated");
        if (auto offset = textOf(d, "offset")) {
            f.offset = parseSheetPoint(*offset).value_or(Vec2{});
        }
        auto source = textOf(d, "sourceSize");
        auto size = source ? parseSheetPoint(*source) : std::nullopt;
        f.originalSize = size ? Size{size->x, size->y} : f.rect.size;
    } else if (auto textureRect = textOf(d, "textureRect")) { // the "sprite..." form
        auto rect = parseSheetRect(*textureRect);
        if (!rect) {
            return std::nullopt;
        }
        f.rect = *rect;
        f.rotated = flagOf(d, "textureRotated");
        if (auto offset = textOf(d, "spriteOffset")) {
            f.offset = parseSheetPoint(*offset).value_or(Vec2{});
        }
        auto source = textOf(d, "spriteSourceSize");
        auto size = source ? parseSheetPoint(*source) : std::nullopt;
        f.originalSize = size ? Size{size->x, size->y} : f.rect.size;
    } else { // plain numbers: x, y, width, height, offsetX, offsetY, originalWidth, originalHeight
        // This layout has no rotation key, so rotated keeps its default of false.
        auto x = numberOf(d, "x");
        auto y = numberOf(d, "y");
        auto w = numberOf(d, "width");
        auto h = numberOf(d, "height");
        if (!x || !y || !w || !h) {
            return std::nullopt;
        }
        f.rect = Rect{*x, *y, *w, *h};
        f.offset = Vec2{numberOf(d, "offsetX").value_or(0), numberOf(d, "offsetY").value_or(0)};
        auto ow = numberOf(d, "originalWidth");
        auto oh = numberOf(d, "originalHeight");
        // Both numbers are needed, otherwise the rectangle's size is used. The sign is dropped, so
        // -64 counts as 64 and passes the check below.
        f.originalSize = ow && oh ? Size{std::abs(*ow), std::abs(*oh)} : f.rect.size;
    }
    // One range check serves all three layouts. Zero sizes pass, and the offset is not checked
    // because it may point either way.
    if (f.rect.size.width < 0 || f.rect.size.height < 0 || f.rect.origin.x < 0 || f.rect.origin.y < 0 ||
        f.originalSize.width < 0 || f.originalSize.height < 0) {
        return std::nullopt;
    }
    return f;
}

} // namespace

std::optional<Vec2> parseSheetPoint(const std::string& text) {
    const auto n = numbersOf(text, false);
    if (!n) {
        return std::nullopt;
    }
    // A successful unnested read holds exactly two numbers, so both indexes exist.
    return Vec2{(*n)[0], (*n)[1]};
}

std::optional<Rect> parseSheetRect(const std::string& text) {
    const auto n = numbersOf(text, true);
    if (!n) {
        return std::nullopt;
    }
    return Rect{(*n)[0], (*n)[1], (*n)[2], (*n)[3]};
}

std::optional<SheetDescription> parseSheet(const PlistDict& plist, const std::string& sheetName) {
    const PlistValue* framesValue = find(plist, "frames");
    const PlistDict* frames = framesValue ? framesValue->asDict() : nullptr;
    if (!frames) {
        log(LogLevel::Warn, "sprite sheet without frames: \"" + sheetName + "\"");
        return std::nullopt;
    }
    SheetDescription sheet;
    for (const auto& [name, value] : *frames) {
        // An entry that is not a dictionary is treated like a frame that could not be read. If all
        // entries fail, the sheet is still returned, with no frames.
        const PlistDict* d = value.asDict();
        auto frame = d ? readFrame(name, *d) : std::nullopt;
        if (!frame) {
            log(LogLevel::Warn, "sprite sheet \"" + sheetName + "\": unreadable frame \"" + name + "\"");
            continue;
        }
        sheet.frames.push_back(std::move(*frame));
    }
    if (const PlistValue* metaValue = find(plist, "metadata")) {
        if (const PlistDict* meta = metaValue->asDict()) {
            // "realTextureFileName" takes precedence, and the other key is read only when this one
            // gives no text.
            if (auto real = textOf(*meta, "realTextureFileName")) {
                sheet.textureName = *real;
            } else if (auto file = textOf(*meta, "textureFileName")) {
                sheet.textureName = *file;
            }
        }
    }
    return sheet;
}

} // namespace engine

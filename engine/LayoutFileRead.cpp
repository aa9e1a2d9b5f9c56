/*
 * Converts JSON values of a layout file into engine types, checking type and range on the way.
 * parseDocument() produces the root object, and the read functions then take single values from
 * it. Each gets a "where" path, which the compound readers extend with an index or key, so a
 * FormatError names the exact element. Bad values throw, while unknown keys passed to
 * warnUnknownKeys() are only logged. loadSheetFor() is the step that acts on a result, by loading
 * the sheet an image refers to.
 */
#include "engine/LayoutFileRead.h"

#include "engine/Log.h"
#include "engine/SpriteFrameCache.h"

#include <cmath>
#include <cstdlib>

namespace engine::layoutfile {

namespace {
// Long values are cut to 37 bytes plus "...", 40 in all, to keep error messages short.
std::string describe(const Json& j) {
    std::string text = j.dump();
    if (text.size() > 40) {
        text = text.substr(0, 37) + "...";
    }
    return text;
}
} // namespace

float readNumber(const Json& j, const std::string& where) {
    if (!j.is_number()) {
        throw FormatError(where, "expected a number, found " + describe(j));
    }
    const double v = j.get<double>();
    if (!std::isfinite(v)) {
        throw FormatError(where, "expected a finite number");
    }
    return static_cast<float>(v);
}

int readInt(const Json& j, const std::string& where) {
    // A number written with a fraction is refused even when it is whole, such as 3.0.
    if (!j.is_number_integer()) {
        throw FormatError(where, "expected a whole number, found " + describe(j));
    }
    // The value is read as 64 bits first, so 2147483648 is reported as out of range instead of
    // wrapping in the cast to int.
    const auto v = j.get<int64_t>();
    if (v < -(int64_t{1} << 31) || v >= (int64_t{1} << 31)) {
        throw FormatError(where, "number out of range");
    }
    return static_cast<int>(v);
}

bool readBool(const Json& j, const std::string& where) {
    if (!j.is_boolean()) {
        throw FormatError(where, "expected true or false, found " + describe(j));
    }
    return j.get<bool>();
}

std::string readString(const Json& j, const std::string& where) {
    if (!j.is_string()) {
        throw FormatError(where, "expected a text, found " + describe(j));
    }
    return j.get<std::string>();
}

Vec2 readVec2(const Json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 2) {
        throw FormatError(where, "expected [x, y], found " + describe(j));
    }
    return {readNumber(j[0], where + "[0]"), readNumber(j[1], where + "[1]")};
}

Vec2 readScale(const Json& j, const std::string& where) {
    // A single number scales both axes: 1.5 becomes (1.5, 1.5).
    if (j.is_number()) {
        const float s = readNumber(j, where);
        return {s, s};
    }
    return readVec2(j, where);
}

namespace {
// The flag in the result tells a percentage from a plain number: "50%" gives 0.5 with true, 50
// gives 50 with false. A text without the percent sign is refused.
Coordinate readCoordinate(const Json& j, const std::string& where) {
    if (j.is_number()) {
        return {readNumber(j, where), false};
    }
    if (j.is_string()) {
        const std::string text = j.get<std::string>();
        if (!text.empty() && text.back() == '%') {
            const std::string digits = text.substr(0, text.size() - 1);
            char* end = nullptr;
            const double v = std::strtod(digits.c_str(), &end);
            // The whole text before the sign must be a number: "5x%" stops the parser at the x.
            // The empty check is needed for a lone "%", where the parser would also end at the
            // terminator.
            if (!digits.empty() && end && *end == '\0' && std::isfinite(v)) {
                return {static_cast<float>(v / 100.0), true};
            }
        }
    }
    throw FormatError(where, "expected a number or a percent such as \"50%\", found " + describe(j));
}
} // namespace

std::pair<Coordinate, Coordinate> readCoordinates(const Json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 2) {
        throw FormatError(where, "expected [x, y], found " + describe(j));
    }
    // The axes are read separately, so one may be a percentage and the other a plain number, as in
    // ["50%", 20].
    return {readCoordinate(j[0], where + "[0]"), readCoordinate(j[1], where + "[1]")};
}

Color3B readColor(const Json& j, const std::string& where) {
    auto channel = [&](const Json& c, const std::string& at) {
        const int v = readInt(c, at);
        if (v < 0 || v > 255) {
            throw FormatError(at, "a colour channel runs from 0 to 255");
        }
        return static_cast<uint8_t>(v);
    };
    if (j.is_array() && j.size() == 3) {
        return {channel(j[0], where + "[0]"), channel(j[1], where + "[1]"), channel(j[2], where + "[2]")};
    }
    if (j.is_string()) {
        const std::string text = j.get<std::string>();
        if (text.size() == 7 && text[0] == '#') {
            char* end = nullptr;
            const unsigned long v = std::strtoul(text.c_str() + 1, &end, 16);
            if (end && *end == '\0') {
                // The casts keep the low 8 bits of each shifted value: "#FF8000" gives 255, 128,
                // 0.
                return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
            }
        }
    }
    throw FormatError(where, "expected a colour \"#RRGGBB\" or [r, g, b], found " + describe(j));
}

Rect readRect(const Json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 4) {
        throw FormatError(where, "expected [x, y, width, height], found " + describe(j));
    }
    return {readNumber(j[0], where + "[0]"), readNumber(j[1], where + "[1]"), readNumber(j[2], where + "[2]"),
            readNumber(j[3], where + "[3]")};
}

ImageRef readImage(const Json& j, const std::string& where) {
    // A plain text names an image file; a sprite frame needs the object form.
    if (j.is_string()) {
        return {j.get<std::string>(), ImageSource::File, {}};
    }
    if (j.is_object() && j.contains("frame")) {
        for (const auto& [key, value] : j.items()) {
            // An unknown key is an error here, not a warning, so a misspelt "sheet" cannot pass
            // unnoticed.
            if (key != "frame" && key != "sheet") {
                throw FormatError(where + "." + key, "an image is {\"frame\": ..., \"sheet\": ...}");
            }
        }
        ImageRef ref{readString(j["frame"], where + ".frame"), ImageSource::Frame, {}};
        if (j.contains("sheet")) {
            ref.sheet = readString(j["sheet"], where + ".sheet");
        }
        return ref;
    }
    throw FormatError(where, "expected an image: \"file.png\" or {\"frame\": \"name.png\", \"sheet\": "
                             "\"sheet.plist\"}, found " +
                                 describe(j));
}

void loadSheetFor(const ImageRef& image) {
    if (image.source != ImageSource::Frame || image.sheet.empty()) {
        return;
    }
    auto& cache = SpriteFrameCache::getInstance();
    // A frame already in the cache is enough, whichever sheet it came from. The second check
    // avoids adding a loaded sheet again when it does not contain the frame.
    if (cache.getSpriteFrame(image.name) || cache.isSpriteFramesWithFileLoaded(image.sheet)) {
        return;
    }
    cache.addSpriteFrames(image.sheet); // logs a sheet that cannot be read
}

// Only the keys directly in this object are checked; nested objects need their own call.
void warnUnknownKeys(const Json& object, const std::set<std::string_view>& allowed, const std::string& where,
                     const std::string& file) {
    for (const auto& [key, value] : object.items()) {
        if (!allowed.contains(key)) {
            log(LogLevel::Warn, file + ": " + where + ": unknown key \"" + key + "\" (ignored)");
        }
    }
}

Json parseDocument(const std::string& text, const std::string& file) {
    // The last two arguments turn parse exceptions off and allow comments in the file. A syntax
    // error therefore comes back as a discarded value, which the next check turns into a
    // FormatError like the other failures.
    Json doc = Json::parse(text, nullptr, false, true);
    if (doc.is_discarded()) {
        throw FormatError(file, "not valid JSON");
    }
    // The root must be an object; an array or a bare value is refused even though it is valid
    // JSON.
    if (!doc.is_object()) {
        throw FormatError(file, "a layout file is a JSON object");
    }
    return doc;
}

} // namespace engine::layoutfile

#pragma once

#include "engine/Math.h"
#include "engine/PlistValue.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {

// One frame as a sheet description gives it, before its texture is known.
struct SheetFrame {
    std::string name;
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
};

// A parsed sheet description: its frames and the image its metadata names ("" when none).
struct SheetDescription {
    std::vector<SheetFrame> frames;
    std::string textureName;
};

// Reads the "frames" and "metadata" dictionaries of a sheet description (docs/sprite-sheets.md).
// A frame with an unreadable or negative rectangle is skipped with a log line; none when the
// description has no "frames" dictionary.
std::optional<SheetDescription> parseSheet(const PlistDict& plist, const std::string& sheetName);

// "{x,y}" and "{{x,y},{w,h}}" texts (spaces allowed); none when malformed.
std::optional<Vec2> parseSheetPoint(const std::string& text);
std::optional<Rect> parseSheetRect(const std::string& text);

} // namespace engine

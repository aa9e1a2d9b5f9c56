#pragma once

// Reading helpers shared by the layout-file loader's parts (node tree and timeline). Internal to the
// loader: include only from its sources (it brings nlohmann/json).

#include "engine/Math.h"
#include "engine/WidgetImage.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine::layoutfile {

using Json = nlohmann::json;

// A fault in a layout file: where (a path such as "root/panel/btn_ok.position") and what.
class FormatError : public std::runtime_error {
public:
    FormatError(const std::string& where, const std::string& what)
        : std::runtime_error(where + ": " + what) {}
};

// One coordinate: absolute, or a fraction of the parent's size (written "50%").
struct Coordinate {
    float value = 0;
    bool percent = false;
};

// An image as a file path, or a frame with the sheet that holds it.
struct ImageRef {
    std::string name;
    ImageSource source = ImageSource::File;
    std::string sheet; // frames only; may be empty when the frame is loaded otherwise
    bool empty() const { return name.empty(); }
};

float readNumber(const Json& j, const std::string& where);
int readInt(const Json& j, const std::string& where);
bool readBool(const Json& j, const std::string& where);
std::string readString(const Json& j, const std::string& where);
// [x, y]
Vec2 readVec2(const Json& j, const std::string& where);
// A number (both axes) or [x, y].
Vec2 readScale(const Json& j, const std::string& where);
// [a, b] where each is a number or a percent text.
std::pair<Coordinate, Coordinate> readCoordinates(const Json& j, const std::string& where);
// "#RRGGBB" or [r, g, b].
Color3B readColor(const Json& j, const std::string& where);
// [x, y, width, height]
Rect readRect(const Json& j, const std::string& where);
// "path.png" or {"frame": "name.png", "sheet": "sheet.plist"}.
ImageRef readImage(const Json& j, const std::string& where);
// Makes sure a frame's sheet is loaded (once per sheet per load); a missing sheet is logged.
void loadSheetFor(const ImageRef& image);

// Logs a warning for every key of an object that is not in the allowed set.
void warnUnknownKeys(const Json& object, const std::set<std::string_view>& allowed, const std::string& where,
                     const std::string& file);

// Parses a layout document (comments allowed). Throws FormatError when it is not a JSON object.
Json parseDocument(const std::string& text, const std::string& file);

} // namespace engine::layoutfile

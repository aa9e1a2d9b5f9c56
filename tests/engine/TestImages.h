/*
 * Makes input for image and sprite sheet tests: a one-colour PNG, a JPEG that consists of headers
 * only, and the XML text of a sheet description. The two image writers put their bytes on disk and
 * hand back the path they were given, so a call can stand where a path is expected. The sheet
 * builder returns text and leaves the writing to its caller.
 */
#pragma once

#include "ServiceTestSupport.h"
#include "engine/PngImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mediatest {

// Writes a PNG of the size (one colour) and returns its path.
inline std::string writePng(const std::string& path, int width, int height) {
    const std::vector<uint8_t> png = engine::encodeSolidPng(width, height, 200, 100, 50, 255);
    servicetest::writeFile(path, std::string(png.begin(), png.end()));
    return path;
}

// The smallest JPEG header the size reader needs: SOI, an APP0 block, then a baseline frame header.
inline std::string writeJpegHeader(const std::string& path, int width, int height) {
    // A braced list of characters keeps the zero bytes, where a plain string literal would end at
    // the first one. The block length 16 counts its own two bytes plus the 14 that follow.
    std::string b = {'\xFF', '\xD8', '\xFF', '\xE0', 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    // Height goes before width, high byte first: a width of 300 becomes 1, 44. Only 16 bits of a
    // size are kept, so it must not exceed 65535.
    const std::string sof = {'\xFF',
                             '\xC0',
                             0,
                             11,
                             8,
                             static_cast<char>(height >> 8),
                             static_cast<char>(height & 0xFF),
                             static_cast<char>(width >> 8),
                             static_cast<char>(width & 0xFF),
                             1,
                             1,
                             0x11,
                             0};
    b += sof;
    b += std::string{'\xFF', '\xD9'};
    servicetest::writeFile(path, b);
    return path;
}

// A sheet description in the "frame"/"offset"/"rotated"/"sourceSize" form.
struct FrameSpec {
    std::string name;
    std::string frame; // "{{x,y},{w,h}}"
    bool rotated = false;
    std::string offset;     // "{x,y}"
    std::string sourceSize; // "{w,h}"
};

inline FrameSpec frameAt(std::string name, std::string rect) {
    // Empty offset and sourceSize make sheetPlist leave those keys out.
    return FrameSpec{std::move(name), std::move(rect), false, "", ""};
}

// Text goes in unescaped, so names and values must not contain & or <.
inline std::string sheetPlist(const std::vector<FrameSpec>& frames, const std::string& textureFile) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>";
    for (const auto& f : frames) {
        xml += "<key>" + f.name + "</key><dict><key>frame</key><string>" + f.frame + "</string>";
        xml += "<key>rotated</key>" + std::string(f.rotated ? "<true/>" : "<false/>");
        if (!f.offset.empty()) {
            xml += "<key>offset</key><string>" + f.offset + "</string>";
        }
        if (!f.sourceSize.empty()) {
            xml += "<key>sourceSize</key><string>" + f.sourceSize + "</string>";
        }
        xml += "</dict>";
    }
    xml += "</dict>";
    // Without a texture name the whole metadata block is left out, format number included.
    if (!textureFile.empty()) {
        xml += "<key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</"
               "key><string>" +
               textureFile + "</string></dict>";
    }
    xml += "</dict></plist>\n";
    return xml;
}

} // namespace mediatest

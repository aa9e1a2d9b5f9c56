#pragma once

// Sprite sheets written by a test: a property list naming square frames side by side, and its image.

#include "engine/PngImage.h"
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sheettest {

// Writes root + stem + ".plist" and root + stem + ".png" with the named frames, size x size each.
inline void writeSheet(const std::string& root, const std::string& stem,
                       const std::vector<std::string>& frames, int size = 40) {
    std::string entries;
    for (size_t i = 0; i < frames.size(); ++i) {
        entries += "<key>" + frames[i] + "</key><dict><key>frame</key><string>{{" + std::to_string(i * size) +
                   ",0},{" + std::to_string(size) + "," + std::to_string(size) +
                   "}}</string><key>rotated</key><false/></dict>";
    }
    const std::string image = std::filesystem::path(stem).filename().string() + ".png";
    testsupport::writeFile(root + stem + ".plist",
                           "<plist version=\"1.0\"><dict><key>frames</key><dict>" + entries +
                               "</dict><key>metadata</key><dict><key>textureFileName</key>"
                               "<string>" +
                               image + "</string></dict></dict></plist>");
    const int width = static_cast<int>(frames.size()) * size;
    engine::writePngFile(
        root + stem + ".png", width, size,
        std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(size) * 4, 180));
}

} // namespace sheettest

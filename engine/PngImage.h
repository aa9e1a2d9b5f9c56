#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// PNG encoding with libpng: width x height pixels of 8-bit RGBA, rows from the top. Empty when the
// size is zero or the pixel count does not match.
std::vector<uint8_t> encodePng(int width, int height, std::span<const uint8_t> rgba);
// A PNG of one colour.
std::vector<uint8_t> encodeSolidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Encodes and writes the file atomically (FileUtils::writeDataToFile); false on any failure.
bool writePngFile(const std::string& fullPath, int width, int height, std::span<const uint8_t> rgba);

} // namespace engine

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace engine {

enum class ImageKind { Png, Jpeg };

struct ImageHeader {
    ImageKind kind = ImageKind::Png;
    int width = 0;
    int height = 0;
};

// The pixel size of a PNG (from its IHDR chunk) or a JPEG (from its first start-of-frame marker),
// read from the bytes of the file without decoding the pixels. None for anything else, for a
// truncated header or a zero size.
std::optional<ImageHeader> readImageHeader(std::span<const uint8_t> bytes);
// The same for a file given by its full path; none when it cannot be read.
std::optional<ImageHeader> readImageHeaderFromFile(const std::string& fullPath);

} // namespace engine

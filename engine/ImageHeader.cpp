#include "engine/ImageHeader.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

namespace engine {
namespace {

constexpr std::array<uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Larger files are not images this client ships; reading stops there.
constexpr std::streamsize kMaxFileBytes = 64 * 1024 * 1024;

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint16_t be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

std::optional<ImageHeader> sized(ImageKind kind, uint32_t w, uint32_t h) {
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) {
        return std::nullopt;
    }
    return ImageHeader{kind, static_cast<int>(w), static_cast<int>(h)};
}

std::optional<ImageHeader> readPng(std::span<const uint8_t> b) {
    // Signature, then the first chunk must be IHDR: length 13, type, width, height.
    if (b.size() < 24 || be32(&b[8]) != 13 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') {
        return std::nullopt;
    }
    return sized(ImageKind::Png, be32(&b[16]), be32(&b[20]));
}

bool isStartOfFrame(uint8_t marker) {
    // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<ImageHeader> readJpeg(std::span<const uint8_t> b) {
    size_t i = 2; // after SOI
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF) {
            return std::nullopt;
        }
        const uint8_t marker = b[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2; // markers without a length
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) {
            return std::nullopt; // end of image or start of scan before any frame header
        }
        const uint16_t length = be16(&b[i + 2]);
        if (length < 2) {
            return std::nullopt;
        }
        if (isStartOfFrame(marker)) {
            // length, precision, height, width
            if (i + 9 > b.size() || length < 7) {
                return std::nullopt;
            }
            return sized(ImageKind::Jpeg, be16(&b[i + 7]), be16(&b[i + 5]));
        }
        i += 2 + size_t(length);
    }
    return std::nullopt;
}

} // namespace

std::optional<ImageHeader> readImageHeader(std::span<const uint8_t> bytes) {
    if (bytes.size() >= kPngSignature.size() &&
        std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) {
        return readPng(bytes);
    }
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        return readJpeg(bytes);
    }
    return std::nullopt;
}

std::optional<ImageHeader> readImageHeaderFromFile(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(24);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        // The frame header of a JPEG may come after large metadata blocks: read the whole file.
        in.seekg(0, std::ios::end);
        const std::streamsize total = std::min<std::streamsize>(in.tellg(), kMaxFileBytes);
        in.seekg(0);
        bytes.resize(static_cast<size_t>(std::max<std::streamsize>(total, 0)));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<size_t>(in.gcount()));
    }
    return readImageHeader(bytes);
}

} // namespace engine

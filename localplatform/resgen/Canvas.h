#pragma once

// Drawing of the placeholder images: an RGBA canvas with fills, borders, filled circles and text
// labels rendered with FreeType, written as PNG with libpng. Everything is deterministic, so a
// package staged twice gives the same bytes (and the same manifest digests).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace resgen {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// "#RRGGBB" or "#RRGGBBAA"; throws std::invalid_argument otherwise.
Rgba parseColor(const std::string& text);

// A TrueType face at a pixel size. Throws std::runtime_error when the font cannot be read.
class Font {
public:
    explicit Font(const std::string& file);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

class Canvas {
public:
    Canvas(int width, int height, Rgba fill);

    int width() const { return width_; }
    int height() const { return height_; }

    void fillRect(int x, int y, int w, int h, Rgba color);
    // A frame of `thickness` pixels along the edges of the rectangle.
    void strokeRect(int x, int y, int w, int h, int thickness, Rgba color);
    // A filled ellipse inscribed in the rectangle.
    void fillEllipse(int x, int y, int w, int h, Rgba color);
    // The text centred in the rectangle, at `pixelSize` or smaller when it would not fit its width.
    void drawText(const Font& font, const std::string& utf8, int pixelSize, int x, int y, int w, int h,
                  Rgba color);
    // Copies another canvas in at (x, y) (top-left origin), replacing the pixels it covers.
    void blit(const Canvas& other, int x, int y);

    // Writes the canvas as a PNG; throws std::runtime_error on failure.
    void writePng(const std::string& path) const;

private:
    void blend(int x, int y, Rgba color, uint8_t coverage);

    int width_;
    int height_;
    std::vector<uint8_t> pixels_; // RGBA rows from the top
};

} // namespace resgen

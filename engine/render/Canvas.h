#pragma once

#include "engine/Math.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine::render {

// A decoded picture: premultiplied 8-bit RGBA, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    bool opaque = false; // every pixel has alpha 255

    // From straight (not premultiplied) RGBA rows.
    static std::shared_ptr<Image> fromStraightRgba(int width, int height, std::span<const uint8_t> rgba);
};
using ImagePtr = std::shared_ptr<const Image>;

// A rectangle of whole pixels, [x0, x1) x [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    PixelRect intersect(const PixelRect& o) const;
    bool operator==(const PixelRect&) const = default;
};

// The pixels whose centres lie inside a rectangle given in (fractional) pixel coordinates: the same
// rule every fill uses, so a clip rectangle and a fill of the same rectangle cover the same pixels.
PixelRect pixelsCovered(float minX, float minY, float maxX, float maxY);

// A picture drawn onto a parallelogram of the canvas. p0 is the corner where the picture's sampling
// starts, p1 and p2 its neighbours along the two edges (s and t). Texel coordinates (pixels of the
// image, y down) are t0 at p0 and change by tu along s and tv along t. Sampling stays within clamp
// (texel rectangle x0, y0, x1, y1) so neighbouring pictures of a sheet never bleed in.
struct TexturedQuad {
    Vec2 p0, p1, p2;
    Vec2 t0, tu, tv;
    float clampX0 = 0, clampY0 = 0, clampX1 = 0, clampY1 = 0;
    // Colour multiplied into the picture (r, g, b) and opacity (a), straight 0..255.
    Color4B tint{255, 255, 255, 255};
    bool gray = false;
    bool operator==(const TexturedQuad&) const = default;
};

// An RGBA framebuffer (premultiplied, rows from the top) with the drawing operations of the software
// renderer: solid polygons, pictures on parallelograms, and a clip stack of pixel rectangles and
// masks. Pixel centres decide coverage (no antialiasing of edges); pictures are sampled bilinearly,
// or texel for texel when they sit unscaled on the pixel grid.
//
// Stencils: between beginStencil and endStencil, drawing marks a mask instead of colouring pixels
// (pictures mark where their alpha is above the threshold; a threshold of 1 or more marks their whole
// area); endStencil makes the mask (or, inverted, its complement) the clip, inside the clip that was
// current.
class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height);

    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    // RGBA rows from the top, premultiplied (opaque wherever an opaque clear was drawn over).
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // Straight-alpha RGBA copy (what a PNG holds).
    std::vector<uint8_t> straightPixels() const;

    void clear(Color4B color);
    // Takes the size and pixels of a picture; the picture of the canvas as it stands.
    void load(const Image& image);
    std::shared_ptr<Image> toImage() const;

    // ---- Clipping ----------------------------------------------------------------------------------
    void pushClipRect(const PixelRect& rect);
    void beginStencil(float alphaThreshold);
    void endStencil(bool inverted);
    void popClip();
    size_t clipDepth() const { return clips_.size(); }
    bool inStencil() const { return stencil_ != nullptr; }

    // ---- Drawing -----------------------------------------------------------------------------------
    // A polygon of device points (even-odd rule), in a premultiplied colour.
    void fillPolygon(std::span<const Vec2> points, Color4B premultiplied);
    // A picture; `restrictTo` (device points) limits it further to a polygon.
    void drawImage(const Image& image, const TexturedQuad& quad, std::span<const Vec2> restrictTo = {});

private:
    struct Clip {
        PixelRect rect;
        const uint8_t* mask = nullptr; // null: the whole rectangle shows
        bool ownsMask = false;         // the mask was made for this clip (a stencil)
        PixelRect written;             // the part of that mask it wrote
    };
    struct Span {
        int x0, x1;
    };

    const Clip& clip() const { return clips_.empty() ? full_ : clips_.back(); }
    // The x range of a row inside a polygon's even-odd area, as pairs of spans.
    static void polygonSpans(std::span<const Vec2> points, int y, std::vector<Span>& out);
    void paintSolidSpan(int y, int x0, int x1, Color4B premultiplied);
    void markSpan(int y, int x0, int x1);
    void zeroMask(const Clip& c);
    // Ends every clip and stencil, leaving the masks zero.
    void dropClips();

    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
    Clip full_;
    std::vector<Clip> clips_;
    // Masks by clip depth, reused from frame to frame.
    std::vector<std::unique_ptr<std::vector<uint8_t>>> maskPool_;
    size_t masksInUse_ = 0;
    // The stencil being drawn: its mask, its threshold and the part of it marked so far.
    std::vector<uint8_t>* stencil_ = nullptr;
    float stencilThreshold_ = 1;
    PixelRect stencilBounds_;
    std::vector<Span> spans_;
    std::vector<Span> restrictSpans_;
};

} // namespace engine::render

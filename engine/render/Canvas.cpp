/*
 * Draws polygons and pictures in software into a premultiplied RGBA buffer. Both are cut into
 * rows, and each row into spans of pixels chosen by their centres; a span is blended into the
 * buffer or, while a stencil is open, marked in a mask. Drawing looks only at the top of the clip
 * stack, because rectangles are intersected and masks combined when a clip is pushed. A stencil
 * opened by beginStencil becomes a clip in endStencil, and popClip later removes it and returns
 * its mask to the pool.
 */
#include "engine/render/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::render {
namespace {

// x / 255 for x in 0..65025, rounded.
inline uint32_t div255(uint32_t x) {
    // Adding 128 rounds to nearest, and adding x >> 8 corrects the division by 256 to one by 255:
    // 65025 becomes 65153, then 65407, and 65407 >> 8 is 255.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline int ceilToInt(double v) {
    return static_cast<int>(std::ceil(v));
}

// The pixels whose centres c satisfy lo <= c < hi.
inline void centreRange(double lo, double hi, int& x0, int& x1) {
    // Pixel i has its centre at i + 0.5. The range 1.5 to 3.5 gives x0 = 1 and x1 = 3, so pixel 3
    // is left to a neighbour that starts at 3.5 and no pixel is drawn twice.
    x0 = ceilToInt(lo - 0.5);
    x1 = ceilToInt(hi - 0.5);
}

inline bool near(double v, double target) {
    return std::abs(v - target) < 1e-3;
}

inline bool unitStep(double v) {
    return near(v, 0) || near(v, 1) || near(v, -1);
}

// The row part where an affine value a + b*x stays in [0, 1).
inline bool unitInterval(double a, double b, double& lo, double& hi) {
    // Without a slope the value is constant, so the whole row qualifies or none of it. The huge
    // limits let the other coordinate's interval decide in drawImage.
    if (std::abs(b) < 1e-12) {
        if (a >= 0 && a < 1) {
            lo = -1e30;
            hi = 1e30;
            return true;
        }
        return false;
    }
    // The value is 0 at -a / b and 1 at (1 - a) / b: a = -0.5 and b = 0.01 give 50 to 150. A
    // falling value meets 1 first, hence the swap.
    double l = -a / b;
    double h = (1 - a) / b;
    if (b < 0) {
        std::swap(l, h);
    }
    lo = l;
    hi = h;
    return true;
}

// Per-pixel colour processing of a picture: grey, tint and opacity on premultiplied texels.
struct Shade {
    uint32_t fr, fg, fb, fa; // factors 0..256 (256 = unchanged)
    bool gray;
    bool identity;

    explicit Shade(const TexturedQuad& q) {
        const uint32_t a = q.tint.a;
        // Tint times opacity, scaled so that 255 * 255 gives exactly 256. White at alpha 128 gives
        // 129 here and in fa. No colour factor exceeds fa, so shaded texels stay premultiplied, as
        // over requires.
        fr = (q.tint.r * a * 256 + 32512) / 65025;
        fg = (q.tint.g * a * 256 + 32512) / 65025;
        fb = (q.tint.b * a * 256 + 32512) / 65025;
        fa = (a * 256 + 127) / 255;
        gray = q.gray;
        identity = !gray && fr == 256 && fg == 256 && fb == 256 && fa == 256;
    }

    inline void apply(uint32_t& r, uint32_t& g, uint32_t& b, uint32_t& a) const {
        if (gray) {
            // The weights add up to 256, so white stays 255 and the grey of a premultiplied texel
            // cannot exceed its alpha.
            const uint32_t l = (77 * r + 150 * g + 29 * b) >> 8;
            r = g = b = l;
        }
        r = (r * fr) >> 8;
        g = (g * fg) >> 8;
        b = (b * fb) >> 8;
        a = (a * fa) >> 8;
    }
};

// Pixels as 32-bit words: R in the lowest byte, A in the highest (the byte order of the picture on a
// little-endian machine, read and written with memcpy).
inline uint32_t loadPixel(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void storePixel(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// Two channels at once (in bits 0-7 and 16-23) times f / 255, rounded as div255.
inline uint32_t scaleLanes(uint32_t lanes, uint32_t f) {
    // A lane reaches at most 255 * 255 + 128 = 65153 here and 65407 in the next step, so it fits
    // in 16 bits and never carries into its neighbour. This needs f to be at most 255.
    const uint32_t x = lanes * f + 0x00800080;
    return ((x + ((x >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
}

// Source over destination, both premultiplied (so no channel can pass 255).
inline uint32_t over(uint32_t src, uint32_t dst) {
    // The share of the destination that remains: (128, 0, 0, 128) over opaque white keeps 127 of
    // each channel and gives (255, 127, 127, 255).
    const uint32_t inv = 255 - (src >> 24);
    return src + (scaleLanes(dst & 0x00FF00FF, inv) | (scaleLanes((dst >> 8) & 0x00FF00FF, inv) << 8));
}

inline void blendPixel(uint8_t* d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    const uint32_t src = r | (g << 8) | (b << 16) | (a << 24);
    if (a == 255) {
        storePixel(d, src);
    } else if (src != 0) {
        storePixel(d, over(src, loadPixel(d)));
    }
}

inline void blendTexel(uint8_t* d, const uint8_t* t) {
    const uint32_t src = loadPixel(t);
    if ((src >> 24) == 255) {
        storePixel(d, src);
    } else if (src != 0) {
        storePixel(d, over(src, loadPixel(d)));
    }
}

} // namespace

std::shared_ptr<Image> Image::fromStraightRgba(int width, int height, std::span<const uint8_t> rgba) {
    auto image = std::make_shared<Image>();
    // A bad size or a byte count that does not match gives a 0 by 0 image, not a null pointer. The
    // cast makes the product a size_t before it can overflow int.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
        return image;
    }
    image->width = width;
    image->height = height;
    image->pixels.resize(rgba.size());
    bool opaque = true;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const uint32_t a = rgba[i + 3];
        opaque = opaque && a == 255;
        image->pixels[i] = static_cast<uint8_t>(div255(rgba[i] * a));
        image->pixels[i + 1] = static_cast<uint8_t>(div255(rgba[i + 1] * a));
        image->pixels[i + 2] = static_cast<uint8_t>(div255(rgba[i + 2] * a));
        image->pixels[i + 3] = static_cast<uint8_t>(a);
    }
    image->opaque = opaque;
    return image;
}

PixelRect PixelRect::intersect(const PixelRect& o) const {
    PixelRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    if (r.empty()) {
        return {};
    }
    return r;
}

PixelRect pixelsCovered(float minX, float minY, float maxX, float maxY) {
    PixelRect r;
    centreRange(minX, maxX, r.x0, r.x1);
    centreRange(minY, maxY, r.y0, r.y1);
    if (r.empty()) {
        return {};
    }
    return r;
}

Canvas::Canvas(int width, int height) {
    resize(width, height);
}

void Canvas::resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
    full_ = Clip{{0, 0, width_, height_}, nullptr, false, {}};
    clips_.clear();
    // The masks have the old canvas size, so they are freed instead of zeroed. stencil_ points
    // into this pool and must be reset with it.
    maskPool_.clear();
    masksInUse_ = 0;
    stencil_ = nullptr;
}

std::vector<uint8_t> Canvas::straightPixels() const {
    std::vector<uint8_t> out(pixels_.size());
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        const uint32_t a = pixels_[i + 3];
        out[i + 3] = static_cast<uint8_t>(a);
        for (size_t c = 0; c < 3; ++c) {
            // Undoes the premultiplication with rounding: 64 at alpha 128 gives (16320 + 64) / 128
            // = 128. Alpha 0 has no colour to recover and would divide by zero.
            out[i + c] = a == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (pixels_[i + c] * 255 + a / 2) / a));
        }
    }
    return out;
}

void Canvas::clear(Color4B color) {
    const uint32_t a = color.a;
    const uint8_t px[4] = {static_cast<uint8_t>(div255(color.r * a)), static_cast<uint8_t>(div255(color.g * a)),
                           static_cast<uint8_t>(div255(color.b * a)), color.a};
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        std::memcpy(&pixels_[i], px, 4);
    }
    // The fill above ignores clipping; this then ends every clip and any open stencil, so drawing
    // continues on the whole canvas.
    dropClips();
}

void Canvas::dropClips() {
    for (const Clip& c : clips_) {
        if (c.ownsMask) {
            zeroMask(c);
        }
    }
    if (stencil_) {
        // An open stencil is not on the clip stack yet, so its marks are zeroed through a
        // temporary clip that covers the bounds marked so far.
        zeroMask(Clip{{}, stencil_->data(), true, stencilBounds_});
        stencil_ = nullptr;
    }
    clips_.clear();
    masksInUse_ = 0;
}

void Canvas::load(const Image& image) {
    resize(image.width, image.height);
    // If the data does not fit the stated size, the canvas keeps that size and stays transparent.
    // The clips are gone either way.
    if (image.pixels.size() == pixels_.size()) {
        pixels_ = image.pixels;
    }
}

std::shared_ptr<Image> Canvas::toImage() const {
    auto image = std::make_shared<Image>();
    image->width = width_;
    image->height = height_;
    image->pixels = pixels_;
    bool opaque = true;
    for (size_t i = 3; i < pixels_.size() && opaque; i += 4) {
        opaque = pixels_[i] == 255;
    }
    image->opaque = opaque;
    return image;
}

// ---- Clipping ----------------------------------------------------------------------------------

void Canvas::pushClipRect(const PixelRect& rect) {
    const Clip& current = clip();
    // The parent's mask is borrowed, not owned, so popping this rectangle leaves it intact for the
    // clip that made it.
    clips_.push_back(Clip{current.rect.intersect(rect), current.mask, false, {}});
}

// Masks in the pool are all zero while no clip uses them: a stencil marks only what it draws, and the
// part a clip wrote is zeroed again when the clip goes, so no stencil has to clear the whole picture.
void Canvas::beginStencil(float alphaThreshold) {
    if (stencil_) {
        return; // stencils do not nest inside a stencil being drawn
    }
    // masksInUse_ is also the index of the next unused mask. Each mask sits behind its own
    // pointer, so growing the pool does not move the bytes that clips point to.
    if (maskPool_.size() <= masksInUse_) {
        maskPool_.push_back(std::make_unique<std::vector<uint8_t>>());
    }
    std::vector<uint8_t>& mask = *maskPool_[masksInUse_];
    mask.resize(static_cast<size_t>(width_) * height_, 0);
    stencil_ = &mask;
    stencilThreshold_ = alphaThreshold;
    stencilBounds_ = {};
}

void Canvas::endStencil(bool inverted) {
    // With no open stencil no clip is pushed, so a popClip meant for it would remove the clip
    // beneath.
    if (!stencil_) {
        return;
    }
    std::vector<uint8_t>& mask = *stencil_;
    stencil_ = nullptr;
    const Clip parent = clip();
    // Inverted, the whole clip may show; else only what was marked.
    const PixelRect r = inverted ? parent.rect : stencilBounds_.intersect(parent.rect);
    // With nothing marked the rectangle is empty and the new clip hides everything; inverted, it
    // shows just what the parent showed.
    for (int y = r.y0; y < r.y1; ++y) {
        const size_t row = static_cast<size_t>(y) * width_;
        for (int x = r.x0; x < r.x1; ++x) {
            bool on = mask[row + x] != 0;
            if (inverted) {
                on = !on;
            }
            // Folding the parent's mask in here is what lets drawing test only the top clip.
            if (parent.mask && parent.mask[row + x] == 0) {
                on = false;
            }
            mask[row + x] = on ? 255 : 0;
        }
    }
    Clip c{r, mask.data(), true, {}};
    // Marks lie within the stencil's bounds, inside the parent clip.
    c.written = inverted ? parent.rect : stencilBounds_;
    clips_.push_back(c);
    ++masksInUse_;
}

void Canvas::zeroMask(const Clip& c) {
    auto* mask = const_cast<uint8_t*>(c.mask);
    for (int y = c.written.y0; y < c.written.y1; ++y) {
        std::memset(mask + static_cast<size_t>(y) * width_ + c.written.x0, 0,
                    static_cast<size_t>(c.written.x1 - c.written.x0));
    }
}

void Canvas::popClip() {
    if (clips_.empty()) {
        return;
    }
    // Masks are returned in the reverse order of use, so lowering the count releases the one just
    // zeroed. beginStencil does not clear a reused mask, so old marks would show up in the next
    // stencil.
    if (clips_.back().ownsMask && masksInUse_ > 0) {
        zeroMask(clips_.back());
        --masksInUse_;
    }
    clips_.pop_back();
}

// ---- Spans -------------------------------------------------------------------------------------

void Canvas::polygonSpans(std::span<const Vec2> points, int y, std::vector<Span>& out) {
    out.clear();
    const size_t n = points.size();
    if (n < 3) {
        return;
    }
    const double cy = y + 0.5;
    double xs[64];
    std::vector<double> many;
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = points[i];
        const Vec2 b = points[(i + 1) % n];
        // An edge includes its smaller y but not its larger one, so an outline passing through a
        // vertex at the row's centre is counted once. Horizontal edges never match, which keeps
        // the divisor below from being zero.
        if ((a.y <= cy && cy < b.y) || (b.y <= cy && cy < a.y)) {
            const double x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
            if (count < 64) {
                xs[count] = x;
            } else {
                // The 65th crossing moves the first 64 to the heap, so the vector then holds the
                // complete list.
                if (many.empty()) {
                    many.assign(xs, xs + 64);
                }
                many.push_back(x);
            }
            ++count;
        }
    }
    double* begin = many.empty() ? xs : many.data();
    std::sort(begin, begin + count);
    // Sorted crossings pair up as entering and leaving, which is the even-odd rule. A rectangle
    // from x = 1 to 4 crosses at 1 and 4 and yields pixels 1, 2 and 3.
    for (size_t i = 0; i + 1 < count; i += 2) {
        int x0, x1;
        centreRange(begin[i], begin[i + 1], x0, x1);
        if (x1 > x0) {
            out.push_back({x0, x1});
        }
    }
}

void Canvas::markSpan(int y, int x0, int x1) {
    // Only the clip's rectangle is applied to marks; endStencil applies its mask.
    const PixelRect& r = clip().rect;
    if (y < r.y0 || y >= r.y1) {
        return;
    }
    x0 = std::max(x0, r.x0);
    x1 = std::min(x1, r.x1);
    if (x1 <= x0) {
        return;
    }
    std::memset(&(*stencil_)[static_cast<size_t>(y) * width_ + x0], 255, static_cast<size_t>(x1 - x0));
    // Empty bounds are all zeros, and taking the minimum with them would stretch the area to the
    // top left corner, so the first span sets them outright.
    if (stencilBounds_.empty()) {
        stencilBounds_ = {x0, y, x1, y + 1};
    } else {
        stencilBounds_.x0 = std::min(stencilBounds_.x0, x0);
        stencilBounds_.x1 = std::max(stencilBounds_.x1, x1);
        stencilBounds_.y0 = std::min(stencilBounds_.y0, y);
        stencilBounds_.y1 = std::max(stencilBounds_.y1, y + 1);
    }
}

void Canvas::paintSolidSpan(int y, int x0, int x1, Color4B c) {
    const Clip& cl = clip();
    if (y < cl.rect.y0 || y >= cl.rect.y1) {
        return;
    }
    x0 = std::max(x0, cl.rect.x0);
    x1 = std::min(x1, cl.rect.x1);
    if (x1 <= x0) {
        return;
    }
    const size_t row = static_cast<size_t>(y) * width_;
    uint8_t* d = &pixels_[(row + x0) * 4];
    if (c.a == 255 && !cl.mask) {
        const uint8_t px[4] = {c.r, c.g, c.b, 255};
        for (int x = x0; x < x1; ++x, d += 4) {
            std::memcpy(d, px, 4);
        }
        return;
    }
    const uint32_t src = c.r | (c.g << 8) | (c.b << 16) | (static_cast<uint32_t>(c.a) << 24);
    for (int x = x0; x < x1; ++x, d += 4) {
        if (cl.mask && cl.mask[row + x] == 0) {
            continue;
        }
        storePixel(d, over(src, loadPixel(d)));
    }
}

// ---- Drawing -----------------------------------------------------------------------------------

void Canvas::fillPolygon(std::span<const Vec2> points, Color4B premultiplied) {
    if (points.size() < 3 || (premultiplied.a == 0 && !stencil_)) {
        return;
    }
    // One colour covers the polygon, so one test is enough: a threshold of 0.5 means 127.5, which
    // alpha 127 fails and 128 passes.
    if (stencil_ && stencilThreshold_ < 1 && premultiplied.a <= stencilThreshold_ * 255) {
        return;
    }
    float minY = points[0].y, maxY = points[0].y;
    for (const Vec2 p : points) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const PixelRect& r = clip().rect;
    const int y0 = std::max(ceilToInt(minY - 0.5), r.y0);
    const int y1 = std::min(ceilToInt(maxY - 0.5), r.y1);
    for (int y = y0; y < y1; ++y) {
        polygonSpans(points, y, spans_);
        for (const Span& s : spans_) {
            if (stencil_) {
                markSpan(y, s.x0, s.x1);
            } else {
                paintSolidSpan(y, s.x0, s.x1, premultiplied);
            }
        }
    }
}

void Canvas::drawImage(const Image& image, const TexturedQuad& q, std::span<const Vec2> restrictTo) {
    if (image.width <= 0 || image.height <= 0 || (q.tint.a == 0 && !stencil_)) {
        return;
    }
    const double e1x = q.p1.x - q.p0.x, e1y = q.p1.y - q.p0.y;
    const double e2x = q.p2.x - q.p0.x, e2y = q.p2.y - q.p0.y;
    const double det = e1x * e2y - e1y * e2x;
    // The parallelogram has collapsed to a line, and the inverse below divides by its area.
    if (std::abs(det) < 1e-9) {
        return;
    }
    // s and t of a device point: affine in x and y.
    const double sx = e2y / det, sy = -e2x / det;
    // Together with sx and sy this inverts the edge matrix. Edges (100, 0) and (0, 50) give det =
    // 5000, sx = 0.01 and ty = 0.02.
    const double tx = -e1y / det, ty = e1x / det;
    // Texel change per device pixel.
    const double dux = sx * q.tu.x + tx * q.tv.x, dvx = sx * q.tu.y + tx * q.tv.y;
    const double duy = sy * q.tu.x + ty * q.tv.x, dvy = sy * q.tu.y + ty * q.tv.y;
    // True when a step right and a step down each move one texel along a single axis, which
    // includes mirrored and quarter-turned pictures. A 100-texel width drawn 100 pixels wide gives
    // dux = 1; drawn 200 wide it gives 0.5 and is sampled bilinearly.
    const bool nearest = unitStep(dux) && unitStep(dvx) && unitStep(duy) && unitStep(dvy) &&
                         near(std::abs(dux) + std::abs(dvx), 1) && near(std::abs(duy) + std::abs(dvy), 1);

    // Cutting the clamp to the picture keeps samples inside its pixels. The quad's clamp fields
    // default to 0, which is an empty area here, so a caller must set them to draw anything.
    const double cx0 = std::max(0.0f, q.clampX0), cy0 = std::max(0.0f, q.clampY0);
    const double cx1 = std::min<double>(image.width, q.clampX1), cy1 = std::min<double>(image.height, q.clampY1);
    if (cx1 <= cx0 || cy1 <= cy0) {
        return;
    }
    const int ix0 = static_cast<int>(std::floor(cx0)), iy0 = static_cast<int>(std::floor(cy0));
    const int ix1 = static_cast<int>(std::ceil(cx1)) - 1, iy1 = static_cast<int>(std::ceil(cy1)) - 1;

    // The fourth corner may be the highest or lowest point of a turned picture, so the row range
    // needs it.
    const Vec2 p3{q.p1.x + q.p2.x - q.p0.x, q.p1.y + q.p2.y - q.p0.y};
    const float minY = std::min({q.p0.y, q.p1.y, q.p2.y, p3.y});
    const float maxY = std::max({q.p0.y, q.p1.y, q.p2.y, p3.y});
    const Clip& cl = clip();
    const int rowStart = std::max(ceilToInt(minY - 0.5), cl.rect.y0);
    const int rowEnd = std::min(ceilToInt(maxY - 0.5), cl.rect.y1);
    const Shade shade(q);
    const uint8_t* src = image.pixels.data();
    const int stride = image.width * 4;
    const double threshold = stencilThreshold_ * 255.0;

    auto texelAt = [&](int u, int v) { return src + static_cast<size_t>(v) * stride + static_cast<size_t>(u) * 4; };
    auto sample = [&](double u, double v, uint32_t& r, uint32_t& g, uint32_t& b, uint32_t& a) {
        if (nearest) {
            // The 0.001 keeps rounding noise from picking the texel before: 4.9996 would floor to
            // 4, while 5.0006 gives 5.
            const int iu = std::clamp(static_cast<int>(std::floor(u + 1e-3)), ix0, ix1);
            const int iv = std::clamp(static_cast<int>(std::floor(v + 1e-3)), iy0, iy1);
            const uint8_t* t = texelAt(iu, iv);
            r = t[0];
            g = t[1];
            b = t[2];
            a = t[3];
            return;
        }
        // Texel centres lie at half coordinates; after subtracting 0.5 they are whole numbers.
        // Staying half a texel inside the clamp keeps neighbouring pictures out of the mix. The
        // inner max handles a clamp narrower than one texel, whose upper limit would fall below
        // the lower one.
        u = std::clamp(u, cx0 + 0.5, std::max(cx0 + 0.5, cx1 - 0.5)) - 0.5;
        v = std::clamp(v, cy0 + 0.5, std::max(cy0 + 0.5, cy1 - 0.5)) - 0.5;
        const double fu = std::floor(u), fv = std::floor(v);
        const int u0 = std::clamp(static_cast<int>(fu), ix0, ix1), v0 = std::clamp(static_cast<int>(fv), iy0, iy1);
        const int u1 = std::min(u0 + 1, ix1), v1 = std::min(v0 + 1, iy1);
        // The position between two texels in steps of 1/256: u = 12.75 has become 12.25, so texel
        // 12 weighs 192 and texel 13 weighs 64.
        const uint32_t wu = static_cast<uint32_t>((u - fu) * 256), wv = static_cast<uint32_t>((v - fv) * 256);
        const uint8_t* t00 = texelAt(u0, v0);
        const uint8_t* t10 = texelAt(u1, v0);
        const uint8_t* t01 = texelAt(u0, v1);
        const uint8_t* t11 = texelAt(u1, v1);
        // The four weights add up to 65536, so adding 32768 and shifting by 16 rounds. All
        // channels share them, so the result stays premultiplied.
        const uint32_t w00 = (256 - wu) * (256 - wv), w10 = wu * (256 - wv), w01 = (256 - wu) * wv, w11 = wu * wv;
        r = (t00[0] * w00 + t10[0] * w10 + t01[0] * w01 + t11[0] * w11 + 32768) >> 16;
        g = (t00[1] * w00 + t10[1] * w10 + t01[1] * w01 + t11[1] * w11 + 32768) >> 16;
        b = (t00[2] * w00 + t10[2] * w10 + t01[2] * w01 + t11[2] * w11 + 32768) >> 16;
        a = (t00[3] * w00 + t10[3] * w10 + t01[3] * w01 + t11[3] * w11 + 32768) >> 16;
    };

    for (int y = rowStart; y < rowEnd; ++y) {
        const double cy = y + 0.5;
        // s(x) = sA + sx*x and t(x) = tA + tx*x along this row (x the pixel centre).
        const double sA = (-q.p0.x) * sx + (cy - q.p0.y) * sy;
        const double tA = (-q.p0.x) * tx + (cy - q.p0.y) * ty;
        double sl, sh, tl, th;
        if (!unitInterval(sA, sx, sl, sh) || !unitInterval(tA, tx, tl, th)) {
            continue;
        }
        int x0, x1;
        // A pixel is covered where s and t both lie in [0, 1), which is the overlap of the two
        // intervals.
        centreRange(std::max(sl, tl), std::min(sh, th), x0, x1);
        x0 = std::max(x0, cl.rect.x0);
        x1 = std::min(x1, cl.rect.x1);
        if (x1 <= x0) {
            continue;
        }
        // The texel position at x = 0 of this row; a pixel's own position adds dux and dvx times
        // its centre.
        const double u0 = q.t0.x + sA * q.tu.x + tA * q.tv.x;
        const double v0 = q.t0.y + sA * q.tu.y + tA * q.tv.y;

        const Span whole{x0, x1};
        std::span<const Span> pieces(&whole, 1);
        if (!restrictTo.empty()) {
            // Two buffers are needed: the polygon's spans are read from one while their overlaps
            // with the row go into the other, which pieces then views.
            polygonSpans(restrictTo, y, restrictSpans_);
            spans_.clear();
            for (const Span& s : restrictSpans_) {
                const int a = std::max(s.x0, x0), b = std::min(s.x1, x1);
                if (b > a) {
                    spans_.push_back({a, b});
                }
            }
            pieces = spans_;
        }
        const size_t row = static_cast<size_t>(y) * width_;
        for (const Span& piece : pieces) {
            if (stencil_) {
                if (stencilThreshold_ >= 1) {
                    markSpan(y, piece.x0, piece.x1);
                    continue;
                }
                for (int x = piece.x0; x < piece.x1; ++x) {
                    const double cx = x + 0.5;
                    uint32_t r, g, b, a;
                    sample(u0 + dux * cx, v0 + dvx * cx, r, g, b, a);
                    // Opacity counts too: at threshold 0.5 and tint alpha 128, a texel alpha of
                    // 255 gives 128 and marks, while 254 gives about 127.498 and does not.
                    if (a * q.tint.a / 255.0 > threshold) {
                        markSpan(y, x, x + 1);
                    }
                }
                continue;
            }
            const int n = piece.x1 - piece.x0;
            uint8_t* d = &pixels_[(row + piece.x0) * 4];
            const uint8_t* m = cl.mask ? cl.mask + row + piece.x0 : nullptr;
            const double first = piece.x0 + 0.5; // the first pixel's centre
            if (nearest) {
                // Texel for texel: whole steps along the row.
                const int du = static_cast<int>(std::lround(dux)), dv = static_cast<int>(std::lround(dvx));
                int u = static_cast<int>(std::floor(u0 + dux * first + 1e-3));
                int v = static_cast<int>(std::floor(v0 + dvx * first + 1e-3));
                // The steps are constant, so if the first and last texels are within the limits,
                // all between them are, and the loop need not clamp.
                const int uEnd = u + du * (n - 1), vEnd = v + dv * (n - 1);
                const bool inside = std::min(u, uEnd) >= ix0 && std::max(u, uEnd) <= ix1 && std::min(v, vEnd) >= iy0 &&
                                    std::max(v, vEnd) <= iy1;
                // Such a row reads consecutive texels unchanged, so an opaque picture can be
                // copied as one block.
                if (inside && du == 1 && dv == 0 && shade.identity && !m) {
                    const uint8_t* t = texelAt(u, v);
                    if (image.opaque) {
                        std::memcpy(d, t, static_cast<size_t>(n) * 4);
                    } else {
                        for (int i = 0; i < n; ++i, d += 4, t += 4) {
                            blendTexel(d, t);
                        }
                    }
                    continue;
                }
                for (int i = 0; i < n; ++i, d += 4, u += du, v += dv) {
                    if (m && m[i] == 0) {
                        continue;
                    }
                    const uint8_t* t = inside ? texelAt(u, v) : texelAt(std::clamp(u, ix0, ix1), std::clamp(v, iy0, iy1));
                    if (shade.identity) {
                        blendTexel(d, t);
                        continue;
                    }
                    uint32_t r = t[0], g = t[1], b = t[2], a = t[3];
                    // Transparent black stays that way under any tint or grey, so it needs no
                    // shading.
                    if (a == 0 && (r | g | b) == 0) {
                        continue;
                    }
                    shade.apply(r, g, b, a);
                    blendPixel(d, r, g, b, a);
                }
                continue;
            }
            for (int i = 0; i < n; ++i, d += 4) {
                // The mask is tested before sampling, so hidden pixels cost no bilinear work.
                if (m && m[i] == 0) {
                    continue;
                }
                const double cx = first + i;
                uint32_t r, g, b, a;
                sample(u0 + dux * cx, v0 + dvx * cx, r, g, b, a);
                if (!shade.identity) {
                    shade.apply(r, g, b, a);
                }
                blendPixel(d, r, g, b, a);
            }
        }
    }
}

} // namespace engine::render

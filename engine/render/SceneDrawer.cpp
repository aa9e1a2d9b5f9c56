/*
 * Walks a node tree and writes what it shows into a draw list, in device pixels with y down.
 * Visiting a node combines its transform, opacity and colour with its parent's, opens its clip,
 * draws the children with negative z order, the node itself and then the other children, and
 * closes the clip. The node's kind picks an emit function, and these break widgets, text and
 * shapes down into polygons and textured quads. Node coordinates have y up and picture coordinates
 * have y down, so many steps below convert between the two.
 */
#include "engine/render/SceneDrawer.h"

#include "engine/Armature.h"
#include "engine/Button.h"
#include "engine/CheckBox.h"
#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/DrawNode.h"
#include "engine/EditBox.h"
#include "engine/ImageView.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/Layout.h"
#include "engine/LoadingBar.h"
#include "engine/ProgressTimer.h"
#include "engine/RenderTexture.h"
#include "engine/Scale9Sprite.h"
#include "engine/Scene.h"
#include "engine/Slider.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Text.h"
#include "engine/TextAtlas.h"
#include "engine/TextField.h"
#include "engine/TextMetrics.h"
#include "engine/Transition.h"
#include "engine/WebView.h"
#include "engine/render/Pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine::render {
namespace {

// Limit for the turning terms of a transform: at 1e-4 a length of 1000 units strays by 0.1 pixel,
// which still passes as square on the screen.
constexpr float kEps = 1e-4f;
// The inset of the text in edit boxes and the look of web views (drawn by the engine itself).
constexpr float kEditBoxPadding = 8;
constexpr float kWebViewFontSize = 16;

// Division truncates, and 255 leaves the other factor unchanged: 200 with 255 stays 200, while 128
// with 128 gives 64.
Color3B multiply(Color3B a, Color3B b) {
    return {static_cast<uint8_t>(a.r * b.r / 255), static_cast<uint8_t>(a.g * b.g / 255),
            static_cast<uint8_t>(a.b * b.b / 255)};
}

uint8_t multiply(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(a * b / 255);
}

// Draw list fills take premultiplied colours, whereas the tints of pictures stay straight. Adding
// 127 rounds to the nearest value: 200 at alpha 128 gives 100, and 255 gives exactly the alpha.
Color4B premultiply(Color4B c) {
    return {static_cast<uint8_t>((c.r * c.a + 127) / 255), static_cast<uint8_t>((c.g * c.a + 127) / 255),
            static_cast<uint8_t>((c.b * c.a + 127) / 255), c.a};
}

// Clamping would let a NaN through to the conversion, so values that are not finite become 0
// first.
uint8_t unit(float v) {
    return std::isfinite(v) ? static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)) : 0;
}

Vec2 apply(const AffineTransform& m, Vec2 p) {
    return m.apply(p);
}

// Tests for zero turning terms, so a quarter turn counts as not aligned even though its edges are
// upright. Mirroring passes, because the signs of a and d are not looked at.
bool axisAligned(const AffineTransform& m) {
    return std::abs(m.b) < kEps && std::abs(m.c) < kEps;
}

// The linear scale of a transform (the square root of its area change).
double scaleOf(const AffineTransform& m) {
    // A scale of 2 by 8 gives 4. The absolute value is needed because the step from design to
    // device mirrors y, which makes the determinant negative.
    return std::sqrt(std::abs(m.a * m.d - m.b * m.c));
}

// Two opposite corners are enough just for an axis-aligned transform, so callers test that first.
// The minimum and maximum put the corners in order again after the y axis is mirrored.
PixelRect deviceRect(const AffineTransform& m, const Rect& r) {
    const Vec2 a = apply(m, r.origin);
    const Vec2 b = apply(m, {r.getMaxX(), r.getMaxY()});
    return pixelsCovered(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

// The corners go round the rectangle, so neighbours in the array are joined by an edge, as a
// polygon fill expects.
std::array<Vec2, 4> deviceCorners(const AffineTransform& m, const Rect& r) {
    return {apply(m, r.origin), apply(m, {r.getMaxX(), r.getMinY()}), apply(m, {r.getMaxX(), r.getMaxY()}),
            apply(m, {r.getMinX(), r.getMaxY()})};
}

// ---- Pictures ----------------------------------------------------------------------------------

// A picture as a texture shows it: the rectangle it occupies (upright size), whether it is stored
// turned, where its trimmed part sits and its original size.
struct Picture {
    TexturePtr texture;
    Rect rect;
    bool rotated = false;
    // The shift of the trimmed part's centre from the original's centre, with y up; emitPicture
    // turns it into a corner with y down.
    Vec2 offset;
    // May be left at zero; originalSize then falls back to the size of the rectangle.
    Size original;
    bool valid() const { return texture && rect.size.width > 0 && rect.size.height > 0; }
};

// A null frame gives a picture without a texture, which valid() rejects, so callers can pass on
// what they have.
Picture pictureOf(const SpriteFramePtr& frame) {
    Picture p;
    if (frame) {
        p.texture = frame->getTexture();
        p.rect = frame->getRect();
        p.rotated = frame->isRotated();
        p.offset = frame->getOffset();
        p.original = frame->getOriginalSize();
    }
    return p;
}

Picture pictureOf(const TexturePtr& texture) {
    Picture p;
    if (texture) {
        p.texture = texture;
        p.rect = Rect{{0, 0}, texture->getContentSize()};
        p.original = texture->getContentSize();
    }
    return p;
}

Picture pictureOf(const WidgetImage& image) {
    return image.frame ? pictureOf(image.frame) : pictureOf(image.texture);
}

// A shown frame takes precedence because it carries its own trimming. Otherwise the rectangle's
// size also serves as the original size, so the sprite's offset is the sole shift.
Picture pictureOf(const Sprite& sprite) {
    if (const SpriteFramePtr& frame = sprite.getShownFrame()) {
        return pictureOf(frame);
    }
    Picture p;
    p.texture = sprite.getTexture();
    p.rect = sprite.getTextureRect();
    p.rotated = sprite.isTextureRectRotated();
    p.offset = sprite.getOffsetPosition();
    p.original = p.rect.size;
    return p;
}

Size originalSize(const Picture& p) {
    return p.original.width > 0 && p.original.height > 0 ? p.original : p.rect.size;
}

struct PictureLook {
    // Straight alpha, multiplied into the picture; opaque white leaves it unchanged.
    Color4B tint{255, 255, 255, 255};
    bool gray = false;
    bool flipX = false;
    bool flipY = false;
};

// Region and destination of a textured rectangle: a picture-pixel rectangle (y down) of an image and
// the node rectangle (y up) it covers.
void emitImageRect(DrawList& out, const ImagePtr& image, const Rect& texels, const Rect& dst, const AffineTransform& m,
                   const PictureLook& look, std::span<const Vec2> restrictTo = {}) {
    // The quad is given by three corners: p0 bottom left, p1 bottom right and p2 top left in node
    // terms. t0 is the texel at p0, and tu and tv are the texel steps along the two edges. Picture
    // rows count downwards, so the bottom edge starts at the largest y and tv is negative.
    TexturedQuad q;
    q.p0 = apply(m, dst.origin);
    q.p1 = apply(m, {dst.getMaxX(), dst.getMinY()});
    q.p2 = apply(m, {dst.getMinX(), dst.getMaxY()});
    q.t0 = {texels.getMinX(), texels.getMaxY()};
    q.tu = {texels.size.width, 0};
    q.tv = {0, -texels.size.height};
    // A flip starts at the opposite edge and walks back: texels from x 10 to 30 start at 30 with a
    // step of -20. The destination corners do not move.
    if (look.flipX) {
        q.t0.x = texels.getMaxX();
        q.tu.x = -texels.size.width;
    }
    if (look.flipY) {
        q.t0.y = texels.getMinY();
        q.tv.y = texels.size.height;
    }
    // The clamp bounds stay in rising order whatever the flips, because DrawList::firstShown
    // accepts a picture as covering just when the upper bounds exceed the lower ones.
    q.clampX0 = texels.getMinX();
    q.clampY0 = texels.getMinY();
    q.clampX1 = texels.getMaxX();
    q.clampY1 = texels.getMaxY();
    q.tint = look.tint;
    q.gray = look.gray;
    out.picture(image, q, restrictTo);
}

// Draws `region` of a picture (in its original size, y down from the top) onto `dst` (node
// coordinates, y up), with trimming, turned storage and flips accounted for.
void emitPicture(DrawList& out, const Picture& pic, const Rect& region, const Rect& dst, const AffineTransform& m,
                 const PictureLook& look, std::span<const Vec2> restrictTo = {}) {
    // A region or destination without area is dropped here, which also keeps the divisions by the
    // region's size below valid.
    if (!pic.valid() || region.size.width <= 0 || region.size.height <= 0 || dst.size.width == 0 ||
        dst.size.height == 0) {
        return;
    }
    const ImagePtr image = textureImage(*pic.texture);
    if (!image || image->width <= 0) {
        return;
    }
    const Size orig = originalSize(pic);
    const Size r = pic.rect.size;
    // The trimmed part inside the original, y down.
    const float trX = (orig.width - r.width) / 2 + pic.offset.x;
    // The offset counts upwards, hence the minus. For an original of 100 by 100, a trimmed part of
    // 60 by 40 and an offset of (5, 10), trX is 25 and trY is 20.
    const float trY = (orig.height - r.height) / 2 - pic.offset.y;
    // The wanted region is cut down to the part that has pixels. With the numbers above, the whole
    // original leaves x 25 to 85 and y 20 to 60.
    const float vx0 = std::max(region.getMinX(), trX), vx1 = std::min(region.getMaxX(), trX + r.width);
    const float vy0 = std::max(region.getMinY(), trY), vy1 = std::min(region.getMaxY(), trY + r.height);
    // The region lies wholly in the trimmed-off margin, so there is nothing to show.
    if (vx1 <= vx0 || vy1 <= vy0) {
        return;
    }
    // Destination units per picture pixel. Continuing the example onto a 200 by 200 destination at
    // the origin, both are 2: left is 50, width 120, top 160, height 80 and bottom 80.
    const float kx = dst.size.width / region.size.width;
    const float ky = dst.size.height / region.size.height;
    float left = dst.getMinX() + (vx0 - region.getMinX()) * kx;
    const float width = (vx1 - vx0) * kx;
    const float top = dst.getMaxY() - (vy0 - region.getMinY()) * ky;
    const float height = (vy1 - vy0) * ky;
    float bottom = top - height;
    // Mirrors the visible part inside the destination, since trimming may be uneven: left 50 with
    // width 120 in a box of 200 moves to 30. The pixels themselves are mirrored later through the
    // texel steps.
    if (look.flipX) {
        left = dst.getMinX() + dst.getMaxX() - left - width;
    }
    if (look.flipY) {
        bottom = dst.getMinY() + dst.getMaxY() - bottom - height;
    }
    // Picture coordinates inside the stored rectangle.
    const float px0 = vx0 - trX, px1 = vx1 - trX;
    const float py0 = vy0 - trY, py1 = vy1 - trY;
    if (!pic.rotated) {
        emitImageRect(out, image,
                      Rect{pic.rect.getMinX() + px0, pic.rect.getMinY() + py0, px1 - px0, py1 - py0},
                      Rect{left, bottom, width, height}, m, look, restrictTo);
        return;
    }
    // Stored turned a quarter clockwise: texel x = rect x + (height - py), texel y = rect y + px.
    TexturedQuad q;
    // Turned storage swaps the axes, which emitImageRect cannot express, so the quad is built
    // here.
    const Rect d{left, bottom, width, height};
    q.p0 = apply(m, d.origin);
    q.p1 = apply(m, {d.getMaxX(), d.getMinY()});
    q.p2 = apply(m, {d.getMinX(), d.getMaxY()});
    // bx and by are the upright picture coordinates at p0, and dpx and dpy the change along the
    // quad's edges. The bottom edge is the larger y, so an unflipped by starts at py1 and dpy is
    // negative.
    float bx = look.flipX ? px1 : px0, dpx = look.flipX ? px0 - px1 : px1 - px0;
    float by = look.flipY ? py0 : py1, dpy = look.flipY ? py1 - py0 : py0 - py1;
    // For a stored rectangle at (100, 50), an upright size of 60 by 40 and no flip, t0 is (100,
    // 50), tu is (0, 60) and tv is (40, 0): going right in the picture goes down in the texture,
    // and going up goes right.
    q.t0 = {pic.rect.getMinX() + (r.height - by), pic.rect.getMinY() + bx};
    q.tu = {0, dpx};
    q.tv = {-dpy, 0};
    // Texel x falls as the picture's y grows, so the lower bound comes from py1 and the upper one
    // from py0. In the example the bounds are x 100 to 140 and y 50 to 110.
    q.clampX0 = pic.rect.getMinX() + (r.height - py1);
    q.clampX1 = pic.rect.getMinX() + (r.height - py0);
    q.clampY0 = pic.rect.getMinY() + px0;
    q.clampY1 = pic.rect.getMinY() + px1;
    q.tint = look.tint;
    q.gray = look.gray;
    out.picture(image, q, restrictTo);
}

// The whole picture stretched over dst.
void emitWhole(DrawList& out, const Picture& pic, const Rect& dst, const AffineTransform& m, const PictureLook& look) {
    // An invalid picture is dropped inside emitPicture, so callers need not test for it.
    const Size o = originalSize(pic);
    emitPicture(out, pic, Rect{{0, 0}, o}, dst, m, look);
}

// Nine-slice: the corners keep their size (shrunk together when dst is too small), the edges and the
// middle stretch. Insets are the centre rectangle in picture pixels (x, y from the top left); none
// means the centre third.
void emitNineSlice(DrawList& out, const Picture& pic, Rect insets, const Rect& dst, const AffineTransform& m,
                   const PictureLook& look) {
    if (!pic.valid()) {
        return;
    }
    const Size o = originalSize(pic);
    // With no inset set at all, a 90 by 60 picture is cut at x 30 and 60 and at y 20 and 40.
    if (insets.size.width <= 0 && insets.size.height <= 0 && insets.origin.x <= 0 && insets.origin.y <= 0) {
        insets = Rect{o.width / 3, o.height / 3, o.width / 3, o.height / 3};
    }
    // Clamping each part against what the earlier ones leave keeps the three widths non-negative
    // and their sum equal to the picture's width; the heights work the same way.
    const float l = std::clamp(insets.origin.x, 0.0f, o.width);
    const float c = std::clamp(insets.size.width, 0.0f, o.width - l);
    const float rgt = o.width - l - c;
    const float t = std::clamp(insets.origin.y, 0.0f, o.height);
    const float mid = std::clamp(insets.size.height, 0.0f, o.height - t);
    const float btm = o.height - t - mid;
    const float dw = std::abs(dst.size.width), dh = std::abs(dst.size.height);
    // Corners that do not fit shrink in proportion: with 20 pixels on both sides and a width of
    // 30, the factor is 0.75, both become 15 and the middle gets no width. Each axis has its own
    // factor. The extra test for a positive sum keeps the division valid.
    const float fx = l + rgt > dw && l + rgt > 0 ? dw / (l + rgt) : 1;
    const float fy = t + btm > dh && t + btm > 0 ? dh / (t + btm) : 1;
    // Cut lines in the picture and, beside them, in the destination; the cell between two source
    // lines fills the space between the matching destination lines. Rows count from the top in
    // both.
    const float cols[4] = {0, l, l + c, o.width};
    const float dcols[4] = {0, l * fx, dw - rgt * fx, dw};
    const float rows[4] = {0, t, t + mid, o.height};
    const float drows[4] = {0, t * fy, dh - btm * fy, dh}; // from the top
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const Rect region{cols[i], rows[j], cols[i + 1] - cols[i], rows[j + 1] - rows[j]};
            float x = dst.getMinX() + dcols[i];
            const float w = dcols[i + 1] - dcols[i];
            // Rows were measured from the top, while the destination counts upwards, so the lower
            // edge of row j is the next line subtracted from the height.
            float y = dst.getMinY() + dh - drows[j + 1];
            const float h = drows[j + 1] - drows[j];
            // Cells without area occur when the insets touch a side or the corners use up the
            // whole destination.
            if (region.size.width <= 0 || region.size.height <= 0 || w <= 0 || h <= 0) {
                continue;
            }
            // Flipping takes two steps: the cell moves to the mirrored place here, and emitPicture
            // mirrors the pixels inside it. Doing just one of them would break up the border.
            if (look.flipX) {
                x = dst.getMinX() + dst.getMaxX() - x - w;
            }
            if (look.flipY) {
                y = dst.getMinY() + dst.getMaxY() - y - h;
            }
            emitPicture(out, pic, region, Rect{x, y, w, h}, m, look);
        }
    }
}

void emitFillRect(DrawList& out, const AffineTransform& m, const Rect& r, Color4B straight) {
    // Leaving out an invisible fill keeps it from making two otherwise equal draw lists differ.
    if (straight.a == 0) {
        return;
    }
    const auto corners = deviceCorners(m, r);
    out.fill(corners, premultiply(straight));
}

// ---- Text --------------------------------------------------------------------------------------

struct TextStyle {
    std::string font;
    // In node units, like the outline; the transform's scale turns both into pixels in emitText.
    float size = 12;
    Color4B color;
    int outline = 0;
    Color4B outlineColor;
    TextHAlignment hAlign = TextHAlignment::Left;
    TextVAlignment vAlign = TextVAlignment::Top;
};

// The laid-out lines of a text in a box of the given size (node coordinates, origin bottom left):
// lines from the top, each aligned, with the outline's room around the block.
void emitText(DrawList& out, const TextLayout& layout, const TextStyle& style, Size box, const AffineTransform& m,
              uint8_t opacity, Color3B tint, float originX = 0, float originY = 0) {
    // Lays the text out in node units but picks glyph images for the size they have on screen, so
    // scaled text stays sharp instead of being a stretched small picture.
    if (layout.lines.empty() || style.size <= 0) {
        return;
    }
    const double k = scaleOf(m);
    // Text scaled down to nothing is skipped; its scale would make kq, which is divided by below,
    // far too small.
    if (k < 1e-4) {
        return;
    }
    // Rounding to quarter pixels limits how many sizes the glyph cache has to hold. A size of 24
    // at scale 1.3 is 31.2 pixels, which becomes 125 quarters, or 31.25 pixels.
    const int quarter = std::max(1, static_cast<int>(std::lround(style.size * k * 4)));
    // Taken from the rounded size, because the glyph images have that size. In the example it is
    // about 1.302, and dividing an image's pixels by it gives node units again.
    const float kq = static_cast<float>(quarter) / 4.0f / style.size; // pixels per unit of the glyphs
    // A thin outline still gets one pixel when the text is scaled down. An outline of 2 in the
    // example is 2.6 pixels and becomes 3.
    const int outlinePx = style.outline > 0 ? std::max(1, static_cast<int>(std::lround(style.outline * kq))) : 0;
    const float outline = static_cast<float>(style.outline);
    const float blockHeight = layout.lineHeight * static_cast<float>(layout.lines.size());
    // The block's upper edge, measured upwards from the bottom of the box. Top and bottom
    // alignment leave room for the outline; centring splits the spare height evenly, and a block
    // taller than the box sticks out equally at both ends.
    float blockTop = box.height - outline;
    if (style.vAlign == TextVAlignment::Center) {
        blockTop = (box.height + blockHeight) / 2;
    } else if (style.vAlign == TextVAlignment::Bottom) {
        blockTop = outline + blockHeight;
    }
    // The node's colour tints the letters but not the outline, whose colour is used as set;
    // opacity applies to both.
    const Color3B fillRgb = multiply(style.color.rgb(), tint);
    PictureLook fill;
    fill.tint = Color4B{fillRgb, multiply(style.color.a, opacity)};
    PictureLook edge;
    edge.tint = Color4B{style.outlineColor.rgb(), multiply(style.outlineColor.a, opacity)};

    // Shaping happens once before the passes, because the outline and the letters need the same
    // glyph positions.
    std::vector<ShapedLine> shaped;
    shaped.reserve(layout.lines.size());
    for (const std::string& line : layout.lines) {
        shaped.push_back(TextMetrics::getInstance().shapeLine(line, style.font, style.size));
    }
    GlyphCache& glyphs = GlyphCache::getInstance();
    // The outline of the whole text goes down before the letters. Drawn glyph by glyph, the
    // outline of one letter would cover the edge of the letter before it.
    const int passes = outlinePx > 0 ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const bool outlinePass = passes == 2 && pass == 0;
        for (size_t i = 0; i < shaped.size(); ++i) {
            // The layout's width is preferred so that alignment agrees with how the text was
            // measured; the shaped width stands in when the layout has none for this line.
            const float width = i < layout.lineWidths.size() ? layout.lineWidths[i] : shaped[i].width;
            float x = outline;
            if (style.hAlign == TextHAlignment::Center) {
                x = (box.width - width) / 2;
            } else if (style.hAlign == TextHAlignment::Right) {
                x = box.width - outline - width;
            }
            // The first baseline sits one ascender below the block's top, and the following ones
            // step down by the line height.
            const float baseline = blockTop - layout.ascender - layout.lineHeight * static_cast<float>(i);
            for (const PlacedGlyph& g : shaped[i].glyphs) {
                const GlyphCache::Glyph glyph =
                    glyphs.get(shaped[i].fontFile, g.glyph, quarter, outlinePass ? outlinePx : 0);
                // A space has no image, but the positions of the glyphs after it already allow for
                // it.
                if (!glyph.image) {
                    continue;
                }
                const float w = static_cast<float>(glyph.image->width) / kq;
                const float h = static_cast<float>(glyph.image->height) / kq;
                // The glyph's offsets are in pixels and are brought back to node units. top
                // reaches up from the baseline to the image's upper edge, so its height is
                // subtracted to get the lower edge that a rectangle starts from.
                const float gx = originX + x + g.x + static_cast<float>(glyph.left) / kq;
                const float gy = originY + baseline + static_cast<float>(glyph.top) / kq - h;
                emitImageRect(out, glyph.image,
                              Rect{0, 0, static_cast<float>(glyph.image->width), static_cast<float>(glyph.image->height)},
                              Rect{gx, gy, w, h}, m, outlinePass ? edge : fill);
            }
        }
    }
}

TextStyle styleOf(const Label& label) {
    TextStyle s;
    s.font = label.getFontName();
    s.size = label.getFontSize();
    s.color = label.getTextColor();
    s.outline = label.getOutlineSize();
    s.outlineColor = label.getOutlineColor();
    s.hAlign = label.getHorizontalAlignment();
    s.vAlign = label.getVerticalAlignment();
    return s;
}

void emitLabel(DrawList& out, const Label& label, Size box, const AffineTransform& m, uint8_t opacity, Color3B tint) {
    emitText(out, label.getTextLayout(), styleOf(label), box, m, opacity, tint);
}

void emitAtlas(DrawList& out, const LabelAtlas& atlas, const AffineTransform& m, uint8_t opacity, Color3B tint) {
    const TexturePtr& texture = atlas.getTexture();
    const int iw = atlas.getItemWidth(), ih = atlas.getItemHeight();
    if (!texture || iw <= 0 || ih <= 0) {
        return;
    }
    const ImagePtr image = textureImage(*texture);
    if (!image || image->width <= 0) {
        return;
    }
    // At least one column, so that a texture narrower than a cell does not lead to a division by
    // zero below.
    const int columns = std::max(1, texture->getPixelsWide() / iw);
    PictureLook look;
    look.tint = Color4B{tint, opacity};
    const auto& cells = atlas.getCells();
    for (size_t i = 0; i < cells.size(); ++i) {
        const int cell = cells[i];
        // A blank cell draws nothing but still takes up its place, because the position comes from
        // the index i.
        if (cell == LabelAtlas::kBlankCell || cell < 0) {
            continue;
        }
        // Cells are numbered row by row from the top left: with 10 columns, cell 13 is column 3 of
        // row 1.
        const Rect texels{static_cast<float>((cell % columns) * iw), static_cast<float>((cell / columns) * ih),
                          static_cast<float>(iw), static_cast<float>(ih)};
        emitImageRect(out, image, texels, Rect{static_cast<float>(i) * iw, 0, static_cast<float>(iw), static_cast<float>(ih)},
                      m, look);
    }
}

// A single line of text placed in a box, clipped to it when the box sits square on the screen.
void emitBoxText(DrawList& out, const std::string& text, const TextStyle& style, const Rect& box, const AffineTransform& m,
                 uint8_t opacity, Color3B tint) {
    if (text.empty()) {
        return;
    }
    const TextLayout layout = TextMetrics::getInstance().layout(text, style.font, style.size);
    // A rectangle clip can just express a box that is square on the screen, so the text of a
    // turned box is drawn without one.
    const bool clip = axisAligned(m);
    if (clip) {
        out.clipRect(deviceRect(m, box));
    }
    // The box's size steers the alignment and its origin is added to the glyph positions, so the
    // transform stays that of the node.
    emitText(out, layout, style, box.size, m, opacity, tint, box.getMinX(), box.getMinY());
    // Has to match the condition of the clip above, or the draw list's clips would no longer pair
    // up.
    if (clip) {
        out.popClip();
    }
}

// ---- Shapes ------------------------------------------------------------------------------------

Color4B shapeColor(const Color4F& c, uint8_t opacity) {
    // Shapes carry their own colours, so the node contributes its opacity but not its colour.
    return {unit(c.r), unit(c.g), unit(c.b), multiply(unit(c.a), opacity)};
}

std::vector<Vec2> circle(const AffineTransform& m, Vec2 centre, float radius) {
    const double devRadius = radius * scaleOf(m);
    // The number of corners follows the radius on screen, so an enlarged circle stays round: 20
    // pixels give 30 corners, with 12 as the least and 96 as the most.
    const int n = std::clamp(static_cast<int>(devRadius * 1.5), 12, 96);
    std::vector<Vec2> pts;
    pts.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        // The points are placed in node space and then transformed, so an uneven scale gives an
        // ellipse.
        pts.push_back(apply(m, {centre.x + radius * static_cast<float>(std::cos(a)),
                                centre.y + radius * static_cast<float>(std::sin(a))}));
    }
    return pts;
}

// A segment `radius` wide on each side, with round ends when asked.
void emitSegment(DrawList& out, const AffineTransform& m, Vec2 a, Vec2 b, float radius, Color4B color, bool roundEnds) {
    if (radius <= 0 || color.a == 0) {
        return;
    }
    const Vec2 d = b - a;
    const float len = d.length();
    // A segment of no length has no direction to divide by. It gets no body, but round ends still
    // show it as a dot.
    if (len > 0) {
        // The normal of the segment, as long as the radius, so the body reaches that far to both
        // sides of the line.
        const Vec2 n{-d.y / len * radius, d.x / len * radius};
        const std::array<Vec2, 4> quad = {apply(m, a + n), apply(m, b + n), apply(m, b - n), apply(m, a - n)};
        out.fill(quad, premultiply(color));
    }
    if (roundEnds) {
        out.fill(circle(m, a, radius), premultiply(color));
        out.fill(circle(m, b, radius), premultiply(color));
    }
}

void emitShapes(DrawList& out, const DrawNode& node, const AffineTransform& m, uint8_t opacity) {
    for (const DrawShape& s : node.getShapes()) {
        const Color4B fill = shapeColor(s.fill, opacity);
        switch (s.kind) {
        case DrawShape::Kind::SolidRect:
        case DrawShape::Kind::Polygon: {
            std::vector<Vec2> pts;
            pts.reserve(s.points.size());
            for (const Vec2 p : s.points) {
                pts.push_back(apply(m, p));
            }
            // DrawList::fill drops outlines of fewer than three points. The border below can still
            // appear for two.
            out.fill(pts, premultiply(fill));
            if (s.kind == DrawShape::Kind::Polygon && s.borderWidth > 0) {
                const Color4B border = shapeColor(s.border, opacity);
                // The modulo joins the last point back to the first. A single point has no edge,
                // hence the size test inside the condition.
                for (size_t i = 0; i < s.points.size() && s.points.size() > 1; ++i) {
                    // The border width goes in as a radius, so a border of 2 covers 2 units on
                    // both sides of the edge. Round ends fill the gaps where edges meet.
                    emitSegment(out, m, s.points[i], s.points[(i + 1) % s.points.size()], s.borderWidth, border, true);
                }
            }
            break;
        }
        case DrawShape::Kind::Rect:
            for (size_t i = 0; i < s.points.size() && s.points.size() > 1; ++i) {
                // Half a unit to each side gives a line one unit wide; the inside stays empty.
                emitSegment(out, m, s.points[i], s.points[(i + 1) % s.points.size()], 0.5f, fill, false);
            }
            break;
        case DrawShape::Kind::Dot:
            if (!s.points.empty() && s.radius > 0) {
                out.fill(circle(m, s.points.front(), s.radius), premultiply(fill));
            }
            break;
        case DrawShape::Kind::Segment:
            if (s.points.size() >= 2) {
                emitSegment(out, m, s.points[0], s.points[1], s.radius, fill, true);
            }
            break;
        }
    }
}

// ---- Progress timers -----------------------------------------------------------------------------

// The swept part of a radial timer: a polygon from the centre along the sweep, clockwise from twelve
// o'clock (anticlockwise when reversed), in node coordinates.
std::vector<Vec2> sweepPolygon(Size size, Vec2 midpoint, float degrees) {
    // The polygon starts at the centre, goes out to the edge at twelve o'clock, passes the corners
    // the sweep has reached and ends at the edge where the sweep stops. A 100 by 100 timer at 90
    // degrees gives (50, 50), (50, 100), (100, 100) and (100, 50).
    const float w = size.width, h = size.height;
    const Vec2 c{midpoint.x * w, midpoint.y * h};
    const bool clockwise = degrees >= 0;
    // Capped at one full turn, so that the outline does not run over itself.
    const float sweep = std::min(std::abs(degrees), 360.0f);
    // The angle of a point from twelve o'clock around the centre, in the sweep's direction.
    auto angleOf = [&](Vec2 p) {
        // Passing x before y measures from the upward axis instead of the rightward one: a point
        // straight to the right gives 90.
        double a = std::atan2(p.x - c.x, p.y - c.y) * 180 / std::numbers::pi; // clockwise from up
        if (!clockwise) {
            a = -a;
        }
        // Brings the angle into the range from 0 up to 360, so it can be compared with the sweep
        // and sorted.
        if (a < 0) {
            a += 360;
        }
        return a;
    };
    // Follows a ray from the centre to the side it meets first. At 90 degrees in the 100 by 100
    // example the direction is (1, 0), the distance is 50 and the point is (100, 50).
    auto boundary = [&](double angle) {
        const double rad = angle * std::numbers::pi / 180;
        const double dx = (clockwise ? 1 : -1) * std::sin(rad), dy = std::cos(rad);
        double t = 1e30;
        // Each axis adds the distance to the side the ray heads for, and the shorter one wins.
        // Directions close to zero are left out, as dividing by them would blow up.
        if (dx > 1e-9) {
            t = std::min(t, (w - c.x) / dx);
        } else if (dx < -1e-9) {
            t = std::min(t, -c.x / dx);
        }
        if (dy > 1e-9) {
            t = std::min(t, (h - c.y) / dy);
        } else if (dy < -1e-9) {
            t = std::min(t, -c.y / dy);
        }
        if (t > 1e29) {
            t = 0;
        }
        return Vec2{static_cast<float>(c.x + dx * t), static_cast<float>(c.y + dy * t)};
    };
    std::vector<std::pair<double, Vec2>> corners;
    for (const Vec2 p : {Vec2{w, h}, Vec2{w, 0}, Vec2{0, 0}, Vec2{0, h}}) {
        const double a = angleOf(p);
        // A corner exactly at the start or the end is left out, because the boundary points
        // already stand there.
        if (a > 0 && a < sweep) {
            corners.emplace_back(a, p);
        }
    }
    // The order depends on the midpoint and on the direction of the sweep, so it cannot be fixed
    // in advance; unsorted corners would make the outline cross itself.
    std::sort(corners.begin(), corners.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<Vec2> pts{c, boundary(0)};
    for (const auto& [a, p] : corners) {
        pts.push_back(p);
    }
    pts.push_back(boundary(sweep));
    return pts;
}

void emitTimer(DrawList& out, const ProgressTimer& timer, const AffineTransform& m, uint8_t opacity, Color3B color) {
    const Sprite::Ptr& sprite = timer.getSprite();
    if (!sprite || !sprite->hasImage() || timer.getPercentage() <= 0) {
        return;
    }
    const Picture pic = pictureOf(*sprite);
    const Size o = originalSize(pic);
    const Size size = timer.getContentSize();
    PictureLook look;
    // The timer's colour and opacity are combined with those of the sprite it shows, which is not
    // visited as a node of its own here.
    look.tint = Color4B{multiply(color, sprite->getColor()), multiply(opacity, sprite->getOpacity())};
    look.gray = sprite->isGray();
    look.flipX = sprite->isFlippedX();
    look.flipY = sprite->isFlippedY();
    const Rect whole{{0, 0}, size};
    if (timer.getType() == ProgressTimerType::Bar) {
        const Rect bar = timer.getBarRect();
        if (bar.size.width <= 0 || bar.size.height <= 0 || size.width <= 0 || size.height <= 0) {
            return;
        }
        // Picture pixels per node unit, needed because the timer's size can differ from the
        // picture's.
        const float kx = o.width / size.width, ky = o.height / size.height;
        // The bar counts upwards and the picture region downwards. In a timer 40 high, a bar from
        // y 0 to 10 starts at 30 from the top, so it shows the lowest strip of the picture.
        const Rect region{bar.getMinX() * kx, (size.height - bar.getMaxY()) * ky, bar.size.width * kx,
                          bar.size.height * ky};
        emitPicture(out, pic, region, bar, m, look);
        return;
    }
    // A full timer needs no polygon. That also lets DrawList::firstShown treat it as a covering
    // picture, which it does not do for limited ones.
    if (timer.getPercentage() >= 100) {
        emitPicture(out, pic, Rect{{0, 0}, o}, whole, m, look);
        return;
    }
    // The sweep is worked out in node space, where its angles mean something, and then moved to
    // device pixels, which is what the draw list's points are in.
    std::vector<Vec2> sweep = sweepPolygon(size, timer.getMidpoint(), timer.getSweepDegrees());
    for (Vec2& p : sweep) {
        p = apply(m, p);
    }
    emitPicture(out, pic, Rect{{0, 0}, o}, whole, m, look, sweep);
}

// ---- Widgets -------------------------------------------------------------------------------------

// A widget image stretched over the content (or nine-sliced), drawn at the widget's renderer scale
// about its centre.
void emitWidgetImage(DrawList& out, const WidgetImage& image, const Widget& w, bool nineSlice, Rect insets,
                     const AffineTransform& m, const PictureLook& look) {
    const Picture pic = pictureOf(image);
    if (!pic.valid()) {
        return;
    }
    const Size size = w.getContentSize();
    const float rs = w.getRendererScale();
    // The scale works about the centre: for a width of 100 and a scale of 1.1 the image starts at
    // -5 and is 110 wide.
    const Rect dst{size.width * (1 - rs) / 2, size.height * (1 - rs) / 2, size.width * rs, size.height * rs};
    if (nineSlice) {
        emitNineSlice(out, pic, insets, dst, m, look);
    } else {
        emitWhole(out, pic, dst, m, look);
    }
}

// Returns one of its two arguments by reference, so both have to outlive the use of the result.
const WidgetImage& shownOr(const WidgetImage& shown, const WidgetImage& fallback) {
    return shown.found() ? shown : fallback;
}

// The caret of a box being edited: the bar `at`, kept inside the box.
void emitCaret(DrawList& out, const AffineTransform& m, Rect at, Size box, Color4B caret, uint8_t opacity,
               Color3B color) {
    // Long text would push the caret out of the box: in a box 200 wide, a caret 2 wide stops at
    // 198. The outer maximum decides when the box is narrower than the caret, which then sits at
    // 0.
    at.origin.x = std::max(std::min(at.origin.x, box.width - at.size.width), 0.0f);
    emitFillRect(out, m, at, Color4B{multiply(caret.rgb(), color), multiply(caret.a, opacity)});
}

void emitEditBox(DrawList& out, const EditBox& box, const AffineTransform& m, uint8_t opacity, Color3B color) {
    PictureLook look;
    look.tint = Color4B{color, opacity};
    const Size size = box.getContentSize();
    // Empty insets make emitNineSlice use the middle third as the part that stretches.
    emitNineSlice(out, pictureOf(box.getBackgroundImage()), {}, Rect{{0, 0}, size}, m, look);
    const bool placeholder = box.isShowingPlaceholder();
    TextStyle style;
    style.font = placeholder ? box.getPlaceholderFontName() : box.getFontName();
    style.size = placeholder ? box.getPlaceholderFontSize() : box.getFontSize();
    style.color = placeholder ? box.getPlaceholderFontColor() : box.getFontColor();
    style.vAlign = TextVAlignment::Center;
    // Padding at both sides; a box narrower than the two together gets a text area of width 0
    // instead of a negative one.
    const Rect inner{kEditBoxPadding, 0, std::max(size.width - 2 * kEditBoxPadding, 0.0f), size.height};
    const std::string shown = box.getDisplayedText();
    emitBoxText(out, shown, style, inner, m, opacity, color);
    if (box.isEditing()) {
        // A placeholder is not typed text, so the caret stands at the start while it shows.
        const float textWidth =
            placeholder ? 0 : TextMetrics::getInstance().measureWidth(shown, style.font, style.size);
        // The caret has the height of the box's own font even while the placeholder's font is in
        // use, and is no taller than the box.
        const float h = std::min(box.getFontSize(), size.height);
        emitCaret(out, m, Rect{kEditBoxPadding + textWidth + 1, (size.height - h) / 2, 2, h}, size, box.getFontColor(),
                  opacity, color);
    }
}

void emitTextField(DrawList& out, const TextField& field, const AffineTransform& m, uint8_t opacity, Color3B color) {
    const bool placeholder = field.getString().empty();
    std::string shown = field.getString();
    if (field.isPasswordEnabled() && !placeholder) {
        std::string masked;
        // One mask per decoded character rather than per byte: a two-letter text with an accented
        // letter has three bytes in UTF-8 but gets two masks. The placeholder is not masked.
        for (const char32_t c : TextMetrics::decodeUtf8(shown)) {
            (void)c;
            masked += field.getPasswordStyleText();
        }
        shown = masked;
    }
    TextStyle style;
    style.font = field.getFontName();
    style.size = field.getFontSize();
    style.color = placeholder ? field.getPlaceHolderColor() : field.getTextColor();
    style.hAlign = field.getTextHorizontalAlignment();
    style.vAlign = field.getTextVerticalAlignment();
    const Size size = field.getContentSize();
    emitBoxText(out, placeholder ? field.getPlaceHolder() : shown, style, Rect{{0, 0}, size}, m, opacity, color);
    if (field.isEditing()) {
        const float textWidth =
            placeholder ? 0 : TextMetrics::getInstance().measureWidth(shown, style.font, style.size);
        // For a field 200 wide and text 60 wide, the caret stands at 61 on the left, at 131 when
        // centred and at 201 on the right, where emitCaret pulls it back to 198.
        float x = textWidth + 1; // after the text's end, by its alignment
        if (style.hAlign == TextHAlignment::Center) {
            x += (size.width - textWidth) / 2;
        } else if (style.hAlign == TextHAlignment::Right) {
            x += size.width - textWidth;
        }
        const float h = std::min(style.size, size.height);
        // The caret follows the text's vertical alignment; with y up, the top is the field's
        // height less the caret's.
        float y = (size.height - h) / 2;
        if (style.vAlign == TextVAlignment::Top) {
            y = size.height - h;
        } else if (style.vAlign == TextVAlignment::Bottom) {
            y = 0;
        }
        emitCaret(out, m, Rect{x, y, 2, h}, size, field.getTextColor(), opacity, color);
    }
}

void emitSlider(DrawList& out, const Slider& slider, const AffineTransform& m, const PictureLook& look) {
    const Size size = slider.getContentSize();
    const Rect whole{{0, 0}, size};
    emitWhole(out, pictureOf(slider.getBarImage()), whole, m, look);
    const float p = static_cast<float>(slider.getPercent()) / 100.0f;
    const Picture progress = pictureOf(slider.getProgressBarImage());
    if (progress.valid() && p > 0) {
        const Size o = originalSize(progress);
        // The progress picture is uncovered, not squeezed: at 40 percent the left 40 percent of it
        // fills the left 40 percent of the slider.
        emitPicture(out, progress, Rect{0, 0, o.width * p, o.height}, Rect{0, 0, size.width * p, size.height}, m, look);
    }
    // Starts from the normal ball, so a state without a picture of its own falls back to it.
    const WidgetImage* ball = &slider.getBallNormalImage();
    if (slider.getLook() == Widget::Look::Disabled) {
        ball = &shownOr(slider.getBallDisabledImage(), *ball);
    } else if (slider.getLook() == Widget::Look::Highlighted) {
        ball = &shownOr(slider.getBallPressedImage(), *ball);
    }
    const Picture ballPic = pictureOf(*ball);
    if (ballPic.valid()) {
        const Size o = originalSize(ballPic);
        // The ball keeps its own size and its centre follows the value, so at 0 and 100 percent
        // half of it hangs over the end of the bar.
        emitWhole(out, ballPic, Rect{size.width * p - o.width / 2, size.height / 2 - o.height / 2, o.width, o.height}, m,
                  look);
    }
}

void emitLoadingBar(DrawList& out, const LoadingBar& bar, const AffineTransform& m, const PictureLook& look) {
    const Picture pic = pictureOf(bar.getImage());
    const float p = std::clamp(bar.getPercent(), 0.0f, 100.0f) / 100.0f;
    if (!pic.valid() || p <= 0) {
        return;
    }
    const Size o = originalSize(pic);
    const Size size = bar.getContentSize();
    if (bar.getDirection() == LoadingBar::Direction::Left) {
        emitPicture(out, pic, Rect{0, 0, o.width * p, o.height}, Rect{0, 0, size.width * p, size.height}, m, look);
    } else {
        // Here the bar keeps its right end. A quarter of a picture 200 wide on a bar 100 wide
        // takes picture x 150 to 200 and puts it at 75 to 100.
        emitPicture(out, pic, Rect{o.width * (1 - p), 0, o.width * p, o.height},
                    Rect{size.width * (1 - p), 0, size.width * p, size.height}, m, look);
    }
}

void emitWebView(DrawList& out, const WebView& view, const AffineTransform& m, uint8_t opacity, Color3B color) {
    const Size size = view.getContentSize();
    if (size.width <= 0 || size.height <= 0) {
        return;
    }
    const Color3B paper = multiply(Color3B{246, 246, 246}, color);
    const Color3B ink = multiply(Color3B{60, 60, 60}, color);
    emitFillRect(out, m, Rect{{0, 0}, size}, Color4B{paper, opacity});
    // The frame is 3 units thick, but no more than half of either side, so opposite edges do not
    // overlap and the inner height below does not turn negative.
    const float b = std::min({3.0f, size.width / 2, size.height / 2});
    emitFillRect(out, m, Rect{0, 0, size.width, b}, Color4B{ink, opacity});
    emitFillRect(out, m, Rect{0, size.height - b, size.width, b}, Color4B{ink, opacity});
    emitFillRect(out, m, Rect{0, 0, b, size.height}, Color4B{ink, opacity});
    emitFillRect(out, m, Rect{size.width - b, 0, b, size.height}, Color4B{ink, opacity});
    TextStyle style;
    style.font = "Arial";
    style.size = kWebViewFontSize;
    // The ink already carries the node's colour, which is why white is passed as the tint further
    // down; passing the colour again would darken the text twice.
    style.color = Color4B{ink, 255};
    style.vAlign = TextVAlignment::Center;
    const Rect inside{b + 4, b, std::max(size.width - 2 * b - 8, 0.0f), size.height - 2 * b};
    // Centred when it fits; otherwise its start shows.
    style.hAlign = TextMetrics::getInstance().measureWidth(view.getURL(), style.font, style.size) <= inside.size.width
                       ? TextHAlignment::Center
                       : TextHAlignment::Left;
    emitBoxText(out, view.getURL(), style, inside, m, opacity, Color3B::white());
}

void emitArmature(DrawList& out, const Armature& armature, const AffineTransform& m, const PictureLook& look) {
    const ArmatureData& data = armature.getArmatureData();
    const ArmatureAnimation* animation = armature.getAnimation();
    const ArmatureMovementData* movement = data.findMovement(animation->getCurrentMovementID());
    // With no movement playing, or one the data does not know, the first movement stands in and
    // shows its first picture.
    if (!movement && !data.movements.empty()) {
        movement = &data.movements.front();
    }
    if (!movement || movement->frames.empty()) {
        return;
    }
    const size_t n = movement->frames.size();
    // Spreads the movement's frames over the pictures it has: frame 15 of 60 with 8 pictures gives
    // 15 * 8 / 60 = 2. The frame number counts just when it belongs to the movement shown.
    const size_t frame = movement->frameCount > 0 && animation->getCurrentMovementID() == movement->name
                             ? static_cast<size_t>(animation->getCurrentFrameIndex()) * n /
                                   static_cast<size_t>(movement->frameCount)
                             : 0;
    // The minimum keeps the index inside the list if the animation's frame reaches the frame
    // count.
    const Picture pic = pictureOf(SpriteFrameCache::getInstance().getSpriteFrame(movement->frames[std::min(frame, n - 1)]));
    if (!pic.valid()) {
        return;
    }
    const Size o = originalSize(pic);
    const Size size = armature.getContentSize();
    // The picture keeps its original size and is centred in the armature's content box.
    emitWhole(out, pic, Rect{(size.width - o.width) / 2, (size.height - o.height) / 2, o.width, o.height}, m, look);
}

void emitRenderTexture(DrawList& out, const RenderTexture& rt, const AffineTransform& m, const PictureLook& look) {
    auto image = std::static_pointer_cast<const Image>(rt.getBackendData());
    // Until something is painted the texture has no picture, so its clear colour stands in as a
    // plain rectangle with the node's opacity.
    if (!image || image->width <= 0) {
        const Color4F c = rt.getClearColor();
        emitFillRect(out, m, Rect{{0, 0}, rt.getContentSize()},
                     Color4B{unit(c.r), unit(c.g), unit(c.b), multiply(unit(c.a), look.tint.a)});
        return;
    }
    emitImageRect(out, image, Rect{0, 0, static_cast<float>(image->width), static_cast<float>(image->height)},
                  Rect{{0, 0}, rt.getContentSize()}, m, look);
}

// A stencil that is one solid rectangle square on the screen clips as a plain rectangle.
std::optional<PixelRect> rectangularStencil(const Node& stencil, const AffineTransform& parentToDevice) {
    // The shortcut holds for a lone shape without children; anything else could mark pixels
    // outside the rectangle or leave some inside it unmarked.
    const auto* draw = dynamic_cast<const DrawNode*>(&stencil);
    if (!draw || !draw->getChildren().empty() || draw->getShapes().size() != 1) {
        return std::nullopt;
    }
    const DrawShape& shape = draw->getShapes().front();
    if (shape.kind != DrawShape::Kind::SolidRect || shape.points.size() != 4) {
        return std::nullopt;
    }
    // The stencil is not a visited child at this point, so its own transform is added here to that
    // of the clipping node.
    const AffineTransform m = parentToDevice * stencil.getNodeToParentTransform();
    if (!axisAligned(m)) {
        return std::nullopt;
    }
    // Starts from reversed extremes, so the first point sets all four bounds.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Vec2 p : shape.points) {
        const Vec2 d = apply(m, p);
        x0 = std::min(x0, d.x);
        y0 = std::min(y0, d.y);
        x1 = std::max(x1, d.x);
        y1 = std::max(y1, d.y);
    }
    return pixelsCovered(x0, y0, x1, y1);
}

// How a node looks from the orbit camera's eye (engine::OrbitCamera keeps its angles): turned away by
// angle Z, in the direction angle X gives, it shows foreshortened along that direction by cos Z (a
// mirror image past a quarter turn), about its anchor point; seen from afar, so without perspective.
AffineTransform orbitView(const Node& node) {
    const OrbitState& orbit = node.getOrbitState();
    const Vec2 anchor = node.getAnchorPointInPoints();
    // An angle of 60 gives 0.5, half the width; 120 gives -0.5, half the width and mirrored.
    const double squeeze = std::cos(orbit.angleZ * std::numbers::pi / 180);
    // Read from right to left: the anchor moves to the origin, the direction of the tilt turns
    // onto the x axis, x is squeezed, and the turn and the move are undone. Squeezing without the
    // turns would work along the node's own x axis whatever the direction.
    return AffineTransform::translation(anchor.x, anchor.y) * AffineTransform::rotationDegrees(-orbit.angleX) *
           AffineTransform::scaling(squeeze, 1) * AffineTransform::rotationDegrees(orbit.angleX) *
           AffineTransform::translation(-anchor.x, -anchor.y);
}

} // namespace

AffineTransform SceneDrawer::designToDevice(int width, int height) {
    // Width and height scale separately, so the design size is stretched over the frame. A design
    // of 960 by 640 on 1920 by 1280 pixels gives a = 2, d = -2 and ty = 1280, which takes the
    // design point (0, 640) to pixel (0, 0). A design size of zero falls back to a scale of one.
    const Size design = Director::getInstance().getDesignResolutionSize();
    AffineTransform m;
    m.a = design.width > 0 ? width / design.width : 1;
    m.d = design.height > 0 ? -height / design.height : -1;
    m.ty = height;
    return m;
}

void SceneDrawer::drawDirector(int width, int height) {
    // The list needs its size before it is executed or compared, and clearing it does not set one.
    out_.width = width;
    out_.height = height;
    const Director& director = Director::getInstance();
    const Parent root{designToDevice(width, height)};
    const TransitionScene* transition = director.getTransition();
    const auto* fade = dynamic_cast<const TransitionFade*>(transition);
    // Other transitions have no drawing of their own here; the running scene shows as if there
    // were none.
    if (!fade) {
        if (const auto& scene = director.getRunningScene()) {
            drawTree(*scene, root);
        }
        return;
    }
    const double progress = fade->getProgress();
    // The scenes change places at the halfway point, when the fade colour hides both.
    const auto& scene = progress < 0.5 ? director.getOutgoingScene() : director.getRunningScene();
    if (scene) {
        drawTree(*scene, root);
    }
    // The cover rises to full and falls again: progress 0.25 gives 0.5, 0.5 gives 1 and 0.75 gives
    // 0.5. At full cover the fill is opaque over the whole frame, so DrawList::firstShown skips
    // the scene under it.
    const double cover = progress < 0.5 ? progress * 2 : (1 - progress) * 2;
    const std::array<Vec2, 4> all = {Vec2{0, 0}, Vec2{static_cast<float>(width), 0},
                                     Vec2{static_cast<float>(width), static_cast<float>(height)},
                                     Vec2{0, static_cast<float>(height)}};
    out_.fill(all, premultiply(Color4B{fade->getFadeColor(), static_cast<uint8_t>(std::lround(std::clamp(cover, 0.0, 1.0) * 255))}));
}

void SceneDrawer::drawTree(Node& node, const Parent& parent) {
    visit(node, parent);
}

// Recursion over the tree; the clips a node opens stay in force for its children and are closed
// before it returns, which keeps the draw list balanced. An invisible node hides its whole
// subtree.
void SceneDrawer::visit(Node& node, const Parent& parent) {
    if (!node.isVisible()) {
        return;
    }
    Look look;
    look.m = parent.toDevice * node.getNodeToParentTransform();
    const OrbitState& orbit = node.getOrbitState();
    // Both angles at zero would give a view that changes nothing, so the extra products are
    // skipped.
    if (orbit.angleZ != 0 || orbit.angleX != 0) {
        look.m = look.m * orbitView(node);
    }
    // The parent's flags decide, not the node's own; those pass on to its children through inner.
    // An opacity of 128 below a cascading 128 becomes 64.
    look.opacity = parent.cascadeOpacity ? multiply(node.getOpacity(), parent.opacity) : node.getOpacity();
    look.color = parent.cascadeColor ? multiply(node.getColor(), parent.color) : node.getColor();

    const int clips = beginClipping(node, look);
    // A negative count means nothing of this subtree can show. No clip was opened in that case, so
    // returning here leaves nothing to pop.
    if (clips < 0) {
        return;
    }
    const Parent inner{look.m, look.opacity, look.color, node.isCascadeOpacityEnabled(), node.isCascadeColorEnabled()};
    const auto& children = node.getChildren();
    size_t i = 0;
    // Relies on the children being sorted by z order, since the loop stops at the first that is
    // not negative and the second loop carries on from there.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        visit(*children[i], inner);
    }
    drawSelf(node, look);
    for (; i < children.size(); ++i) {
        visit(*children[i], inner);
    }
    // The clip also covers the children with higher z order, so it closes after them.
    for (int k = 0; k < clips; ++k) {
        out_.popClip();
    }
}

// Returns how many clips the caller has to pop, or -1 when the node and its children are to be
// left out.
int SceneDrawer::beginClipping(Node& node, const Look& look) {
    if (stencilDepth_ > 0) {
        return 0; // inside a stencil, clipping nodes are plain nodes
    }
    if (auto* clipper = dynamic_cast<ClippingNode*>(&node)) {
        const Node::Ptr& stencil = clipper->getStencil();
        const bool inverted = clipper->isInverted();
        // Without a visible stencil nothing is marked: a normal clipper then shows nothing, and an
        // inverted one shows all of its content.
        if (!stencil || !stencil->isVisible()) {
            return inverted ? 0 : -1;
        }
        // A plain rectangle cannot express the outside of itself, so the shortcut is for stencils
        // that are not inverted.
        if (!inverted) {
            if (const auto rect = rectangularStencil(*stencil, look.m)) {
                out_.clipRect(*rect);
                return 1;
            }
        }
        // What the visit below adds lands between the begin and end marks and forms the stencil.
        // The depth counter goes up first, so clipping nodes inside it add no clips of their own.
        out_.beginStencil(clipper->getAlphaThreshold());
        ++stencilDepth_;
        // The stencil is visited as if it were a child of the clipper, with the same rules for
        // passing on opacity and colour.
        visit(*stencil, Parent{look.m, look.opacity, look.color, node.isCascadeOpacityEnabled(),
                               node.isCascadeColorEnabled()});
        --stencilDepth_;
        out_.endStencil(inverted);
        return 1;
    }
    if (auto* layout = dynamic_cast<Layout*>(&node); layout && layout->isClippingEnabled()) {
        const Rect content{{0, 0}, layout->getContentSize()};
        if (axisAligned(look.m)) {
            out_.clipRect(deviceRect(look.m, content));
        } else {
            // A turned layout cannot clip by a pixel rectangle, so its outline is filled in opaque
            // white as a stencil.
            out_.beginStencil(1);
            out_.fill(deviceCorners(look.m, content), Color4B{255, 255, 255, 255});
            out_.endStencil(false);
        }
        // Rectangle and stencil alike are closed by a single popClip.
        return 1;
    }
    return 0;
}

// Picks the emit function by trying the node's type in turn, so the order matters where one type
// derives from another: a more specific type has to be tested before its base. The first match
// wins, and a type that matches none draws nothing itself while its children are still visited.
void SceneDrawer::drawSelf(Node& node, const Look& look) {
    const AffineTransform& m = look.m;
    PictureLook plain;
    plain.tint = Color4B{look.color, look.opacity};

    if (auto* widget = dynamic_cast<Widget*>(&node)) {
        PictureLook wl = plain;
        wl.flipX = widget->isFlippedX();
        wl.flipY = widget->isFlippedY();
        const Size size = widget->getContentSize();
        if (auto* box = dynamic_cast<EditBox*>(widget)) {
            emitEditBox(out_, *box, m, look.opacity, look.color);
        } else if (auto* field = dynamic_cast<TextField*>(widget)) {
            emitTextField(out_, *field, m, look.opacity, look.color);
        } else if (auto* text = dynamic_cast<Text*>(widget)) {
            emitLabel(out_, text->getLabel(), size, m, look.opacity, look.color);
        } else if (auto* atlas = dynamic_cast<TextAtlas*>(widget)) {
            emitAtlas(out_, atlas->getLabelAtlas(), m, look.opacity, look.color);
        } else if (auto* button = dynamic_cast<Button*>(widget)) {
            emitWidgetImage(out_, shownOr(button->getDisplayedImage(), button->getNormalImage()), *button,
                            button->isScale9Enabled(), button->getCapInsets(), m, wl);
            const Label& title = button->getTitleLabel();
            if (!title.getString().empty()) {
                const float rs = button->getRendererScale();
                const Size ts = title.getContentSize();
                // Read from right to left: the title's middle moves to the origin, is scaled, and
                // then goes to the middle of the button, so it grows about the centre together
                // with the button's image.
                const AffineTransform at = m * AffineTransform::translation(size.width / 2, size.height / 2) *
                                           AffineTransform::scaling(rs, rs) *
                                           AffineTransform::translation(-ts.width / 2, -ts.height / 2);
                emitLabel(out_, title, ts, at, look.opacity, look.color);
            }
        } else if (auto* check = dynamic_cast<CheckBox*>(widget)) {
            emitWidgetImage(out_, shownOr(check->getDisplayedBackGround(), check->getBackGroundImage()), *check, false,
                            {}, m, wl);
            // A null cross means there is none to show; one without a picture falls back to the
            // normal cross.
            if (const WidgetImage* cross = check->getDisplayedCross()) {
                emitWidgetImage(out_, shownOr(*cross, check->getFrontCrossImage()), *check, false, {}, m, wl);
            }
        } else if (auto* slider = dynamic_cast<Slider*>(widget)) {
            emitSlider(out_, *slider, m, wl);
        } else if (auto* bar = dynamic_cast<LoadingBar*>(widget)) {
            emitLoadingBar(out_, *bar, m, wl);
        } else if (auto* image = dynamic_cast<ImageView*>(widget)) {
            emitWidgetImage(out_, image->getImage(), *image, image->isScale9Enabled(), image->getCapInsets(), m, wl);
        } else if (auto* layout = dynamic_cast<Layout*>(widget)) {
            // The colour goes down first so that the background image lies on top of it. The image
            // is drawn with the plain look, so the widget's flips do not affect it.
            if (layout->getBackGroundColorType() == Layout::BackgroundColorType::Solid) {
                emitFillRect(out_, m, Rect{{0, 0}, size},
                             Color4B{multiply(layout->getBackGroundColor(), look.color),
                                     multiply(layout->getBackGroundColorOpacity(), look.opacity)});
            }
            const Picture bg = pictureOf(layout->getBackGroundImage());
            if (bg.valid()) {
                if (layout->isBackGroundImageScale9Enabled()) {
                    emitNineSlice(out_, bg, layout->getBackGroundImageCapInsets(), Rect{{0, 0}, size}, m, plain);
                } else {
                    emitWhole(out_, bg, Rect{{0, 0}, size}, m, plain);
                }
            }
        }
        // Widgets end here, whether or not one of the types above matched, so the tests for plain
        // nodes do not apply to them.
        return;
    }
    if (auto* sprite = dynamic_cast<Sprite*>(&node)) {
        if (!sprite->hasImage()) {
            return;
        }
        const Picture pic = pictureOf(*sprite);
        PictureLook sl = plain;
        sl.gray = sprite->isGray();
        sl.flipX = sprite->isFlippedX();
        sl.flipY = sprite->isFlippedY();
        // A nine-slice sprite is a sprite as well, so it is singled out here: it fills its content
        // size, while a plain sprite keeps the picture's original size.
        if (auto* nine = dynamic_cast<Scale9Sprite*>(sprite)) {
            emitNineSlice(out_, pic, nine->getEffectiveCapInsets(), Rect{{0, 0}, nine->getContentSize()}, m, sl);
        } else {
            emitWhole(out_, pic, Rect{{0, 0}, originalSize(pic)}, m, sl);
        }
    } else if (auto* label = dynamic_cast<Label*>(&node)) {
        emitLabel(out_, *label, label->getContentSize(), m, look.opacity, look.color);
    } else if (auto* atlas = dynamic_cast<LabelAtlas*>(&node)) {
        emitAtlas(out_, *atlas, m, look.opacity, look.color);
    } else if (dynamic_cast<LayerColor*>(&node)) {
        // A colour layer has no colour of its own beyond the node's, so the combined colour and
        // opacity fill its box directly.
        emitFillRect(out_, m, Rect{{0, 0}, node.getContentSize()}, Color4B{look.color, look.opacity});
    } else if (auto* draw = dynamic_cast<DrawNode*>(&node)) {
        emitShapes(out_, *draw, m, look.opacity);
    } else if (auto* timer = dynamic_cast<ProgressTimer*>(&node)) {
        emitTimer(out_, *timer, m, look.opacity, look.color);
    } else if (auto* armature = dynamic_cast<Armature*>(&node)) {
        emitArmature(out_, *armature, m, plain);
    } else if (auto* view = dynamic_cast<WebView*>(&node)) {
        emitWebView(out_, *view, m, look.opacity, look.color);
    } else if (auto* rt = dynamic_cast<RenderTexture*>(&node)) {
        emitRenderTexture(out_, *rt, m, plain);
    }
}

} // namespace engine::render

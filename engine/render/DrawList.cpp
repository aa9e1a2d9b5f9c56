/*
 * Records a frame as a flat list of commands and later replays it on a canvas. The building calls
 * append commands; polygon corners go into one shared array that commands refer to by start and
 * count, and pictures are held beside the commands that point at them. Replay runs in order,
 * starting at the last command that hides what came before it. Clips nest: a rectangle clip, or a
 * stencil begun and ended, lasts until its own popClip, so the builder has to keep them balanced.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

// Size and background stay as they were, so whoever refills the list sets them when they change.
void DrawList::clear() {
    commands.clear();
    points.clear();
    pictures.clear();
}

// Images are compared by address inside the commands, so the picture holders need no comparison.
// Both lists keep their images alive, so an equal address means the same image.
bool DrawList::sameDrawing(const DrawList& other) const {
    return width == other.width && height == other.height && background == other.background &&
           commands == other.commands && points == other.points;
}

void DrawList::execute(Canvas& canvas) const {
    if (canvas.width() != width || canvas.height() != height) {
        canvas.resize(width, height);
    }
    canvas.clear(background);
    executeOver(canvas);
}

namespace {

// Whether the pixels of an axis-aligned rectangle between two corners hold the whole picture.
bool coversPicture(float x0, float y0, float x1, float y1, int width, int height) {
    const PixelRect r = pixelsCovered(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    return r.x0 <= 0 && r.y0 <= 0 && r.x1 >= width && r.y1 >= height;
}

bool same(float a, float b) {
    return std::abs(a - b) < 1e-3f;
}

} // namespace

// Tracks the clip depth and remembers the latest covering command at depth 0. Starting there skips
// clips and pops in balanced pairs: for a fill, a clip, a picture, a pop and an opaque full-size
// fill the result is 4. Without a covering command it is 0.
size_t DrawList::firstShown() const {
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        const DrawCommand& c = commands[i];
        switch (c.op) {
        case DrawCommand::Op::ClipRect:
        case DrawCommand::Op::BeginStencil:
            ++depth;
            break;
        case DrawCommand::Op::PopClip:
            --depth;
            break;
        // The level opened by BeginStencil lasts until PopClip, so the depth stays as it is.
        case DrawCommand::Op::EndStencil:
            break;
        case DrawCommand::Op::Fill:
            if (depth == 0 && c.color.a == 255 && c.count == 4) {
                const Vec2* p = &points[c.first];
                // The first edge may run vertically or horizontally; either way p[0] and p[2] are
                // opposite corners.
                const bool rect = (same(p[0].x, p[1].x) && same(p[1].y, p[2].y) && same(p[2].x, p[3].x) &&
                                   same(p[3].y, p[0].y)) ||
                                  (same(p[0].y, p[1].y) && same(p[1].x, p[2].x) && same(p[2].y, p[3].y) &&
                                   same(p[3].x, p[0].x));
                if (rect && coversPicture(p[0].x, p[0].y, p[2].x, p[2].y, width, height)) {
                    start = i;
                }
            }
            break;
        case DrawCommand::Op::Picture: {
            const TexturedQuad& q = c.quad;
            const bool square = (same(q.p1.y, q.p0.y) && same(q.p2.x, q.p0.x)) ||
                                (same(q.p1.x, q.p0.x) && same(q.p2.y, q.p0.y));
            // A polygon limit, see-through pixels or a translucent tint would let earlier drawing
            // show. The corner opposite p0 is p1 + p2 - p0.
            if (depth == 0 && c.count == 0 && c.image->opaque && q.tint.a == 255 && square &&
                q.clampX1 > q.clampX0 && q.clampY1 > q.clampY0 &&
                coversPicture(q.p0.x, q.p0.y, q.p1.x + q.p2.x - q.p0.x, q.p1.y + q.p2.y - q.p0.y, width, height)) {
                start = i;
            }
            break;
        }
        }
    }
    return start;
}

void DrawList::executeOver(Canvas& canvas) const {
    const std::span<const Vec2> all(points);
    for (size_t i = firstShown(); i < commands.size(); ++i) {
        const DrawCommand& c = commands[i];
        // Commands without points have first and count 0, which gives an empty span; for a picture
        // that stands for no limit.
        const std::span<const Vec2> polygon = all.subspan(c.first, c.count);
        switch (c.op) {
        case DrawCommand::Op::Fill:
            canvas.fillPolygon(polygon, c.color);
            break;
        case DrawCommand::Op::Picture:
            canvas.drawImage(*c.image, c.quad, polygon);
            break;
        case DrawCommand::Op::ClipRect:
            canvas.pushClipRect(c.rect);
            break;
        case DrawCommand::Op::BeginStencil:
            canvas.beginStencil(c.threshold);
            break;
        case DrawCommand::Op::EndStencil:
            canvas.endStencil(c.inverted);
            break;
        case DrawCommand::Op::PopClip:
            canvas.popClip();
            break;
        }
    }
}

uint32_t DrawList::addPoints(std::span<const Vec2> polygon) {
    // An index is kept because growing the array can move the points.
    const auto first = static_cast<uint32_t>(points.size());
    points.insert(points.end(), polygon.begin(), polygon.end());
    return first;
}

void DrawList::fill(std::span<const Vec2> polygon, Color4B premultiplied) {
    if (polygon.size() < 3) {
        return;
    }
    DrawCommand c;
    c.op = DrawCommand::Op::Fill;
    c.color = premultiplied;
    c.first = addPoints(polygon);
    c.count = static_cast<uint32_t>(polygon.size());
    commands.push_back(c);
}

void DrawList::picture(const ImagePtr& image, const TexturedQuad& quad, std::span<const Vec2> restrictTo) {
    if (!image || image->width <= 0) {
        return;
    }
    DrawCommand c;
    c.op = DrawCommand::Op::Picture;
    c.image = image.get();
    c.quad = quad;
    if (!restrictTo.empty()) {
        c.first = addPoints(restrictTo);
        c.count = static_cast<uint32_t>(restrictTo.size());
    }
    // Checking just the last holder keeps a run of one picture down to a single entry; a second
    // entry for a picture that returns later does no harm.
    if (pictures.empty() || pictures.back() != image) {
        pictures.push_back(image);
    }
    commands.push_back(c);
}

void DrawList::clipRect(const PixelRect& rect) {
    DrawCommand c;
    c.op = DrawCommand::Op::ClipRect;
    c.rect = rect;
    commands.push_back(c);
}

void DrawList::beginStencil(float threshold) {
    DrawCommand c;
    c.op = DrawCommand::Op::BeginStencil;
    c.threshold = threshold;
    commands.push_back(c);
}

void DrawList::endStencil(bool inverted) {
    DrawCommand c;
    c.op = DrawCommand::Op::EndStencil;
    c.inverted = inverted;
    commands.push_back(c);
}

void DrawList::popClip() {
    DrawCommand c;
    c.op = DrawCommand::Op::PopClip;
    commands.push_back(c);
}

} // namespace engine::render

#include "engine/render/DrawList.h"

namespace engine::render {

void DrawList::clear() {
    commands.clear();
    points.clear();
    pictures.clear();
}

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

void DrawList::executeOver(Canvas& canvas) const {
    const std::span<const Vec2> all(points);
    for (const DrawCommand& c : commands) {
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

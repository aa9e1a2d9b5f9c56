#pragma once

#include "engine/render/Canvas.h"

#include <cstdint>
#include <vector>

namespace engine::render {

// One step of drawing a frame, in device pixels.
struct DrawCommand {
    enum class Op : uint8_t {
        Fill,         // the polygon points[first, first + count) in `color` (premultiplied)
        Picture,      // `image` on `quad`, limited to the polygon points[first, ...) when count > 0
        ClipRect,     // clip to `rect` until the matching PopClip
        BeginStencil, // what follows marks a stencil (alpha above `threshold`) ...
        EndStencil,   // ... which clips (or, `inverted`, its outside) until the matching PopClip
        PopClip,
    };
    Op op = Op::Fill;
    const Image* image = nullptr;
    TexturedQuad quad;
    Color4B color{0, 0, 0, 0};
    uint32_t first = 0;
    uint32_t count = 0;
    PixelRect rect;
    float threshold = 1;
    bool inverted = false;
    bool operator==(const DrawCommand&) const = default;
};

// What one frame draws: the commands, the polygon points they refer to and the pictures they use
// (held here, so a picture cannot go while a list refers to it). Two lists that compare equal draw the
// same pixels, which lets the window skip frames in which nothing changed.
class DrawList {
public:
    int width = 0;
    int height = 0;
    Color4B background{0, 0, 0, 255};
    std::vector<DrawCommand> commands;
    std::vector<Vec2> points;
    std::vector<ImagePtr> pictures;

    void clear();
    bool sameDrawing(const DrawList& other) const;
    // Clears the canvas (resized to the list's size) and runs every command; `over` keeps what the
    // canvas holds instead.
    void execute(Canvas& canvas) const;
    void executeOver(Canvas& canvas) const;
    // The first command that can show: what comes before the last one that paints the whole picture
    // opaque, outside any clip, is covered (a table drawn over the hall).
    size_t firstShown() const;

    // ---- Building ----------------------------------------------------------------------------------
    void fill(std::span<const Vec2> polygon, Color4B premultiplied);
    void picture(const ImagePtr& image, const TexturedQuad& quad, std::span<const Vec2> restrictTo = {});
    void clipRect(const PixelRect& rect);
    void beginStencil(float threshold);
    void endStencil(bool inverted);
    void popClip();

private:
    uint32_t addPoints(std::span<const Vec2> polygon);
};

} // namespace engine::render

#pragma once

#include "engine/render/Canvas.h"
#include "engine/render/DrawList.h"

#include <string>

namespace engine::render {

// The software renderer of the director's scenes: it turns the running scene into a draw list,
// rasterises it into a canvas, and knows whether a frame draws anything new, so that a window can
// leave an unchanged picture alone. Main thread only.
class Renderer {
public:
    // Builds the frame at width x height pixels (the design size stretched over them). True when it
    // differs from the frame last drawn (or none was drawn yet).
    bool prepare(int width, int height);
    // Rasterises the prepared frame.
    void draw();
    // prepare and draw; true when the picture changed.
    bool renderFrame(int width, int height);
    // The next frame is drawn even when it looks the same (the window lost its picture).
    void invalidate() { drawn_ = false; }

    const Canvas& canvas() const { return canvas_; }
    // The frame prepared last (drawn or not).
    const DrawList& drawList() const { return pending_ ? next_ : shown_; }

private:
    DrawList next_;
    DrawList shown_;
    Canvas canvas_;
    bool drawn_ = false;
    bool pending_ = false;
};

// Writes a canvas as a PNG (straight alpha) at a full path, atomically. False on failure.
bool writePng(const Canvas& canvas, const std::string& fullPath);

// Draws the running scene at width x height pixels and writes it as a PNG; a relative path is taken
// from the working folder. False (with a log line) on failure.
bool saveScreenshot(const std::string& path, int width, int height);

// Lets render textures paint what they visit (engine::RenderTexture::setPainter).
void installRenderTexturePainter();

} // namespace engine::render

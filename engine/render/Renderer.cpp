/*
 * Builds the running scene as a draw list, compares it with the list drawn last and rasterises it
 * when asked. The two lists swap roles after a draw, so their memory is reused. The same scene
 * drawing also serves screenshots and render textures, whose painter keeps the picture so far as
 * the texture's backend data and replaces it when a node is visited.
 */
#include "engine/render/Renderer.h"

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/PngImage.h"
#include "engine/RenderTexture.h"
#include "engine/render/SceneDrawer.h"

#include <cmath>
#include <filesystem>

namespace engine::render {

bool Renderer::prepare(int width, int height) {
    next_.clear();
    SceneDrawer(next_).drawDirector(width, height);
    pending_ = true;
    return !drawn_ || !next_.sameDrawing(shown_);
}

// Needs a prepare before it: after the swap next_ holds the older frame. pending_ tells drawList()
// which of the two was prepared last.
void Renderer::draw() {
    next_.execute(canvas_);
    std::swap(shown_, next_);
    drawn_ = true;
    pending_ = false;
}

bool Renderer::renderFrame(int width, int height) {
    if (!prepare(width, height)) {
        return false;
    }
    draw();
    return true;
}

bool writePng(const Canvas& canvas, const std::string& fullPath) {
    return writePngFile(fullPath, canvas.width(), canvas.height(), canvas.straightPixels());
}

bool saveScreenshot(const std::string& path, int width, int height) {
    std::error_code ec;
    const std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
    // A fresh renderer has drawn nothing yet, so renderFrame paints without comparing.
    Renderer renderer;
    renderer.renderFrame(width, height);
    if (ec || !writePng(renderer.canvas(), full)) {
        log(LogLevel::Warn, "screenshot could not be written: \"" + path + "\"");
        return false;
    }
    return true;
}

void installRenderTexturePainter() {
    RenderTexture::Painter painter;
    painter.begin = [](RenderTexture& rt) {
        Canvas canvas(rt.getPixelsWide(), rt.getPixelsHigh());
        const Color4F c = rt.getClearColor();
        auto channel = [](float v) {
            // 0.5 becomes 128; a value that is not finite becomes 0.
            return static_cast<uint8_t>(std::isfinite(v) ? std::lround(std::clamp(v, 0.0f, 1.0f) * 255) : 0);
        };
        canvas.clear(Color4B{channel(c.r), channel(c.g), channel(c.b), channel(c.a)});
        rt.setBackendData(std::shared_ptr<const Image>(canvas.toImage()));
    };
    painter.visit = [](RenderTexture& rt, Node& node) {
        auto image = std::static_pointer_cast<const Image>(rt.getBackendData());
        if (!image) {
            return;
        }
        DrawList list;
        list.width = image->width;
        list.height = image->height;
        // World units are picture pixels, y up from the bottom left.
        AffineTransform toPixels;
        toPixels.d = -1;
        // With a height of 100, y 0 lands on row 100 and y 100 on row 0.
        toPixels.ty = image->height;
        SceneDrawer::Parent parent;
        // drawTree applies the node's own transform, opacity and colour, so what is passed in has
        // to come from its parent.
        if (const Node* p = node.getParent()) {
            parent.toDevice = toPixels * p->getNodeToWorldTransform();
            parent.opacity = p->getDisplayedOpacity();
            parent.color = p->getDisplayedColor();
            parent.cascadeOpacity = p->isCascadeOpacityEnabled();
            parent.cascadeColor = p->isCascadeColorEnabled();
        } else {
            parent.toDevice = toPixels;
        }
        SceneDrawer(list).drawTree(node, parent);
        Canvas canvas;
        canvas.load(*image);
        // Drawn over the loaded picture, so successive visits add up.
        list.executeOver(canvas);
        rt.setBackendData(std::shared_ptr<const Image>(canvas.toImage()));
    };
    painter.pixels = [](const RenderTexture& rt) {
        auto image = std::static_pointer_cast<const Image>(rt.getBackendData());
        if (!image || image->width <= 0) {
            return std::vector<uint8_t>{};
        }
        Canvas canvas;
        canvas.load(*image);
        return canvas.straightPixels();
    };
    RenderTexture::setPainter(std::move(painter));
}

} // namespace engine::render

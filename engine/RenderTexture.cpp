/*
 * Records which nodes are visited and where they stand, and saves the picture as a PNG. The calls
 * run begin, visitNode for each node, end; the snapshot then stays readable until the next begin.
 * One Painter serves all render textures, and each of its functions may be unset: recording goes
 * on without it, and saving falls back to the clear colour.
 */
#include "engine/RenderTexture.h"

#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/Log.h"
#include "engine/PngImage.h"
#include "engine/Sprite.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Rounds to the nearest step, so 0.5 becomes 127.5 and then 128; non-finite input gives 0.
uint8_t channel(float v) {
    return std::isfinite(v) ? static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)) : 0;
}

RenderTexture::Painter& painter() {
    // Built on first use, so a painter can be set even during static initialisation.
    static RenderTexture::Painter p;
    return p;
}

} // namespace

void RenderTexture::setPainter(Painter p) {
    painter() = std::move(p);
}

void RenderTexture::clearPainter() {
    painter() = Painter{};
}

RenderTexture::Ptr RenderTexture::create(int pixelsWide, int pixelsHigh) {
    auto node = std::make_shared<RenderTexture>();
    node->width_ = std::max(pixelsWide, 0);
    node->height_ = std::max(pixelsHigh, 0);
    node->setContentSize(Size{static_cast<float>(node->width_), static_cast<float>(node->height_)});
    return node;
}

void RenderTexture::begin() {
    snapshot_.clear();
    recording_ = true;
    if (painter().begin) {
        painter().begin(*this);
    }
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    // Set before begin(), because the painter's begin starts the picture in this colour.
    clearColor_ = Color4F{r, g, b, a};
    begin();
}

void RenderTexture::visitNode(Node& node) {
    if (!recording_) {
        log(LogLevel::Warn, "RenderTexture: visit outside begin/end ignored");
        return;
    }
    if (!node.isVisible()) {
        return;
    }
    // Called once for the whole subtree, which the painter draws itself; calling it per node in
    // the loop below would paint descendants repeatedly.
    if (painter().visit) {
        painter().visit(*this, node);
    }
    node.visitInDrawOrder([this](Node& n) {
        // Looks at the ancestors too: a visible label inside a hidden panel has its own flag on
        // but must not be recorded.
        for (const Node* p = &n; p; p = p->getParent()) {
            if (!p->isVisible()) {
                return;
            }
        }
        SnapshotEntry e;
        e.name = n.getName();
        if (auto* sprite = dynamic_cast<Sprite*>(&n)) {
            e.kind = "Sprite";
            e.image = sprite->getImageName();
        } else if (dynamic_cast<Label*>(&n)) {
            e.kind = "Label";
        } else if (dynamic_cast<LabelAtlas*>(&n)) {
            e.kind = "LabelAtlas";
        } else if (dynamic_cast<DrawNode*>(&n)) {
            e.kind = "DrawNode";
        } else {
            // Any other class lands here; a ProgressTimer, for example, is recorded as "Node".
            e.kind = "Node";
        }
        const AffineTransform world = n.getNodeToWorldTransform();
        e.worldPosition = world.apply(n.getAnchorPointInPoints());
        e.worldBounds = world.apply(Rect{{0, 0}, n.getContentSize()});
        snapshot_.push_back(std::move(e));
    });
}

void RenderTexture::end() {
    recording_ = false;
}

bool RenderTexture::saveToFile(const std::string& fileName) const {
    if (width_ <= 0 || height_ <= 0 || fileName.empty()) {
        return false;
    }
    // front() relies on the empty name having been refused above.
    const std::string path =
        fileName.front() == '/' ? fileName : FileUtils::getInstance().getWritablePath() + fileName;
    const std::vector<uint8_t> painted = painter().pixels ? painter().pixels(*this) : std::vector<uint8_t>{};
    // An empty result from the painter selects the solid fill, but pixels of the wrong count make
    // encodePng return nothing, and the save fails.
    const auto png = !painted.empty()
                         ? encodePng(width_, height_, painted)
                         : encodeSolidPng(width_, height_, channel(clearColor_.r), channel(clearColor_.g),
                                          channel(clearColor_.b), channel(clearColor_.a));
    if (png.empty() || !FileUtils::getInstance().writeDataToFile(png, path)) {
        log(LogLevel::Warn, "RenderTexture: could not save \"" + path + "\"");
        return false;
    }
    return true;
}

// The copy shares the painted picture through the shared pointer. It does not take over
// recording_, so a copy made between begin and end needs its own begin before it can visit nodes.
Node::Ptr RenderTexture::cloneSelf() const {
    auto copy = std::make_shared<RenderTexture>();
    copy->copyNodeState(*this);
    copy->width_ = width_;
    copy->height_ = height_;
    copy->clearColor_ = clearColor_;
    copy->snapshot_ = snapshot_;
    copy->backendData_ = backendData_;
    return copy;
}

} // namespace engine

#pragma once

#include "engine/ActionTargets.h"
#include "engine/Math.h"
#include "engine/Texture.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace engine {

// A picture inside a texture: the rectangle it covers in the texture (pixels), whether it is stored
// turned by 90 degrees, the offset of its trimmed centre from the original centre, and its original
// (untrimmed) size, which is the size a sprite showing it takes.
//
// Frames are shared: the sprite-frame cache and the sprites showing a frame hold it by std::shared_ptr.
// retain() and release() mark a frame as wanted beyond that, so removeUnusedSpriteFrames keeps it.
class SpriteFrame : public DisplayFrame {
public:
    static std::shared_ptr<SpriteFrame> create(std::string name, TexturePtr texture, Rect rect,
                                               bool rotated = false, Vec2 offset = {},
                                               std::optional<Size> originalSize = std::nullopt);
    // The whole texture (or the rectangle of it) as one frame.
    static std::shared_ptr<SpriteFrame> createWithTexture(TexturePtr texture);
    static std::shared_ptr<SpriteFrame> createWithTexture(TexturePtr texture, Rect rect);

    SpriteFrame(std::string name, TexturePtr texture, Rect rect, bool rotated, Vec2 offset,
                Size originalSize);

    const TexturePtr& getTexture() const { return texture_; }
    // In texture pixels; for a rotated frame, width and height are those of the upright picture.
    Rect getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    Vec2 getOffset() const { return offset_; }
    Size getOriginalSize() const { return originalSize_; }

    void retain() const { ++retains_; }
    void release() const;
    int getRetainCount() const { return retains_.load(); }

private:
    TexturePtr texture_;
    Rect rect_;
    bool rotated_;
    Vec2 offset_;
    Size originalSize_;
    mutable std::atomic<int> retains_{0};
};

using SpriteFramePtr = std::shared_ptr<SpriteFrame>;

} // namespace engine

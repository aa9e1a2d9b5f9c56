#pragma once

#include "engine/ActionTargets.h"
#include "engine/Node.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

#include <memory>
#include <string>

namespace engine {

// A node showing an image: a whole texture, a rectangle of one, or a sprite frame. Anchor (0.5, 0.5);
// opacity and colour do not cascade unless switched on. The content size follows the image: the
// texture's size, the rectangle's, or the frame's original size.
//
// A missing image or frame is a handled case: the sprite exists, shows nothing (hasImage() false),
// keeps its size (zero for a new sprite) and one line goes to the log.
//
// Animate shows frames on a sprite through the FrameTarget interface.
class Sprite : public Node, public FrameTarget {
public:
    using Ptr = std::shared_ptr<Sprite>;

    // An empty sprite (no image, zero size).
    static Ptr create();
    // From an image file found through the search paths, or from a frame when the name starts with "#".
    static Ptr create(const std::string& file);
    // A rectangle (pixels) of an image file.
    static Ptr create(const std::string& file, Rect rect);
    // From a cached frame; a leading "#" is accepted.
    static Ptr createWithSpriteFrameName(const std::string& name);
    static Ptr createWithSpriteFrame(const SpriteFramePtr& frame);
    static Ptr createWithTexture(const TexturePtr& texture);
    static Ptr createWithTexture(const TexturePtr& texture, Rect rect, bool rotated = false);

    Sprite();

    // Shows the whole image of the file (through the texture cache); a name starting with "#" is a
    // frame. False (and nothing shown) when it is missing.
    bool setTexture(const std::string& file);
    // Shows the whole texture; null clears the image.
    void setTexture(const TexturePtr& texture);
    const TexturePtr& getTexture() const { return texture_; }

    // Shows a cached frame ("#" accepted); false (and nothing shown) when there is none of that name.
    bool setSpriteFrame(const std::string& name);
    // Null clears the image.
    void setSpriteFrame(const SpriteFramePtr& frame);
    // The frame shown (for a sprite made from a file: a frame of the whole texture, made on demand).
    SpriteFramePtr getSpriteFrame() const;
    // The frame shown when the picture is a whole frame (null for a file or a rectangle of one).
    const SpriteFramePtr& getShownFrame() const { return frame_; }

    // Shows part of the current texture: content size = the rectangle's size.
    void setTextureRect(Rect rect);
    void setTextureRect(Rect rect, bool rotated, Size untrimmedSize);
    Rect getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rotated_; }
    // The trimmed picture's offset from the centre of its original size (frames of sheets).
    Vec2 getOffsetPosition() const { return offset_; }

    // Whether an image is shown.
    bool hasImage() const { return texture_ != nullptr; }
    // The file (as given) or frame name (without "#") of the image last asked for, shown or not.
    const std::string& getImageName() const { return imageName_; }
    // True when the image shown came from a frame of the sprite-frame cache (or one given).
    bool isFrameImage() const { return fromFrame_; }

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    // The grey filter flag the native layer sets and clears (a drawing back end would desaturate).
    void setGray(bool gray) { gray_ = gray; }
    bool isGray() const { return gray_; }

    // FrameTarget: a sprite frame is shown as it is; another frame is looked up by its name.
    void setDisplayFrame(std::shared_ptr<const DisplayFrame> frame) override;
    std::shared_ptr<const DisplayFrame> getDisplayFrame() const override;

protected:
    // The image changed and it brings this size. Sprites take it as their content size; nine-slice
    // sprites keep a preferred size when one was set.
    virtual void applyImageSize(Size size);
    // Clears the image after a failed load, with one log line.
    void markMissing(const std::string& what, const std::string& name);
    void showFrame(const SpriteFramePtr& frame);

    Node::Ptr cloneSelf() const override;
    void copySpriteState(const Sprite& other);

    TexturePtr texture_;
    SpriteFramePtr frame_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    std::string imageName_;
    bool fromFrame_ = false;
    bool flippedX_ = false;
    bool flippedY_ = false;
    bool gray_ = false;
};

} // namespace engine

/*
 * Keeps a nine-slice sprite's cap insets and image size, and decides when its content size follows
 * the image. The factories set the image first and the insets after it. The single-edge setters
 * start from the insets in effect, so they rely on the image size that applyImageSize has stored.
 * Two flags tell size changes made for an image from those made by a caller, and only the latter
 * fix the size.
 */
#include "engine/Scale9Sprite.h"

namespace engine {

Scale9Sprite::Ptr Scale9Sprite::create() {
    return std::make_shared<Scale9Sprite>();
}

Scale9Sprite::Ptr Scale9Sprite::create(const std::string& file, Rect capInsets) {
    auto sprite = create();
    sprite->setTexture(file);
    sprite->setCapInsets(capInsets);
    return sprite;
}

Scale9Sprite::Ptr Scale9Sprite::createWithSpriteFrameName(const std::string& name, Rect capInsets) {
    auto sprite = create();
    sprite->setSpriteFrame(name);
    sprite->setCapInsets(capInsets);
    return sprite;
}

Scale9Sprite::Ptr Scale9Sprite::createWithSpriteFrame(const SpriteFramePtr& frame, Rect capInsets) {
    auto sprite = create();
    sprite->Sprite::setSpriteFrame(frame);
    sprite->setCapInsets(capInsets);
    return sprite;
}

Rect Scale9Sprite::getEffectiveCapInsets() const {
    // One positive component is enough for the insets to count as set. Otherwise a 90 x 60 image
    // gives {30, 20, 30, 20}.
    if (capInsets_.size.width > 0 || capInsets_.size.height > 0 || capInsets_.origin.x > 0 ||
        capInsets_.origin.y > 0) {
        return capInsets_;
    }
    const float w = originalSize_.width;
    const float h = originalSize_.height;
    return Rect{w / 3, h / 3, w / 3, h / 3};
}

// Insets as distances from the edges of the original image; the rectangle's origin is its left and
// top distance.
void Scale9Sprite::setInsetLeft(float v) {
    const Rect r = getEffectiveCapInsets();
    // The right distance is kept and the width takes up the change: a 90 x 90 image without insets
    // starts at {30, 30, 30, 30}, so v = 10 gives {10, 30, 50, 30}.
    const float right = originalSize_.width - r.getMaxX();
    capInsets_ = Rect{v, r.origin.y, originalSize_.width - v - right, r.size.height};
}

void Scale9Sprite::setInsetTop(float v) {
    const Rect r = getEffectiveCapInsets();
    const float bottom = originalSize_.height - r.getMaxY();
    capInsets_ = Rect{r.origin.x, v, r.size.width, originalSize_.height - v - bottom};
}

void Scale9Sprite::setInsetRight(float v) {
    const Rect r = getEffectiveCapInsets();
    capInsets_ = Rect{r.origin.x, r.origin.y, originalSize_.width - r.origin.x - v, r.size.height};
}

void Scale9Sprite::setInsetBottom(float v) {
    const Rect r = getEffectiveCapInsets();
    capInsets_ = Rect{r.origin.x, r.origin.y, r.size.width, originalSize_.height - r.origin.y - v};
}

void Scale9Sprite::setPreferredSize(Size size) {
    hasPreferred_ = true;
    setContentSize(size);
}

void Scale9Sprite::applyImageSize(Size size) {
    originalSize_ = size;
    if (!hasPreferred_) {
        // The flag lets onContentSizeChanged tell this call from a caller's; without it the first
        // image would fix the size.
        applyingImage_ = true;
        setContentSize(size);
        applyingImage_ = false;
    }
}

void Scale9Sprite::onContentSizeChanged() {
    if (!applyingImage_) {
        hasPreferred_ = true;
    }
}

Node::Ptr Scale9Sprite::cloneSelf() const {
    auto copy = std::make_shared<Scale9Sprite>();
    copy->copySpriteState(*this);
    copy->capInsets_ = capInsets_;
    copy->originalSize_ = originalSize_;
    // Assigned after copySpriteState, so a size change on the copy during that call cannot decide
    // the flag.
    copy->hasPreferred_ = hasPreferred_;
    return copy;
}

} // namespace engine

/*
 * Keeps a sprite's texture, rectangle, rotation, offset and name in step as its image changes.
 * Loading by file or frame name ends in one of three places: setTexture(TexturePtr) for a whole
 * texture, showFrame for a frame, or markMissing when the lookup fails. The first two pass the new
 * size to the virtual applyImageSize, so a subclass can decide what the size means. frame_ is set
 * only while the picture is exactly a frame; otherwise getSpriteFrame builds one from the other
 * fields.
 */
#include "engine/Sprite.h"

#include "engine/Log.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"

namespace engine {
namespace {

bool isFrameName(const std::string& name) {
    // front() on an empty string is undefined, so the emptiness test has to come first.
    return !name.empty() && name.front() == '#';
}

std::string withoutHash(const std::string& name) {
    // Strips one mark only: "#hero.png" becomes "hero.png", and a name without the mark passes
    // unchanged.
    return isFrameName(name) ? name.substr(1) : name;
}

} // namespace

Sprite::Sprite() {
    setAnchorPoint({0.5f, 0.5f});
}

Sprite::Ptr Sprite::create() {
    return std::make_shared<Sprite>();
}

Sprite::Ptr Sprite::create(const std::string& file) {
    auto sprite = create();
    sprite->setTexture(file);
    return sprite;
}

Sprite::Ptr Sprite::create(const std::string& file, Rect rect) {
    auto sprite = create();
    // The rectangle is applied only after a successful load; otherwise a sprite with a missing
    // image would take the rectangle's size instead of staying at zero.
    if (sprite->setTexture(file)) {
        sprite->setTextureRect(rect);
    }
    return sprite;
}

Sprite::Ptr Sprite::createWithSpriteFrameName(const std::string& name) {
    auto sprite = create();
    sprite->setSpriteFrame(name);
    return sprite;
}

Sprite::Ptr Sprite::createWithSpriteFrame(const SpriteFramePtr& frame) {
    auto sprite = create();
    sprite->setSpriteFrame(frame);
    return sprite;
}

Sprite::Ptr Sprite::createWithTexture(const TexturePtr& texture) {
    auto sprite = create();
    sprite->setTexture(texture);
    return sprite;
}

Sprite::Ptr Sprite::createWithTexture(const TexturePtr& texture, Rect rect, bool rotated) {
    auto sprite = create();
    sprite->setTexture(texture);
    if (texture) {
        // Passing the rectangle's own size as the untrimmed size means the picture counts as
        // having no trimmed border.
        sprite->setTextureRect(rect, rotated, rect.size);
    }
    return sprite;
}

bool Sprite::setTexture(const std::string& file) {
    if (isFrameName(file)) {
        return setSpriteFrame(file);
    }
    // Set before the lookup so that getImageName() still tells what was asked for after a failure,
    // as markMissing leaves the name alone.
    imageName_ = file;
    const TexturePtr texture = file.empty() ? nullptr : TextureCache::getInstance().tryAddImage(file);
    if (!texture) {
        markMissing("image", file);
        return false;
    }
    setTexture(texture);
    // The texture overload has just put the texture's path here; this restores the name as the
    // caller gave it.
    imageName_ = file;
    return true;
}

// Forgets any frame data first, since a rotation or offset left from a sheet frame would be wrong
// for a whole texture. With null the rectangle becomes empty but the content size stays as it was.
void Sprite::setTexture(const TexturePtr& texture) {
    texture_ = texture;
    frame_ = nullptr;
    fromFrame_ = false;
    rotated_ = false;
    offset_ = {};
    imageName_ = texture ? texture->getPath() : std::string();
    rect_ = texture ? Rect{{0, 0}, texture->getContentSize()} : Rect{};
    if (texture) {
        applyImageSize(rect_.size);
    }
}

bool Sprite::setSpriteFrame(const std::string& name) {
    const std::string frameName = withoutHash(name);
    const SpriteFramePtr frame = SpriteFrameCache::getInstance().getSpriteFrame(frameName);
    if (!frame) {
        imageName_ = frameName;
        markMissing("sprite frame", frameName);
        return false;
    }
    showFrame(frame);
    // A frame can be cached under a key other than its own name, so the key asked for replaces the
    // name showFrame stored.
    imageName_ = frameName;
    return true;
}

void Sprite::setSpriteFrame(const SpriteFramePtr& frame) {
    if (!frame) {
        texture_ = nullptr;
        frame_ = nullptr;
        fromFrame_ = false;
        return;
    }
    showFrame(frame);
}

// The frame must not be null; the callers check. The size handed on is the original one, not the
// rectangle's: a 100x80 picture trimmed to 60x40 still gives a 100x80 sprite. applyImageSize comes
// last so that an override sees the new image state.
void Sprite::showFrame(const SpriteFramePtr& frame) {
    texture_ = frame->getTexture();
    frame_ = frame;
    fromFrame_ = true;
    rect_ = frame->getRect();
    rotated_ = frame->isRotated();
    offset_ = frame->getOffset();
    imageName_ = frame->getFrameName();
    applyImageSize(frame->getOriginalSize());
}

SpriteFramePtr Sprite::getSpriteFrame() const {
    if (frame_) {
        return frame_;
    }
    if (!texture_) {
        return nullptr;
    }
    // Made anew on each call and neither stored nor cached, so two calls return different pointers
    // for the same picture.
    auto frame = SpriteFrame::create(imageName_, texture_, rect_, rotated_, offset_, getContentSize());
    return frame;
}

void Sprite::setTextureRect(Rect rect) {
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(Rect rect, bool rotated, Size untrimmedSize) {
    rect_ = rect;
    rotated_ = rotated;
    frame_ = nullptr; // the picture is no longer the frame's
    applyImageSize(untrimmedSize);
}

void Sprite::applyImageSize(Size size) {
    setContentSize(size);
}

// The content size is left alone, so a layout built around the sprite does not shift when an image
// fails to load.
void Sprite::markMissing(const std::string& what, const std::string& name) {
    log(LogLevel::Warn, "sprite \"" + getName() + "\": " + what + " not found: \"" + name + "\"");
    texture_ = nullptr;
    frame_ = nullptr;
    fromFrame_ = false;
    rect_ = {};
    rotated_ = false;
    offset_ = {};
}

// Null is ignored here, whereas setSpriteFrame clears the image on null.
void Sprite::setDisplayFrame(std::shared_ptr<const DisplayFrame> frame) {
    if (!frame) {
        return;
    }
    if (auto sprite = std::dynamic_pointer_cast<const SpriteFrame>(frame)) {
        // The cast only fits the type of frame_; the sprite just reads from the frame.
        showFrame(std::const_pointer_cast<SpriteFrame>(sprite));
        return;
    }
    setSpriteFrame(frame->getFrameName());
}

std::shared_ptr<const DisplayFrame> Sprite::getDisplayFrame() const {
    return getSpriteFrame();
}

Node::Ptr Sprite::cloneSelf() const {
    auto copy = std::make_shared<Sprite>();
    copy->copySpriteState(*this);
    return copy;
}

// Copies the pointers, so the clone shares the texture and frame with its source while its flags
// and rectangle are its own.
void Sprite::copySpriteState(const Sprite& o) {
    copyNodeState(o);
    texture_ = o.texture_;
    frame_ = o.frame_;
    rect_ = o.rect_;
    rotated_ = o.rotated_;
    offset_ = o.offset_;
    imageName_ = o.imageName_;
    fromFrame_ = o.fromFrame_;
    flippedX_ = o.flippedX_;
    flippedY_ = o.flippedY_;
    gray_ = o.gray_;
}

} // namespace engine

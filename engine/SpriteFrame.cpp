/*
 * Builds frames from a texture and a rectangle, and lowers the retain mark that release() shares
 * with the cache's cleanup. The createWithTexture overloads fill in the missing rectangle and
 * name, then end in create.
 */
#include "engine/SpriteFrame.h"

#include "engine/Log.h"

namespace engine {

SpriteFrame::SpriteFrame(std::string name, TexturePtr texture, Rect rect, bool rotated, Vec2 offset,
                         Size originalSize)
    : DisplayFrame(std::move(name))
    , texture_(std::move(texture))
    , rect_(rect)
    , rotated_(rotated)
    , offset_(offset)
    , originalSize_(originalSize) {}

std::shared_ptr<SpriteFrame> SpriteFrame::create(std::string name, TexturePtr texture, Rect rect,
                                                 bool rotated, Vec2 offset,
                                                 std::optional<Size> originalSize) {
    // Without an original size the picture counts as untrimmed: a 32x16 rectangle gives a 32x16
    // original.
    const Size original = originalSize.value_or(rect.size);
    return std::make_shared<SpriteFrame>(std::move(name), std::move(texture), rect, rotated, offset,
                                         original);
}

std::shared_ptr<SpriteFrame> SpriteFrame::createWithTexture(TexturePtr texture) {
    const Rect whole = texture ? Rect{{0, 0}, texture->getContentSize()} : Rect{};
    return createWithTexture(std::move(texture), whole);
}

std::shared_ptr<SpriteFrame> SpriteFrame::createWithTexture(TexturePtr texture, Rect rect) {
    // Read before the texture is moved from in the next statement.
    std::string name = texture ? texture->getPath() : std::string();
    return create(std::move(name), std::move(texture), rect);
}

// Lowers the count but never below zero, because the cache's cleanup looks for exactly zero. A
// failed exchange reloads now, so if two threads release a count of 1, one takes it to 0 and the
// other sees 0 and logs. The frame itself is not destroyed here; its shared pointers decide that.
void SpriteFrame::release() const {
    int now = retains_.load();
    while (now > 0 && !retains_.compare_exchange_weak(now, now - 1)) {
    }
    if (now <= 0) {
        log(LogLevel::Warn, "sprite frame released more often than retained: " + getFrameName());
    }
}

} // namespace engine

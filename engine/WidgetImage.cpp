/*
 * Turns an image name into a texture or sprite frame from the matching cache, and reports the size
 * of whichever one was found.
 */
#include "engine/WidgetImage.h"

#include "engine/Log.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"

namespace engine {

Size WidgetImage::size() const {
    if (frame) {
        return frame->getOriginalSize();
    }
    if (texture) {
        return texture->getContentSize();
    }
    return {};
}

WidgetImage resolveWidgetImage(const std::string& name, ImageSource source) {
    WidgetImage image;
    image.source = source;
    if (name.empty()) {
        return image;
    }
    if (source == ImageSource::Frame) {
        // A frame asked for as "#card" is looked up and stored as "card", so sameAs matches it
        // only without the "#".
        image.name = name[0] == '#' ? name.substr(1) : name;
        image.frame = SpriteFrameCache::getInstance().getSpriteFrame(image.name);
        if (!image.frame) {
            log(LogLevel::Warn, "widget image: no sprite frame " + image.name);
        }
    } else {
        image.name = name;
        image.texture = TextureCache::getInstance().addImage(name); // logs a missing file itself
    }
    return image;
}

} // namespace engine

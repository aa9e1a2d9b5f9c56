#pragma once

#include "engine/Math.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

#include <string>

namespace engine {

// Where a widget image comes from: a file found through the search paths (through the texture cache),
// or a frame of the sprite-frame cache.
enum class ImageSource { File, Frame };

// An image a widget was asked to show: the name as given and what it resolved to. The widget holds the
// texture or frame, so the caches count it as in use. A name that was not found keeps its name (a
// drawing back end shows nothing) and has no size.
struct WidgetImage {
    std::string name;
    ImageSource source = ImageSource::File;
    TexturePtr texture;   // File images
    SpriteFramePtr frame; // Frame images

    bool empty() const { return name.empty(); }
    bool found() const { return texture != nullptr || frame != nullptr; }
    // The image's original size; zero when not found.
    Size size() const;
    bool sameAs(const std::string& otherName, ImageSource otherSource) const {
        return name == otherName && source == otherSource;
    }
};

// Looks the image up now. A missing file or frame gives one log line and an image that is not found;
// an empty name gives an empty image. A frame name may carry a leading "#".
WidgetImage resolveWidgetImage(const std::string& name, ImageSource source);

} // namespace engine

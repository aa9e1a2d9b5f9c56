#pragma once

#include "engine/Widget.h"

namespace engine {

// A widget showing one image (file or frame), optionally nine-slice. Its size follows the image unless
// a size is set or nine-slice is on. A missing image is logged; the widget keeps its size.
class ImageView : public Widget {
public:
    static std::shared_ptr<ImageView> create();
    static std::shared_ptr<ImageView> create(const std::string& name, ImageSource source = ImageSource::File);

    void loadTexture(const std::string& name, ImageSource source = ImageSource::File);
    const WidgetImage& getImage() const { return image_; }

    // Nine-slice: the image's corners keep their size and the middle stretches to the content size.
    void setScale9Enabled(bool enabled) { scale9_ = enabled; }
    bool isScale9Enabled() const { return scale9_; }
    // The centre part of the image (x, y, width, height in image pixels); zero = the centre third.
    void setCapInsets(Rect insets) { capInsets_ = insets; }
    Rect getCapInsets() const { return capInsets_; }

protected:
    bool keepsOwnSize() const override { return scale9_; }
    Ptr cloneSelf() const override;

private:
    WidgetImage image_;
    bool scale9_ = false;
    Rect capInsets_;
};

} // namespace engine

/*
 * Holds the image, percent and growth side of a progress bar as plain state; loading an image also
 * offers its size to the widget.
 */
#include "engine/LoadingBar.h"

#include <algorithm>

namespace engine {

std::shared_ptr<LoadingBar> LoadingBar::create() {
    return std::make_shared<LoadingBar>();
}

std::shared_ptr<LoadingBar> LoadingBar::create(const std::string& name, ImageSource source, float percent) {
    auto bar = create();
    bar->loadTexture(name, source);
    bar->setPercent(percent);
    return bar;
}

void LoadingBar::loadTexture(const std::string& name, ImageSource source) {
    image_ = resolveWidgetImage(name, source);
    adaptSizeToImage(image_.size());
}

void LoadingBar::setPercent(float percent) {
    // Out-of-range input is pulled to the nearest end: 130 becomes 100 and -5 becomes 0.
    percent_ = std::clamp(percent, 0.0f, 100.0f);
}

Node::Ptr LoadingBar::cloneSelf() const {
    auto bar = std::make_shared<LoadingBar>();
    bar->copyWidgetState(*this);
    // Copied directly, so the clone does not resolve the image again.
    bar->image_ = image_;
    bar->percent_ = percent_;
    bar->direction_ = direction_;
    return bar;
}

} // namespace engine

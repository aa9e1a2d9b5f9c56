/*
 * Resolves a name to an image and passes that image's size to the widget's size rule. Both steps
 * happen in loadTexture(), so switching nine-slice on or off later does not by itself resize the
 * widget.
 */
#include "engine/ImageView.h"

namespace engine {

std::shared_ptr<ImageView> ImageView::create() {
    return std::make_shared<ImageView>();
}

std::shared_ptr<ImageView> ImageView::create(const std::string& name, ImageSource source) {
    auto v = create();
    v->loadTexture(name, source);
    return v;
}

void ImageView::loadTexture(const std::string& name, ImageSource source) {
    image_ = resolveWidgetImage(name, source);
    adaptSizeToImage(image_.size());
}

Node::Ptr ImageView::cloneSelf() const {
    auto v = std::make_shared<ImageView>();
    v->copyWidgetState(*this);
    v->image_ = image_;
    v->scale9_ = scale9_;
    v->capInsets_ = capInsets_;
    return v;
}

} // namespace engine

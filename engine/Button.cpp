/*
 * Keeps three resolved images and a title label for a button: the loaders fill the image slots
 * from names, and getDisplayedImage() picks a slot from the current look at the time it is asked.
 */
#include "engine/Button.h"

#include "engine/Text.h"

namespace engine {

std::shared_ptr<Button> Button::create() {
    return std::make_shared<Button>();
}

std::shared_ptr<Button> Button::create(const std::string& normal, const std::string& pressed,
                                       const std::string& disabled, ImageSource source) {
    auto b = create();
    b->loadTextures(normal, pressed, disabled, source);
    return b;
}

Button::Button()
    : title_(Label::create()) {
    setTouchEnabled(true);
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          ImageSource source) {
    loadTextureNormal(normal, source);
    loadTexturePressed(pressed, source);
    loadTextureDisabled(disabled, source);
}

void Button::loadTextureNormal(const std::string& name, ImageSource source) {
    normal_ = resolveWidgetImage(name, source);
    // The normal image alone drives the size, since the other two loaders just store theirs; a
    // pressed image of another size does not resize the button.
    adaptSizeToImage(normal_.size());
}

void Button::loadTexturePressed(const std::string& name, ImageSource source) {
    pressed_ = resolveWidgetImage(name, source);
}

void Button::loadTextureDisabled(const std::string& name, ImageSource source) {
    disabled_ = resolveWidgetImage(name, source);
}

const WidgetImage& Button::getDisplayedImage() const {
    switch (getLook()) {
    case Look::Disabled:
        return disabled_.empty() ? normal_ : disabled_;
    case Look::Highlighted:
        return pressed_.empty() ? normal_ : pressed_;
    case Look::Normal:
        break;
    }
    return normal_;
}

void Button::setTitleFontName(const std::string& name) {
    if (Text::isFontFileName(name)) {
        // Both label setters take name and size together, so the current size is passed back to
        // survive the change of font.
        title_->setTTFFont(name, title_->getFontSize());
    } else {
        title_->setSystemFont(name, title_->getFontSize());
    }
}

Node::Ptr Button::cloneSelf() const {
    auto b = std::make_shared<Button>();
    b->copyWidgetState(*this);
    b->normal_ = normal_;
    b->pressed_ = pressed_;
    b->disabled_ = disabled_;
    b->scale9_ = scale9_;
    b->capInsets_ = capInsets_;
    // The title is held by a shared pointer, so copying the pointer would leave two buttons
    // editing one label. The clone replaces the label the constructor made.
    b->title_ = std::static_pointer_cast<Label>(title_->clone());
    return b;
}

} // namespace engine

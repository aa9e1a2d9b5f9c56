#include "engine/TextField.h"

namespace engine {

std::shared_ptr<TextField> TextField::create() {
    return std::make_shared<TextField>();
}

std::shared_ptr<TextField> TextField::create(const std::string& placeholder, const std::string& fontName,
                                             float fontSize) {
    auto f = create();
    f->placeholder_ = placeholder;
    f->fontName_ = fontName;
    f->fontSize_ = fontSize;
    return f;
}

Node::Ptr TextField::cloneSelf() const {
    auto f = std::make_shared<TextField>();
    f->copyWidgetState(*this);
    f->text_ = text_;
    f->placeholder_ = placeholder_;
    f->fontName_ = fontName_;
    f->fontSize_ = fontSize_;
    f->textColor_ = textColor_;
    f->placeholderColor_ = placeholderColor_;
    f->hAlign_ = hAlign_;
    f->vAlign_ = vAlign_;
    f->maxLengthEnabled_ = maxLengthEnabled_;
    f->maxLength_ = maxLength_;
    f->password_ = password_;
    f->passwordStyle_ = passwordStyle_;
    return f;
}

} // namespace engine

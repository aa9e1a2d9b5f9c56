#include "engine/EditBox.h"

#include "engine/Guard.h"
#include "engine/Log.h"

namespace engine {

namespace {
bool isContinuationByte(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
} // namespace

std::shared_ptr<EditBox> EditBox::create(Size size, const std::string& background, ImageSource source) {
    auto box = std::make_shared<EditBox>();
    box->setContentSize(size);
    box->setBackgroundImage(background, source);
    return box;
}

EditBox::EditBox() {
    setTouchEnabled(true);
}

void EditBox::setBackgroundImage(const std::string& name, ImageSource source) {
    background_ = resolveWidgetImage(name, source);
}

std::string EditBox::getDisplayedText() const {
    if (text_.empty()) {
        return placeholder_;
    }
    if (inputFlag_ != InputFlag::Password) {
        return text_;
    }
    std::string masked;
    for (const char c : text_) {
        if (!isContinuationByte(static_cast<unsigned char>(c))) {
            masked += "\u25CF";
        }
    }
    return masked;
}

std::string EditBox::cutToCharacters(const std::string& text, int count) {
    if (count <= 0) {
        return text;
    }
    int seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isContinuationByte(static_cast<unsigned char>(text[i])) && seen++ == count) {
            return text.substr(0, i);
        }
    }
    return text;
}

void EditBox::typeText(const std::string& text, bool pressReturn) {
    if (!isEnabled()) {
        log(LogLevel::Warn, "EditBox: typing into a box that is not enabled is ignored");
        return;
    }
    const Ptr keep = weak_from_this().lock();
    emit(EventType::Began);
    text_ = cutToCharacters(text, maxLength_);
    emit(EventType::Changed);
    emit(EventType::Ended);
    if (pressReturn) {
        emit(EventType::Return);
    }
}

void EditBox::emit(EventType type) {
    if (callback_) {
        const Callback callback = callback_;
        guarded("edit box handler", [&] { callback(type, this); });
    }
}

Node::Ptr EditBox::cloneSelf() const {
    auto box = std::make_shared<EditBox>();
    box->copyWidgetState(*this);
    box->background_ = background_;
    box->text_ = text_;
    box->fontName_ = fontName_;
    box->fontSize_ = fontSize_;
    box->fontColor_ = fontColor_;
    box->placeholder_ = placeholder_;
    box->placeholderFontName_ = placeholderFontName_;
    box->placeholderFontSize_ = placeholderFontSize_;
    box->placeholderColor_ = placeholderColor_;
    box->maxLength_ = maxLength_;
    box->inputMode_ = inputMode_;
    box->inputFlag_ = inputFlag_;
    return box;
}

} // namespace engine

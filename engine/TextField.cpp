/*
 * Edits a string from keyboard input while the field holds the text focus. A release inside takes
 * the focus through beginEditing(); typed text and keys change text_ only while it is held. Enter,
 * disabling the field and leaving the scene all let it go through endEditing().
 */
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

void TextField::beginEditing() {
    if (!isEditing() && isEnabled() && isRunning()) {
        focus_.take(*this);
    }
}

void TextField::endEditing() {
    focus_.drop(*this);
}

void TextField::insertText(const std::string& utf8) {
    if (isEditing()) {
        // The cut covers old and new text together: with a limit of 5, "abcd" plus "xyz" becomes
        // "abcdx". A limit of 0 means uncut, so maxLength_ 0 does not limit even when the limit is
        // on.
        text_ = utf8text::cutToCharacters(text_ + utf8, maxLengthEnabled_ ? maxLength_ : 0);
    }
}

void TextField::editKey(EditKey key) {
    if (!isEditing()) {
        return;
    }
    if (key == EditKey::Enter) {
        endEditing();
    } else {
        utf8text::eraseLastCharacter(text_);
    }
}

void TextField::setEnabled(bool enabled) {
    Widget::setEnabled(enabled);
    if (!enabled) {
        endEditing();
    }
}

void TextField::onReleasedInside() {
    Widget::onReleasedInside();
    beginEditing();
}

void TextField::onExit() {
    endEditing();
    Widget::onExit();
}

Node::Ptr TextField::cloneSelf() const {
    // focus_ is left out on purpose: a copy of a field in mid-edit starts out not editing.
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

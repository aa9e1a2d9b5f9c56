/*
 * A text field that takes text in two ways. Interactive editing starts with a release inside the
 * box, which takes focus_; insertText and editKey then change the text until endEditing drops the
 * focus. typeText instead sets the whole text in one call without touching the focus. Both report
 * through emit, which calls the single callback.
 */
#include "engine/EditBox.h"

#include "engine/Director.h"
#include "engine/Guard.h"
#include "engine/Log.h"

namespace engine {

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

// The placeholder is shown unmasked, even in password mode. Masking counts UTF-8 lead bytes, so a
// two-byte "é" becomes one dot.
std::string EditBox::getDisplayedText() const {
    if (text_.empty()) {
        return placeholder_;
    }
    if (inputFlag_ != InputFlag::Password) {
        return text_;
    }
    std::string masked;
    for (const char c : text_) {
        if (!utf8text::isContinuationByte(static_cast<unsigned char>(c))) {
            masked += "\u25CF";
        }
    }
    return masked;
}

// Replaces the old text rather than adding to it, and emits Changed even when the text stays the
// same.
void EditBox::typeText(const std::string& text, bool pressReturn) {
    if (!isEnabled()) {
        log(LogLevel::Warn, "EditBox: typing into a box that is not enabled is ignored");
        return;
    }
    // A handler may release the last outside reference to the box; this one keeps it alive for the
    // later events and member accesses.
    const Ptr keep = weak_from_this().lock();
    emit(EventType::Began);
    text_ = utf8text::cutToCharacters(text, maxLength_);
    emit(EventType::Changed);
    emit(EventType::Ended);
    if (pressReturn) {
        emit(EventType::Return);
    }
}

bool EditBox::isEditing() const {
    return focus_.held();
}

void EditBox::beginEditing() {
    if (isEditing() || !isEnabled() || !isRunning()) {
        return;
    }
    const Ptr keep = weak_from_this().lock();
    focus_.take(*this);
    emit(EventType::Began);
}

void EditBox::endEditing() {
    if (!isEditing()) {
        return;
    }
    const Ptr keep = weak_from_this().lock();
    focus_.drop(*this);
    emit(EventType::Ended);
}

void EditBox::insertText(const std::string& utf8) {
    if (!isEditing() || utf8.empty()) {
        return;
    }
    const std::string next = utf8text::cutToCharacters(text_ + utf8, maxLength_);
    // When the length limit cuts off everything that was added, nothing has changed and no event
    // goes out.
    if (next == text_) {
        return;
    }
    text_ = next;
    emit(EventType::Changed);
}

void EditBox::editKey(EditKey key) {
    if (!isEditing()) {
        return;
    }
    const Ptr keep = weak_from_this().lock();
    // Ended comes before Return. Any key other than Enter erases the last character, and Changed
    // is sent only if there was one to erase.
    if (key == EditKey::Enter) {
        endEditing();
        emit(EventType::Return);
        return;
    }
    if (utf8text::eraseLastCharacter(text_)) {
        emit(EventType::Changed);
    }
}

void EditBox::setEnabled(bool enabled) {
    Widget::setEnabled(enabled);
    // Runs after the base call, so an Ended handler already sees the box disabled.
    if (!enabled) {
        endEditing();
    }
}

void EditBox::onReleasedInside() {
    Widget::onReleasedInside();
    beginEditing();
}

void EditBox::onExit() {
    // Drops the focus directly instead of through endEditing, so leaving the scene emits no Ended.
    focus_.drop(*this);
    Widget::onExit();
}

void EditBox::emit(EventType type) {
    if (callback_) {
        // The handler may set a new callback while it runs; calling a copy keeps the running
        // function from being destroyed under it.
        const Callback callback = callback_;
        guarded("edit box handler", [&] { callback(type, this); });
    }
}

// Copies text and appearance, but not callback_ or focus_: the copy is not being edited, and its
// handler is not set here. A new setting must be added to this list to survive cloning.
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

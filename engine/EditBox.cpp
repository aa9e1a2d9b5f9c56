#include "engine/EditBox.h"

#include "engine/Director.h"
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

bool EditBox::isEditing() const {
    return outsideWatcher_ != nullptr;
}

void EditBox::beginEditing() {
    if (isEditing() || !isEnabled() || !isRunning()) {
        return;
    }
    EventDispatcher& dispatcher = Director::getInstance().getEventDispatcher();
    if (auto* other = dynamic_cast<EditBox*>(dispatcher.getTextFocus()); other && other != this) {
        other->endEditing();
    }
    const Ptr keep = weak_from_this().lock();
    auto watcher = EventListenerTouchOneByOne::create();
    watcher->onTouchBegan = [weak = std::weak_ptr<Node>(keep)](const Touch& touch) {
        if (auto node = weak.lock()) {
            auto* box = static_cast<EditBox*>(node.get());
            if (box->isEditing() && !box->hitTestWidget(touch.getLocation())) {
                box->endEditing();
            }
        }
        return false; // it only watches
    };
    // Ahead of every node, so it sees touches that widgets swallow.
    dispatcher.addEventListenerWithFixedPriority(watcher, -1000000);
    outsideWatcher_ = watcher;
    dispatcher.setTextFocus(this);
    emit(EventType::Began);
}

void EditBox::dropFocus() {
    if (!outsideWatcher_) {
        return;
    }
    EventDispatcher& dispatcher = Director::getInstance().getEventDispatcher();
    dispatcher.removeEventListener(outsideWatcher_);
    outsideWatcher_ = nullptr;
    if (dispatcher.getTextFocus() == this) {
        dispatcher.setTextFocus(nullptr);
    }
}

void EditBox::endEditing() {
    if (!isEditing()) {
        return;
    }
    const Ptr keep = weak_from_this().lock();
    dropFocus();
    emit(EventType::Ended);
}

void EditBox::insertText(const std::string& utf8) {
    if (!isEditing() || utf8.empty()) {
        return;
    }
    const std::string next = cutToCharacters(text_ + utf8, maxLength_);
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
    if (key == EditKey::Enter) {
        endEditing();
        emit(EventType::Return);
        return;
    }
    if (text_.empty()) {
        return;
    }
    size_t end = text_.size() - 1;
    while (end > 0 && isContinuationByte(static_cast<unsigned char>(text_[end]))) {
        --end;
    }
    text_.erase(end);
    emit(EventType::Changed);
}

void EditBox::setEnabled(bool enabled) {
    Widget::setEnabled(enabled);
    if (!enabled) {
        endEditing();
    }
}

void EditBox::onReleasedInside() {
    Widget::onReleasedInside();
    beginEditing();
}

void EditBox::onExit() {
    dropFocus();
    Widget::onExit();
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

/*
 * Provides UTF-8 helpers that cut only at character starts, and the handover of text focus between
 * edit boxes. take ends another box's editing, installs a touch watcher that ends editing on a
 * touch outside the box, and registers the box; drop undoes this. A set watcher_ also marks the
 * focus as taken, so repeated calls do nothing.
 */
#include "engine/TextEditing.h"

#include "engine/Director.h"
#include "engine/Widget.h"

namespace engine {

namespace utf8text {

bool isContinuationByte(unsigned char c) {
    // Continuation bytes have the top bits 10.
    return (c & 0xC0) == 0x80;
}

std::string cutToCharacters(const std::string& text, int count) {
    if (count <= 0) {
        return text;
    }
    int seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Cuts at the start of character number count, from zero. "aéb" with count 2 is cut at
        // byte 3, leaving "aé".
        if (!isContinuationByte(static_cast<unsigned char>(text[i])) && seen++ == count) {
            return text.substr(0, i);
        }
    }
    return text;
}

bool eraseLastCharacter(std::string& text) {
    if (text.empty()) {
        return false;
    }
    size_t end = text.size() - 1;
    // Steps back to the character's lead byte, stopping at the start even in malformed text.
    while (end > 0 && isContinuationByte(static_cast<unsigned char>(text[end]))) {
        --end;
    }
    text.erase(end);
    return true;
}

} // namespace utf8text

void TextEditFocus::take(Widget& box) {
    if (watcher_) {
        return;
    }
    EventDispatcher& dispatcher = Director::getInstance().getEventDispatcher();
    if (Node* focus = dispatcher.getTextFocus(); focus && focus != &box) {
        if (auto* other = dynamic_cast<TextInputTarget*>(focus)) {
            other->endEditing();
        }
    }
    auto watcher = EventListenerTouchOneByOne::create();
    // The weak reference keeps the listener from extending the box's life.
    watcher->onTouchBegan = [weak = box.weak_from_this()](const Touch& touch) {
        if (auto node = weak.lock()) {
            auto* widget = static_cast<Widget*>(node.get());
            if (!widget->hitTestWidget(touch.getLocation())) {
                if (auto* target = dynamic_cast<TextInputTarget*>(widget)) {
                    target->endEditing();
                }
            }
        }
        return false; // it only watches
    };
    dispatcher.addEventListenerWithFixedPriority(watcher, -1000000);
    watcher_ = watcher;
    dispatcher.setTextFocus(&box);
}

void TextEditFocus::drop(const Widget& box) {
    if (!watcher_) {
        return;
    }
    EventDispatcher& dispatcher = Director::getInstance().getEventDispatcher();
    dispatcher.removeEventListener(watcher_);
    watcher_ = nullptr;
    // Another box may hold the focus by now, and its registration must stay.
    if (dispatcher.getTextFocus() == &box) {
        dispatcher.setTextFocus(nullptr);
    }
}

} // namespace engine

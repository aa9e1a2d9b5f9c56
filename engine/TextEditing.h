#pragma once

#include <memory>
#include <string>

namespace engine {

class EventListenerTouchOneByOne;
class Widget;

// UTF-8 texts counted in characters (bytes of a broken sequence count as characters).
namespace utf8text {
bool isContinuationByte(unsigned char c);
// The first `count` characters of `text`; `count` 0 or less: all of it.
std::string cutToCharacters(const std::string& text, int count);
// Takes the last character off `text`; false when it was empty.
bool eraseLastCharacter(std::string& text);
} // namespace utf8text

// The keyboard focus of a text box while it is edited: the event dispatcher's text focus, and a
// listener ahead of every node that ends the editing when a touch begins outside the box (it sees
// touches that widgets swallow). One box edits at a time: taking the focus ends the editing of the
// box that had it.
class TextEditFocus {
public:
    bool held() const { return watcher_ != nullptr; }
    // `box` is a TextInputTarget; a touch that begins outside it calls its endEditing().
    void take(Widget& box);
    // Lets the focus go without ending anything else.
    void drop(const Widget& box);

private:
    std::shared_ptr<EventListenerTouchOneByOne> watcher_;
};

} // namespace engine

#pragma once

// What the hall's feature screens do with the widgets of their layouts: the common press behaviour of
// their buttons, edit boxes put in place of layout text fields, and the texts of labels.

#include <functional>
#include <memory>
#include <string>

namespace engine {
class EditBox;
class Node;
} // namespace engine

namespace client::ScreenWidgets {

// The common press behaviour: the button shrinks to btscale of yl while pressed; a release scales it
// back, plays the click sound and runs the action; a cancelled press only scales it back. Nothing for a
// node that is no widget.
void pressButton(const std::shared_ptr<engine::Node>& button, std::function<void()> action);

// A button that acts on release only, without scaling: the click sound (when asked), then the action.
void releaseButton(const std::shared_ptr<engine::Node>& button, std::function<void()> action,
                   bool clickSound = true);

struct EditOptions {
    int maxLength = 0;
    bool password = false;
    std::string placeholder;
    bool numeric = false;
    // The font size of the text and the placeholder; 0 takes the field's.
    float fontSize = 0;
};

// Replaces a layout text field by a single-line edit box with its name, size, anchor, position, z-order
// and font size in its parent. Null when there is no field or it has no parent.
std::shared_ptr<engine::EditBox> editBoxInPlaceOf(const std::shared_ptr<engine::Node>& field,
                                                  const EditOptions& options);

// The text of a Text, Label or TextAtlas node ("" for any other node or none); setText writes it.
std::string textOf(const std::shared_ptr<engine::Node>& node);
void setText(const std::shared_ptr<engine::Node>& node, const std::string& text);

// The direct child of that name, or null (also for no parent).
std::shared_ptr<engine::Node> child(const std::shared_ptr<engine::Node>& parent, const std::string& name);

// Shows or hides a node that may be missing.
void show(const std::shared_ptr<engine::Node>& node, bool visible);

} // namespace client::ScreenWidgets

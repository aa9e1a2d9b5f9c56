#pragma once

// Small helpers the hall's feature screens share: their press-scaled buttons, lookups through the
// layout's names, texts of labels, and the edit boxes that take the place of a layout's text fields.

#include "engine/EditBox.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace engine {
class LayerColor;
class Node;
class Widget;
} // namespace engine

namespace client::plaza {

enum class Click { Sound, Silent };

// The button scales to btscale of yl (0.96) while pressed and back to 1 when the touch ends or is
// cancelled; on a release inside it plays the click sound (unless Silent) and then acts. Nothing for a
// node that is no widget.
void onPress(const std::shared_ptr<engine::Node>& node, std::function<void(engine::Widget* sender)> act,
             Click click = Click::Sound);

// A button that acts on a release only, without scaling: the click sound (unless Silent), then the act.
void onRelease(const std::shared_ptr<engine::Node>& node, std::function<void(engine::Widget* sender)> act,
               Click click = Click::Sound);

// The node reached by the names one parent at a time (direct children only); null when one is missing.
std::shared_ptr<engine::Node> child(const std::shared_ptr<engine::Node>& node,
                                    std::initializer_list<const char*> names);

// The text of a Text, Label, TextAtlas or Button title; setText writes it. Nothing for other nodes.
void setText(const std::shared_ptr<engine::Node>& node, const std::string& text);
std::string textOf(const std::shared_ptr<engine::Node>& node);

// Makes the layer the popups' shade: black at the alpha, of the design size 1334 x 750.
void dim(engine::LayerColor& layer, uint8_t alpha);

// Shows or hides the node when there is one.
void show(const std::shared_ptr<engine::Node>& node, bool visible);
// Enables or disables the widget when there is one.
void enable(const std::shared_ptr<engine::Node>& node, bool enabled);

// What an edit box that replaces a layout text field takes.
struct EditSpec {
    int maxLength = 0;
    engine::EditBox::InputMode mode = engine::EditBox::InputMode::SingleLine;
    engine::EditBox::InputFlag flag = engine::EditBox::InputFlag::Plain;
    std::string placeholder;
    float fontSize = 0; // 0: the field's own
};

// An edit box of the text field's size, position, anchor and font size in the field's place under the
// same parent (the field is removed), with the spec; null when there is no field.
std::shared_ptr<engine::EditBox> replaceTextField(const std::shared_ptr<engine::Node>& field,
                                                  const EditSpec& spec);

} // namespace client::plaza

/*
 * Free helpers that wire buttons, look up nodes, read and write texts, and swap a layout's text
 * field for an edit box. They keep no state of their own. The button, text and enable helpers take
 * a plain node and find out by a dynamic cast what it really is, so a null or unsuitable node
 * makes the call do nothing or return an empty text. The result of child can therefore go straight
 * into setText, show or onPress without a check in between.
 */
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"

#include "client/external/ExternalFunSound.h"
#include "client/plaza/models/yl.h"
#include "engine/Button.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "engine/Text.h"
#include "engine/TextAtlas.h"
#include "engine/TextField.h"
#include "engine/Widget.h"

namespace client::plaza {

void onPress(const std::shared_ptr<engine::Node>& node, std::function<void(engine::Widget* sender)> act,
             Click click) {
    // A null node also casts to null, so this one check covers both a missing node and a node of
    // another type.
    auto widget = std::dynamic_pointer_cast<engine::Widget>(node);
    if (!widget) {
        return;
    }
    // The action moves into the listener, and what it captures lives as long as the listener does.
    // An action should hold the button's screen weakly, or the two can keep each other alive.
    widget->addTouchEventListener(
        [act = std::move(act), click](engine::Widget* sender, engine::Widget::TouchEventType type) {
            using Type = engine::Widget::TouchEventType;
            switch (type) {
            case Type::Began:
                sender->setScale(static_cast<float>(YL::btscale));
                break;
            case Type::Moved:
                break;
            case Type::Canceled:
                sender->setScale(1);
                break;
            case Type::Ended:
                // The scale is restored before the action runs, because the action may remove the
                // button; the sender is not touched after it.
                sender->setScale(1);
                if (click == Click::Sound) {
                    ExternalFun::playClickEffect();
                }
                // An empty function is allowed here; calling one would throw
                // std::bad_function_call.
                if (act) {
                    act(sender);
                }
                break;
            }
        });
}

void onRelease(const std::shared_ptr<engine::Node>& node, std::function<void(engine::Widget* sender)> act,
               Click click) {
    auto widget = std::dynamic_pointer_cast<engine::Widget>(node);
    if (!widget) {
        return;
    }
    widget->addTouchEventListener(
        [act = std::move(act), click](engine::Widget* sender, engine::Widget::TouchEventType type) {
            if (type != engine::Widget::TouchEventType::Ended) {
                return;
            }
            if (click == Click::Sound) {
                ExternalFun::playClickEffect();
            }
            if (act) {
                act(sender);
            }
        });
}

std::shared_ptr<engine::Node> child(const std::shared_ptr<engine::Node>& node,
                                    std::initializer_list<const char*> names) {
    std::shared_ptr<engine::Node> at = node;
    for (const char* name : names) {
        // Tested at the start of each step, so a null starting node and a name that was not found
        // both end the walk; a miss on the last name is returned as null below. With no names the
        // node itself comes back.
        if (!at) {
            return nullptr;
        }
        at = at->getChildByName(name);
    }
    return at;
}

void setText(const std::shared_ptr<engine::Node>& node, const std::string& text) {
    if (auto t = std::dynamic_pointer_cast<engine::Text>(node)) {
        t->setString(text);
    } else if (auto a = std::dynamic_pointer_cast<engine::TextAtlas>(node)) {
        a->setString(text);
    } else if (auto l = std::dynamic_pointer_cast<engine::Label>(node)) {
        l->setString(text);
    } else if (auto b = std::dynamic_pointer_cast<engine::Button>(node)) {
        b->setTitleText(text);
    }
}

std::string textOf(const std::shared_ptr<engine::Node>& node) {
    if (auto t = std::dynamic_pointer_cast<engine::Text>(node)) {
        return t->getString();
    }
    if (auto a = std::dynamic_pointer_cast<engine::TextAtlas>(node)) {
        return a->getString();
    }
    if (auto l = std::dynamic_pointer_cast<engine::Label>(node)) {
        return l->getString();
    }
    if (auto b = std::dynamic_pointer_cast<engine::Button>(node)) {
        return b->getTitleText();
    }
    // A node of another type and a label with no text both give an empty string, so a caller
    // cannot tell them apart.
    return {};
}

void dim(engine::LayerColor& layer, uint8_t alpha) {
    layer.setContentSize({1334, 750});
    layer.setColor({0, 0, 0});
    layer.setOpacity(alpha);
}

void show(const std::shared_ptr<engine::Node>& node, bool visible) {
    if (node) {
        node->setVisible(visible);
    }
}

void enable(const std::shared_ptr<engine::Node>& node, bool enabled) {
    if (auto widget = std::dynamic_pointer_cast<engine::Widget>(node)) {
        widget->setEnabled(enabled);
    }
}

std::shared_ptr<engine::EditBox> replaceTextField(const std::shared_ptr<engine::Node>& field,
                                                  const EditSpec& spec) {
    if (!field || !field->getParent()) {
        return nullptr;
    }
    auto box = engine::EditBox::create(field->getContentSize());
    // The box takes over the name, so later lookups by name find it where the field was.
    box->setName(field->getName());
    box->setPosition(field->getPosition());
    box->setAnchorPoint(field->getAnchorPoint());
    float fontSize = spec.fontSize;
    if (fontSize <= 0) {
        auto text = std::dynamic_pointer_cast<engine::TextField>(field);
        // A node that is not a TextField has no font size to read here, so 24 is used.
        fontSize = text ? text->getFontSize() : 24;
    }
    box->setFontSize(fontSize);
    box->setPlaceholderFontSize(fontSize);
    box->setPlaceHolder(spec.placeholder);
    box->setMaxLength(spec.maxLength);
    box->setInputMode(spec.mode);
    box->setInputFlag(spec.flag);
    // Parent and z-order are read before the removal, since a removed field no longer has a parent
    // to put the box under.
    auto* parent = field->getParent();
    const int z = field->getLocalZOrder();
    field->removeFromParent();
    parent->addChild(box, z);
    return box;
}

} // namespace client::plaza

/*
 * Wires layout nodes to behaviour by casting each generic node to the widget type it needs, and
 * quietly does nothing when the cast fails, so a screen can pass on a looked-up node without
 * testing it first. No state is kept here: a button's action lives in the touch listener set on
 * the widget, and an edit box belongs to the parent of the field it replaces. Screens can chain
 * the calls, feeding the result of child into pressButton, setText or show.
 */
#include "client/external/ScreenWidgets.h"

#include "client/external/ExternalFunSound.h"
#include "client/plaza/models/yl.h"
#include "engine/EditBox.h"
#include "engine/Label.h"
#include "engine/Text.h"
#include "engine/TextAtlas.h"
#include "engine/TextField.h"
#include "engine/Widget.h"

namespace client::ScreenWidgets {

void pressButton(const std::shared_ptr<engine::Node>& button, std::function<void()> action) {
    auto widget = std::dynamic_pointer_cast<engine::Widget>(button);
    if (!widget) {
        return;
    }
    widget->addTouchEventListener(
        [action = std::move(action)](engine::Widget* sender, engine::Widget::TouchEventType type) {
            using Type = engine::Widget::TouchEventType;
            // The scales are absolute, not relative to the layout, so a button handled here rests
            // at scale 1 after its first press.
            if (type == Type::Began) {
                sender->setScale(static_cast<float>(YL::btscale));
            } else if (type == Type::Canceled) {
                sender->setScale(1);
            } else if (type == Type::Ended) {
                // Scale and sound come before the action, so sender is not used again once the
                // action has run and may have changed the screen.
                sender->setScale(1);
                ExternalFun::playClickEffect();
                if (action) {
                    action();
                }
            }
        });
}

void releaseButton(const std::shared_ptr<engine::Node>& button, std::function<void()> action, bool clickSound) {
    auto widget = std::dynamic_pointer_cast<engine::Widget>(button);
    if (!widget) {
        return;
    }
    widget->addTouchEventListener([action = std::move(action), clickSound](engine::Widget*,
                                                                          engine::Widget::TouchEventType type) {
        if (type != engine::Widget::TouchEventType::Ended) {
            return;
        }
        if (clickSound) {
            ExternalFun::playClickEffect();
        }
        // An empty action is allowed: the button still clicks, but nothing is called.
        if (action) {
            action();
        }
    });
}

std::shared_ptr<engine::EditBox> editBoxInPlaceOf(const std::shared_ptr<engine::Node>& field,
                                                  const EditOptions& options) {
    if (!field || !field->getParent()) {
        return nullptr;
    }
    auto box = engine::EditBox::create(field->getContentSize());
    box->setAnchorPoint(field->getAnchorPoint());
    box->setPosition(field->getPosition());
    box->setName(field->getName());
    float fontSize = options.fontSize;
    // A positive size in the options wins; only otherwise is the size taken from the old field,
    // and only when that is a TextField.
    if (auto text = std::dynamic_pointer_cast<engine::TextField>(field); text && fontSize <= 0) {
        fontSize = text->getFontSize();
    }
    // With no size from either source the edit box keeps its own default font size.
    if (fontSize > 0) {
        box->setFontSize(fontSize);
        box->setPlaceholderFontSize(fontSize);
    }
    box->setMaxLength(options.maxLength);
    box->setInputFlag(options.password ? engine::EditBox::InputFlag::Password : engine::EditBox::InputFlag::Plain);
    box->setPlaceHolder(options.placeholder);
    box->setInputMode(options.numeric ? engine::EditBox::InputMode::Numeric
                                      : engine::EditBox::InputMode::SingleLine);
    // Parent and z-order are read before the removal, because a removed field no longer has a
    // parent to put the box into.
    auto* parent = field->getParent();
    const int z = field->getLocalZOrder();
    field->removeFromParent();
    parent->addChild(box, z);
    return box;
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
    return {};
}

void setText(const std::shared_ptr<engine::Node>& node, const std::string& text) {
    if (auto t = std::dynamic_pointer_cast<engine::Text>(node)) {
        t->setString(text);
    } else if (auto a = std::dynamic_pointer_cast<engine::TextAtlas>(node)) {
        a->setString(text);
    } else if (auto l = std::dynamic_pointer_cast<engine::Label>(node)) {
        l->setString(text);
    }
}

std::shared_ptr<engine::Node> child(const std::shared_ptr<engine::Node>& parent, const std::string& name) {
    return parent ? parent->getChildByName(name) : nullptr;
}

void show(const std::shared_ptr<engine::Node>& node, bool visible) {
    if (node) {
        node->setVisible(visible);
    }
}

} // namespace client::ScreenWidgets

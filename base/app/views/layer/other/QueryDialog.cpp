/*
 * Assembles a question dialog from sprites, buttons and a label, and turns presses and outside
 * touches into one callback. The factory stores the options, registers the touch listener, builds
 * the chosen layout and starts the pop-in. Buttons report their tag to onButtonClickedEvent, while
 * the listener compares touches with the background. Paths that close the dialog call dismiss
 * before they answer, so _dismiss already blocks further input while the caller's code runs. The
 * node itself leaves its parent shortly afterwards through a delayed action.
 */
#include "base/app/views/layer/other/QueryDialog.h"

#include "base/BaseResources.h"
#include "base/app/models/AppDF.h"
#include "base/external/ExternalFun.h"
#include "base/external/ExternalFunLayout.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Sprite.h"

namespace base {
namespace {

// The handler lives in a function-local static, built on first use, so it can be installed at any
// point of start-up. One handler serves all dialogs, and setting another replaces it.
QueryDialog::ClientButtonHandler& clientButtonHandler() {
    static QueryDialog::ClientButtonHandler handler;
    return handler;
}

// The launcher's own folder ("base/res/" once the launcher scene has set it).
std::string basePath(const std::string& name) {
    return appdf().addbasepath.value_or("") + name;
}

} // namespace

void QueryDialog::setClientButtonHandler(ClientButtonHandler handler) {
    clientButtonHandler() = std::move(handler);
}

std::shared_ptr<QueryDialog> QueryDialog::create(const std::string& message, Callback callback, bool payMode,
                                                 int /*mode*/, bool downloadMode, PackageCopy copy) {
    auto dialog = std::make_shared<QueryDialog>();
    // The copy must be set before build, which picks images and the message box by it.
    dialog->copy_ = copy;
    dialog->_callback = std::move(callback);
    dialog->_canTouchOutside = true;
    dialog->setContentSize({1334, 750});
    dialog->installTouchHandler();
    dialog->build(message, payMode, downloadMode);
    dialog->_dismiss = false;
    // Placed over the design area and scaled about its centre, so that the pop-in grows from the middle.
    dialog->setAnchorPoint({0.5f, 0.5f});
    // Half of the 1334 by 750 content size, which with the centre anchor covers the design area
    // exactly.
    dialog->setPosition(667, 375);
    playOpenLayerAnimation(dialog);
    return dialog;
}

// An empty pressed name reuses the normal image for both states. The tag is what the click handler
// later switches on, so it decides the button's action; the name does not.
std::shared_ptr<engine::Button> QueryDialog::addButton(const std::string& normal, const std::string& pressed,
                                                       float x, float y, int tag) {
    auto button = engine::Button::create(normal, pressed.empty() ? normal : pressed);
    button->setPosition(x, y);
    button->setTag(tag);
    // Named by what they do, so that an input script can press them.
    switch (tag) {
    case BT_CONFIRM:
        button->setName("btn_confirm");
        break;
    case BT_CANCEL:
        button->setName("btn_cancel");
        break;
    case BT_DOWNLOAD:
        button->setName("btn_download");
        break;
    default:
        break;
    }
    // The button is a child of the dialog, so a strong pointer in its listener would form a cycle
    // and keep both alive.
    std::weak_ptr<QueryDialog> weak = std::static_pointer_cast<QueryDialog>(shared_from_this());
    button->addTouchEventListener([weak](engine::Widget* sender, engine::Widget::TouchEventType type) {
        // Only a completed press counts; the other touch phases are ignored.
        if (type != engine::Widget::TouchEventType::Ended) {
            return;
        }
        if (auto self = weak.lock()) {
            self->onButtonClickedEvent(sender->getTag(), sender);
        }
    });
    addChild(button);
    return button;
}

void QueryDialog::build(const std::string& message, bool payMode, bool downloadMode) {
    const auto& res = BaseResources();
    const bool client = copy_ == PackageCopy::Client;
    engine::Vec2 messageAt{client ? 667.0f : 677.0f, 430};
    if (payMode) {
        auto bg = engine::Sprite::create(client ? "client/res/popView/topaytipsbg.png" : res.si_topaytipsbg);
        bg->setPosition(667, 375);
        // The tag lets the touch listener find the background again and measure touches against
        // it. A layout without this child would not close on an outside touch.
        addChild(bg, 0, DG_QUERY_EXIT);
        addButton(res.si_dailix, "", 987, 560, BT_CANCEL);
        addButton(res.si_gopay, "", 667, 280, BT_CONFIRM);
        messageAt.y = 420;
    } else {
        auto bg = engine::Sprite::create(res.si_tipsbg);
        bg->setPosition(667, 375);
        addChild(bg, 0, DG_QUERY_EXIT);
        addButton(res.si_dailix, "", 972, 545, BT_CANCEL);
        // Only this branch sets surebtn; in the pay layout it stays null.
        surebtn = addButton(client ? basePath(res.si_surebtn11) : res.si_surebtn11, "", 667, 290, BT_CONFIRM);
        if (downloadMode) {
            // The plain confirm button is hidden rather than left out, so surebtn still points to
            // a button. The two visible ones sit 160 to either side of its x: 667 + 160 = 827 and
            // 667 - 160 = 507.
            surebtn->setVisible(false);
            addButton(basePath(res.si_surebtn1), basePath(res.si_surebtn2), 827, 290, BT_CONFIRM);
            addButton(basePath(res.si_downbtn1), basePath(res.si_downbtn2), 507, 290, BT_DOWNLOAD);
        }
    }
    auto label =
        engine::Label::createWithSystemFont(message, "Arial", DEF_TEXT_SIZE, {client ? 580.0f : 600.0f, 180},
                                            engine::TextHAlignment::Center, engine::TextVAlignment::Center);
    label->setTextColor({192, 149, 115, 255});
    label->setPosition(messageAt);
    addChild(label);
}

void QueryDialog::installTouchHandler() {
    listener_ = engine::EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    std::weak_ptr<QueryDialog> weak = std::static_pointer_cast<QueryDialog>(shared_from_this());
    listener_->onTouchBegan = [weak](const engine::Touch& touch) {
        auto self = weak.lock();
        if (!self) {
            return false;
        }
        if (self->_canTouchOutside && !self->_dismiss) {
            auto bg = self->getChildByTag(DG_QUERY_EXIT);
            // The background's bounding box is in the dialog's coordinates, so the touch is
            // converted to them first; the dialog is scaled during the pop-in.
            const engine::Vec2 local = self->convertToNodeSpace(touch.getLocation());
            if (bg && !bg->getBoundingBox().containsPoint(local)) {
                self->dismiss();
                if (self->_callback) {
                    self->_callback(false, std::nullopt);
                }
            }
        }
        // The touch is claimed whether or not it closed the dialog, so nothing underneath reacts
        // to it, even during the short wait before removal.
        return true;
    };
    engine::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_,
                                                                                                this);
}

// Resetting the pointer makes a repeated call harmless, as the second one finds no listener to
// remove.
void QueryDialog::dropTouchHandler() {
    if (listener_) {
        engine::Director::getInstance().getEventDispatcher().removeEventListener(listener_);
        listener_.reset();
    }
}

void QueryDialog::onExitTransitionStart() {
    dropTouchHandler();
}

std::shared_ptr<QueryDialog> QueryDialog::setCanTouchOutside(bool can) {
    _canTouchOutside = can;
    return std::static_pointer_cast<QueryDialog>(shared_from_this());
}

void QueryDialog::onButtonClickedEvent(int tag, engine::Widget* /*button*/) {
    if (_dismiss) {
        return;
    }
    // The dialog may be released by its answer; keep it until the handler is done.
    auto self = std::static_pointer_cast<QueryDialog>(shared_from_this());
    switch (tag) {
    case BT_CONFIRM:
        dismiss();
        if (_callback) {
            _callback(true, std::nullopt);
        }
        break;
    case BT_CANCEL:
        dismiss();
        if (_callback) {
            _callback(false, std::nullopt);
        }
        break;
    // There is no dismiss here, so the button can be pressed again and the dialog can still be
    // confirmed or cancelled.
    case BT_DOWNLOAD:
        if (_callback) {
            _callback(false, BT_DOWNLOAD);
        }
        break;
    case BT_GETFREE:
    case BT_ZHUCE:
        dismiss();
        if (clientButtonHandler()) {
            clientButtonHandler()(*this, tag);
        }
        break;
    default:
        break;
    }
}

void QueryDialog::dismiss() {
    _dismiss = true;
    // This must come before the removal is scheduled: the delay is itself an action on this node
    // and would be stopped too. It also ends a pop-in still running. A second dismiss cancels the
    // pending removal and starts the 0.02 s anew.
    stopAllActions();
    std::weak_ptr<engine::Node> weak = shared_from_this();
    performWithDelay(
        shared_from_this(),
        [weak] {
            if (auto self = weak.lock()) {
                self->removeFromParent();
            }
        },
        0.02);
}

} // namespace base

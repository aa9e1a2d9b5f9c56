/*
 * Builds a registration form from a root layout plus edit boxes and a tick box made in code, and
 * turns its button releases into calls on the logon scene. Each layout button carries a tag, and
 * one shared touch handler passes that tag to onButtonClickedEvent, which reads the boxes and
 * hands their text on. The form does no registering itself: it finds the scene through the node
 * tree at the moment of a click, so it must already be attached by then. Agreement state lives in
 * both bAgreement and the tick box, and the two are updated together.
 */
#include "client/plaza/views/layer/logon/RegisterView.h"

#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunLayout.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/LogonScene.h"
#include "engine/AudioEngine.h"
#include "engine/Button.h"
#include "engine/CheckBox.h"
#include "engine/EditBox.h"

#include <algorithm>

namespace client {
namespace {

constexpr float kFontSize = 24;
constexpr engine::Size kBoxSize{490, 64};

// Takes its argument by value, so the caller's text stays as typed. Only the space character goes:
// "138 00" becomes "13800", while a tab would stay.
std::string withoutBlanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// The boxes are null until build has run; a null box reads as empty text.
std::string textOf(const std::shared_ptr<engine::EditBox>& box) {
    return box ? box->getText() : std::string();
}

} // namespace

std::shared_ptr<RegisterView> RegisterView::create() {
    auto view = std::make_shared<RegisterView>();
    view->setContentSize({1334, 750});
    // This has to follow make_shared: build calls shared_from_this, which needs an owning
    // shared_ptr and would throw from inside a constructor.
    view->build();
    return view;
}

void RegisterView::build() {
    if (GlobalUserItem().bSoundAble) {
        engine::AudioEngine::getInstance().playEffect("sound/bindaccount.mp3");
    }
    // When the layout gives no node, the boxes and the tick are added to the view itself and the
    // button loop finds nothing to wire.
    m_csbNode = ExternalFun::loadRootCSB(kLayoutFile, this).node;
    const std::pair<const char*, int> buttons[] = {
        {"closebt", BT_RETURN}, {"Button_1_0", BT_REGISTER}, {"Button_1", BT_CODE}};
    for (const auto& [name, tag] : buttons) {
        auto button = m_csbNode ? m_csbNode->getChildByName<engine::Button>(name) : nullptr;
        if (!button) {
            continue;
        }
        button->setTag(tag);
        // The button hangs below this view, so a strong pointer in its listener would form a cycle
        // and keep the view alive; the weak one also makes a late touch harmless.
        std::weak_ptr<RegisterView> weak = std::static_pointer_cast<RegisterView>(shared_from_this());
        button->addTouchEventListener([weak](engine::Widget* sender, engine::Widget::TouchEventType type) {
            auto self = weak.lock();
            if (self && type == engine::Widget::TouchEventType::Ended) {
                self->onButtonClickedEvent(sender->getTag());
            }
        });
    }
    edit_Account = addEditBox(667, 470, 31, false, "请输入手机号");
    edit_RePassword = addEditBox(667, 400, 26, true, "Input Password");
    edit_Password = addEditBox(600, 330, 26, true, "请输入验证码");
    edit_Spreader = addEditBox(667, 260, 10, false, "Spreader ID");
    if (edit_Spreader) {
        // Must come after addEditBox, which sets SingleLine on every box it makes.
        edit_Spreader->setInputMode(engine::EditBox::InputMode::Numeric);
    }

    cbt_Agreement = engine::CheckBox::create("Logon/check_bg.png", "Logon/check_tick.png");
    cbt_Agreement->setTag(CBT_AGREEMENT);
    cbt_Agreement->setPosition(480, 200);
    cbt_Agreement->setSelected(bAgreement);
    std::weak_ptr<RegisterView> weak = std::static_pointer_cast<RegisterView>(shared_from_this());
    cbt_Agreement->addEventListener([weak](engine::CheckBox*, engine::CheckBox::EventType type) {
        if (auto self = weak.lock()) {
            // Carries a user's tap into bAgreement; setAgreement covers the other direction, from
            // code to the tick.
            self->bAgreement = type == engine::CheckBox::EventType::Selected;
        }
    });
    (m_csbNode ? m_csbNode.get() : static_cast<engine::Node*>(this))->addChild(cbt_Agreement);
}

std::shared_ptr<engine::EditBox> RegisterView::addEditBox(float x, float y, int maxLength, bool masked,
                                                          const std::string& placeholder) {
    auto box = engine::EditBox::create(kBoxSize, kInputBackground);
    box->setPosition(x, y);
    box->setFontSize(kFontSize);
    box->setPlaceholderFontSize(kFontSize);
    box->setMaxLength(maxLength);
    box->setInputMode(engine::EditBox::InputMode::SingleLine);
    box->setInputFlag(masked ? engine::EditBox::InputFlag::Password : engine::EditBox::InputFlag::Plain);
    box->setPlaceHolder(placeholder);
    (m_csbNode ? m_csbNode.get() : static_cast<engine::Node*>(this))->addChild(box);
    return box;
}

// Expects exactly one layer between the form and the scene. Gives null while the form is detached
// or when the grandparent is of another type, so callers test the result before using it.
LogonScene* RegisterView::scene() const {
    auto* parent = getParent();
    return parent ? dynamic_cast<LogonScene*>(parent->getParent()) : nullptr;
}

bool RegisterView::isAccountText(const std::string& account) {
    if (account.empty()) {
        return false;
    }
    return std::all_of(account.begin(), account.end(), [](char c) {
        // Plain char may be signed, which would make bytes from 128 up negative and fail the last
        // range. Those bytes let multi-byte UTF-8 letters through.
        const auto b = static_cast<unsigned char>(c);
        return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' ||
               (b >= 128 && b <= 254);
    });
}

void RegisterView::setAgreement(bool on) {
    bAgreement = on;
    if (cbt_Agreement) {
        cbt_Agreement->setSelected(on);
    }
}

void RegisterView::onButtonClickedEvent(int tag) {
    auto* logon = scene();
    switch (tag) {
    case BT_RETURN:
        if (logon) {
            logon->onShowLogon();
        }
        break;
    case BT_AGREEMENT:
        if (logon) {
            logon->onShowService();
        }
        break;
    case BT_CODE:
        if (logon) {
            logon->onRequestRegisterCode(withoutBlanks(textOf(edit_Account)));
        }
        break;
    case BT_REGISTER: {
        const std::string account = textOf(edit_Account);
        // The check runs on the raw text, so an inner blank is refused here with the toast: "138
        // 00" fails, "13800" passes. The toast needs no scene and shows even when none is found.
        if (!isAccountText(account)) {
            showToast(this, yl().getLanguage("input_error_account"));
            return;
        }
        if (logon) {
            // The middle argument goes out exactly as typed, since removing blanks would change a
            // password that contains them.
            logon->onRegister(withoutBlanks(account), textOf(edit_RePassword),
                              withoutBlanks(textOf(edit_Password)));
        }
        break;
    }
    default:
        break;
    }
}

} // namespace client

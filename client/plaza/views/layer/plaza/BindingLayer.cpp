/*
 * Runs the popup that binds a mobile number to the player's account. A press reaches
 * onButtonClickedEvent through the button's tag, and from there either closes the popup, requests
 * a code or submits the form. Both server calls answer later through callbacks that hold the popup
 * weakly, so an answer that comes after it is gone does nothing to it. A code that was sent starts
 * a countdown on the shared scheduler, which has to be stopped when the popup leaves. A successful
 * binding writes the number and password into the global user record, saves it and has the hall
 * refresh.
 */
#include "client/plaza/views/layer/plaza/BindingLayer.h"

#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/Utils.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "engine/CheckBox.h"
#include "engine/Director.h"
#include "engine/EditBox.h"
#include "engine/Layout.h"
#include "engine/Widget.h"
#include "native/Digest.h"

#include <algorithm>

namespace client {
namespace {

// Removes the blank character only; tabs and other white space stay. "98765 43210" becomes
// "9876543210".
std::string withoutSpaces(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// A box that the layout did not provide reads as empty text, so submit can read its boxes without
// testing each one first.
std::string textOf(const std::shared_ptr<engine::EditBox>& box) {
    return box ? withoutSpaces(box->getText()) : std::string();
}

void tip(const char* key) {
    showToast(nullptr, yl().getLanguage(key));
}

engine::Scheduler& scheduler() {
    return engine::Director::getInstance().getScheduler();
}

} // namespace

// The hall and the variant are set before build, which reads both. The layout work is kept out of
// the constructor because build calls shared_from_this, which needs a shared_ptr that already owns
// the object.
BindingLayer::Ptr BindingLayer::create(const std::shared_ptr<HallScene>& hall, Variant variant,
                                       std::optional<bool> flag) {
    auto layer = std::make_shared<BindingLayer>();
    layer->_scene = hall;
    layer->variant = variant;
    if (!layer->build(flag)) {
        return nullptr;
    }
    return layer;
}

// The scheduler entry holds only a weak reference, so the popup can be destroyed while its
// countdown still runs. The entry is then removed here, without touching the button's text as
// disableCodeTimer would.
BindingLayer::~BindingLayer() {
    if (schedulerCode) {
        scheduler().unschedule(*schedulerCode);
    }
}

// Blanks are dropped before the test, so "98765 43210" passes, while "5987654321" fails on its
// first digit and "987654321" on its length. The size is compared first, which keeps digits[0]
// valid for empty input.
bool BindingLayer::isMobileNumber(const std::string& number) {
    const std::string digits = withoutSpaces(number);
    return digits.size() == 10 && digits[0] >= '6' && digits[0] <= '9' &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Finds the content node, swaps the layout's text fields for edit boxes and wires the buttons. It
// gives false only when the content node is missing, and create then returns null; buttons and
// password switches are tested before use, so a layout may lack them.
bool BindingLayer::build(std::optional<bool> flag) {
    const auto& layouts = base::appdf().csb_res;
    const bool gift = variant == Variant::Gift;
    std::shared_ptr<engine::Layout> holder;
    if (gift) {
        // The gift layout is loaded with this layer as its parent argument, whereas the plain one
        // comes back as a separate root, kept in holder and added near the end of build.
        auto root = ExternalFun::loadCSB(layouts.at("bindingPhoneLayer"), this);
        registerBg = root ? root->getChildByName("node_item") : nullptr;
    } else {
        auto loaded = ExternalFun::loadRootCSB(layouts.at("bandPhoneLayer"));
        holder = loaded.root;
        registerBg = loaded.node ? loaded.node->getChildByName("registerBg") : nullptr;
        if (registerBg) {
            ExternalFun::FixScaleUI(registerBg, true);
        }
    }
    if (!registerBg) {
        base::print{"BindingLayer: the layout has no content node"};
        return false;
    }
    registerBg->setVisible(true);
    ExternalFun::playOpenLayerAnimation(registerBg);

    using Mode = engine::EditBox::InputMode;
    using Flag = engine::EditBox::InputFlag;
    edit_Account = plaza::replaceTextField(registerBg->getChildByName("TextField_phone"),
                                           {LEN_MOBILE_PHONE - 1, Mode::PhoneNumber, Flag::Plain, "+91 Mobile"});
    edit_code = plaza::replaceTextField(registerBg->getChildByName("TextField_code"),
                                        {kCodeLength, Mode::Numeric, Flag::Plain, "Input Otp"});
    edit_pwd1 = plaza::replaceTextField(registerBg->getChildByName("TextField_pwd"),
                                        {kPasswordLength, Mode::SingleLine, Flag::Password, "Input Password"});
    std::weak_ptr<BindingLayer> weak = std::static_pointer_cast<BindingLayer>(shared_from_this());
    if (gift) {
        auto app = _scene.lock() ? _scene.lock()->myApp() : base::currentApp();
        // The hall's app is preferred and the current app stands in when there is no hall. Without
        // a configured reward the label is set to empty text.
        const auto reward = app ? json::text(app->serverConfig(), "bindMobileGrantGold") : std::nullopt;
        plaza::setText(registerBg->getChildByName("txtAtlas_gold"), reward.value_or(""));
        querenbt = registerBg->getChildByName("btn_submit");
        if (auto close = registerBg->getChildByName("btn_close")) {
            close->setTag(btn_exit);
        }
    } else {
        edit_pwd2 = plaza::replaceTextField(registerBg->getChildByName("TextField_repwd"),
                                            {kPasswordLength, Mode::SingleLine, Flag::Password, "Confirm Password"});
        querenbt = registerBg->getChildByName("Button_1_0");
        if (auto close = registerBg->getChildByName("closebt")) {
            close->setTag(btn_exit);
        }
        // Each switch shows its password box in plain text or masks it; the text stays.
        const auto wireSwitch = [](const std::shared_ptr<engine::Node>& node, std::shared_ptr<engine::EditBox> box) {
            auto check = std::dynamic_pointer_cast<engine::CheckBox>(node);
            if (!check || !box) {
                return;
            }
            // The switch starts selected while its box starts masked. The listener flips the box's
            // own flag and doesn't read the switch's state, so the two stay in step only as long
            // as they start out this way and change together.
            check->setSelected(true);
            // The listener holds the box weakly, so a switch does not keep its edit box alive.
            check->addEventListener([weakBox = std::weak_ptr<engine::EditBox>(box)](engine::CheckBox*,
                                                                                  engine::CheckBox::EventType) {
                if (auto b = weakBox.lock()) {
                    b->setInputFlag(b->getInputFlag() == engine::EditBox::InputFlag::Password
                                        ? engine::EditBox::InputFlag::Plain
                                        : engine::EditBox::InputFlag::Password);
                }
            });
        };
        wireSwitch(registerBg->getChildByName("checkBox_pwd"), edit_pwd1);
        wireSwitch(registerBg->getChildByName("checkBox_repwd"), edit_pwd2);
    }
    if (querenbt) {
        querenbt->setTag(btn_toregisiter);
    }
    yanzhenbtn = registerBg->getChildByName("btn_otp");
    if (yanzhenbtn) {
        yanzhenbtn->setTag(btn_sendcode);
    }
    const char* closeName = gift ? "btn_close" : "closebt";
    // The buttons share one handler that tells them apart by tag, so the tags must be set by the
    // time of a press. The handler holds the popup weakly: the popup owns these nodes, and a
    // strong reference would form a cycle that keeps it from being freed.
    for (const auto& button : {querenbt, yanzhenbtn, registerBg->getChildByName(closeName)}) {
        plaza::onPress(button, [weak](engine::Widget* sender) {
            if (auto self = weak.lock()) {
                self->onButtonClickedEvent(sender->getTag(), sender);
            }
        });
    }
    if (holder) {
        addChild(holder);
    }
    // The opening animation has been started above already; with the flag, the changeView branch
    // shows the node and plays it once more.
    if (flag.value_or(false)) {
        onButtonClickedEvent(changeView, nullptr);
    }
    return true;
}

void BindingLayer::onButtonClickedEvent(int tag, engine::Widget* /*button*/) {
    switch (tag) {
    case btn_exit:
        // The countdown is stopped before the layer leaves its parent, as that may drop the last
        // lasting reference to it.
        disableCodeTimer();
        removeFromParent();
        break;
    case btn_toregisiter:
        submit();
        break;
    case btn_sendcode:
        sendGetCode(edit_Account ? edit_Account->getText() : std::string());
        break;
    case changeView:
        registerBg->setVisible(true);
        ExternalFun::playOpenLayerAnimation(registerBg);
        break;
    default:
        break;
    }
}

// Checks the number locally, then requests a code for it without its blanks. The caller may pass
// raw box text.
void BindingLayer::sendGetCode(const std::string& number) {
    if (!isMobileNumber(number)) {
        tip("input_error_phone");
        return;
    }
    // Disabled before the request goes out, so a second press cannot ask for another code while
    // the first is pending. After a success the button stays disabled until codeTick reaches zero.
    plaza::enable(yanzhenbtn, false);
    std::weak_ptr<BindingLayer> weak = std::static_pointer_cast<BindingLayer>(shared_from_this());
    Utils::sendGetCode(withoutSpaces(number), 0, [weak](bool ok, const std::optional<std::string>& message) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (ok) {
            tip("code_send_sucess");
            // The time is set before the timer starts because codeTick subtracts first: the button
            // shows 60 at once, 59 after the first tick, and is released on the 60th.
            self->codeTime = kCodeSeconds;
            plaza::setText(plaza::child(self->yanzhenbtn, {"text"}), std::to_string(self->codeTime));
            self->isGettingCode = true;
            self->startCodeTimer();
            return;
        }
        if (message && !message->empty()) {
            plaza::enable(self->yanzhenbtn, true);
            showToast(nullptr, *message);
        }
    });
}

// Any running countdown is removed first, so at most one entry changes codeTime. Two of them would
// count down at double speed.
void BindingLayer::startCodeTimer() {
    if (schedulerCode) {
        scheduler().unschedule(*schedulerCode);
        schedulerCode.reset();
    }
    std::weak_ptr<BindingLayer> weak = std::static_pointer_cast<BindingLayer>(shared_from_this());
    // The callback must be able to remove its own entry, but the handle is known only once
    // schedule has returned. Both therefore share this heap copy, which starts as 0 and gets the
    // real handle by the assignment below.
    auto handle = std::make_shared<engine::ScheduleHandle>(0);
    *handle = scheduler().schedule(
        [weak, handle](double) {
            auto self = weak.lock();
            if (!self) {
                // The popup is gone: the entry goes with it.
                scheduler().unschedule(*handle);
                return;
            }
            self->codeTick();
        },
        1.0);
    schedulerCode = *handle;
}

// Runs once a second. With codeTime at 1 it drops to 0, the text briefly becomes "0", the button
// is enabled, and disableCodeTimer puts the "OTP" caption back and ends the entry.
void BindingLayer::codeTick() {
    --codeTime;
    if (isGettingCode) {
        plaza::setText(plaza::child(yanzhenbtn, {"text"}), std::to_string(codeTime));
    }
    if (codeTime <= 0) {
        isGettingCode = false;
        plaza::enable(yanzhenbtn, true);
        disableCodeTimer();
    }
}

// Can be called repeatedly: without a running countdown it returns at once and leaves the caption
// alone. The reset at the end is what makes a second call, or the destructor, skip a handle that
// is already removed.
void BindingLayer::disableCodeTimer() {
    if (!schedulerCode) {
        return;
    }
    plaza::setText(plaza::child(yanzhenbtn, {"text"}), "OTP");
    scheduler().unschedule(*schedulerCode);
    schedulerCode.reset();
}

// Checks the fields in a fixed order, number, code, password, and stops at the first failure with
// one tip. Nothing is stored or sent until all checks pass.
void BindingLayer::submit() {
    const std::string code = textOf(edit_code);
    const std::string number = textOf(edit_Account);
    const std::string password = textOf(edit_pwd1);
    if (!isMobileNumber(number)) {
        tip("input_error_phone");
        return;
    }
    if (code.empty()) {
        tip("input_error_code");
        return;
    }
    // Blanks are already stripped, so a password typed as blanks only also lands here; the boxes
    // are cleared to remove those unseen characters. The second box is null in the gift variant,
    // hence the test.
    if (password.empty()) {
        for (const auto& box : {edit_pwd1, edit_pwd2}) {
            if (box) {
                box->setText("");
            }
        }
        tip("input_error_pwd2");
        return;
    }
    // The length is counted without blanks, and 6 to 12 is accepted: "abc 123" counts as 6 and
    // passes, "abc 12" counts as 5 and fails.
    if (password.size() < 6 || password.size() > static_cast<size_t>(kPasswordLength)) {
        tip("input_error_pwd");
        return;
    }
    // Only the plain variant has a confirmation box. Both sides are compared without their blanks.
    if (variant == Variant::Plain && password != textOf(edit_pwd2)) {
        tip("input_error_pwd3");
        return;
    }
    // The checked values are kept here for onBound, because the player can still edit the boxes
    // while the request is under way.
    szAccount = number;
    szPassword = password;
    auto hall = _scene.lock();
    if (hall) {
        hall->showPopWait();
    }
    // The request carries 0 for an iPhone or iPad and 1 for every other platform.
    const int deviceType = [] {
        const auto platform = engine::Director::getInstance().getTargetPlatform();
        return platform == engine::TargetPlatform::IPhone || platform == engine::TargetPlatform::IPad ? 0 : 1;
    }();
    std::weak_ptr<BindingLayer> weak = std::static_pointer_cast<BindingLayer>(shared_from_this());
    Utils::bindMobile(number, code, native::md5(password), GlobalUserItem().szMachine, deviceType,
                      [weak](bool bound, const std::optional<std::string>& message) {
                          if (auto self = weak.lock()) {
                              self->onBound(bound, message);
                          }
                      });
    // Keeps a second press from sending the binding twice; onBound enables the button again
    // whatever the result.
    plaza::enable(querenbt, false);
}

// Ends the wait begun in submit, then either reports the failure and leaves the popup open for
// another try, or stores the account and closes.
void BindingLayer::onBound(bool bound, const std::optional<std::string>& message) {
    auto hall = _scene.lock();
    if (hall) {
        hall->dismissPopWait();
    }
    plaza::enable(querenbt, true);
    const std::string text = message && !message->empty() ? *message : yl().getLanguage("register_fail");
    if (!bound) {
        showToast(nullptr, text);
        return;
    }
    // The fields must be complete before onSaveAccountConfig is called. The number serves as both
    // account name and mobile phone, and the player stops counting as a visitor.
    auto& user = GlobalUserItem();
    user.setBindingAccount();
    user.bAutoLogon = true;
    user.bSavePassword = true;
    user.szPassword = szPassword;
    user.szAccount = szAccount;
    user.szMobilePhone = szAccount;
    user.bVistor = false;
    user.onSaveAccountConfig();
    disableCodeTimer();
    if (hall) {
        hall->queryUserScoreInfo(nullptr, false);
        hall->onBackgroundCallBack(true);
        if (variant == Variant::Gift) {
            hall->getActivityConfig();
        }
    }
    // The callback that called this method still holds a strong reference, so the layer outlives
    // its removal until the method returns.
    removeFromParent();
    showToast(nullptr, text);
}

} // namespace client

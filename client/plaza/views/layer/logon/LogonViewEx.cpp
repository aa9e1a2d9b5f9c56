/*
 * Shows the logon screen from a layout file and turns its buttons into calls on the logon scene.
 * build wires the Facebook and visitor buttons; the login, register and forgotten-password panels
 * and the icon panel each depend on their own init method having run, and their members stay null
 * until then. Panel input goes through checkData before it reaches the scene or Utils. A
 * successful code request starts a countdown that locks the code buttons of both panels. The view
 * holds its scene weakly and the button callbacks hold the view weakly, so each checks that its
 * target still exists.
 */
#include "client/plaza/views/layer/logon/LogonViewEx.h"

#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/ExternalFunSound.h"
#include "client/external/Utils.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/LogonScene.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "engine/Button.h"
#include "engine/CheckBox.h"
#include "engine/EditBox.h"
#include "engine/Text.h"
#include "engine/TextField.h"

#include <nlohmann/json.hpp>

namespace client {
namespace {

// The x of the buttons in the 1334-wide design.
constexpr float kCentreX = 667;
constexpr float kFacebookX = 417;
constexpr float kVisitorX = 917;
// The key of the code countdown's timer on the view.
constexpr const char* kCodeTimerKey = "schedulerCode";

// One factory shared by all logon views, created empty on first use; showKefuLayer does nothing
// while it is empty.
LogonView::KefuFactory& kefuFactory() {
    static LogonView::KefuFactory factory;
    return factory;
}

// An unknown key gives an empty name; find is used so that the lookup adds no entry to the shared
// table.
std::string layoutFile(const std::string& key) {
    const auto& table = base::appdf().csb_res;
    const auto it = table.find(key);
    return it == table.end() ? std::string() : it->second;
}

void toastKey(engine::Node* parent, const std::string& key) {
    showToast(parent, yl().getLanguage(key));
}

// A box that was never made reads as empty text, which the password and code tests of checkData
// refuse.
std::string textOf(const std::shared_ptr<engine::EditBox>& box) {
    return box ? box->getText() : std::string();
}

// A null parent gives null, so lookups can be nested without a test at each level.
std::shared_ptr<engine::Node> child(const std::shared_ptr<engine::Node>& parent, const std::string& name) {
    return parent ? parent->getChildByName(name) : nullptr;
}

// Null both when the node is missing and when it is not a widget; addBtnCallBack accepts either
// case.
std::shared_ptr<engine::Widget> widget(const std::shared_ptr<engine::Node>& parent, const std::string& name) {
    return std::dynamic_pointer_cast<engine::Widget>(child(parent, name));
}

} // namespace

void LogonView::setKefuLayerFactory(KefuFactory factory) {
    kefuFactory() = std::move(factory);
}

std::shared_ptr<LogonView> LogonView::create(const nlohmann::json& /*serverConfig*/,
                                             const std::shared_ptr<LogonScene>& scene) {
    // Made in two steps because the wiring in build calls weakSelf, which needs a shared_ptr that
    // already owns the view.
    auto view = std::make_shared<LogonView>();
    view->build(scene);
    return view;
}

std::weak_ptr<LogonView> LogonView::weakSelf() {
    return std::static_pointer_cast<LogonView>(shared_from_this());
}

void LogonView::build(const std::shared_ptr<LogonScene>& scene) {
    _scene = scene;
    m_csbNode = ExternalFun::loadCSB(layoutFile("loginLayer"), this);
    panel_root_new = child(m_csbNode, "panel_root_new");
    // initOther places the buttons in design coordinates, so it comes before the scaling of the
    // panel.
    initOther();
    ExternalFun::autoScaleUI(panel_root_new);
}

void LogonView::initOther() {
    auto facebook = widget(panel_root_new, "btn_facebook");
    auto visitor = widget(panel_root_new, "btn_visitor");
    addBtnCallBack(facebook, [weak = weakSelf()] {
        auto self = weak.lock();
        auto scene = self ? self->_scene.lock() : nullptr;
        // The agreement is tested at each tap, not when the button is wired, so a later change of
        // the player's choice counts.
        if (scene && self->isSelectAgreement()) {
            scene->thirdPartyLogin(YL::ThirdParty::FACEBOOK);
        }
    });
    addBtnCallBack(visitor, [weak = weakSelf()] {
        auto self = weak.lock();
        auto scene = self ? self->_scene.lock() : nullptr;
        if (scene && self->isSelectAgreement()) {
            scene->onVisitor();
        }
    });
    if (auto img2 = child(panel_root_new, "img_2")) {
        img2->setVisible(false);
    }
    if (auto img3 = child(panel_root_new, "img_3")) {
        img3->setPositionX(kCentreX);
    }
    // With the switch on, Facebook is hidden and the visitor button takes the middle, 667 of 1334.
    // Otherwise the two stand 250 to either side of it, at 417 and 917.
    if (GlobalSwitch().getValue("is_google_play")) {
        if (facebook) {
            facebook->setVisible(false);
        }
        if (visitor) {
            visitor->setPositionX(kCentreX);
        }
    } else {
        if (facebook) {
            facebook->setPositionX(kFacebookX);
        }
        if (visitor) {
            visitor->setPositionX(kVisitorX);
        }
    }
}

void LogonView::showLoninView(bool visible) {
    setVisible(visible);
}

void LogonView::onExit() {
    engine::Layer::onExit();
}

// Gives a button its press effect and its action. The action runs only when the touch ends on the
// button; a cancelled touch just restores the size. The button keeps the action, so callers should
// capture the view weakly.
void LogonView::addBtnCallBack(const std::shared_ptr<engine::Widget>& button, std::function<void()> action) {
    if (!button) {
        return;
    }
    button->addTouchEventListener(
        [action = std::move(action)](engine::Widget* sender, engine::Widget::TouchEventType type) {
            switch (type) {
            case engine::Widget::TouchEventType::Began:
                sender->setScale(static_cast<float>(YL::btscale));
                break;
            case engine::Widget::TouchEventType::Ended:
                // The size is restored before the action runs, because an action may remove the
                // button, as the agreement's close button does; the sender is not used afterwards.
                sender->setScale(1);
                ExternalFun::playClickEffect();
                if (action) {
                    action();
                }
                break;
            case engine::Widget::TouchEventType::Canceled:
                sender->setScale(1);
                break;
            case engine::Widget::TouchEventType::Moved:
                break;
            }
        });
}

// Puts an edit box in the place of a text field of the layout and returns it; the init methods
// keep the result so that textOf can read it later. An option left false falls back to plain text
// or a single line.
std::shared_ptr<engine::EditBox> LogonView::setEditBox(const std::shared_ptr<engine::Node>& field,
                                                       const EditOptions& options) {
    plaza::EditSpec edit;
    edit.placeholder = options.placeholder;
    edit.maxLength = options.maxLength;
    edit.flag = options.password ? engine::EditBox::InputFlag::Password : engine::EditBox::InputFlag::Plain;
    edit.mode = options.numeric ? engine::EditBox::InputMode::Numeric : engine::EditBox::InputMode::SingleLine;
    return plaza::replaceTextField(field, edit);
}

// --- The unwired panels --------------------------------------------------------------------------------

void LogonView::initLogin() {
    // The outer panel is kept even when its inner node is missing, so hideAllPanel and showPanel
    // still work on it; the edit boxes then stay unset.
    panel_login = child(m_csbNode, "panel_login");
    const auto panel = child(panel_login, "sp_login");
    if (!panel) {
        return;
    }
    // The buttons sit below the view in the node tree, so a shared pointer in their callbacks
    // would make the view keep itself alive.
    auto weak = weakSelf();
    addBtnCallBack(widget(panel, "btn_login"), [weak] {
        if (auto self = weak.lock()) {
            self->onLogin();
        }
    });
    addBtnCallBack(widget(panel, "btn_close"), [weak] {
        if (auto self = weak.lock()) {
            self->hideAllPanel();
        }
    });
    addBtnCallBack(widget(panel, "btn_register"), [weak] {
        if (auto self = weak.lock()) {
            self->showPanel(REGISTER);
        }
    });
    addBtnCallBack(widget(panel, "btn_forget"), [weak] {
        if (auto self = weak.lock()) {
            self->showPanel(FORGET);
        }
    });
    // The options are the longest input, password or not, the placeholder, and numeric or not. The
    // phone box takes one character fewer than LEN_MOBILE_PHONE.
    login_phone = setEditBox(child(panel, "mobile"), {LEN_MOBILE_PHONE - 1, false, "+91 Mobile", true});
    // The limit of 12 matches the upper bound that checkData tests.
    login_pwd = setEditBox(child(panel, "password"), {12, true, "Input Password", false});
    // May be null; onLogin then passes false for it.
    checkBox = std::dynamic_pointer_cast<engine::CheckBox>(child(panel, "checkBox"));
}

void LogonView::initRegister() {
    panel_register = child(m_csbNode, "panel_register");
    const auto panel = child(panel_register, "sp_register");
    if (!panel) {
        return;
    }
    auto weak = weakSelf();
    addBtnCallBack(widget(panel, "btn_close"), [weak] {
        if (auto self = weak.lock()) {
            self->hideAllPanel();
        }
    });
    addBtnCallBack(widget(panel, "btn_register"), [weak] {
        if (auto self = weak.lock()) {
            self->onRegister();
        }
    });
    addBtnCallBack(widget(panel, "btn_login"), [weak] {
        if (auto self = weak.lock()) {
            self->showPanel(LOGIN);
        }
    });
    auto otp = widget(panel, "btn_otp");
    // The button stores this callback, so it is captured weakly; a shared pointer to itself would
    // keep it from being freed. It is handed on because onOtp tells the two panels apart by the
    // button tapped.
    addBtnCallBack(otp, [weak, otp = std::weak_ptr<engine::Widget>(otp)] {
        auto self = weak.lock();
        if (auto button = otp.lock(); self && button) {
            self->onOtp(button);
        }
    });
    register_phone = setEditBox(child(panel, "mobile"), {LEN_MOBILE_PHONE - 1, false, "+91 Mobile", true});
    register_pwd = setEditBox(child(panel, "Image2"), {12, true, "Input Password", false});
    register_code = setEditBox(child(panel, "otp"), {4, false, "Input Otp", true});
    // The text shows the registerGrantGold value of the server configuration, and is emptied when
    // the scene has gone or the field is absent.
    if (auto text = std::dynamic_pointer_cast<engine::Text>(child(panel, "text"))) {
        const auto scene = _scene.lock();
        const auto gold =
            scene ? client::json::text(scene->serverConfig(), "registerGrantGold") : std::nullopt;
        text->setString(gold.value_or(""));
    }
}

void LogonView::initForget() {
    panel_forget = child(m_csbNode, "panel_forget");
    // The inner node has the same name here as on the register panel, which is why otpButton can
    // use one path for both.
    const auto panel = child(panel_forget, "sp_register");
    if (!panel) {
        return;
    }
    auto weak = weakSelf();
    addBtnCallBack(widget(panel, "btn_close"), [weak] {
        if (auto self = weak.lock()) {
            self->hideAllPanel();
        }
    });
    addBtnCallBack(widget(panel, "btn_forget"), [weak] {
        if (auto self = weak.lock()) {
            self->onForget();
        }
    });
    addBtnCallBack(widget(panel, "btn_login"), [weak] {
        if (auto self = weak.lock()) {
            self->showPanel(LOGIN);
        }
    });
    auto otp = widget(panel, "btn_otp");
    addBtnCallBack(otp, [weak, otp = std::weak_ptr<engine::Widget>(otp)] {
        auto self = weak.lock();
        if (auto button = otp.lock(); self && button) {
            self->onOtp(button);
        }
    });
    forget_phone = setEditBox(child(panel, "mobile"), {LEN_MOBILE_PHONE - 1, false, "+91 Mobile", true});
    forget_pwd = setEditBox(child(panel, "Image2"), {12, true, "Input Password", false});
    forget_code = setEditBox(child(panel, "otp"), {4, false, "Input Otp", true});
}

void LogonView::initIcon() {
    // The inner panel is looked up through panel_root, so if either is missing nothing below is
    // wired.
    panel_root = child(m_csbNode, "panel_root");
    panel_icon = child(panel_root, "panel_icon");
    if (!panel_icon) {
        return;
    }
    auto weak = weakSelf();
    checkBoxAgreement = std::dynamic_pointer_cast<engine::CheckBox>(child(panel_icon, "checkBox"));
    if (checkBoxAgreement) {
        checkBoxAgreement->addEventListener([weak](engine::CheckBox*, engine::CheckBox::EventType) {
            if (auto self = weak.lock()) {
                self->selectAgreement();
            }
        });
    }
    // The link that opens the agreement is a child of the text node, hence the nested lookup; if
    // the text is missing, nothing is wired.
    addBtnCallBack(widget(child(panel_icon, "text_1"), "text_btn"), [weak] {
        if (auto self = weak.lock()) {
            self->showAgreement();
        }
    });
    btn_kefu = std::dynamic_pointer_cast<engine::Button>(child(panel_icon, "btn_kefu"));
    addBtnCallBack(btn_kefu, [weak] {
        if (auto self = weak.lock()) {
            self->showKefuLayer();
        }
    });
}

void LogonView::onMobile() {
    showPanel(LOGIN);
}

// Each panel is tested because its init method may not have run.
void LogonView::hideAllPanel() {
    for (const auto& panel : {panel_login, panel_register, panel_forget}) {
        if (panel) {
            panel->setVisible(false);
        }
    }
}

// Hiding all panels first leaves at most one visible. A kind other than LOGIN or REGISTER opens
// the forgotten-password panel.
void LogonView::showPanel(int kind) {
    hideAllPanel();
    const auto& panel = kind == LOGIN ? panel_login : kind == REGISTER ? panel_register : panel_forget;
    if (panel) {
        panel->setVisible(true);
    }
}

// Tests the phone, then the password, then the code, and stops at the first failure, so the player
// sees one toast at a time. The boxes are chosen by kind, and the code box matters only for
// REGISTER and FORGET.
bool LogonView::checkData(int kind) {
    const auto& phoneBox = kind == LOGIN ? login_phone : kind == REGISTER ? register_phone : forget_phone;
    const auto& pwdBox = kind == LOGIN ? login_pwd : kind == REGISTER ? register_pwd : forget_pwd;
    const auto& codeBox = kind == REGISTER ? register_code : forget_code;
    if (!LogonScene::isPhoneNumber(textOf(phoneBox))) {
        toastKey(this, "input_error_phone");
        return false;
    }
    // Bytes here; the scene's own test counts display width.
    const std::string password = textOf(pwdBox);
    // An empty password or a single space gets its own message; two spaces pass this test and fail
    // the length test below.
    if (password.empty() || password == " ") {
        toastKey(this, "input_error_pwd2");
        return false;
    }
    // Six to twelve bytes, both ends included: "abcde" has 5 and is refused, while two Chinese
    // characters of three UTF-8 bytes each make 6 and pass.
    if (password.size() < 6 || password.size() > 12) {
        toastKey(this, "input_error_pwd");
        return false;
    }
    // Only an empty code is refused here; a code of the wrong length or value passes this test.
    if ((kind == REGISTER || kind == FORGET) && textOf(codeBox).empty()) {
        toastKey(this, "input_error_code");
        return false;
    }
    return true;
}

void LogonView::onLogin() {
    auto scene = _scene.lock();
    // The tests run from left to right, so the agreement is asked about only once the input itself
    // is good.
    if (!scene || !checkData(LOGIN) || !isSelectAgreement()) {
        return;
    }
    scene->onLogon(textOf(login_phone), textOf(login_pwd), true, checkBox ? checkBox->isSelected() : false);
}

void LogonView::onRegister() {
    auto scene = _scene.lock();
    if (!scene || !checkData(REGISTER) || !isSelectAgreement()) {
        return;
    }
    scene->onRegister(textOf(register_phone), textOf(register_pwd), textOf(register_code));
}

void LogonView::onForget() {
    // Unlike login and registration, this path does not test the agreement, and it needs the scene
    // only when the answer comes.
    if (!checkData(FORGET)) {
        return;
    }
    // Copied now because the answer comes through a callback: the logon that follows must use the
    // values that were sent, even if the player has edited the boxes since.
    const std::string phone = textOf(forget_phone);
    const std::string password = textOf(forget_pwd);
    Utils::forgetPWD(
        phone, textOf(forget_code), password,
        [weak = weakSelf(), phone, password](bool ok, const std::optional<std::string>& message) {
            auto self = weak.lock();
            if (ok) {
                // A successful reset logs the player straight in with the new password. If the
                // view or the scene has gone by then, nothing more happens.
                auto scene = self ? self->_scene.lock() : nullptr;
                if (scene) {
                    scene->onLogon(phone, password, true, true);
                }
            } else if (message) {
                showToast(self.get(), *message);
            }
        });
}

// Looked up afresh at each call, and null when the panel or the button is missing; onOtp and
// setCode both allow for that.
std::shared_ptr<engine::Button> LogonView::otpButton(const std::shared_ptr<engine::Node>& panel) const {
    return std::dynamic_pointer_cast<engine::Button>(child(child(panel, "sp_register"), "btn_otp"));
}

void LogonView::onOtp(const std::shared_ptr<engine::Widget>& button) {
    auto scene = _scene.lock();
    if (scene) {
        // The wait popup opens before the number is tested, so each way out has to close it: the
        // refusal below does so itself, and otherwise the callback in sendGetCode does.
        scene->showPopWait();
    }
    // The button is tested first because otpButton gives null without a register panel, and two
    // null pointers would compare equal.
    const bool registering = button && button == otpButton(panel_register);
    const std::string phone = textOf(registering ? register_phone : forget_phone);
    if (!LogonScene::isPhoneNumber(phone)) {
        if (scene) {
            scene->dismissPopWait();
        }
        toastKey(this, "input_error_phone");
        return;
    }
    // The request kind is 2 from the register panel and 1 from the forgotten-password panel.
    sendGetCode(phone, registering ? 2 : 1);
}

// The scene is captured apart from the view, so the wait popup is closed on success and on failure
// even when the view has gone in the meantime.
void LogonView::sendGetCode(const std::string& phone, int kind) {
    Utils::sendGetCode(
        phone, kind, [weak = weakSelf(), scene = _scene](bool ok, const std::optional<std::string>& message) {
            auto self = weak.lock();
            if (ok) {
                if (self) {
                    toastKey(self.get(), "code_send_sucess");
                    // Both values are set before the timer starts, because startCodeTimer shows
                    // codeTime at once.
                    self->codeTime = kCodeSeconds;
                    self->isGettingCode = true;
                    self->startCodeTimer();
                }
            } else if (message) {
                showToast(self.get(), *message);
            }
            if (auto s = scene.lock()) {
                s->dismissPopWait();
            }
        });
}

void LogonView::startCodeTimer() {
    // A timer still running is removed first; two of them would take two seconds off codeTime at
    // every tick.
    if (schedulerCode) {
        unschedule(*schedulerCode);
        schedulerCode.reset();
    }
    // Shown straight away, so the buttons are locked during the first second too, before any tick.
    setCode(false, base::numberToText(static_cast<long long>(codeTime)));
    // A node timer: it goes with the view, so a tick never comes after the view has gone.
    schedule(
        [this](double) {
            codeTime -= 1;
            if (isGettingCode) {
                setCode(false, base::numberToText(static_cast<long long>(codeTime)));
            }
            // From a codeTime of 2 the buttons show 2, then 1, and on the second tick 0 is
            // replaced at once by the open button. The timer removes itself as the last step of
            // the tick, so nothing uses the callback after that.
            if (codeTime <= 0) {
                isGettingCode = false;
                disableCodeTimer();
            }
        },
        1.0, kCodeTimerKey);
    // A set value means that a timer runs; both the restart and the stop rely on it to know
    // whether there is something to unschedule.
    schedulerCode = kCodeTimerKey;
}

// Can be called without a running timer; it then just opens the buttons again.
void LogonView::disableCodeTimer() {
    if (schedulerCode) {
        unschedule(*schedulerCode);
        schedulerCode.reset();
    }
    setCode(true, "OTP");
}

// Both panels share one countdown, so a code requested while registering also locks the button of
// the forgotten-password panel. A panel that has not been set up is passed over.
void LogonView::setCode(bool enabled, const std::string& text) {
    for (const auto& button : {otpButton(panel_register), otpButton(panel_forget)}) {
        if (button) {
            button->setEnabled(enabled);
            button->setTitleText(text);
        }
    }
}

void LogonView::showAgreement() {
    // The layer is kept in a member so that its close button can find and remove it.
    agreementLayer = ExternalFun::loadCSB(layoutFile("agreementLayer"), this);
    const auto item = child(agreementLayer, "node_item");
    if (!item) {
        return;
    }
    ExternalFun::playOpenLayerAnimation(item);
    addBtnCallBack(widget(item, "btn_close"), [weak = weakSelf()] {
        auto self = weak.lock();
        // The member is emptied on closing, so a second tap finds nothing to remove.
        if (self && self->agreementLayer) {
            self->agreementLayer->removeFromParent();
            self->agreementLayer.reset();
        }
    });
}

void LogonView::showKefuLayer() {
    auto scene = _scene.lock();
    if (!scene || !kefuFactory()) {
        return;
    }
    // The factory gets the scene as owner, but the popup is added to this view and so is hidden
    // and removed with it. A null result means no popup could be made, and nothing is added.
    if (auto layer = kefuFactory()(scene)) {
        addChild(layer);
    }
}

} // namespace client

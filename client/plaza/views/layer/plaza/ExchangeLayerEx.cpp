/*
 * Runs the withdrawal screen: a bank panel for choosing an amount, an account form with a bank
 * picker, and a help panel. build() finds the panels and wires them, and showLayer() decides which
 * is visible. Saving the form goes from sendAccountData() to httpRequest(), whose reply updates
 * the bank id in GlobalUserItem and sets isBindBank through reSetBindingInfo(). A withdrawal goes
 * from sendBindInfos() through ClientFrame, and its outcome comes back in onExchangeCallBack().
 * Both paths put up the hall's wait display first, so each way out of them has to take it down.
 */
#include "client/plaza/views/layer/plaza/ExchangeLayerEx.h"

#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "base/external/ExternalFun.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/ExternalFunScore.h"
#include "client/external/Utils.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/WalletKit.h"
#include "engine/Button.h"
#include "engine/EditBox.h"
#include "engine/ImageView.h"
#include "engine/Layout.h"
#include "engine/ListView.h"
#include "engine/Slider.h"
#include "engine/Text.h"

#include <cmath>
#include <cstdlib>

namespace client {

namespace {

constexpr float kRowWidth = 1053;
constexpr float kRowHeight = 60;
// The two columns are centred at one quarter and three quarters of the row width: 1053 / 4 is
// 263.25 and 3 * 1053 / 4 is 789.75. Change them together with kRowWidth.
constexpr float kBankX[] = {263.25f, 789.75f};
constexpr float kBankY = 30;
constexpr float kChooseSlack = 30; // how far a finger may move and still choose a bank
constexpr int kBoxFontSize = 26;
constexpr int kBoxMaxLength = 100;
constexpr const char* kRowButtonImage = "public/toumi.png";
constexpr const char* kRowDivider = "duihuang/duihuang/duihuang_link_2.png";

struct BoxSpec {
    const char* image;
    const char* placeholder;
    engine::EditBox::InputMode mode;
};
// Entry i builds m_boxes[i], and the Box values index m_boxes, so the order here must follow Box
// and there must be BOX_COUNT entries. A swapped pair would send one field's text under another's
// key.
constexpr BoxSpec kBoxes[] = {
    {"img_account", "Input Account Number", engine::EditBox::InputMode::Numeric},
    {"img_userName", "Input Bank User Name", engine::EditBox::InputMode::SingleLine},
    {"img_bankName", "Input Bank Name", engine::EditBox::InputMode::SingleLine},
    {"img_phone", "Input Phone Number", engine::EditBox::InputMode::SingleLine},
    {"img_ifsc", "Input IFSC Code", engine::EditBox::InputMode::SingleLine},
    {"img_branch_bank", "Input Branch Bank Name", engine::EditBox::InputMode::SingleLine},
    {"img_email", "Input Email Address", engine::EditBox::InputMode::SingleLine},
};

} // namespace

// The picker lays these names out two to a row in this order, and the chosen string goes unchanged
// into the form and from there into the bind request as BankName.
const std::array<const char*, 24> ExchangeLayer::kBanks = {
    "Canara Bank",         "DCB Bank",          "Federal Bank",         "HDFC Bank",
    "Punjab National Bank", "Indian Bank",      "ICICI Bank",           "Syndicate Bank",
    "Karur Vysya Bank",    "Union Bank of India", "Kotak Mahindra Bank", "IDFC First Bank",
    "Andhra Bank",         "Karnataka Bank",    "icici corporate bank", "Axis Bank",
    "UCO Bank",            "South Indian Bank", "Yes Bank",             "Standard Chartered Bank",
    "State Bank of India", "Indian Overseas Bank", "Bandhan Bank",      "Central Bank of India",
};

std::shared_ptr<ExchangeLayer> ExchangeLayer::create(const std::shared_ptr<HallScene>& hall) {
    auto layer = std::make_shared<ExchangeLayer>();
    layer->_scene = hall;
    // build() takes weak pointers to the layer through shared_from_this(), so it has to wait until
    // make_shared has finished.
    layer->build();
    return layer;
}

std::weak_ptr<ExchangeLayer> ExchangeLayer::weakSelf() {
    return std::static_pointer_cast<ExchangeLayer>(shared_from_this());
}

void ExchangeLayer::build() {
    plaza::makeDimmedScreen(*this, 180);

    auto csb = ExternalFun::loadCSB(plaza::layoutFile(kLayoutKey), this);
    auto bg = plaza::child(csb, {"img_exchangebg"});
    m_bank = plaza::child(bg, {"layer_bank"});
    m_help = plaza::child(bg, {"layer_help"});
    m_account = plaza::child(bg, {"layer_account"});
    m_picker = plaza::child(bg, {"layer_bank_pop"});
    for (const auto& node : {m_bank, m_picker, m_account}) {
        if (node) {
            ExternalFun::autoScaleUI(node);
        }
    }
    // The panels are wired before the first drawing: onBtnMaxClick(0) below moves the slider that
    // setUpBankPanel() finds, and the screen opens on the bank panel with the amount at 0.
    setUpBankPanel();
    setUpPicker();
    setUpHelp();
    setUpAccountForm();
    showLayer(1);
    refreshUserScore();
    onBtnMaxClick(0);
}

void ExchangeLayer::setUpBankPanel() {
    const auto weak = weakSelf();
    // Wraps a plain function in a click handler that first checks that the layer still exists. The
    // parameter is a function pointer, so the lambdas passed in cannot capture anything and must
    // work through the reference they get.
    auto act = [weak](void (*fn)(ExchangeLayer&)) {
        return [weak, fn](engine::Widget*) {
            if (auto self = weak.lock()) {
                fn(*self);
            }
        };
    };
    plaza::onPress(plaza::child(m_bank, {"btn_maxvalue"}), act([](ExchangeLayer& s) { s.onBtnMaxClick(100); }));
    plaza::onPress(plaza::child(m_bank, {"btn_sure"}), act([](ExchangeLayer& s) { s.sendBindInfos(); }));
    plaza::onPress(plaza::child(m_bank, {"btn_bindcard"}), act([](ExchangeLayer& s) { s.showLayer(3); }));
    plaza::onPress(plaza::child(m_bank, {"btn_help"}), act([](ExchangeLayer& s) { s.showLayer(2); }));
    plaza::onPress(plaza::child(m_bank, {"btn_close"}), act([](ExchangeLayer& s) {
                       if (auto hall = s._scene.lock()) {
                           hall->onKeyBack();
                       }
                   }));
    m_slider = std::dynamic_pointer_cast<engine::Slider>(plaza::child(m_bank, {"slider_percent"}));
    if (m_slider) {
        // Every slider event, whatever its type, recomputes the amount, so the label follows the
        // handle.
        m_slider->addEventListener([weak](engine::Slider* slider, engine::Slider::EventType) {
            if (auto self = weak.lock()) {
                self->onBtnMaxClick(slider->getPercent());
            }
        });
    }
    // Runs the bank id already in the user record through the same path as a newly saved one, so a
    // player with a bound account can withdraw at once.
    reSetBindingInfo(nlohmann::json{{"type", 2}, {"bindid", GlobalUserItem().bankid}});
    refreshTradableScore();
}

void ExchangeLayer::setUpPicker() {
    // Without a widget here there is nothing to open or close, so the bank list is not built
    // either.
    auto backdrop = std::dynamic_pointer_cast<engine::Widget>(m_picker);
    if (!backdrop) {
        return;
    }
    const auto weak = weakSelf();
    // A touch that ends on the backdrop closes the picker without changing the bank name.
    backdrop->addTouchEventListener([weak](engine::Widget*, engine::Widget::TouchEventType type) {
        if (type == engine::Widget::TouchEventType::Ended) {
            if (auto self = weak.lock()) {
                self->showPicker(false);
            }
        }
    });
    showPicker(false);
    auto panel = plaza::child(m_picker, {"panel"});
    if (!panel) {
        return;
    }
    m_bankList = engine::ListView::create();
    m_bankList->setDirection(engine::ScrollView::Direction::Vertical);
    m_bankList->setContentSize(panel->getContentSize());
    panel->addChild(m_bankList);
    // Rounds up so that an odd last bank still gets a row: 24 names make 12 rows, 25 would make
    // 13. The inner loop's bound then stops before reading past the end of that last row.
    const size_t rows = (kBanks.size() + 1) / 2;
    for (size_t r = 0; r < rows; ++r) {
        auto row = engine::Layout::create();
        row->setContentSize({kRowWidth, kRowHeight});
        for (size_t c = 0; c < 2 && 2 * r + c < kBanks.size(); ++c) {
            const std::string name = kBanks[2 * r + c];
            auto button = engine::Button::create(kRowButtonImage);
            button->setContentSize({400, 50});
            button->setPosition(kBankX[c], kBankY);
            button->setPressedActionEnabled(false);
            // Lets the list below receive the same touch, so a drag that begins on a bank name can
            // scroll the list.
            button->setSwallowTouches(false);
            // The name is captured by value, since the local string ends with each turn of the
            // loop.
            button->addTouchEventListener([weak, name](engine::Widget* sender, engine::Widget::TouchEventType type) {
                if (type != engine::Widget::TouchEventType::Ended) {
                    return;
                }
                auto self = weak.lock();
                if (!self || !self->m_bankList) {
                    return;
                }
                const auto from = sender->getTouchBeganPosition();
                const auto to = sender->getTouchEndPosition();
                // Because the list scrolls under the same finger, a release counts as a choice
                // only if it moved at most 30 on each axis and ended inside the list. A move of 20
                // across and 25 down chooses the bank; 31 on either axis is taken as a scroll.
                if (std::abs(to.x - from.x) > kChooseSlack || std::abs(to.y - from.y) > kChooseSlack ||
                    !self->m_bankList->hitTestWidget(to)) {
                    return;
                }
                self->chooseBank(name);
            });
            row->addChild(button);
            // The name is a separate label placed over the button at the same position; the button
            // itself only carries the image and the touch.
            auto label = engine::Text::create(name, "Arial", 34);
            label->setPosition(kBankX[c], kBankY);
            row->addChild(label);
        }
        auto divider = engine::ImageView::create(kRowDivider);
        divider->setPosition(kRowWidth / 2, 1);
        row->addChild(divider);
        m_bankList->pushBackCustomItem(row);
    }
}

void ExchangeLayer::setUpHelp() {
    const auto weak = weakSelf();
    auto close = plaza::child(m_help, {"btn_close"});
    // The close button may sit directly under the help layer or inside its "img" child, so both
    // places are tried.
    if (!close) {
        close = plaza::child(plaza::child(m_help, {"img"}), {"btn_close"});
    }
    plaza::onPress(close, [weak](engine::Widget*) {
        if (auto self = weak.lock()) {
            self->showLayer(1);
        }
    });
}

void ExchangeLayer::setUpAccountForm() {
    // Each text field of the layout is replaced by an edit box. A slot may end up null, which is
    // why every later use of m_boxes checks it first.
    for (size_t i = 0; i < BOX_COUNT; ++i) {
        plaza::EditSpec edit;
        edit.placeholder = kBoxes[i].placeholder;
        edit.maxLength = kBoxMaxLength;
        edit.mode = kBoxes[i].mode;
        edit.fontSize = kBoxFontSize;
        auto image = plaza::child(m_account, {kBoxes[i].image});
        m_boxes[i] = plaza::replaceTextField(plaza::child(image, {"textField"}), edit);
    }
    const auto weak = weakSelf();
    if (m_boxes[BANK_NAME]) {
        // Filled by the bank picker only.
        m_boxes[BANK_NAME]->setEnabled(false);
    }
    // This button opens the picker, and chooseBank() then writes the chosen name into the disabled
    // box.
    plaza::releaseButton(plaza::child(plaza::child(m_account, {"img_bankName"}), {"btn"}), [weak] {
        if (auto self = weak.lock()) {
            self->showPicker(true);
        }
    });
    plaza::onPress(plaza::child(m_account, {"btn_save"}), [weak](engine::Widget*) {
        if (auto self = weak.lock()) {
            self->sendAccountData();
        }
    });
    plaza::onPress(plaza::child(m_account, {"btn_close"}), [weak](engine::Widget*) {
        if (auto self = weak.lock()) {
            self->showLayer(1);
        }
    });
}

// Visibility and touch are switched together, so that the hidden backdrop does not catch touches
// meant for the form below it.
void ExchangeLayer::showPicker(bool shown) {
    if (auto picker = std::dynamic_pointer_cast<engine::Widget>(m_picker)) {
        picker->setVisible(shown);
        picker->setTouchEnabled(shown);
    }
}

void ExchangeLayer::chooseBank(const std::string& name) {
    showPicker(false);
    if (m_boxes[BANK_NAME]) {
        m_boxes[BANK_NAME]->setText(name);
    }
}

// 1 shows the bank panel, 2 shows the help over the bank panel, and any other value shows the
// account form; the callers here use 3. The picker is not touched, since it is opened and closed
// by showPicker() alone.
void ExchangeLayer::showLayer(int which) {
    const bool bank = which == 1 || which == 2;
    if (m_bank) {
        m_bank->setVisible(bank);
    }
    if (m_account) {
        m_account->setVisible(!bank);
    }
    if (m_help) {
        m_help->setVisible(which == 2);
        if (which == 2) {
            if (auto img = plaza::child(m_help, {"img"})) {
                ExternalFun::playOpenLayerAnimation(img);
            }
        }
    }
}

void ExchangeLayer::refreshUserScore() {
    plaza::setText(plaza::child(m_bank, {"txt_balance"}), ExternalFun::ChangeScore(GlobalUserItem().lUserScore));
}

void ExchangeLayer::refreshTradableScore() {
    plaza::setText(plaza::child(m_bank, {"txt_withdrawable"}), base::numberToText(GlobalUserItem().TradableScore));
}

void ExchangeLayer::reSetBindingInfo(const nlohmann::json& info) {
    // Only records of type 2 are taken; a missing type gives an empty optional and is ignored too.
    if (json::number(info, "type") != std::optional<double>(2)) {
        return;
    }
    const std::string account = json::text(info, "bindid").value_or("");
    Utils::LabelSetString(plaza::child(m_bank, {"txt_bank"}), limitAcountLen(account), yl().getLanguage("banding_bank_tips"));
    // The flag is only ever raised here: an empty account changes the label but does not undo an
    // earlier binding.
    if (!account.empty()) {
        isBindBank = true;
    }
}

void ExchangeLayer::onBtnMaxClick(int percent) {
    if (m_slider) {
        m_slider->setPercent(percent);
    }
    const double amount = std::floor(GlobalUserItem().TradableScore * percent / 100.0);
    plaza::setText(plaza::child(m_bank, {"txt_amount"}), std::to_string(GoldMultiple(amount)));
}

std::string ExchangeLayer::limitAcountLen(const std::string& account) {
    if (account.empty()) {
        return {};
    }
    // Keeps up to four characters at each end around ten stars: "123456789012" becomes
    // "1234**********9012". The minimum keeps account.size() - ends from wrapping below zero for
    // an account shorter than four characters, where substr would throw.
    const size_t ends = std::min<size_t>(4, account.size());
    return account.substr(0, ends) + "**********" + account.substr(account.size() - ends);
}

long long ExchangeLayer::GoldMultiple(const nlohmann::json& value) {
    const auto number = json::numberOf(value);
    // Values that are not numbers, as well as NaN and infinity, become 0, because casting a
    // non-finite double to an integer is undefined. The rest is cut toward zero, so 12.9 gives 12.
    if (!number || !std::isfinite(*number)) {
        return 0;
    }
    return static_cast<long long>(std::trunc(*number));
}

// Checks the account type, the bound bank and the amount in turn, and the first one that fails
// shows its message and sends nothing. The amount is the one on the label, so what is sent is what
// the player sees.
void ExchangeLayer::sendBindInfos(std::optional<int> kind) {
    const auto& user = GlobalUserItem();
    if (user.accounttype == std::optional<int>(0)) {
        plaza::toastKey("change_tips_1");
        return;
    }
    if (!isBindBank) {
        plaza::toastKey("change_tips_2");
        return;
    }
    const std::string text = base::trim(plaza::textOf(plaza::child(m_bank, {"txt_amount"})));
    // std::stod throws on text that does not start with a number, so the digits are checked before
    // the conversion.
    if (!plaza::isDigits(text)) {
        plaza::toastKey("change_tips_3");
        return;
    }
    const double amount = std::stod(text);
    if (amount <= 0) {
        plaza::toastKey("change_tips_3");
        return;
    }
    // The amount is in larger units than lUserScore, and bili converts between them: if bili were
    // 100, an amount of 50 would need a score of at least 5000. An amount that uses up the score
    // exactly is allowed.
    if (amount * base::appdf().bili > user.lUserScore) {
        plaza::toastKey("change_tips_4");
        return;
    }
    exgold = amount;
    showPopWait();
    // Only a kind of exactly 1 is sent as 1; no kind, as from the confirm button, and any other
    // value are sent as 0.
    if (!ClientFrame::getInstance().sendExchangeScore(amount, kind == std::optional<int>(1) ? 1 : 0)) {
        // A payout is never held for a later send: the hall has told the player, the wait ends now.
        dismissPopWait();
    }
}

void ExchangeLayer::sendAccountData() {
    // A box that was not created reads as empty, so for a required field it is reported like one
    // left blank.
    auto read = [this](Box which) { return m_boxes[which] ? base::trim(m_boxes[which]->getText()) : std::string(); };
    const std::string name = read(USER_NAME);
    const std::string account = read(ACCOUNT);
    const std::string bank = read(BANK_NAME);
    const std::string branch = read(BRANCH);
    const std::string ifsc = read(IFSC);
    const std::string phone = read(PHONE);
    const std::string email = read(EMAIL);
    // Phone and email are left out of this check; contactError() judges them next and returns the
    // key of the message to show, or nothing when they pass.
    if (name.empty() || account.empty() || bank.empty() || branch.empty() || ifsc.empty()) {
        plaza::toastKey("input_error_name");
        return;
    }
    if (const auto key = plaza::contactError(email, phone)) {
        plaza::toastKey(*key);
        return;
    }
    // These keys are read again by name in httpRequest(), so a key renamed here alone would be
    // sent as an empty value. "ISFC" is the spelling used in the request.
    bandingInfo = nlohmann::json{{"type", 2},           {"RealName", name},  {"BankAccount", account},
                                 {"BankName", bank},    {"BranchBankName", branch}, {"ISFC", ifsc},
                                 {"PhoneNumber", phone}, {"Email", email}};
    httpRequest(bandingInfo);
}

void ExchangeLayer::httpRequest(const nlohmann::json& record) {
    // The wait goes up before the signature is made, so the early return below has to take it down
    // itself.
    showPopWait();
    const auto signature = Utils::signedTimeParameters();
    if (!signature) {
        dismissPopWait();
        plaza::toastKey("binding_bank_fail");
        return;
    }
    std::string parameters = "route=bindbank&userid=" + std::to_string(GlobalUserItem().dwUserID.value_or(0));
    for (const char* key : {"RealName", "BankAccount", "BankName", "BranchBankName", "ISFC", "PhoneNumber", "Email"}) {
        // Names and addresses may hold spaces, "&" or "=", which would break up the parameter
        // string, so each value is encoded; the keys are fixed and need no encoding.
        parameters += std::string("&") + key + "=" + Utils::urlEncode(json::text(record, key).value_or(""));
    }
    parameters += "&" + *signature;
    const auto weak = weakSelf();
    // The hall is captured apart from the layer so that the reply can still end the wait when this
    // screen has been closed in the meantime.
    const std::weak_ptr<HallScene> hall = _scene;
    Utils::bindWithdrawInfo(parameters, [weak, hall](bool ok, const nlohmann::json& reply) {
        plaza::dismissHallWait(hall);
        const auto message = json::text(reply, "msg");
        if (ok) {
            // json::value() throws on anything but an object, so the type of the reply is checked
            // first; a reply of another kind counts as having no data.
            const nlohmann::json data = reply.is_object() ? reply.value("data", nlohmann::json::object())
                                                          : nlohmann::json::object();
            // The bank id is stored before the check that the layer still exists, so a binding
            // that succeeded is kept even if the player has left. Without a BankAccount in the
            // reply the old id stays.
            if (const auto account = json::text(data, "BankAccount")) {
                GlobalUserItem().bankid = *account;
            }
        }
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (!ok) {
            plaza::toast(message && !message->empty() ? *message : yl().getLanguage("binding_bank_fail"));
            return;
        }
        plaza::toast(message && !message->empty() ? *message : yl().getLanguage("binding_bank_sucess"));
        // The binding is announced with the user-wealth notice, and the panel is then redrawn from
        // the stored bank id, so the masked account and isBindBank agree with the user record.
        base::PostCustomEvent(YL::QV_USERINFO_NOTIFY, nlohmann::json{{"obj", YL::QV_MSG_USERWEALTH}}, nullptr);
        self->reSetBindingInfo(nlohmann::json{{"type", 2}, {"bindid", GlobalUserItem().bankid}});
        self->showLayer(1);
    });
}

// Takes withdrawal results, failed sends and tradable-score updates. Whatever the code, even one
// not handled here, the wait is dismissed at the end.
void ExchangeLayer::onExchangeCallBack(int code, const nlohmann::json& record) {
    if (code == SUB_GP_EXCHANGESCORE_RESULT) {
        // The result is applied before the labels are redrawn, because refreshUserScore() and
        // onBtnMaxClick() read the user record and not this message.
        const auto result = plaza::applyMoneyResult(record);
        if (result.success) {
            refreshUserScore();
            onBtnMaxClick(0);
            // On success too, result.error may carry a text to show; the standard message is used
            // only when it is empty.
            plaza::toast(result.error.empty() ? yl().getLanguage("change_bank_tips_1") : result.error);
            if (auto hall = _scene.lock()) {
                // Asks the hall for the tradable score again after a withdrawal; the label is
                // redrawn when this method is called with SUB_GP_USER_TRADABLE_SCORE.
                hall->sendTradableScore();
            }
        } else {
            plaza::toast(result.error.empty() ? yl().getLanguage("change_bank_tips_2") : result.error);
        }
    } else if (code == INVALID_SEND) {
        plaza::toastKey("network_fail");
    } else if (code == SUB_GP_USER_TRADABLE_SCORE) {
        refreshTradableScore();
    }
    dismissPopWait();
}

void ExchangeLayer::showPopWait() {
    plaza::showHallWait(_scene);
}

void ExchangeLayer::dismissPopWait() {
    plaza::dismissHallWait(_scene);
}

} // namespace client

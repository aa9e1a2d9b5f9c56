/*
 * Moves money between the player's two balances, lUserScore and lUserInsure, through a deposit
 * panel and a withdrawal panel that share their code. Each panel couples an amount box with a
 * percentage slider: a change of one is worked out against the panel's source balance and written
 * to the other. Confirming checks the amount, shows the hall's wait and sends the request through
 * ClientFrame; the result callbacks end the wait. Balances are held in units that are bili times
 * the typed ones, so amounts are multiplied on the way in and divided on the way out.
 */
#include "client/plaza/views/layer/plaza/BankLayer.h"

#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "base/external/ExternalFun.h"
#include "base/ClientSettings.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/ExternalFunScore.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/WalletKit.h"
#include "engine/EditBox.h"
#include "engine/Layout.h"
#include "engine/Slider.h"
#include "engine/Widget.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace client {

namespace {

// The whole part of an amount as ChangeScore writes it (two decimals, trailing zeros dropped).
std::string wholePartOf(double value) {
    // "12.5" gives "12". Without a point, find returns npos and substr keeps the whole text.
    const std::string text = ExternalFun::ChangeScore(value);
    return text.substr(0, text.find('.'));
}

} // namespace

std::shared_ptr<BankLayer> BankLayer::create(const std::shared_ptr<HallScene>& hall) {
    // The layer must belong to a shared_ptr before build runs, because build calls weakSelf and
    // shared_from_this needs an owner. That is why the work is not done in a constructor.
    auto layer = std::make_shared<BankLayer>();
    layer->_scene = hall;
    layer->build();
    return layer;
}

std::weak_ptr<BankLayer> BankLayer::weakSelf() {
    return std::static_pointer_cast<BankLayer>(shared_from_this());
}

void BankLayer::build() {
    plaza::makeDimmedScreen(*this, 125);

    const auto root = ExternalFun::loadRootCSB(kLayout, this);
    m_csbNode = root.node;
    if (root.root) {
        ExternalFun::FixCenterPosY(std::static_pointer_cast<engine::Node>(root.root));
    }
    const auto main = plaza::child(m_csbNode, {"bank_main"});
    const auto weak = weakSelf();

    auto close = plaza::child(main, {"Button_2"});
    if (close) {
        close->setTag(BT_EXIT);
    }
    plaza::onPress(close, [weak](engine::Widget*) {
        if (auto self = weak.lock()) {
            if (auto hall = self->_scene.lock()) {
                hall->onKeyBack();
            }
        }
    });

    cun_.deposit = true;
    cun_.node = plaza::child(main, {"cun_Panel"});
    qu_.deposit = false;
    qu_.node = plaza::child(main, {"qu_Panel"});
    m_takeTab = plaza::child(main, {"Button_2_0"});
    m_saveTab = plaza::child(main, {"Button_2_0_0"});
    // The page opens on the deposit panel. Both panel nodes and both tabs have to be found before
    // this call, which would otherwise have nothing to switch.
    showPanel(true);
    for (const auto& [tab, deposit] : {std::pair{m_takeTab, false}, std::pair{m_saveTab, true}}) {
        plaza::onPress(tab, [weak, deposit = deposit](engine::Widget*) {
            if (auto self = weak.lock()) {
                self->showPanel(deposit);
                // A change of tab empties both boxes and sliders, so an amount meant for one
                // direction is not carried over to the other.
                self->resetView();
            }
        });
    }

    refreshCunQuText();
    // This finds the sliders and boxes, so it has to come before the sliders are set to zero and
    // get their listeners below.
    setUpPanel(cun_, "cun");
    setUpPanel(qu_, "qu");
    refreshSubSlider(cun_.slider, 0);
    refreshSubSlider(qu_.slider, 0);
    for (Panel* panel : {&cun_, &qu_}) {
        if (!panel->slider) {
            continue;
        }
        const bool deposit = panel->deposit;
        panel->slider->addEventListener([weak, deposit](engine::Slider*, engine::Slider::EventType) {
            if (auto self = weak.lock()) {
                self->onSliderMoved(deposit ? self->cun_ : self->qu_);
            }
        });
    }
}

// The prefix, "cun" or "qu", picks the panel's nodes in the layout: cunTemp_field, cun_Slider and
// cunok_btn for the deposit. The clear and all buttons have the same names in both panels.
void BankLayer::setUpPanel(Panel& panel, const std::string& prefix) {
    if (panel.node) {
        ExternalFun::FixScaleUI(panel.node);
    }
    plaza::EditSpec edit;
    edit.placeholder = panel.deposit ? "请输入存入金额" : "请输入取入金额";
    edit.maxLength = kMaxDigits;
    edit.mode = engine::EditBox::InputMode::Numeric;
    panel.box = plaza::replaceTextField(plaza::child(panel.node, {(prefix + "Temp_field").c_str()}), edit);
    panel.slider = std::dynamic_pointer_cast<engine::Slider>(plaza::child(panel.node, {(prefix + "_Slider").c_str()}));
    panel.bubble = plaza::child(panel.slider, {"ats_bg"});
    panel.clear = plaza::child(panel.node, {"clearbt"});

    const auto weak = weakSelf();
    const bool deposit = panel.deposit;
    // The callbacks remember which panel they serve as a flag and fetch it from the locked page,
    // so they hold no reference that could outlive the page.
    auto mine = [deposit](BankLayer& self) -> Panel& { return deposit ? self.cun_ : self.qu_; };
    if (panel.box) {
        panel.box->setEventHandler([weak, mine](engine::EditBox::EventType type, engine::EditBox*) {
            // Other events are ignored, so the amount is not lowered or rounded while the player
            // is still typing.
            if (type != engine::EditBox::EventType::Return) {
                return;
            }
            if (auto self = weak.lock()) {
                self->onBoxReturn(mine(*self));
            }
        });
    }
    plaza::onPress(panel.clear, [weak, mine](engine::Widget*) {
        if (auto self = weak.lock()) {
            Panel& p = mine(*self);
            if (p.box) {
                p.box->setText("");
            }
            self->refreshSubSlider(p.slider, 0);
        }
    });
    plaza::onPress(plaza::child(panel.node, {"all"}), [weak, mine](engine::Widget*) {
        if (auto self = weak.lock()) {
            Panel& p = mine(*self);
            self->refreshSubSlider(p.slider, 100);
            if (p.box) {
                p.box->setText(wholePartOf(balanceOf(p)));
            }
        }
    });
    auto ok = plaza::child(panel.node, {(prefix + "ok_btn").c_str()});
    if (ok) {
        ok->setTag(deposit ? BT_SAVE : BT_TAKE);
    }
    plaza::onPress(ok, [weak, deposit](engine::Widget*) {
        if (auto self = weak.lock()) {
            deposit ? self->onSaveScore() : self->onTakeScore();
        }
    });
}

// The tab of the panel on show is disabled and the other one enabled, so a press always leads to
// the other panel.
void BankLayer::showPanel(bool deposit) {
    if (cun_.node) {
        cun_.node->setVisible(deposit);
    }
    if (qu_.node) {
        qu_.node->setVisible(!deposit);
    }
    if (auto tab = std::dynamic_pointer_cast<engine::Widget>(m_takeTab)) {
        tab->setEnabled(deposit);
    }
    if (auto tab = std::dynamic_pointer_cast<engine::Widget>(m_saveTab)) {
        tab->setEnabled(!deposit);
    }
}

// The balance the panel draws from: a deposit is paid out of lUserScore, a withdrawal out of
// lUserInsure. Slider, box and the check before sending all measure against it.
double BankLayer::balanceOf(const Panel& panel) {
    const auto& user = GlobalUserItem();
    return panel.deposit ? user.lUserScore : user.lUserInsure;
}

void BankLayer::refreshCunQuText() {
    const auto& user = GlobalUserItem();
    for (const Panel* panel : {&cun_, &qu_}) {
        plaza::setText(plaza::child(panel->node, {"Text_2_1"}), ExternalFun::ChangeScore(user.lUserScore));
        plaza::setText(plaza::child(panel->node, {"Text_2_1_0"}), ExternalFun::ChangeScore(user.lUserInsure));
    }
}

// The sliders go back to zero because a percentage chosen against the old balance would mean
// another amount now.
void BankLayer::refreshMoney() {
    refreshCunQuText();
    refreshSubSlider(cun_.slider, 0);
    refreshSubSlider(qu_.slider, 0);
}

void BankLayer::refreshSubSlider(const std::shared_ptr<engine::Slider>& slider, std::optional<double> percent) {
    if (!slider) {
        return;
    }
    const double wanted = percent.value_or(slider->getPercent());
    // Rounds to the nearest whole percent and keeps it within 0 to 100: 49.5 becomes 50 and 130
    // becomes 100. Without a given percent, the slider's own position is used and just the bubble
    // and its text are brought into line.
    const int whole = static_cast<int>(std::clamp(std::floor(wanted + 0.5), 0.0, 100.0));
    slider->setPercent(whole);
    auto bubble = plaza::child(slider, {"ats_bg"});
    plaza::setText(plaza::child(bubble, {"slider_ats"}), std::to_string(whole) + "/");
    if (bubble) {
        // The bubble follows the handle: on a bar 400 wide, 25 percent puts it at 100.
        bubble->setPositionX(slider->getBarWidth() * static_cast<float>(whole) / 100.0f);
    }
}

void BankLayer::resetView() {
    for (Panel* panel : {&cun_, &qu_}) {
        refreshSubSlider(panel->slider, 0);
        if (panel->box) {
            panel->box->setText("");
        }
    }
}

void BankLayer::onSliderMoved(Panel& panel) {
    if (!panel.slider) {
        return;
    }
    // With a balance of 5000, the slider at 25 and a bili of 100, this gives 12.5, and the box
    // shows 12. Rounding down keeps the amount within the chosen share.
    const double value = balanceOf(panel) * panel.slider->getPercent() / 100.0 / base::appdf().bili;
    refreshSubSlider(panel.slider);
    if (panel.box) {
        panel.box->setText(base::numberToText(std::floor(value)));
    }
}

void BankLayer::onBoxReturn(Panel& panel) {
    if (!panel.box) {
        return;
    }
    // The typed number as a number (a typed 12.5 counts as 12.5, never as its digits 125), lowered to
    // the panel's balance; the box then shows the whole part.
    const double bili = base::appdf().bili;
    std::string text = panel.box->getText();
    // Grouping commas would stop the text from being read as a number, so "1,250" is read as 1250.
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    const auto typed = json::numberOf(nlohmann::json(base::trim(text)));
    // Text that is no number, a negative number or an infinite one counts as 0, so the steps below
    // always work with a finite amount.
    double value = typed && std::isfinite(*typed) && *typed > 0 ? *typed * bili : 0;
    const double balance = balanceOf(panel);
    value = std::min(value, std::max(balance, 0.0));
    // With a bili of 100 and a balance of 5000, a typed 12.5 is 1250, which sets the slider to 25
    // percent and the box to 12. An empty balance gives 0 and avoids a division by zero.
    refreshSubSlider(panel.slider, balance > 0 ? value / balance * 100 : 0);
    panel.box->setText(base::numberToText(std::floor(value / bili)));
}

void BankLayer::onSaveScore() {
    send(cun_);
}

void BankLayer::onTakeScore() {
    send(qu_);
}

// Both directions pass through here, and the panel decides the balance, the messages and the
// request. The text is read first and the box emptied at once, so the player types the amount anew
// after a refusal too.
void BankLayer::send(Panel& panel) {
    std::string text = panel.box ? panel.box->getText() : std::string();
    if (panel.box) {
        panel.box->setText("");
    }
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    if (text.empty()) {
        plaza::toast(kNoAmount);
        return;
    }
    // An amount is a whole number of digits: a sign, a decimal point or anything else is refused
    // before anything is sent.
    text = base::trim(text);
    if (!plaza::isDigits(text)) {
        plaza::toast(kBadAmount);
        return;
    }
    // From here on the amount is in the units of the balances, so it can be compared with
    // balanceOf directly. With a bili of 100, a typed 12 is 1200.
    const double amount = std::stod(text) * base::appdf().bili;
    if (amount < 1) {
        plaza::toast(panel.deposit ? kSaveZero : kTakeZero);
        return;
    }
    if (amount > balanceOf(panel)) {
        plaza::toast(panel.deposit ? kSaveTooMuch : kTakeTooMuch);
        return;
    }
    // The wait goes up before the request, so that a send that fails can take it down again below.
    showPopWait();
    auto& logon = ClientFrame::getInstance();
    // A withdrawal also passes the exchangePass setting; a deposit needs the amount alone.
    const bool sent = panel.deposit ? logon.sendSaveScore(amount)
                                    : logon.sendTakeScore(amount, base::clientSettings().exchangePass);
    if (!sent) {
        // Money is never held for a later send: the hall has told the player, and the wait ends now.
        dismissPopWait();
    }
}

void BankLayer::onBtnCQClick(const engine::Widget* button) {
    for (Panel* panel : {&cun_, &qu_}) {
        if (panel->clear.get() == button && panel->box) {
            panel->box->setText("");
        }
    }
}

void BankLayer::onBankCallBack(int code, const nlohmann::json& record) {
    // Only the two money results go through applyMoneyResult, which has to run before the texts
    // are refreshed below. Any other code just ends the wait and redraws the balances.
    if (code == SUB_GP_USER_SAVE_RESULT || code == SUB_GP_USER_TAKE_RESULT) {
        const auto result = plaza::applyMoneyResult(record);
        if (!result.success) {
            plaza::toast(result.error);
        }
    }
    dismissPopWait();
    refreshCunQuText();
}

void BankLayer::onSaveCallBack(const nlohmann::json& result) {
    dismissPopWait();
    // Only a result equal to 1 counts as success. A missing or different one shows the server's
    // msg, or an empty text when there is none.
    plaza::toast(json::number(result, "result") == std::optional<double>(1) ? kSaved : json::text(result, "msg").value_or(""));
}

void BankLayer::onTakeCallBack(const nlohmann::json& result) {
    dismissPopWait();
    plaza::toast(json::number(result, "result") == std::optional<double>(1) ? kTaken : json::text(result, "msg").value_or(""));
}

void BankLayer::showPopWait() {
    plaza::showHallWait(_scene);
}

void BankLayer::dismissPopWait() {
    plaza::dismissHallWait(_scene);
}

} // namespace client

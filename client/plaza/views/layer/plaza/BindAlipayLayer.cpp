/*
 * Checks an Alipay account in two stages and binds it once the player has confirmed it. Leaving
 * the account box sets a validity flag that gates the confirm button; confirming then trims both
 * fields, stores them in bandingInfo and shows them in the tips panel, whose OK sends the request.
 * The stored record also serves the custom event, which finishes a binding from bandingInfo and
 * not from its own data, so a record must exist before the event counts.
 */
#include "client/plaza/views/layer/plaza/BindAlipayLayer.h"

#include "base/app/models/AppDF.h"
#include "base/external/ExternalFun.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/views/layer/plaza/PayoutBinding.h"
#include "client/plaza/views/layer/plaza/WalletKit.h"
#include "engine/EditBox.h"
#include "engine/Event.h"

#include <cctype>

namespace client {

// build() runs on a layer already owned by a shared_ptr, because weakAs() relies on
// shared_from_this(), which throws inside a constructor.
std::shared_ptr<BindAliPayLayer> BindAliPayLayer::create(const std::shared_ptr<HallScene>& /*hall*/) {
    auto layer = std::make_shared<BindAliPayLayer>();
    layer->build();
    return layer;
}

void BindAliPayLayer::build() {
    auto bg = buildPopup(kLayout, true);
    plaza::EditSpec account;
    account.placeholder = "输入支付宝账号";
    account.maxLength = 30;
    account.fontSize = 27;
    account.mode = engine::EditBox::InputMode::EmailAddress;
    m_account = plaza::replaceTextField(plaza::child(bg, {"tf_alipaycount"}), account);
    plaza::EditSpec payee;
    payee.placeholder = "输入收款人姓名";
    payee.maxLength = 30;
    payee.fontSize = 27;
    m_payee = plaza::replaceTextField(plaza::child(bg, {"tf_alipayname"}), payee);
    for (const auto& box : {m_account, m_payee}) {
        if (box) {
            box->setAnchorPoint({0.5f, 0.5f});
        }
    }
    // The handlers hold the layer weakly: the box belongs to the layer, so a strong pointer there
    // would keep both alive for good.
    const auto weak = weakAs<BindAliPayLayer>();
    if (m_account) {
        m_account->setEventHandler([weak](engine::EditBox::EventType type, engine::EditBox*) {
            if (type == engine::EditBox::EventType::Return) {
                if (auto self = weak.lock()) {
                    self->onAccountReturn();
                }
            }
        });
    }
    m_listeners = base::initListener(
        {kEvent},
        [weak](const engine::EventCustom& event) {
            if (auto self = weak.lock()) {
                self->customEventHandler(event.getData());
            }
        },
        this);
}

void BindAliPayLayer::onExit() {
    base::removeListener(m_listeners);
    m_listeners.clear();
    BindPopup::onExit();
}

// Works on UTF-8 bytes: each byte of a multi-byte character is above 127, so the first hit
// decides. The loop variable must be unsigned, since a signed char would never exceed 127.
bool BindAliPayLayer::CheckChinese(const std::string& text) {
    for (const unsigned char c : text) {
        if (c > 127) {
            return true;
        }
    }
    return false;
}

void BindAliPayLayer::onAccountReturn() {
    const std::string text = m_account->getText();
    if (CheckChinese(text)) {
        plaza::toast(kIllegalCharacters);
        m_account->setText("");
        return;
    }
    bool letter = false;
    bool digit = false;
    for (const unsigned char c : text) {
        letter = letter || std::isalpha(c);
        digit = digit || std::isdigit(c);
    }
    const bool mailLike = text.find('@') != std::string::npos && text.find('.') != std::string::npos;
    m_accountValid = letter ? mailLike : digit;
}

void BindAliPayLayer::onButtonClicked(int tag) {
    // The flag starts true and changes only when the account box returns, so an untouched empty
    // box gets past this gate and is stopped by onConfirm(). Closing is never blocked.
    if (tag == BT_CONFIRM && !m_accountValid) {
        plaza::toast(kWrongAccount);
        return;
    }
    BindPopup::onButtonClicked(tag);
}

void BindAliPayLayer::onConfirm() {
    const std::string account = base::trim(m_account ? m_account->getText() : std::string());
    const std::string payee = base::trim(m_payee ? m_payee->getText() : std::string());
    if (account.empty() || payee.empty()) {
        plaza::toast(kWrongInfo);
        return;
    }
    // front() is valid because empty text was turned away above, and the cast keeps std::isalnum
    // within its allowed range. "-ab" is refused here, "@ab" is not.
    const unsigned char first = static_cast<unsigned char>(account.front());
    if (!std::isalnum(first) && first != '@' && first != '.') {
        plaza::toast(kBadFirstCharacter);
        return;
    }
    // Stored before the player agrees, since both the tips panel and customEventHandler() read it.
    // Type 1 selects the Alipay panel.
    bandingInfo = nlohmann::json{{"type", 1}, {"bindid", account}, {"bindname", payee}};
    const auto weak = weakAs<BindAliPayLayer>();
    // The action carries copies of the trimmed texts, so what is sent equals what the panel
    // showed, whatever the boxes hold by then.
    showBindTipsLayer(bandingInfo, [weak, account, payee] {
        if (auto self = weak.lock()) {
            self->httpRequest(account, payee);
        }
    });
}

void BindAliPayLayer::httpRequest(const std::string& account, const std::string& payee) {
    // The success action captures only the account text, not the layer, so it can still run after
    // the popup has closed.
    sendBinding("bindzfb", {{"ZFB", account}, {"RealName", payee}}, kAliPayBound,
                [account] { GlobalUserItem().szAliPayAcccount = account; });
}

void BindAliPayLayer::customEventHandler(const nlohmann::json& data) {
    // A missing "result" compares as an empty optional and is refused like any value other than 1.
    // Until a record is stored, bandingInfo is null and the event is ignored.
    if (json::number(data, "result") != std::optional<double>(1) || !bandingInfo.is_object()) {
        return;
    }
    auto& user = GlobalUserItem();
    const std::string id = json::text(bandingInfo, "bindid").value_or("");
    // onConfirm() here writes type 1 only; type 2 is the mark of a card record, as BankBankLayer
    // writes it, and goes to the card fields.
    if (json::number(bandingInfo, "type") == std::optional<double>(2)) {
        plaza::toast(kCardBound);
        user.bankid = id;
        user.bank_username = json::text(bandingInfo, "bindname").value_or("");
    } else {
        plaza::toast(kAliPayBound);
        user.szAliPayAcccount = id;
    }
    // The opener must be told before removeFromParent(), after which getParent() no longer leads
    // to it. The cast gives null for a parent that shows no payout accounts, and the step is
    // skipped.
    if (auto* owner = dynamic_cast<PayoutBindingOwner*>(getParent())) {
        owner->reSetBindingInfo(bandingInfo);
    }
    removeFromParent();
}

} // namespace client

/*
 * Carries a binding from button press to server reply for the popups derived from it. A derived
 * class calls buildPopup() first, gets its confirm press through onConfirm(), shows its record
 * with showBindTipsLayer() and sends from the action passed there. Callbacks hold the popup
 * weakly, so a closed popup turns late presses and replies into no-ops, except for the success
 * action of a request.
 */
#include "client/plaza/views/layer/plaza/BindPopup.h"

#include "base/app/models/AppDF.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/Utils.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/layer/plaza/WalletKit.h"
#include "engine/Layout.h"

namespace client {

// Needs a popup already owned by a shared_ptr, because weakAs() is used for the button handler.
std::shared_ptr<engine::Node> BindPopup::buildPopup(const std::string& layout, bool fixTop) {
    plaza::makeDimmedScreen(*this, 180);
    const auto root = ExternalFun::loadRootCSB(layout, this);
    if (fixTop && root.node) {
        ExternalFun::FixTopUI(root.node);
    }
    m_bg = plaza::child(root.node, {"bg"});
    if (m_bg) {
        ExternalFun::FixScaleUI(m_bg);
        ExternalFun::playOpenLayerAnimation(m_bg);
    }
    const std::weak_ptr<BindPopup> weak = weakAs<BindPopup>();
    plaza::wireTaggedButtons(m_bg, {{"btn_close", BT_CLOSE}, {"btn_confirm", BT_CONFIRM}}, [weak](int tag) {
        if (auto self = weak.lock()) {
            self->onButtonClicked(tag);
        }
    });
    return m_bg;
}

void BindPopup::onButtonClicked(int tag) {
    if (tag == BT_CLOSE) {
        removeFromParent();
    } else if (tag == BT_CONFIRM) {
        onConfirm();
    }
}

// The record's "type" picks the half of the panel. The action must not be empty, as the OK button
// calls it unchecked and an empty std::function throws.
void BindPopup::showBindTipsLayer(const nlohmann::json& record, std::function<void()> onOk) {
    // At most one tips panel exists: a second confirm press replaces the first panel instead of
    // stacking another on it.
    if (auto old = m_tips.lock()) {
        old->removeFromParent();
    }
    const auto root = ExternalFun::loadRootCSB(kTipsLayout, this);
    if (!root.root || !root.node) {
        return;
    }
    // Held weakly, since the node tree owns the panel; once it is removed, tipsPanel() gives null
    // by itself.
    m_tips = root.root;
    // Only type 2 means a card. A record with type 1, or with no type, shows the Alipay half.
    const bool card = json::number(record, "type") == std::optional<double>(2);
    auto ali = plaza::child(root.node, {"ali_Panel"});
    auto bank = plaza::child(root.node, {"bank_Panel"});
    if (ali) {
        ali->setVisible(!card);
    }
    if (bank) {
        bank->setVisible(card);
    }
    auto panel = card ? bank : ali;
    if (!panel) {
        return;
    }
    ExternalFun::playOpenLayerAnimation(panel);
    // A missing key reads as empty text, leaving just the caption in the label.
    auto field = [&record](const char* key) { return json::text(record, key).value_or(""); };
    if (card) {
        plaza::setText(plaza::child(panel, {"bankaccount"}), "银行卡账号：" + field("bindid"));
        plaza::setText(plaza::child(panel, {"myname"}), "收款人姓名：" + field("bindname"));
        plaza::setText(plaza::child(panel, {"bankname"}), "开户银行：" + field("banknamechina"));
        plaza::setText(plaza::child(panel, {"subbankname"}), "开户支行：" + field("bankaddr"));
    } else {
        plaza::setText(plaza::child(panel, {"aliaccount"}), "支付宝账号：" + field("bindid"));
        plaza::setText(plaza::child(panel, {"aliname"}), "收款人姓名：" + field("bindname"));
    }
    plaza::onPress(plaza::child(panel, {"ok_btn"}), [fn = std::move(onOk)](engine::Widget*) { fn(); });
    const std::weak_ptr<engine::Node> tips = root.root;
    plaza::onPress(plaza::child(panel, {"closebtn"}), [tips](engine::Widget*) {
        if (auto node = tips.lock()) {
            node->removeFromParent();
        }
    });
}

void BindPopup::sendBinding(const std::string& route, const std::vector<std::pair<std::string, std::string>>& values,
                            const std::string& successText, std::function<void()> onSuccess) {
    // Fetched first, so a failure sends nothing and leaves the popup open for another try.
    const auto signature = Utils::signedTimeParameters();
    if (!signature) {
        plaza::toast(kBindFailed);
        return;
    }
    // For route "bindzfb", user 7 and account "abc" the text starts
    // "route=bindzfb&userid=7&ZFB=abc". Without a user ID, 0 is sent.
    std::string parameters = "route=" + route + "&userid=" + std::to_string(GlobalUserItem().dwUserID.value_or(0));
    for (const auto& [key, value] : values) {
        // Only values are encoded, so that a '&' or '=' typed by the player cannot split the
        // parameters. Keys and route go out as given and must be plain.
        parameters += "&" + key + "=" + base::encodeURI(value);
    }
    parameters += "&" + *signature;
    const std::weak_ptr<BindPopup> weak = weakAs<BindPopup>();
    Utils::bindWithdrawInfo(parameters, [weak, successText, onSuccess = std::move(onSuccess)](bool ok, const nlohmann::json&) {
        // The account is bound on the server whether or not the popup is still open.
        if (ok && onSuccess) {
            // Runs before the popup is looked up, so it must not rely on the popup; the callers
            // capture plain strings.
            onSuccess();
        }
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // A failed reply keeps the popup and its input, so the player can confirm again.
        if (!ok) {
            plaza::toast(kBindFailed);
            return;
        }
        plaza::toast(successText);
        base::PostCustomEvent(YL::QV_USERINFO_NOTIFY, nlohmann::json{{"obj", YL::QV_MSG_USERWEALTH}}, nullptr);
        // Comes last; the locked pointer keeps the popup alive until the callback ends, even when
        // its parent lets go of it here.
        self->removeFromParent();
    });
}

} // namespace client

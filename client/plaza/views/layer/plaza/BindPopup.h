#pragma once

#include "engine/Scene.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace client {

class HallScene;

// What the two payout-binding popups share: a dimmed full-screen popup holding its layout with the
// panel "bg" fitted and popping in, the confirmation panel (layout "userinfo/bindTipsLayer.csb") that
// shows the record before it is sent, and the signed "/interface" request whose reply decides. The
// popup is added to its opener (the profile popup); an opener that shows payout accounts
// (PayoutBindingOwner) is told of a binding made through the event path.
class BindPopup : public engine::LayerColor {
public:
    static constexpr const char* kTipsLayout = "userinfo/bindTipsLayer.csb";
    static constexpr const char* kBindFailed = "绑定失败,请重试";
    static constexpr const char* kWrongInfo = "请输入正确的绑定信息";
    static constexpr const char* kAliPayBound = "支付宝账号绑定成功!";
    static constexpr const char* kCardBound = "银行卡账号绑定成功!";
    enum Button { BT_CLOSE = 1, BT_CONFIRM = 2 };

    virtual void onButtonClicked(int tag);
    // The record to be bound, as the confirmation panel shows it; "ok_btn" runs the action.
    void showBindTipsLayer(const nlohmann::json& record, std::function<void()> onOk);
    // The confirmation panel while it shows.
    std::shared_ptr<engine::Node> tipsPanel() const { return m_tips.lock(); }

    nlohmann::json bandingInfo;

protected:
    // Builds the popup around the layout; null when the layout has no "bg".
    std::shared_ptr<engine::Node> buildPopup(const std::string& layout, bool fixTop);
    virtual void onConfirm() = 0;
    // Sends the route with its values (URL-encoded here) and the signature pair; on success runs
    // onSuccess, toasts the text, posts the wealth notice and closes the popup; on failure toasts.
    void sendBinding(const std::string& route, const std::vector<std::pair<std::string, std::string>>& values,
                     const std::string& successText, std::function<void()> onSuccess);
    template <class T>
    std::weak_ptr<T> weakAs() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

    std::shared_ptr<engine::Node> m_bg;
    std::weak_ptr<engine::Node> m_tips;
};

} // namespace client

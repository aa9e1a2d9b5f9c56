#pragma once

#include "client/plaza/views/layer/plaza/BindPopup.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class EditBox;
class EventListenerCustom;
} // namespace engine

namespace client {

// The e-wallet binding popup: an Alipay account and its payee, checked, confirmed and bound through the
// HTTP route "bindzfb". It also takes a binding announced by the custom event "SETALIPAYID".
class BindAliPayLayer : public BindPopup {
public:
    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.BindAlipayLayer";
    static constexpr const char* kLayout = "userinfo/bindAlipayLayer.csb";
    static constexpr const char* kEvent = "SETALIPAYID";
    static constexpr const char* kIllegalCharacters = "含有非法字符";
    static constexpr const char* kWrongAccount = "请输入正确的支付宝账号";
    static constexpr const char* kBadFirstCharacter = "帐号包含非法字符, 请重试!";

    static std::shared_ptr<BindAliPayLayer> create(const std::shared_ptr<HallScene>& hall);

    // Whether the text holds a character of more than one byte.
    static bool CheckChinese(const std::string& text);
    void customEventHandler(const nlohmann::json& data);
    void httpRequest(const std::string& account, const std::string& payee);

    std::shared_ptr<engine::EditBox> accountBox() const { return m_account; }
    std::shared_ptr<engine::EditBox> payeeBox() const { return m_payee; }

protected:
    void onConfirm() override;
    void onButtonClicked(int tag) override;
    void onExit() override;

private:
    void build();
    void onAccountReturn();

    std::shared_ptr<engine::EditBox> m_account;
    std::shared_ptr<engine::EditBox> m_payee;
    bool m_accountValid = true;
    std::vector<std::shared_ptr<engine::EventListenerCustom>> m_listeners;
};

} // namespace client

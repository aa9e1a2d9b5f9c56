#pragma once

#include "client/plaza/views/ScreenModules.h"
#include "client/plaza/views/layer/plaza/PayoutBinding.h"
#include "engine/Scene.h"

#include <nlohmann/json.hpp>

#include <array>
#include <memory>
#include <string>

namespace engine {
class EditBox;
class ListView;
class Slider;
class Widget;
} // namespace engine

namespace client {

class HallScene;

// The withdrawal page, the hall page SCENE_Recharge: pays part of the withdrawable score out to the
// player's bank account in India, and binds or replaces that account. The payout is a logon-server
// command behind the hall's wait (sent once per press, never held for a later send); the account
// binding is the HTTP route "bindbank". The hall hands the page every result and redraw.
class ExchangeLayer : public engine::LayerColor, public HallScreen, public PayoutBindingOwner {
public:
    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.ExchangeLayerEx";
    static constexpr const char* kLayoutKey = "duihuanLayerEx";
    // The banks the picker offers, in its order; the name is sent as it stands.
    static const std::array<const char*, 24> kBanks;

    static std::shared_ptr<ExchangeLayer> create(const std::shared_ptr<HallScene>& hall);

    // HallScreen: results and redraws from the hall.
    void onExchangeCallBack(int code, const nlohmann::json& record) override;
    void refreshUserScore() override;

    void refreshTradableScore();
    // {type 2, bindid}: shows the bound account, masked.
    void reSetBindingInfo(const nlohmann::json& info) override;
    // Slider to the percent, amount to floor(TradableScore x percent / 100).
    void onBtnMaxClick(int percent);
    // The payout: the checks, then the command of the kind (1 when the argument is 1, else 0).
    void sendBindInfos(std::optional<int> kind = std::nullopt);
    // The account form's checks, then the binding request.
    void sendAccountData();
    void httpRequest(const nlohmann::json& record);
    // 1 the bank panel, 2 the bank panel with the help over it, anything else the account form.
    void showLayer(int which);
    void showPopWait();
    void dismissPopWait();

    // The account shown: its first four characters, ten asterisks and its last four ("" for none).
    static std::string limitAcountLen(const std::string& account);
    // The whole part of the value read as a number; 0 when it is none.
    static long long GoldMultiple(const nlohmann::json& value);

    bool isBindBank = false;
    double exgold = 0;
    nlohmann::json bandingInfo;

    // The account form's boxes, in the form's order.
    enum Box { ACCOUNT, USER_NAME, BANK_NAME, PHONE, IFSC, BRANCH, EMAIL, BOX_COUNT };
    std::shared_ptr<engine::EditBox> box(Box which) const { return m_boxes[which]; }
    std::shared_ptr<engine::ListView> bankList() const { return m_bankList; }

private:
    void build();
    void setUpBankPanel();
    void setUpPicker();
    void setUpHelp();
    void setUpAccountForm();
    void showPicker(bool shown);
    void chooseBank(const std::string& name);
    std::weak_ptr<ExchangeLayer> weakSelf();

    std::weak_ptr<HallScene> _scene;
    std::shared_ptr<engine::Node> m_bank;
    std::shared_ptr<engine::Node> m_help;
    std::shared_ptr<engine::Node> m_account;
    std::shared_ptr<engine::Node> m_picker;
    std::shared_ptr<engine::ListView> m_bankList;
    std::shared_ptr<engine::Slider> m_slider;
    std::array<std::shared_ptr<engine::EditBox>, BOX_COUNT> m_boxes;
};

} // namespace client

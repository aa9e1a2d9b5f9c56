#pragma once

#include "client/plaza/views/ScreenModules.h"
#include "engine/Scene.h"

#include <nlohmann/json.hpp>

#include <any>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class EditBox;
class ListView;
class WebView;
} // namespace engine

namespace client {

class HallScene;

// The recharge shop, the hall page SCENE_SHOP: the offered rupee amounts as a grid of entries with
// their bonus (the first-recharge offer's amount as its own entry), the pay channels, the pay order,
// and the three ways a payment goes on: the phone's browser, a web view over the shop, or the host
// layer's payment. When the server first wants the payer's details the shop shows the payer form.
// The shop never credits coins itself: a completed recharge is announced by the logon server.
class ShopLayer : public engine::Layer, public HallScreen {
public:
    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.ShopLayerEx";
    static constexpr const char* kLayoutKey = "ShopLayer";
    // The word of the web view's script calls; the payment pages call the client with it.
    static constexpr const char* kScriptScheme = "morvandel";
    static constexpr double kLateWaitSeconds = 0.4;
    static constexpr const char* kBrowserFailed = "Failed to redirect to webpage payment";
    static constexpr const char* kSubmitFailed = "Failed to submit. Please try again";
    static constexpr const char* kPageFailed = "Failed to open web page";

    enum Button { BT_CLOSE = 1, BT_NEXT = 2, BT_FORM_OK = 3, BT_FORM_CLOSE = 4 };
    // Tags of the rows built at run time: grid entries and channel buttons, counted from these.
    static constexpr int kItemTag = 100;
    static constexpr int kChannelTag = 200;

    static std::shared_ptr<ShopLayer> create(const std::shared_ptr<HallScene>& hall, const std::any& param,
                                             const nlohmann::json& serverConfig);

    void getPayChannel();
    void initListView();
    void initPayment(const nlohmann::json& channels);
    // An ordinary entry, and the first-recharge entry, at a column (from 1) and place (1 upper, 2 lower).
    std::shared_ptr<engine::Node> initItem(double amount, int column, int place, double bonus);
    std::shared_ptr<engine::Node> initItemBonus(const nlohmann::json& record, int column, int place);
    void showBonusTime(const std::shared_ptr<engine::Node>& entry, double seconds);
    void setCoin(double amount);
    void isVisiblePayment(bool shown);
    void onBtnShopClicked();
    void showWebView(const std::string& address);
    void setPanelRechargeVisible(bool shown);
    void sendRechargeInformation();
    void onButtonClicked(int tag);

    // The pay order's reply, as the request hands it on.
    void onPayInfo(bool ok, const nlohmann::json& reply);
    // The host layer's report after a hand-off.
    static void onHostPayResult(const std::string& text);

    // State.
    std::optional<double> coin;
    std::string payment;
    std::optional<double> minPay;
    bool getpaylistFlag = false;
    double bonus_time = 0;
    std::shared_ptr<engine::WebView> m_webView;

    // Parts of the page, for the hall's tests and the script runs.
    std::shared_ptr<engine::Node> panel(const char* name) const;
    std::shared_ptr<engine::ListView> grid() const { return m_grid; }
    std::shared_ptr<engine::ListView> channels() const { return m_channels; }
    std::shared_ptr<engine::EditBox> formBox(int index) const;

private:
    void build();
    void setUpForm();
    void setUpWebPanel();
    void setUpHelp();
    std::shared_ptr<engine::Node> cloneTemplate(const char* name, int column, int place);
    void chooseChannel(size_t index);
    std::weak_ptr<ShopLayer> weakSelf();

    std::weak_ptr<HallScene> _scene;
    std::shared_ptr<engine::Node> m_root;
    std::shared_ptr<engine::Node> m_bg;
    std::shared_ptr<engine::ListView> m_grid;
    std::shared_ptr<engine::ListView> m_channels;
    std::vector<std::shared_ptr<engine::Node>> m_channelButtons;
    std::shared_ptr<engine::EditBox> m_boxes[3];
    std::string m_helpAddress;
};

} // namespace client

#pragma once

#include "client/plaza/views/ScreenModules.h"
#include "engine/Scene.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>

namespace engine {
class EditBox;
class Slider;
class Widget;
} // namespace engine

namespace client {

class HallScene;

// The bank safe, the hall page SCENE_BANK: moves score between the carried balance and the bank. A
// deposit ("save") sends the carried score into the bank, a take brings bank score back; both are
// logon-server commands behind the hall's wait, and the server's result decides the new balances.
// A money command is sent once per press: the amount is checked first, the box is emptied after the
// press, and a command that cannot go out ends the wait at once (the hall shows the network toast).
class BankLayer : public engine::LayerColor, public HallScreen {
public:
    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.BankLayer";
    static constexpr const char* kLayout = "mainbank/BankLayer.csb";
    static constexpr int BT_TAKE = 2;
    static constexpr int BT_SAVE = 3;
    static constexpr int BT_EXIT = 12;
    static constexpr int kMaxDigits = 10;

    // The page's messages.
    static constexpr const char* kNoAmount = "请输入正确金额！";
    static constexpr const char* kBadAmount = "请输入操作金额！";
    static constexpr const char* kSaveZero = "存款金额不能为0！";
    static constexpr const char* kTakeZero = "取款金额不能为0！";
    static constexpr const char* kSaveTooMuch = "您所携带游戏币的数目余额不足,请重新输入游戏币数量!";
    static constexpr const char* kTakeTooMuch = "您银行游戏币的数目余额不足,请重新输入游戏币数量！";
    static constexpr const char* kSaved = "成功存款";
    static constexpr const char* kTaken = "成功取款";

    static std::shared_ptr<BankLayer> create(const std::shared_ptr<HallScene>& hall);

    // HallScreen: a deposit or take result; the hall's redraw.
    void onBankCallBack(int code, const nlohmann::json& record) override;
    void refreshMoney() override;

    // The four balance labels.
    void refreshCunQuText();
    // Sets the slider to the percent (its own when none) brought to the nearest whole number, shows the
    // number in its bubble and moves the bubble along the bar.
    void refreshSubSlider(const std::shared_ptr<engine::Slider>& slider, std::optional<double> percent = {});
    // Both sliders to 0, both boxes emptied.
    void resetView();
    void onSaveScore();
    void onTakeScore();
    // Empties the box of the panel whose clear button it is.
    void onBtnCQClick(const engine::Widget* button);
    // Results of the form {result, msg}: the wait ends, then a toast of success or of the message.
    void onSaveCallBack(const nlohmann::json& result);
    void onTakeCallBack(const nlohmann::json& result);
    void showPopWait();
    void dismissPopWait();

    // One panel: deposit ("cun") or take ("qu").
    struct Panel {
        bool deposit = true;
        std::shared_ptr<engine::Node> node;
        std::shared_ptr<engine::EditBox> box;
        std::shared_ptr<engine::Slider> slider;
        std::shared_ptr<engine::Node> bubble;
        std::shared_ptr<engine::Node> clear;
    };
    const Panel& depositPanel() const { return cun_; }
    const Panel& takePanel() const { return qu_; }

private:
    void build();
    void setUpPanel(Panel& panel, const std::string& prefix);
    // Shows the deposit or the take panel; the other tab is the one that can be pressed.
    void showPanel(bool deposit);
    // The balance that limits a panel's amounts.
    static double balanceOf(const Panel& panel);
    void onSliderMoved(Panel& panel);
    void onBoxReturn(Panel& panel);
    // The checks and the command of a panel's confirm button.
    void send(Panel& panel);
    std::weak_ptr<BankLayer> weakSelf();

    std::weak_ptr<HallScene> _scene;
    std::shared_ptr<engine::Node> m_csbNode;
    std::shared_ptr<engine::Node> m_takeTab;
    std::shared_ptr<engine::Node> m_saveTab;
    Panel cun_;
    Panel qu_;
};

} // namespace client

#pragma once

#include "engine/Scene.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Button;
class CheckBox;
class EditBox;
class TextField;
class Widget;
} // namespace engine

namespace client {

class LogonScene;

// The layer the logon scene shows over its background (module plaza.views.layer.logon.LogonViewEx):
// the layout "Logon/quindalo_login.csb" (loginLayer of appdf's layout table) with two live buttons,
// log on with Facebook and play as guest. The store-review switch table (is_google_play) hides the
// Facebook button and centres the guest button.
//
// The same layout holds panels that no control of this edition opens: a phone-number logon panel, a
// registration panel, a forgotten-password panel with a one-time-code countdown, and an agreement and
// customer-service strip. Their init operations look the panels up and wire them; nothing live calls
// them.
class LogonView : public engine::Layer {
public:
    // Panel kinds.
    static constexpr int LOGIN = 1;
    static constexpr int REGISTER = 2;
    static constexpr int FORGET = 3;
    // Seconds of the code countdown.
    static constexpr int kCodeSeconds = 60;

    // The configuration argument is not used.
    static std::shared_ptr<LogonView> create(const nlohmann::json& serverConfig,
                                             const std::shared_ptr<LogonScene>& scene);

    // Shows or hides the whole view (the scene's only call into it).
    void showLoninView(bool visible);

    // A press scales the button to btscale; a release scales it back, plays the click sound and runs
    // the action; a cancelled touch scales it back.
    static void addBtnCallBack(const std::shared_ptr<engine::Widget>& button, std::function<void()> action);

    // --- The unwired panels ---------------------------------------------------------------------------
    void initLogin();
    void initRegister();
    void initForget();
    void initIcon();
    // Shows the phone logon panel.
    void onMobile();
    // Hides the three panels, then shows the one of the kind.
    void showPanel(int kind);
    void hideAllPanel();
    // The checks of the panel of the kind, first failure wins (each with its toast).
    bool checkData(int kind);
    // The phone logon, the registration and the password reset of the panels.
    void onLogin();
    void onRegister();
    void onForget();
    // A code request from the OTP button of the registration (kind 2) or forgotten-password (kind 1)
    // panel.
    void onOtp(const std::shared_ptr<engine::Widget>& button);
    void sendGetCode(const std::string& phone, int kind);
    // The countdown over both OTP buttons.
    void startCodeTimer();
    void disableCodeTimer();
    void setCode(bool enabled, const std::string& text);
    // The agreement page and the customer-service popup of the strip.
    void showAgreement();
    void showKefuLayer();
    // Always true: no action waits for the agreement tick.
    bool isSelectAgreement() const { return true; }
    // Leaves the tick box as it is.
    void selectAgreement() {}

    // The customer-service popup that the strip's button adds (the hall's KeFuLayer module installs
    // its factory); without one the button does nothing.
    using KefuFactory =
        std::function<std::shared_ptr<engine::Node>(const std::shared_ptr<LogonScene>& scene)>;
    static void setKefuLayerFactory(KefuFactory factory);

    // Replaces a layout text field by a single-line edit box of its size, position and font size in
    // its parent. Null when there is no field.
    struct EditOptions {
        int maxLength = 0;
        bool password = false;
        std::string placeholder;
        bool numeric = false;
    };
    static std::shared_ptr<engine::EditBox> setEditBox(const std::shared_ptr<engine::Node>& field,
                                                       const EditOptions& options);

    // --- State ----------------------------------------------------------------------------------------
    std::weak_ptr<LogonScene> _scene;
    std::shared_ptr<engine::Node> m_csbNode;
    std::shared_ptr<engine::Node> panel_root_new;

    std::shared_ptr<engine::Node> panel_login;
    std::shared_ptr<engine::Node> panel_register;
    std::shared_ptr<engine::Node> panel_forget;
    std::shared_ptr<engine::Node> panel_root;
    std::shared_ptr<engine::Node> panel_icon;
    std::shared_ptr<engine::EditBox> login_phone;
    std::shared_ptr<engine::EditBox> login_pwd;
    std::shared_ptr<engine::EditBox> register_phone;
    std::shared_ptr<engine::EditBox> register_pwd;
    std::shared_ptr<engine::EditBox> register_code;
    std::shared_ptr<engine::EditBox> forget_phone;
    std::shared_ptr<engine::EditBox> forget_pwd;
    std::shared_ptr<engine::EditBox> forget_code;
    std::shared_ptr<engine::CheckBox> checkBoxAgreement;
    std::shared_ptr<engine::CheckBox> checkBox; // the phone logon panel's tick box
    std::shared_ptr<engine::Button> btn_kefu;
    std::shared_ptr<engine::Node> agreementLayer;
    int codeTime = 0;
    bool isGettingCode = false;
    // The key of the countdown's 1 s timer while it runs.
    std::optional<std::string> schedulerCode;

protected:
    void onExit() override;

private:
    void build(const std::shared_ptr<LogonScene>& scene);
    void initOther();
    std::weak_ptr<LogonView> weakSelf();
    std::shared_ptr<engine::Button> otpButton(const std::shared_ptr<engine::Node>& panel) const;
};

} // namespace client

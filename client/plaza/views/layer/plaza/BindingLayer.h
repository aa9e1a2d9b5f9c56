#pragma once

#include "engine/Scene.h"
#include "engine/Scheduler.h"

#include <memory>
#include <optional>
#include <string>

namespace engine {
class EditBox;
class Widget;
} // namespace engine

namespace client {

class HallScene;

// Mobile binding: the player enters an Indian mobile number, asks for a one-time code, enters it and a
// password, and the server binds the number to the account, which then logs on with them (the saved
// account). Two popups of the class name BindingLayer share this class:
// - the gift variant (module BindingGiftLayer), layout "plaza/quindalo_binding.csb", shows the
//   reward of the server configuration (bindMobileGrantGold) and is the one the hall's icon opens;
// - the plain variant (module BindingLayer), layout "Logon/quindalo_band.csb" in the design root,
//   adds a password confirmation and show-or-hide switches for both password boxes.
// The code button counts 60 s down on an entry of the engine's global scheduler, which the popup
// stops when it closes or binds.
class BindingLayer : public engine::Layer {
public:
    using Ptr = std::shared_ptr<BindingLayer>;

    enum class Variant { Plain, Gift };

    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.BindingLayer";
    static constexpr const char* kGiftModuleName = "client.plaza.views.layer.plaza.BindingGiftLayer";
    // Button tags.
    static constexpr int btn_exit = 10;
    static constexpr int btn_toregisiter = 11;
    static constexpr int btn_sendcode = 12;
    static constexpr int changeView = 13;
    static constexpr int kCodeSeconds = 60;
    static constexpr int kCodeLength = 4;
    static constexpr int kPasswordLength = 12;

    // Null when the layout does not load. With the flag the content node is shown again and pops in.
    static Ptr create(const std::shared_ptr<HallScene>& hall, Variant variant, std::optional<bool> flag = {});
    ~BindingLayer() override;

    void onButtonClickedEvent(int tag, engine::Widget* button);
    // Asks for a code; starts the countdown when it was sent.
    void sendGetCode(const std::string& number);
    void startCodeTimer();
    void disableCodeTimer();
    // The number rule: without its spaces, ten digits of which the first is 6, 7, 8 or 9.
    static bool isMobileNumber(const std::string& number);

    Variant variant = Variant::Gift;
    std::weak_ptr<HallScene> _scene;
    std::shared_ptr<engine::Node> registerBg;
    std::shared_ptr<engine::EditBox> edit_Account;
    std::shared_ptr<engine::EditBox> edit_code;
    std::shared_ptr<engine::EditBox> edit_pwd1;
    std::shared_ptr<engine::EditBox> edit_pwd2;
    std::shared_ptr<engine::Node> querenbt;
    std::shared_ptr<engine::Node> yanzhenbtn;
    int codeTime = 0;
    bool isGettingCode = false;
    std::optional<engine::ScheduleHandle> schedulerCode;
    std::string szAccount;
    std::string szPassword;

private:
    bool build(std::optional<bool> flag);
    void submit();
    void codeTick();
    void onBound(bool bound, const std::optional<std::string>& message);
};

} // namespace client

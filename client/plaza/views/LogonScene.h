#pragma once

#include "base/packages/mvc/ViewBase.h"
#include "client/plaza/models/GlobalUserItem.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace base {
class PopWait;
}

namespace client {

class LogonView;
class RegisterView;
class ServiceLayer;

// The scene between the launcher and the hall. It shows the logon view over the launcher's background,
// checks that the device has Google Play services, brings up the logon-server connection (ClientFrame)
// and is its only view callback while it runs, logs on automatically from the saved account when
// CAN_JUMP_LOGONSCENE of yl allows it, or as guest or through Facebook when the player taps a button,
// saves the account and opens the hall (1 s fade) once the logon is complete.
//
// Entered by module name: client.<word>.plaza.views.LogonScene, from the launcher (no transition) and
// from the hall on log-out (FADE, 1 s). Main thread only. Passwords and the guest marker never reach a
// log line.
class LogonScene : public base::ViewBase {
public:
    static constexpr int BT_EXIT = 1;      // the exit action
    static constexpr int DG_QUERYEXIT = 2; // tag of the exit dialog
    // Seconds the waiting popup waits before its time-out, and before the logon view is revealed.
    static constexpr double kWaitSeconds = 6;
    // The text of the popup's time-out.
    static constexpr const char* kNetworkAbnormal = "The network is abnormal. Please check the network";
    static constexpr const char* kNoGooglePlay =
        "Your device does not support Google play services and therefore cannot run Morvandel!";
    static constexpr const char* kQueryExit = "Do you want to exit the game?";
    static constexpr const char* kConnectFailed = "Failed to connect to server!Do you want to try again?";
    // The module the success path opens.
    static constexpr const char* kHallModule = "plaza.views.HallScene";

    // The logon in flight.
    enum Operate { OP_ACCOUNT = 0, OP_REGISTER = 1, OP_GUEST = 2, OP_SOCIAL = 3 };

    LogonScene(base::AppBase& app, std::string name);
    ~LogonScene() override;

    // The view as the framework makes it (onCreate has run).
    static std::shared_ptr<LogonScene> create(base::AppBase& app, const std::string& name);

    // --- Operations ------------------------------------------------------------------------------------
    // The start work of every creation: the native log, the social-network SDK, the advertising data.
    void onceExcute();
    void setLoginViewVisible(bool visible);
    // Account logon with a phone number and a password. Nothing when an argument is missing; a number
    // other than 6..9 and nine digits, or a password whose display length is not 6..12, gives a toast
    // and shows the logon view again.
    void onLogon(const std::optional<std::string>& account, const std::optional<std::string>& password,
                 std::optional<bool> flag1, std::optional<bool> flag2);
    // Registration with the same checks (toasts only).
    void onRegister(const std::optional<std::string>& account, const std::optional<std::string>& password,
                    const std::optional<std::string>& code);
    void onVisitor();
    // Social-network logon through the host layer (on Windows and Mac a fixed test result stands in).
    void thirdPartyLogin(int platform);
    // The automatic logon from the saved account, when CAN_JUMP_LOGONSCENE allows it.
    void onQuickLogon();
    // The connection's view callback.
    void onLogonCallBack(int code, const nlohmann::json& data);
    // The waiting popup on the top layer; unless noTimeout, it goes after `timeout` seconds with the
    // toast kNetworkAbnormal. Nothing while one is shown.
    void showPopWait(double timeout, bool noTimeout = false);
    bool showPopWait() override;
    // Stops every timed action of the scene (the time-out and the reveal) and removes the popup;
    // nothing without one.
    bool dismissPopWait() override;
    // Leaves for the hall: music stopped, the hall module entered with a 1 s fade. Throws the
    // framework's "not found view" error while the hall module does not exist.
    void enterClient();
    // Only BT_EXIT is handled: the exit question.
    void onButtonClickedEvent(int tag);

    // Operations nothing calls.
    void autoLogin();
    // Keeps the origin game list's entries whose kind id is a key of the table ({kind: {SortID: n}}),
    // sorted by that SortID from high to low, as the application's game list.
    void arrangeGameList(const nlohmann::json& table);

    // The older register view and agreement page, slid in by each other's buttons.
    void onShowRegister();
    void onShowService();
    // The register view's back button: the logon view slides back in and shows.
    void onShowLogon();
    // The register view's code button: a registration code for the typed number.
    void onRequestRegisterCode(const std::string& account);

    // The script-error hook the native layer may call: arms the message box of the next view-load error
    // (bHandlePopErrorMsg) and answers whether this is a debug build.
    static bool onScriptError();
    // Registers the hook under kScriptErrorHook with the native layer's named callbacks (module load).
    static void installScriptErrorHook();
    static void removeScriptErrorHook();
    static constexpr const char* kScriptErrorHook = "G__TRACKBACK";

    // The application's server configuration (an empty object when the application has none).
    const nlohmann::json& serverConfig() const;

    // The account rules of the logon and registration.
    static bool isPhoneNumber(const std::string& account);
    static bool isPasswordLength(const std::string& password);

    // --- State ----------------------------------------------------------------------------------------
    std::shared_ptr<engine::Node> ba_sp;
    std::shared_ptr<engine::Node> _backLayer;
    std::shared_ptr<engine::Node> _topLayer;
    std::shared_ptr<LogonView> _logonView;
    std::shared_ptr<base::PopWait> _popWait;
    std::optional<int> _Operate;
    std::string _szAccount;
    std::string _szPassword; // never logged
    std::string _szHeadUrl;
    std::optional<ThirdPartyData> _tThirdData;
    std::shared_ptr<RegisterView> _registerView;
    std::shared_ptr<ServiceLayer> _serviceView;

protected:
    void onCreate() override;
    void onEnter() override;
    void onEnterTransitionFinish() override;
    void onExitTransitionStart() override;

private:
    std::weak_ptr<LogonScene> weakSelf();
    void addBackground();
    void enableBackKey();
    void disableBackKey();
    void onAdidInfo(const std::string& text);
    void onThirdPartyResult(int platform, const std::string& text);
    void replayThirdParty();
    void onLogonSuccess();
    void showConnectFailDialog();

    std::shared_ptr<engine::EventListener> backKey_;
    std::weak_ptr<engine::Node> connectFailDialog_;
};

// The rooms as the game-list entries carry them (roomls): one JSON object per room with the fields of
// the HTTP room list and _nRoomIndex when set.
nlohmann::json roomListJson(const std::vector<GameServerItem>& rooms);

} // namespace client

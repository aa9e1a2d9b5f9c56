#pragma once

#include "client/external/platform/PlatformBridge.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>

namespace engine {
class Node;
}

namespace client {

// The answer of the social-network logon (one JSON text handed to the thirdPartyLogin callback).
struct ThirdLoginResult {
    int code = -1;          // 0 success
    std::string msg;        // shown to the user when code is not 0
    std::string id;         // the social network's user id ("" when missing)
    std::string name;       // nickname ("" when missing)
    std::string gender;     // "male" means 1, anything else 0; "0" when missing
    std::string pictureUrl; // picture address (desktop test results only)
    int genderValue() const { return gender == "male" ? 1 : 0; }
};
// Nothing when the text is not a JSON object; a code that is missing or not a whole number reads -1.
std::optional<ThirdLoginResult> parseThirdLoginResult(const std::string& text);

// The answer of the advertising-id request (one JSON text handed to the adidInfo callback). Missing
// fields, and a text that is not a JSON object, read as "".
struct AdidInfoResult {
    std::string googleAdid; // empty when the device has no Google Play services
    std::string defaultTracker;
};
AdidInfoResult parseAdidInfoResult(const std::string& text);

// The one way of the client into the phone's host layer. It chooses a bridge module by the platform
// the engine reports (the Android bridge on Android; the iOS bridge on iPhone, iPad and Mac; none on
// Windows, Linux and anything else), forwards each operation to it and answers with fixed fallbacks
// where no bridge exists or the bridge lacks the operation. Main thread only.
//
// Result forms: operations that start something answer true when the host call went through, else
// (false, error text); the clipboard copy answers 0 in place of false. The error texts are
// "need callback function", the platform error "unknow platform ==> " + the supported platform number,
// and a bridge's own failure text.
class MultiPlatform {
public:
    static MultiPlatform& getInstance();
    // Tests: the default share texts back to "".
    static void reset();

    // Module names of the two bridges (under EXTERNAL_SRC of appdf).
    static constexpr const char* kAndroidBridgeModule = "platform.Bridge_android";
    static constexpr const char* kIosBridgeModule = "platform.Bridge_ios";

    // The engine's platform number with iPad and Mac folded into iPhone.
    static int getSupportPlatform();
    // The bridge of the supported platform, loaded by its module name; none when there is none.
    static PlatformBridge* bridge();
    static std::string platformError();

    // Where the share operations show their "not configured" toast (the client package installs the
    // toast here when its modules are registered, client::installClientDialogs): (running scene, text).
    using ToastFunction = std::function<void(engine::Node& scene, const std::string& text)>;
    static void setToastFunction(ToastFunction fn);

    std::string sDefaultTitle;
    std::string sDefaultContent;
    std::string sDefaultUrl;

    // --- Device -----------------------------------------------------------------------------------
    std::string getMachineId();
    std::string getClientIpAdress();
    // A folder for documents; created when it does not exist.
    std::string getExtralDocPath();
    // A path text; "" without bridge; nothing when the host is too old.
    PlatformReply getExternalStorageDirectory(const std::string& folderWord,
                                              const std::optional<std::string>& subFolder = std::nullopt);
    PlatformReply getBindData();
    PlatformReply getClipboardData(const HostCallback& callback);

    // --- Social network, share and pay -------------------------------------------------------------
    void thirdPartyConfig(int platform, const nlohmann::json* record);
    void adidInfo(const HostCallback& callback);
    PlatformReply thirdPartyLogin(int platform, const HostCallback& callback);
    PlatformReply thirdShare(const std::string& text, const HostCallback& callback);
    void configSocial(const nlohmann::json& record);
    PlatformReply customShare(const HostCallback& callback, const OptText& title = std::nullopt,
                              const OptText& content = std::nullopt, const OptText& url = std::nullopt,
                              const OptText& img = std::nullopt, const OptText& imageOnly = std::nullopt);
    PlatformReply shareToTarget(int target, const HostCallback& callback, const OptText& title = std::nullopt,
                                const OptText& content = std::nullopt, const OptText& url = std::nullopt,
                                const OptText& img = std::nullopt, const OptText& imageOnly = std::nullopt);
    PlatformReply thirdPartyPay(int platform, const nlohmann::json* record, const HostCallback& callback);
    PlatformReply getPayList(const std::string& token, const HostCallback& callback);
    PlatformReply shopCallBack(const OptText& payData, const HostCallback& callback);
    // A text; anything else (a number, nothing) is refused with (0, "复制内容非法").
    PlatformReply copyToClipboard(const nlohmann::json& value);
    PlatformReply isPlatformInstalled(std::optional<int> platform);

    // --- Attribution ---------------------------------------------------------------------------------
    // The value goes to the host as its text form (a number as its decimal text).
    PlatformReply addAdjustEvent(const nlohmann::json& value);
    PlatformReply addLogonModeEvent(const nlohmann::json& value);
    PlatformReply reportRegister();

    // --- Services and media ----------------------------------------------------------------------------
    // True when the bridge has the operation, else false.
    bool toMeiqia();
    PlatformReply checkRecordPermission();
    PlatformReply saveImgToSystemGallery(const std::string& path, const std::string& name);
    PlatformReply downloadAPK(const OptText& url, const OptText& fileName, const OptText& folder,
                              const OptText& folderWord);
    PlatformReply installClient(const OptText& path);
    PlatformReply requestLocation(const HostCallback& callback);
    PlatformReply metersBetweenLocation(const nlohmann::json& record);
    PlatformReply requestContact(const HostCallback& callback);
    PlatformReply openBrowser(const OptText& url = std::nullopt);
    PlatformReply pickImg(const HostCallback& callback, const OptText& a = std::nullopt,
                          const OptText& b = std::nullopt, const OptText& c = std::nullopt,
                          const OptText& d = std::nullopt);
    PlatformReply pickSignImg(const HostCallback& callback);
    PlatformReply upLoadImg(const HostCallback& callback, const OptText& a = std::nullopt,
                            const OptText& b = std::nullopt, const OptText& c = std::nullopt,
                            const OptText& d = std::nullopt);
    PlatformReply setPlaybackRate(int rate);
    PlatformReply openRTMP(const std::string& url, const HostCallback& callback);
    PlatformReply pauseRTMP();
    PlatformReply closeRTMP();
    PlatformReply setOrientation(int a, int b);
    PlatformReply onInitSDK(const HostCallback& callback);
    PlatformReply onSendSDKLogin();
    PlatformReply onSendSDKPay(const std::string& pay);
    PlatformReply onGetAgentInfo();

private:
    MultiPlatform() = default;
};

// Registers the two bridge modules under their names (the facade loads them by name).
void registerPlatformModules();

} // namespace client

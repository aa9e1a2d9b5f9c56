#pragma once

#include "client/external/platform/PlatformBridge.h"

#include <string>
#include <vector>

namespace client {

// The Android bridge: each operation is one static method of the host class named by
// BRIDGE_ANDROID_CLASS of appdf, called with its ordered arguments and a signature of their kinds.
class Bridge_android : public PlatformBridge {
public:
    static Bridge_android& instance();

    // The host version text the host wrote under "package_ver" ("" when missing).
    static std::string hostVersion();
    // Whether a host version is at least the gate, compared as dotted numbers (10.0 is above 5.0). A
    // text that is not a dotted number (the empty one included) is below every gate.
    static bool versionAtLeast(const std::string& version, const std::string& gate);

    Answer getMachineId() override;
    Answer getClientIpAdress() override;
    Answer getExtralDocPath() override;
    Answer thirdPartyConfig(int platform, const nlohmann::json& record) override;
    Answer adidInfo(const HostCallback& callback) override;
    Answer thirdPartyLogin(int platform, const HostCallback& callback) override;
    Answer thirdShare(const std::string& text, const HostCallback& callback) override;
    Answer copyToClipboard(const std::string& text) override;
    Answer shopCallBack(const std::string& payData, const HostCallback& callback) override;
    Answer isPlatformInstalled(std::optional<int> platform) override;
    Answer addAdjustEvent(const std::string& value) override;
    Answer addLogonModeEvent(const std::string& value) override;
    Answer toMeiqia() override;
    Answer checkRecordPermission() override;
    Answer saveImgToSystemGallery(const std::string& path, const std::string& name) override;
    Answer getExternalStorageDirectory(const std::string& folderWord, const std::string& subFolder) override;
    Answer downloadAPK(const OptText& url, const OptText& fileName, const OptText& folder,
                       const OptText& folderWord) override;
    Answer installClient(const OptText& path) override;
    Answer getBindData() override;
    Answer getClipboard(const HostCallback& callback) override;
    Answer configSocial(const std::string& title, const std::string& content,
                        const std::string& url) override;
    Answer customShare(const HostCallback& callback, const std::string& title, const std::string& content,
                       const std::string& url, const std::string& img, const std::string& imageOnly) override;
    Answer shareToTarget(int target, const HostCallback& callback, const std::string& title,
                         const std::string& content, const std::string& url, const std::string& img,
                         const std::string& imageOnly) override;
    Answer thirdPartyPay(int platform, const nlohmann::json& record, const HostCallback& callback) override;
    Answer getPayList(const std::string& token, const HostCallback& callback) override;
    Answer requestLocation(const HostCallback& callback) override;
    Answer metersBetweenLocation(const nlohmann::json& record) override;
    Answer requestContact(const HostCallback& callback) override;
    Answer openBrowser(const std::string& url) override;
    Answer pickImg(const HostCallback& callback, const OptText& a, const OptText& b, const OptText& c,
                   const OptText& d) override;
    Answer pickSignImg(const HostCallback& callback) override;
    Answer upLoadImg(const HostCallback& callback, const OptText& a, const OptText& b, const OptText& c,
                     const OptText& d) override;
    Answer setPlaybackRate(int rate) override;
    Answer openRTMP(const std::string& url, const HostCallback& callback) override;
    Answer closeRTMP() override;
    Answer setOrientation(int a, int b) override;
    Answer onInitSDK(const HostCallback& callback) override;
    Answer onSendSDKLogin() override;
    Answer onSendSDKPay(const std::string& pay) override;
    Answer onGetAgentInfo() override;
    Answer reportRegister() override;
};

} // namespace client

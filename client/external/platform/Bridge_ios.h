/*
 * Declares the iOS side of PlatformBridge as one shared object reached through instance().
 * Operations not overridden here, such as downloadAPK, setOrientation and onInitSDK, keep the base
 * class's answer, and MultiPlatform supplies its own fallback when that answer is empty.
 */
#pragma once

#include "client/external/platform/PlatformBridge.h"

namespace client {

// The iOS bridge: each operation is one class method of AppController (NativeOcClass for the three
// media calls), with at most one dictionary argument; a callback travels under "scriptHandler".
class Bridge_ios : public PlatformBridge {
public:
    // The object is a function-local static, built on the first call; callers must not delete it.
    static Bridge_ios& instance();

    Answer getMachineId() override;
    Answer getClientIpAdress() override;
    Answer thirdPartyConfig(int platform, const nlohmann::json& record) override;
    Answer adidInfo(const HostCallback& callback) override;
    Answer thirdPartyLogin(int platform, const HostCallback& callback) override;
    Answer thirdShare(const std::string& text, const HostCallback& callback) override;
    // Answers yes() once the host call has gone through; a boolean from the host is only logged.
    Answer copyToClipboard(const std::string& text) override;
    Answer shopCallBack(const std::string& payData, const HostCallback& callback) override;
    // Without a platform the answer is yes() and the host is not asked.
    Answer isPlatformInstalled(std::optional<int> platform) override;
    Answer checkRecordPermission() override;
    Answer saveImgToSystemGallery(const std::string& path, const std::string& name) override;
    Answer getBindData() override;
    // The text comes back in the reply itself; the callback is neither registered nor run.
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
    // Only a reaches the host, as needClip; the other three options are ignored.
    Answer pickImg(const HostCallback& callback, const OptText& a, const OptText& b, const OptText& c,
                   const OptText& d) override;
    Answer setPlaybackRate(int rate) override;
    // Sends only the url; the callback is not used.
    Answer openRTMP(const std::string& url, const HostCallback& callback) override;
    Answer closeRTMP() override;
    Answer reportRegister() override;
};

} // namespace client

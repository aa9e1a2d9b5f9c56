#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace client {

// What an operation of the host-layer facade or of a bridge gives back: a first value (nothing, a
// boolean, the number 0 or a text) and, for a failure, an error text as second value. Callers test
// the first value exactly (isTrue: exactly true) and show the error text where they have one.
struct PlatformReply {
    using First = std::variant<std::monostate, bool, int, std::string>;
    First value;
    std::optional<std::string> error;

    static PlatformReply none() { return {}; }
    static PlatformReply of(bool b) { return {First(b), std::nullopt}; }
    static PlatformReply yes() { return of(true); }
    static PlatformReply text(std::string t) { return {First(std::move(t)), std::nullopt}; }
    // (false, error)
    static PlatformReply failed(std::string error) { return {First(false), std::move(error)}; }
    // (0, error)
    static PlatformReply zero(std::string error) { return {First(0), std::move(error)}; }

    bool isNone() const { return std::holds_alternative<std::monostate>(value); }
    bool isTrue() const { return std::holds_alternative<bool>(value) && std::get<bool>(value); }
    bool isFalse() const { return std::holds_alternative<bool>(value) && !std::get<bool>(value); }
    bool isZero() const { return std::holds_alternative<int>(value) && std::get<int>(value) == 0; }
    // The first value when it is a text.
    std::optional<std::string> textValue() const {
        if (const auto* t = std::get_if<std::string>(&value)) {
            return *t;
        }
        return std::nullopt;
    }
    bool operator==(const PlatformReply&) const = default;
};

// A callback of the host layer: called once with one text, on the main thread. An empty function
// stands for a caller that passed no function.
using HostCallback = std::function<void(const std::string& text)>;

// The optional texts of an operation: nothing where the caller passed none.
using OptText = std::optional<std::string>;

// One bridge module: every operation the host layer offers on one platform family, as one call into
// the host. An operation the bridge lacks answers nothing (std::nullopt), and the facade then falls
// back; every other answer is the bridge's result form.
class PlatformBridge {
public:
    virtual ~PlatformBridge() = default;
    using Answer = std::optional<PlatformReply>;

    virtual Answer getMachineId() { return std::nullopt; }
    virtual Answer getClientIpAdress() { return std::nullopt; }
    virtual Answer getExtralDocPath() { return std::nullopt; }
    virtual Answer thirdPartyConfig(int /*platform*/, const nlohmann::json& /*record*/) {
        return std::nullopt;
    }
    virtual Answer adidInfo(const HostCallback& /*callback*/) { return std::nullopt; }
    virtual Answer thirdPartyLogin(int /*platform*/, const HostCallback& /*callback*/) {
        return std::nullopt;
    }
    virtual Answer thirdShare(const std::string& /*text*/, const HostCallback& /*callback*/) {
        return std::nullopt;
    }
    virtual Answer copyToClipboard(const std::string& /*text*/) { return std::nullopt; }
    virtual Answer shopCallBack(const std::string& /*payData*/, const HostCallback& /*callback*/) {
        return std::nullopt;
    }
    virtual Answer isPlatformInstalled(std::optional<int> /*platform*/) { return std::nullopt; }
    virtual Answer addAdjustEvent(const std::string& /*value*/) { return std::nullopt; }
    virtual Answer addLogonModeEvent(const std::string& /*value*/) { return std::nullopt; }
    virtual Answer toMeiqia() { return std::nullopt; }
    virtual Answer checkRecordPermission() { return std::nullopt; }
    virtual Answer saveImgToSystemGallery(const std::string& /*path*/, const std::string& /*name*/) {
        return std::nullopt;
    }
    virtual Answer getExternalStorageDirectory(const std::string& /*folderWord*/,
                                               const std::string& /*subFolder*/) {
        return std::nullopt;
    }
    virtual Answer downloadAPK(const OptText& /*url*/, const OptText& /*fileName*/, const OptText& /*folder*/,
                               const OptText& /*folderWord*/) {
        return std::nullopt;
    }
    virtual Answer installClient(const OptText& /*path*/) { return std::nullopt; }
    virtual Answer getBindData() { return std::nullopt; }
    virtual Answer getClipboard(const HostCallback& /*callback*/) { return std::nullopt; }
    virtual Answer configSocial(const std::string& /*title*/, const std::string& /*content*/,
                                const std::string& /*url*/) {
        return std::nullopt;
    }
    virtual Answer customShare(const HostCallback& /*callback*/, const std::string& /*title*/,
                               const std::string& /*content*/, const std::string& /*url*/,
                               const std::string& /*img*/, const std::string& /*imageOnly*/) {
        return std::nullopt;
    }
    virtual Answer shareToTarget(int /*target*/, const HostCallback& /*callback*/,
                                 const std::string& /*title*/, const std::string& /*content*/,
                                 const std::string& /*url*/, const std::string& /*img*/,
                                 const std::string& /*imageOnly*/) {
        return std::nullopt;
    }
    virtual Answer thirdPartyPay(int /*platform*/, const nlohmann::json& /*record*/,
                                 const HostCallback& /*callback*/) {
        return std::nullopt;
    }
    virtual Answer getPayList(const std::string& /*token*/, const HostCallback& /*callback*/) {
        return std::nullopt;
    }
    // An empty callback travels as -1.
    virtual Answer requestLocation(const HostCallback& /*callback*/) { return std::nullopt; }
    virtual Answer metersBetweenLocation(const nlohmann::json& /*record*/) { return std::nullopt; }
    virtual Answer requestContact(const HostCallback& /*callback*/) { return std::nullopt; }
    virtual Answer openBrowser(const std::string& /*url*/) { return std::nullopt; }
    virtual Answer pickImg(const HostCallback& /*callback*/, const OptText& /*a*/, const OptText& /*b*/,
                           const OptText& /*c*/, const OptText& /*d*/) {
        return std::nullopt;
    }
    virtual Answer pickSignImg(const HostCallback& /*callback*/) { return std::nullopt; }
    virtual Answer upLoadImg(const HostCallback& /*callback*/, const OptText& /*a*/, const OptText& /*b*/,
                             const OptText& /*c*/, const OptText& /*d*/) {
        return std::nullopt;
    }
    virtual Answer setPlaybackRate(int /*rate*/) { return std::nullopt; }
    virtual Answer openRTMP(const std::string& /*url*/, const HostCallback& /*callback*/) {
        return std::nullopt;
    }
    virtual Answer closeRTMP() { return std::nullopt; }
    virtual Answer setOrientation(int /*a*/, int /*b*/) { return std::nullopt; }
    virtual Answer onInitSDK(const HostCallback& /*callback*/) { return std::nullopt; }
    virtual Answer onSendSDKLogin() { return std::nullopt; }
    virtual Answer onSendSDKPay(const std::string& /*pay*/) { return std::nullopt; }
    virtual Answer onGetAgentInfo() { return std::nullopt; }
    virtual Answer reportRegister() { return std::nullopt; }
};

} // namespace client

/*
 * Carries platform requests to static Java methods of the Android host and turns what comes back
 * into PlatformReply values. A request packs its arguments, names their kinds by letters and goes
 * through the helper call, which builds the JVM signature, makes the call and logs a failure. The
 * result helpers then decide whether a failed call becomes an error, a zero or a substitute value.
 * Callbacks cross over as integer arguments obtained from host::Callbacks, so their outcome
 * arrives apart from the immediate reply. Some requests first compare the stored host version with
 * a gate and skip the call on an older host.
 */
#include "client/external/platform/Bridge_android.h"

#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "engine/Clock.h"
#include "engine/FileUtils.h"
#include "engine/UserDefault.h"
#include "host/Bridge.h"
#include "host/Callbacks.h"
#include "native/Digest.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace client {
namespace {

// The JVM descriptor of java.lang.String, with the closing semicolon that belongs to it.
constexpr const char* kText = "Ljava/lang/String;";

// A signature of argument kinds ("I" integer or callback, "T" text) and a result kind ("V", "Z", "T").
std::string signature(std::string_view params, char result) {
    // For "TI" and 'V' this gives "(Ljava/lang/String;I)V". The letters must match the Java method
    // exactly in number, order and result, since the JVM finds a method by its name together with
    // this text.
    std::string out = "(";
    for (const char p : params) {
        out += p == 'T' ? kText : "I";
    }
    out += ")";
    out += result == 'T' ? std::string(kText) : std::string(1, result);
    return out;
}

std::string errorText(int code) {
    return "Bridge_android call failed, error code " + std::to_string(code);
}

// The registered callback is represented by the value add() returns, which is why callback
// positions carry the letter "I" in the signatures.
host::Arg handler(const HostCallback& callback) {
    return host::Callbacks::instance().add(callback);
}

// The caller's callback, or one that only logs what the host answers.
HostCallback orLogging(const HostCallback& callback, const char* method) {
    if (callback) {
        return callback;
    }
    // The lambda keeps the bare pointer to the method name, so the name has to outlive the
    // callback; the callers here pass string literals.
    return [method](const std::string& text) {
        base::print{std::string(method) + " callback ==> " + text};
    };
}

// One finished call with its name and result. The readers below look at the kind of value actually
// held, so asking for the wrong kind gives an empty answer and does not throw.
struct Call {
    const char* method;
    host::CallResult result;

    bool ok() const { return result.ok; }
    std::string error() const { return errorText(result.code); }
    // A text or a boolean is passed on as it is. Whatever else the host returned, as after a 'V'
    // method, becomes none().
    PlatformReply value() const {
        if (const auto* t = std::get_if<std::string>(&result.value)) {
            return PlatformReply::text(*t);
        }
        if (const auto* b = std::get_if<bool>(&result.value)) {
            return PlatformReply::of(*b);
        }
        return PlatformReply::none();
    }
    // An empty string stands for any result that is not a text, so callers that must tell a
    // failure apart test ok() first.
    std::string text() const {
        const auto* t = std::get_if<std::string>(&result.value);
        return t ? *t : std::string();
    }
};

// The single way to the host for the requests below. It logs a failure and still returns the Call,
// so a request may drop the result or choose its own failure form. The letters in params must
// follow the order of args.
Call call(const char* method, std::vector<host::Arg> args, std::string_view params, char result) {
    Call c{method,
           host::callStatic(base::appdf().BRIDGE_ANDROID_CLASS, method, args, signature(params, result))};
    if (!c.ok()) {
        base::print{std::string(method) + ": " + c.error()};
    }
    return c;
}

// Result forms.
PlatformReply trueOrFailed(const Call& c) {
    // For methods without a result: yes() says that the call got through, not that the login,
    // payment or share it started has succeeded.
    return c.ok() ? PlatformReply::yes() : PlatformReply::failed(c.error());
}
// Passes on the host's own value. For a 'V' method a successful call therefore gives none(), where
// trueOrFailed would give yes().
PlatformReply resultOrFailed(const Call& c) {
    return c.ok() ? c.value() : PlatformReply::failed(c.error());
}
PlatformReply resultOrZero(const Call& c) {
    return c.ok() ? c.value() : PlatformReply::zero(c.error());
}

void logDevice(const char* what, const std::string& value) {
    base::print{std::string(what) + " ==> " + value};
}

// The Java side is declared with plain String parameters, so an absent text is sent as an empty
// one and the argument count stays fixed.
std::string text(const OptText& t) {
    return t.value_or("");
}

} // namespace

Bridge_android& Bridge_android::instance() {
    static Bridge_android bridge;
    return bridge;
}

// Read from the stored settings, not asked from the host. When nothing is stored the text is
// empty, versionAtLeast then says false, and the gated requests are skipped.
std::string Bridge_android::hostVersion() {
    return engine::UserDefault::getInstance().getString("package_ver", "");
}

namespace {

// Accepts only groups of digits with single points between them: "6.10" gives {6, 10}, while "",
// "6.", "6..1" and "v6" give nothing.
std::optional<std::vector<long long>> dottedNumber(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::vector<long long> parts;
    long long current = 0;
    size_t digits = 0;
    for (const char c : text) {
        if (c == '.') {
            if (digits == 0) {
                return std::nullopt;
            }
            parts.push_back(current);
            current = 0;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            // At most nine digits per group, leading zeros included, which keeps the value below
            // one thousand million and the multiplication far from overflow.
            if (++digits > 9) {
                return std::nullopt;
            }
            current = current * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    parts.push_back(current);
    return parts;
}

} // namespace

// Compares group by group as numbers, so "6.10" passes a gate of "6.5", which a comparison of
// texts would refuse. If either version cannot be read the answer is false, and the feature counts
// as unsupported.
bool Bridge_android::versionAtLeast(const std::string& version, const std::string& gate) {
    const auto have = dottedNumber(version);
    const auto need = dottedNumber(gate);
    if (!have || !need) {
        return false;
    }
    const size_t n = std::max(have->size(), need->size());
    for (size_t i = 0; i < n; ++i) {
        // The shorter version is filled up with zeros, so "5" and "5.0" are equal and "5" passes a
        // gate of "5.0".
        const long long a = i < have->size() ? (*have)[i] : 0;
        const long long b = i < need->size() ? (*need)[i] : 0;
        if (a != b) {
            return a > b;
        }
    }
    return true;
}

// --- Device --------------------------------------------------------------------------------------------

PlatformBridge::Answer Bridge_android::getMachineId() {
    const auto c = call("getUUID", {}, "", 'T');
    if (!c.ok()) {
        // The substitute ends in the current time in seconds, so it changes from one call to a
        // later one. Only the id derived from the host's answer can repeat.
        return PlatformReply::text("Q883977P001MZIM" +
                                   std::to_string(engine::Clock::instance().epochSeconds()));
    }
    const std::string id = native::md5(c.text());
    logDevice("getMachineId", id);
    return PlatformReply::text(id);
}

PlatformBridge::Answer Bridge_android::getClientIpAdress() {
    const auto c = call("getHostAdress", {}, "", 'T');
    if (!c.ok()) {
        // A failed call still yields an address-shaped text, so a caller cannot tell from the
        // reply that the host did not answer.
        return PlatformReply::text("192.168.1.1");
    }
    logDevice("getClientIpAdress", c.text());
    return PlatformReply::text(c.text());
}

PlatformBridge::Answer Bridge_android::getExtralDocPath() {
    const auto c = call("getSDCardDocPath", {}, "", 'T');
    if (!c.ok()) {
        // Falls back to the application's own writable directory, so the caller still gets a path
        // to work with.
        return PlatformReply::text(engine::FileUtils::getInstance().getWritablePath());
    }
    logDevice("getExtralDocPath", c.text());
    return PlatformReply::text(c.text());
}

PlatformBridge::Answer Bridge_android::getExternalStorageDirectory(const std::string& folderWord,
                                                                   const std::string& subFolder) {
    // The three outcomes differ: none() for a host that is too old, an empty text for a failed
    // call, and otherwise the path with a slash added, ready for a file name.
    if (!versionAtLeast(hostVersion(), "5.0")) {
        return PlatformReply::none();
    }
    const auto c = call("getExternalStorageDirectory", {folderWord, subFolder}, "TT", 'T');
    if (!c.ok()) {
        return PlatformReply::text("");
    }
    logDevice("getExternalStorageDirectory", c.text());
    return PlatformReply::text(c.text() + "/");
}

PlatformBridge::Answer Bridge_android::getBindData() {
    if (!versionAtLeast(hostVersion(), "6.5")) {
        return PlatformReply::text("");
    }
    const auto c = call("getBindData", {}, "", 'T');
    if (!c.ok()) {
        return PlatformReply::text("");
    }
    std::string data = c.text();
    // Every point becomes a slash, so "a.b.c" is returned as "a/b/c". Callers get this changed
    // form, not the host's raw text.
    std::replace(data.begin(), data.end(), '.', '/');
    logDevice("getBindData", data);
    return PlatformReply::text(data);
}

PlatformBridge::Answer Bridge_android::getClipboard(const HostCallback& callback) {
    // On an older host the reply is an empty text and the callback is not registered, so it will
    // not be called. Otherwise the reply is none() and the clipboard text is left to the callback.
    if (!versionAtLeast(hostVersion(), "6.0")) {
        return PlatformReply::text("");
    }
    call("getClipboard", {handler(orLogging(callback, "getClipboard"))}, "I", 'V');
    return PlatformReply::none();
}

// --- Social network, share and pay ----------------------------------------------------------------------

PlatformBridge::Answer Bridge_android::thirdPartyConfig(int platform, const nlohmann::json& record) {
    // The record crosses over as JSON text. The reply is none() whether or not the call got
    // through; a failure shows only in the log.
    call("thirdPartyConfig", {platform, record.dump()}, "IT", 'V');
    return PlatformReply::none();
}

PlatformBridge::Answer Bridge_android::adidInfo(const HostCallback& callback) {
    call("adidInfo", {handler(callback)}, "I", 'V');
    return PlatformReply::none();
}

// The reply tells only whether the login could be started; its outcome is left to the callback.
PlatformBridge::Answer Bridge_android::thirdPartyLogin(int platform, const HostCallback& callback) {
    return trueOrFailed(call("thirdLogin", {platform, handler(callback)}, "II", 'V'));
}

PlatformBridge::Answer Bridge_android::thirdShare(const std::string& text, const HostCallback& callback) {
    return trueOrFailed(call("thirdShare", {text, handler(callback)}, "TI", 'V'));
}

PlatformBridge::Answer Bridge_android::configSocial(const std::string& title, const std::string& content,
                                                    const std::string& url) {
    call("socialShareConfig", {title, content, url}, "TTT", 'V');
    return PlatformReply::none();
}

// The callback comes first here but last in the Java call. The argument list and the letters
// "TTTTTI" have to be changed together.
PlatformBridge::Answer Bridge_android::customShare(const HostCallback& callback, const std::string& title,
                                                   const std::string& content, const std::string& url,
                                                   const std::string& img, const std::string& imageOnly) {
    return trueOrFailed(
        call("customShare", {title, content, url, img, imageOnly, handler(callback)}, "TTTTTI", 'V'));
}

// Like customShare, with the target put in front, which adds the leading "I" to the letters.
PlatformBridge::Answer Bridge_android::shareToTarget(int target, const HostCallback& callback,
                                                     const std::string& title, const std::string& content,
                                                     const std::string& url, const std::string& img,
                                                     const std::string& imageOnly) {
    return trueOrFailed(call(
        "shareToTarget", {target, title, content, url, img, imageOnly, handler(callback)}, "ITTTTTI", 'V'));
}

PlatformBridge::Answer Bridge_android::thirdPartyPay(int platform, const nlohmann::json& record,
                                                     const HostCallback& callback) {
    return trueOrFailed(call("thirdPartyPay", {platform, record.dump(), handler(callback)}, "ITI", 'V'));
}

PlatformBridge::Answer Bridge_android::getPayList(const std::string& token, const HostCallback& callback) {
    return trueOrFailed(call("getPayList", {token, handler(callback)}, "TI", 'V'));
}

PlatformBridge::Answer Bridge_android::shopCallBack(const std::string& payData,
                                                    const HostCallback& callback) {
    return trueOrFailed(call("shopCallBack", {payData, handler(callback)}, "TI", 'V'));
}

PlatformBridge::Answer Bridge_android::copyToClipboard(const std::string& text) {
    // The one request that answers a failed call with zero() in place of failed(), so its callers
    // see a different failure form.
    return resultOrZero(call("copyToClipboard", {text}, "T", 'Z'));
}

PlatformBridge::Answer Bridge_android::isPlatformInstalled(std::optional<int> platform) {
    // A missing platform is sent as 0, because the Java parameter is a plain integer and cannot be
    // left out.
    return resultOrFailed(call("isPlatformInstalled", {platform.value_or(0)}, "I", 'Z'));
}

// --- Attribution -------------------------------------------------------------------------------------------

PlatformBridge::Answer Bridge_android::addAdjustEvent(const std::string& value) {
    return trueOrFailed(call("addAdjustEvent", {value}, "T", 'V'));
}

PlatformBridge::Answer Bridge_android::addLogonModeEvent(const std::string& value) {
    return trueOrFailed(call("addLogonModeEvent", {value}, "T", 'V'));
}

PlatformBridge::Answer Bridge_android::reportRegister() {
    // The Java method returns nothing, so success is none() and not yes(); the same holds for the
    // other requests that pair resultOrFailed with 'V'.
    return resultOrFailed(call("reportRegister", {}, "", 'V'));
}

// --- Services and media -----------------------------------------------------------------------------------

PlatformBridge::Answer Bridge_android::toMeiqia() {
    const auto c = call("Meiqia", {}, "", 'V');
    // A failed call is reported as a plain false without the error text, which is then found only
    // in the log.
    return c.ok() ? c.value() : PlatformReply::of(false);
}

PlatformBridge::Answer Bridge_android::checkRecordPermission() {
    return resultOrFailed(call("isHaveRecordPermission", {}, "", 'Z'));
}

PlatformBridge::Answer Bridge_android::saveImgToSystemGallery(const std::string& path,
                                                              const std::string& name) {
    return resultOrFailed(call("saveImgToSystemGallery", {path, name}, "TT", 'Z'));
}

PlatformBridge::Answer Bridge_android::downloadAPK(const OptText& url, const OptText& fileName,
                                                   const OptText& folder, const OptText& folderWord) {
    return resultOrFailed(
        call("downloadAPK", {text(url), text(fileName), text(folder), text(folderWord)}, "TTTT", 'V'));
}

PlatformBridge::Answer Bridge_android::installClient(const OptText& path) {
    return resultOrFailed(call("installClient", {text(path)}, "T", 'V'));
}

PlatformBridge::Answer Bridge_android::requestLocation(const HostCallback& callback) {
    // Without a callback -1 is sent as the handle and nothing is registered. requestContact,
    // upLoadImg and openRTMP do the same.
    const host::Arg arg = callback ? handler(callback) : host::Arg(int32_t{-1});
    return resultOrFailed(call("requestLocation", {arg}, "I", 'V'));
}

// Both the record and the answer travel as text, so a caller that wants to calculate with the
// distance has to convert it first.
PlatformBridge::Answer Bridge_android::metersBetweenLocation(const nlohmann::json& record) {
    return resultOrFailed(call("metersBetweenLocation", {record.dump()}, "T", 'T'));
}

PlatformBridge::Answer Bridge_android::requestContact(const HostCallback& callback) {
    const host::Arg arg = callback ? handler(callback) : host::Arg(int32_t{-1});
    return resultOrFailed(call("requestContact", {arg}, "I", 'V'));
}

PlatformBridge::Answer Bridge_android::openBrowser(const std::string& url) {
    return trueOrFailed(call("openBrowser", {url}, "T", 'V'));
}

// A missing callback is replaced by one that logs, so the host has a handler to answer in either
// case. The reply is none() even when the call failed.
PlatformBridge::Answer Bridge_android::pickImg(const HostCallback& callback, const OptText& a,
                                               const OptText& b, const OptText& c, const OptText& d) {
    call("pickImg", {handler(orLogging(callback, "pickImg")), text(a), text(b), text(c), text(d)}, "ITTTT",
         'V');
    return PlatformReply::none();
}

PlatformBridge::Answer Bridge_android::pickSignImg(const HostCallback& callback) {
    call("pickSignImg", {handler(orLogging(callback, "pickSignImg"))}, "I", 'V');
    return PlatformReply::none();
}

// Takes the same arguments as pickImg but treats them differently: a missing callback becomes -1,
// and a failed call is reported to the caller.
PlatformBridge::Answer Bridge_android::upLoadImg(const HostCallback& callback, const OptText& a,
                                                 const OptText& b, const OptText& c, const OptText& d) {
    const host::Arg arg = callback ? handler(callback) : host::Arg(int32_t{-1});
    return resultOrFailed(call("upLoadImg", {arg, text(a), text(b), text(c), text(d)}, "ITTTT", 'V'));
}

PlatformBridge::Answer Bridge_android::setPlaybackRate(int rate) {
    return resultOrFailed(call("setPlaybackRate", {rate}, "I", 'V'));
}

PlatformBridge::Answer Bridge_android::openRTMP(const std::string& url, const HostCallback& callback) {
    // The handle goes after the address here, hence "TI", while the other media requests with a
    // callback send it first.
    const host::Arg arg = callback ? handler(callback) : host::Arg(int32_t{-1});
    return resultOrFailed(call("openRTMP", {url, arg}, "TI", 'V'));
}

PlatformBridge::Answer Bridge_android::closeRTMP() {
    return resultOrFailed(call("closeRTMP", {}, "", 'V'));
}

PlatformBridge::Answer Bridge_android::setOrientation(int a, int b) {
    // The Java method has another name than this one, so a search for setOrientation on the host
    // side will not find it.
    return trueOrFailed(call("changeScreenOrientation", {a, b}, "II", 'V'));
}

// --- Channel SDK ----------------------------------------------------------------------------------------

PlatformBridge::Answer Bridge_android::onInitSDK(const HostCallback& callback) {
    // The callback is registered first and its handle goes along with the call; none() in reply
    // means only that the host accepted the request.
    return resultOrFailed(call("onInitSDK", {handler(callback)}, "I", 'V'));
}

PlatformBridge::Answer Bridge_android::onSendSDKLogin() {
    return resultOrFailed(call("onSendSDKLogin", {}, "", 'V'));
}

PlatformBridge::Answer Bridge_android::onSendSDKPay(const std::string& pay) {
    return resultOrFailed(call("onSendSDKPay", {pay}, "T", 'V'));
}

PlatformBridge::Answer Bridge_android::onGetAgentInfo() {
    // The only channel request with a direct answer: the host returns a text, which is passed on
    // unchanged.
    return resultOrFailed(call("getAgentInfo", {}, "", 'T'));
}

} // namespace client

/*
 * Carries out the platform operations on iOS by calling class methods of the host app by name. An
 * operation packs its arguments into a host::Dict, registers its callback through handler() and
 * goes through app() or media(), which both end in call(). The returned Call holds the host's
 * result, and a reply helper such as trueOrFailed turns it into a PlatformReply, so the choice of
 * helper decides what the caller sees when the host call fails. The fallback machine id is kept in
 * UserDefault, not in the object.
 */
#include "client/external/platform/Bridge_ios.h"

#include "base/logger.h"
#include "engine/Clock.h"
#include "engine/Random.h"
#include "engine/UserDefault.h"
#include "host/Bridge.h"
#include "host/Callbacks.h"
#include "native/Digest.h"

#include <nlohmann/json.hpp>

namespace client {
namespace {

std::string errorText(int code) {
    return "Bridge_ios call failed, error code " + std::to_string(code);
}

// Registers the callback and returns the handle that goes to the host in its place. This happens
// while the arguments are built, so it precedes the host call.
host::Callback handler(const HostCallback& callback) {
    return host::Callbacks::instance().add(callback);
}

// One finished host call with its readings. value() and text() look only at the stored value, not
// at ok(), so the reply helpers test ok() first.
struct Call {
    host::CallResult result;

    bool ok() const { return result.ok; }
    std::string error() const { return errorText(result.code); }
    // Keeps the kind of the host's answer: a string becomes a text reply and a boolean a boolean
    // reply, while a value of another kind gives none().
    PlatformReply value() const {
        if (const auto* t = std::get_if<std::string>(&result.value)) {
            return PlatformReply::text(*t);
        }
        if (const auto* b = std::get_if<bool>(&result.value)) {
            return PlatformReply::of(*b);
        }
        return PlatformReply::none();
    }
    std::string text() const {
        const auto* t = std::get_if<std::string>(&result.value);
        return t ? *t : std::string();
    }
};

// Both app() and media() pass through here. A failure is printed with the method name and code
// before the Call is returned, so operations that ignore the result still leave a trace in the
// log.
Call call(std::string_view className, const char* method, const host::IosArg& arg = {}) {
    Call c{host::callClass(className, method, arg)};
    if (!c.ok()) {
        base::print{std::string(method) + ": " + c.error()};
    }
    return c;
}

Call app(const char* method, const host::IosArg& arg = {}) {
    return call(host::kIosAppClass, method, arg);
}

Call media(const char* method, const host::IosArg& arg = {}) {
    return call(host::kIosMediaClass, method, arg);
}

// Drops the host's own answer: success is yes() whatever value came back. It serves the operations
// that also hand the host a callback.
PlatformReply trueOrFailed(const Call& c) {
    return c.ok() ? PlatformReply::yes() : PlatformReply::failed(c.error());
}
PlatformReply resultOrFailed(const Call& c) {
    return c.ok() ? c.value() : PlatformReply::failed(c.error());
}
PlatformReply resultOrZero(const Call& c) {
    return c.ok() ? c.value() : PlatformReply::zero(c.error());
}
// A failed call reads as an empty text; its error code goes only to the log, in call().
PlatformReply resultOrEmpty(const Call& c) {
    return c.ok() ? c.value() : PlatformReply::text("");
}

// A JSON record as a dictionary: texts, whole numbers and booleans as they are; any other value (a
// fraction, a list, an object) as its JSON text.
host::Dict dictOf(const nlohmann::json& record) {
    host::Dict dict;
    // A list, a number or null has no named fields to copy, so the host gets an empty dictionary.
    if (!record.is_object()) {
        return dict;
    }
    for (const auto& [key, value] : record.items()) {
        if (value.is_string()) {
            dict[key] = value.get<std::string>();
        } else if (value.is_boolean()) {
            dict[key] = value.get<bool>();
        } else if (value.is_number_integer()) {
            dict[key] = value.get<int64_t>();
        } else {
            // Null also ends here and becomes the text null; 1.5 becomes the text 1.5.
            dict[key] = value.dump();
        }
    }
    return dict;
}

} // namespace

Bridge_ios& Bridge_ios::instance() {
    static Bridge_ios bridge;
    return bridge;
}

// --- Device --------------------------------------------------------------------------------------------

PlatformBridge::Answer Bridge_ios::getMachineId() {
    // The id is the MD5 of the host's UUID text when the call works. Otherwise a stored id is
    // reused, and a new one is made only when none is stored.
    const auto c = app("getUUID");
    if (c.ok()) {
        const std::string id = native::md5(c.text());
        base::print{"getMachineId ==> " + id};
        return PlatformReply::text(id);
    }
    // Reached only after a failed host call. Reading the store before generating keeps the id the
    // same over repeated failures.
    auto& store = engine::UserDefault::getInstance();
    const std::string stored = store.getString("machineid", "");
    if (!stored.empty()) {
        return PlatformReply::text(stored);
    }
    // Seconds since the epoch plus a random offset: 1700000000 with a drawn 4321 gives the text
    // 1700004321. The offset makes devices that get here in the same second less likely to share
    // an id.
    const long long id =
        engine::Clock::instance().epochSeconds() + engine::Random::getInstance().integer(1000, 10000);
    const std::string text = std::to_string(id);
    store.setString("machineid", text);
    return PlatformReply::text(text);
}

PlatformBridge::Answer Bridge_ios::getClientIpAdress() {
    const auto c = app("getHostAdress");
    if (!c.ok()) {
        // The failure is replaced by a fixed text, the same one MultiPlatform answers when it has
        // no bridge.
        return PlatformReply::text("192.168.1.1");
    }
    base::print{"getClientIpAdress ==> " + c.text()};
    return PlatformReply::text(c.text());
}

PlatformBridge::Answer Bridge_ios::getBindData() {
    return resultOrEmpty(app("getBindData"));
}

PlatformBridge::Answer Bridge_ios::getClipboard(const HostCallback& /*callback*/) {
    return resultOrEmpty(app("getClipboard"));
}

// --- Social network, share and pay ----------------------------------------------------------------------

PlatformBridge::Answer Bridge_ios::thirdPartyConfig(int platform, const nlohmann::json& record) {
    host::Dict dict = dictOf(record);
    // Written after the record is copied, so it replaces a _nidx the record may carry.
    dict["_nidx"] = int64_t{platform};
    app("thirdPartyConfig", dict);
    // none() still counts as an answer, so MultiPlatform's forward does not run its fallback; a
    // failed call shows only in the log.
    return PlatformReply::none();
}

PlatformBridge::Answer Bridge_ios::adidInfo(const HostCallback& callback) {
    // Here the callback handle is the whole argument, not an entry of a dictionary.
    app("adidInfo", handler(callback));
    return PlatformReply::none();
}

PlatformBridge::Answer Bridge_ios::thirdPartyLogin(int platform, const HostCallback& callback) {
    return trueOrFailed(
        app("thirdLogin", host::Dict{{"_nidx", int64_t{platform}}, {"scriptHandler", handler(callback)}}));
}

PlatformBridge::Answer Bridge_ios::thirdShare(const std::string& text, const HostCallback& callback) {
    return trueOrFailed(app("thirdShare", host::Dict{{"str", text}, {"scriptHandler", handler(callback)}}));
}

PlatformBridge::Answer Bridge_ios::configSocial(const std::string& title, const std::string& content,
                                                const std::string& url) {
    app("socialShareConfig", host::Dict{{"title", title}, {"content", content}, {"url", url}});
    return PlatformReply::none();
}

PlatformBridge::Answer Bridge_ios::customShare(const HostCallback& callback, const std::string& title,
                                               const std::string& content, const std::string& url,
                                               const std::string& img, const std::string& imageOnly) {
    return trueOrFailed(app("customShare", host::Dict{{"title", title},
                                                      {"content", content},
                                                      {"url", url},
                                                      {"img", img},
                                                      {"imageOnly", imageOnly},
                                                      {"scriptHandler", handler(callback)}}));
}

PlatformBridge::Answer Bridge_ios::shareToTarget(int target, const HostCallback& callback,
                                                 const std::string& title, const std::string& content,
                                                 const std::string& url, const std::string& img,
                                                 const std::string& imageOnly) {
    return trueOrFailed(app("shareToTarget", host::Dict{{"target", int64_t{target}},
                                                        {"title", title},
                                                        {"content", content},
                                                        {"url", url},
                                                        {"img", img},
                                                        {"imageOnly", imageOnly},
                                                        {"scriptHandler", handler(callback)}}));
}

PlatformBridge::Answer Bridge_ios::thirdPartyPay(int platform, const nlohmann::json& record,
                                                 const HostCallback& callback) {
    host::Dict dict = dictOf(record);
    if (record.is_object() && record.contains("info")) {
        // info is sent as JSON text whatever its kind. dictOf would store the string abc bare and
        // the number 5 as a number; this line replaces them with abc in quotes and the text 5.
        dict["info"] = record.at("info").dump();
    }
    // The platform and the callback are set last, so fields of the same name in the record cannot
    // displace them.
    dict["_nidx"] = int64_t{platform};
    dict["scriptHandler"] = handler(callback);
    return trueOrFailed(app("thirdPartyPay", dict));
}

PlatformBridge::Answer Bridge_ios::getPayList(const std::string& token, const HostCallback& callback) {
    return trueOrFailed(
        app("getPayList", host::Dict{{"token", token}, {"scriptHandler", handler(callback)}}));
}

PlatformBridge::Answer Bridge_ios::shopCallBack(const std::string& payData, const HostCallback& callback) {
    return trueOrFailed(
        app("shopCallBack", host::Dict{{"info", payData}, {"scriptHandler", handler(callback)}}));
}

PlatformBridge::Answer Bridge_ios::copyToClipboard(const std::string& text) {
    const auto c = app("copyToClipboard", host::Dict{{"msg", text}});
    if (!c.ok()) {
        return PlatformReply::zero(c.error());
    }
    if (const auto* answer = std::get_if<bool>(&c.result.value)) {
        base::print{std::string("copyToClipboard ==> ") + (*answer ? "true" : "false")};
    }
    return PlatformReply::yes();
}

PlatformBridge::Answer Bridge_ios::isPlatformInstalled(std::optional<int> platform) {
    if (!platform) {
        return PlatformReply::yes();
    }
    return resultOrFailed(app("isPlatformInstalled", host::Dict{{"_nidx", int64_t{*platform}}}));
}

// --- Services and media -----------------------------------------------------------------------------------

PlatformBridge::Answer Bridge_ios::checkRecordPermission() {
    return resultOrFailed(app("isHaveRecordPermission", host::Dict{}));
}

PlatformBridge::Answer Bridge_ios::saveImgToSystemGallery(const std::string& path, const std::string& name) {
    return resultOrFailed(
        app("saveImgToSystemGallery", host::Dict{{"_filepath", path}, {"_filename", name}}));
}

PlatformBridge::Answer Bridge_ios::requestLocation(const HostCallback& callback) {
    host::Dict dict;
    // An empty callback is not registered; the host gets -1 in place of a handle. Both sides are
    // wrapped in DictValue because the conditional needs one common type.
    dict["scriptHandler"] = callback ? host::DictValue(handler(callback)) : host::DictValue(int64_t{-1});
    return resultOrFailed(app("requestLocation", dict));
}

PlatformBridge::Answer Bridge_ios::metersBetweenLocation(const nlohmann::json& record) {
    return resultOrFailed(app("metersBetweenLocation", dictOf(record)));
}

PlatformBridge::Answer Bridge_ios::requestContact(const HostCallback& callback) {
    host::Dict dict;
    dict["scriptHandler"] = callback ? host::DictValue(handler(callback)) : host::DictValue(int64_t{-1});
    return resultOrFailed(app("requestContact", dict));
}

PlatformBridge::Answer Bridge_ios::openBrowser(const std::string& url) {
    return resultOrFailed(app("openBrowser", host::Dict{{"url", url}}));
}

PlatformBridge::Answer Bridge_ios::pickImg(const HostCallback& callback, const OptText& a,
                                           const OptText& /*b*/, const OptText& /*c*/, const OptText& /*d*/) {
    host::Dict dict;
    dict["scriptHandler"] = handler(callback);
    // needClip is the caller's text when given and the boolean false when not, so two kinds of
    // value can arrive under this key.
    dict["needClip"] = a ? host::DictValue(*a) : host::DictValue(false);
    app("pickImg", dict);
    return PlatformReply::none();
}

PlatformBridge::Answer Bridge_ios::setPlaybackRate(int rate) {
    return resultOrZero(media("setPlaybackRate", host::Dict{{"rate", int64_t{rate}}}));
}

PlatformBridge::Answer Bridge_ios::openRTMP(const std::string& url, const HostCallback& /*callback*/) {
    return resultOrZero(media("play", host::Dict{{"url", url}}));
}

PlatformBridge::Answer Bridge_ios::closeRTMP() {
    return resultOrZero(media("stop"));
}

PlatformBridge::Answer Bridge_ios::reportRegister() {
    return resultOrEmpty(app("reportRegister"));
}

} // namespace client

/*
 * Gives the client one set of platform operations whatever device it runs on. A public method
 * typically checks or fills in its arguments, then passes a lambda to forward() or one of its two
 * short forms, which run it on the object that bridge() picks for the platform. With no bridge, or
 * an empty answer from it, a fallback supplies the reply. Shared state is the three share
 * defaults, written by configSocial and read by the share calls, and the toast function. bridge()
 * finds a module only once it is in the registry, where registerPlatformModules puts it.
 */
#include "client/external/platform/MultiPlatform.h"

#include "base/ModuleRegistry.h"
#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/external/platform/Bridge_android.h"
#include "client/external/platform/Bridge_ios.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"

#include <fmt/printf.h>
#include <nlohmann/json.hpp>

namespace client {
namespace {

constexpr const char* kNeedCallback = "need callback function";
constexpr const char* kNotConfig = "not config wechat";

// A function-local static, so it exists whenever it is first asked for, whatever the order of
// static initialisation. It starts empty, and shareNotConfigured tests for that.
MultiPlatform::ToastFunction& toastFunction() {
    static MultiPlatform::ToastFunction fn;
    return fn;
}

int platformNumber() {
    return static_cast<int>(engine::Director::getInstance().getTargetPlatform());
}

// The supported platform's bridge module, by its name without the prefix; none for the desktops.
const char* bridgeModuleFor(int supported) {
    // Expects the number from getSupportPlatform, not the raw one: iPad and Mac are folded into
    // IPhone there and so reach the iOS module, while their raw numbers would give nullptr here.
    if (supported == static_cast<int>(engine::TargetPlatform::Android)) {
        return MultiPlatform::kAndroidBridgeModule;
    }
    if (supported == static_cast<int>(engine::TargetPlatform::IPhone)) {
        return MultiPlatform::kIosBridgeModule;
    }
    return nullptr;
}

PlatformReply platformFailure() {
    const std::string error = MultiPlatform::platformError();
    base::print{error};
    return PlatformReply::failed(error);
}

// The bridge's answer, or the fallback when there is no bridge or it lacks the operation.
template <class Op, class Fallback>
PlatformReply forward(Op op, Fallback fallback) {
    // Two cases end in the fallback: no bridge at all, and a bridge whose answer is empty. A
    // failed() or none() reply is a real answer and is returned as it is, so a host error is not
    // overwritten by the fallback.
    if (auto* b = MultiPlatform::bridge()) {
        if (auto answer = op(*b)) {
            return *std::move(answer);
        }
    }
    return fallback();
}

template <class Op>
PlatformReply forwardOrFail(Op op) {
    return forward(op, [] { return platformFailure(); });
}

// Silent form: a missing operation gives none() and nothing is printed, so the caller cannot tell
// it from a bridge that answered none() itself.
template <class Op>
PlatformReply forwardOrNothing(Op op) {
    return forward(op, [] { return PlatformReply::none(); });
}

// A single space counts as not set, just like the empty text; two spaces would pass as an id.
bool notConfigured(const std::string& appId) {
    return appId.empty() || appId == " ";
}

PlatformReply shareNotConfigured() {
    const auto& scene = engine::Director::getInstance().getRunningScene();
    // The toast needs a running scene to show on and a function to show it; lacking either, the
    // failure is still returned below.
    if (scene && toastFunction()) {
        std::string text = yl().getLanguage("share_fail");
        try {
            // Puts the error code into the language text. When sprintf throws, the assignment has
            // not happened, so text still holds the original wording.
            text = fmt::sprintf(text, YL::ShareErrorCode_NOT_CONFIG);
        } catch (const std::exception&) {
            // A language text that is not a format is shown as it stands.
        }
        toastFunction()(*scene, text);
    }
    return PlatformReply::failed(kNotConfig);
}

// A value's text form: a text as it is, a number as its decimal text, a boolean as true/false.
std::string textForm(const nlohmann::json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    // Must come before is_number(), which is true for whole numbers too. The unsigned branch keeps
    // values above the signed range: 18446744073709551615 stays as it is instead of turning into
    // -1.
    if (value.is_number_integer()) {
        return value.is_number_unsigned() ? std::to_string(value.get<unsigned long long>())
                                          : std::to_string(value.get<long long>());
    }
    if (value.is_number()) {
        return base::numberToText(value.get<double>());
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "true" : "false";
    }
    // Null gives an empty text rather than the word null; a list or object gives its JSON text.
    return value.is_null() ? std::string() : value.dump();
}

} // namespace

std::optional<ThirdLoginResult> parseThirdLoginResult(const std::string& text) {
    // With exceptions off, bad JSON yields a discarded value, which is not an object and so ends
    // in nullopt together with lists and plain values.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    ThirdLoginResult r;
    // The limits are those of a 32-bit int, so the cast keeps the value. When integer() delivers
    // no code the result is -1.
    r.code = static_cast<int>(json::integer(parsed, "code", -0x80000000LL, 0x7FFFFFFF).value_or(-1));
    r.msg = json::text(parsed, "msg").value_or("");
    r.id = json::text(parsed, "id").value_or("");
    r.name = json::text(parsed, "name").value_or("");
    r.gender = json::text(parsed, "gender").value_or("0");
    r.pictureUrl = json::text(parsed, "pictureUrl").value_or("");
    return r;
}

// Has no separate answer for unreadable input, unlike parseThirdLoginResult: a field that
// json::text does not deliver is left empty.
AdidInfoResult parseAdidInfoResult(const std::string& text) {
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    AdidInfoResult r;
    r.googleAdid = json::text(parsed, "googleAdid").value_or("");
    r.defaultTracker = json::text(parsed, "defaultTracker").value_or("");
    return r;
}

MultiPlatform& MultiPlatform::getInstance() {
    static MultiPlatform instance;
    return instance;
}

// Clears only the three share defaults. The toast function lives outside the object and stays set.
void MultiPlatform::reset() {
    auto& self = getInstance();
    self.sDefaultTitle.clear();
    self.sDefaultContent.clear();
    self.sDefaultUrl.clear();
}

void MultiPlatform::setToastFunction(ToastFunction fn) {
    toastFunction() = std::move(fn);
}

int MultiPlatform::getSupportPlatform() {
    const int p = platformNumber();
    if (p == static_cast<int>(engine::TargetPlatform::IPad) ||
        p == static_cast<int>(engine::TargetPlatform::Mac)) {
        return static_cast<int>(engine::TargetPlatform::IPhone);
    }
    return p;
}

// The number is the folded one, so an iPad is reported with IPhone's number.
std::string MultiPlatform::platformError() {
    return "unknow platform ==> " + std::to_string(getSupportPlatform());
}

// Looks the bridge up afresh on each call, in a fixed order: module name for the platform,
// presence in the registry, require, then the bridge object. nullptr means there is none and sends
// forward() to its fallback. The pointer is to a static object, so callers must not delete it.
PlatformBridge* MultiPlatform::bridge() {
    const char* module = bridgeModuleFor(getSupportPlatform());
    if (!module) {
        return nullptr;
    }
    auto& registry = base::ModuleRegistry::instance();
    const std::string name = base::appdf().EXTERNAL_SRC + module;
    // Asked before require, so a module that is not registered reads as no bridge.
    if (!registry.exists(name)) {
        return nullptr;
    }
    registry.require(name);
    if (std::string_view(module) == kAndroidBridgeModule) {
        return &Bridge_android::instance();
    }
    return &Bridge_ios::instance();
}

void registerPlatformModules() {
    auto& registry = base::ModuleRegistry::instance();
    for (const char* module : {MultiPlatform::kAndroidBridgeModule, MultiPlatform::kIosBridgeModule}) {
        base::ModuleInfo info;
        // bridge() searches for EXTERNAL_SRC followed by the same module constant, so that setting
        // has to equal this prefix for these entries to be found.
        info.name = std::string("client.external.") + module;
        registry.add(std::move(info));
    }
}

// --- Device --------------------------------------------------------------------------------------------

std::string MultiPlatform::getMachineId() {
    const auto reply = forward([](PlatformBridge& b) { return b.getMachineId(); },
                               [] { return PlatformReply::text("Z50216TTTTTTTTTTTTTTTTTTT"); });
    return reply.textValue().value_or("");
}

std::string MultiPlatform::getClientIpAdress() {
    const auto reply = forward([](PlatformBridge& b) { return b.getClientIpAdress(); },
                               [] { return PlatformReply::text("192.168.1.1"); });
    return reply.textValue().value_or("");
}

std::string MultiPlatform::getExtralDocPath() {
    auto& files = engine::FileUtils::getInstance();
    const auto reply = forward([](PlatformBridge& b) { return b.getExtralDocPath(); },
                               [&files] { return PlatformReply::text(files.getWritablePath()); });
    std::string path = reply.textValue().value_or("");
    // A bridge may answer with an empty or textless reply, for which forward() does not run the
    // fallback, so the writable path is put in here as well.
    if (path.empty()) {
        path = files.getWritablePath();
    }
    if (!files.isDirectoryExist(path)) {
        files.createDirectory(path);
    }
    return path;
}

PlatformReply MultiPlatform::getExternalStorageDirectory(const std::string& folderWord,
                                                         const std::optional<std::string>& subFolder) {
    return forward(
        [&](PlatformBridge& b) { return b.getExternalStorageDirectory(folderWord, subFolder.value_or("")); },
        [] { return PlatformReply::text(""); });
}

PlatformReply MultiPlatform::getBindData() {
    return forwardOrFail([](PlatformBridge& b) { return b.getBindData(); });
}

PlatformReply MultiPlatform::getClipboardData(const HostCallback& callback) {
    return forwardOrNothing([&](PlatformBridge& b) { return b.getClipboard(callback); });
}

// --- Social network, share and pay ----------------------------------------------------------------------

void MultiPlatform::thirdPartyConfig(int platform, const nlohmann::json* record) {
    // A null pointer or a record that is not an object becomes an empty object, so the bridge need
    // not handle a missing record.
    const nlohmann::json settings = record && record->is_object() ? *record : nlohmann::json::object();
    forwardOrNothing([&](PlatformBridge& b) { return b.thirdPartyConfig(platform, settings); });
}

void MultiPlatform::adidInfo(const HostCallback& callback) {
    forwardOrNothing([&](PlatformBridge& b) { return b.adidInfo(callback); });
}

PlatformReply MultiPlatform::thirdPartyLogin(int platform, const HostCallback& callback) {
    // Tested before the bridge is looked up: without a callback the host would have nowhere to
    // report to.
    if (!callback) {
        return PlatformReply::failed(kNeedCallback);
    }
    return forwardOrFail([&](PlatformBridge& b) { return b.thirdPartyLogin(platform, callback); });
}

PlatformReply MultiPlatform::thirdShare(const std::string& text, const HostCallback& callback) {
    // The callback check comes first, so a call without one fails with no toast; a missing app id
    // is the case that can show one.
    if (!callback) {
        return PlatformReply::failed(kNeedCallback);
    }
    if (notConfigured(yl().FACEBOOK_AppID)) {
        return shareNotConfigured();
    }
    return forwardOrFail([&](PlatformBridge& b) { return b.thirdShare(text, callback); });
}

void MultiPlatform::configSocial(const nlohmann::json& record) {
    // Missing and non-text fields read as empty. The three defaults are replaced together, so a
    // record with only the title Hi leaves content and url empty instead of keeping the earlier
    // ones.
    auto field = [&](const char* key) {
        if (record.is_object() && record.contains(key) && record.at(key).is_string()) {
            return record.at(key).get<std::string>();
        }
        return std::string();
    };
    sDefaultTitle = field("title");
    sDefaultContent = field("content");
    sDefaultUrl = field("url");
    forwardOrNothing(
        [&](PlatformBridge& b) { return b.configSocial(sDefaultTitle, sDefaultContent, sDefaultUrl); });
}

PlatformReply MultiPlatform::customShare(const HostCallback& callback, const OptText& title,
                                         const OptText& content, const OptText& url, const OptText& img,
                                         const OptText& imageOnly) {
    if (!callback) {
        return PlatformReply::failed(kNeedCallback);
    }
    if (notConfigured(yl().WeChat_AppID)) {
        return shareNotConfigured();
    }
    return forwardOrFail([&](PlatformBridge& b) {
        // Only an absent option falls back to the configured default; an empty text that was
        // passed stays empty. With a default title of Hi, no title sends Hi and an empty title
        // sends an empty one. imageOnly travels as text, so its default is the word false.
        return b.customShare(callback, title.value_or(sDefaultTitle), content.value_or(sDefaultContent),
                             url.value_or(sDefaultUrl), img.value_or(""), imageOnly.value_or("false"));
    });
}

PlatformReply MultiPlatform::shareToTarget(int target, const HostCallback& callback, const OptText& title,
                                           const OptText& content, const OptText& url, const OptText& img,
                                           const OptText& imageOnly) {
    if (!callback) {
        return PlatformReply::failed(kNeedCallback);
    }
    if (notConfigured(yl().WeChat_AppID)) {
        return shareNotConfigured();
    }
    return forwardOrFail([&](PlatformBridge& b) {
        return b.shareToTarget(target, callback, title.value_or(sDefaultTitle),
                               content.value_or(sDefaultContent), url.value_or(sDefaultUrl), img.value_or(""),
                               imageOnly.value_or("false"));
    });
}

PlatformReply MultiPlatform::thirdPartyPay(int platform, const nlohmann::json* record,
                                           const HostCallback& callback) {
    if (!callback) {
        return PlatformReply::failed(kNeedCallback);
    }
    const nlohmann::json pay = record && record->is_object() ? *record : nlohmann::json::object();
    return forwardOrFail([&](PlatformBridge& b) { return b.thirdPartyPay(platform, pay, callback); });
}

PlatformReply MultiPlatform::getPayList(const std::string& token, const HostCallback& callback) {
    if (!callback) {
        return PlatformReply::failed(kNeedCallback);
    }
    return forwardOrFail([&](PlatformBridge& b) { return b.getPayList(token, callback); });
}

PlatformReply MultiPlatform::shopCallBack(const OptText& payData, const HostCallback& callback) {
    if (!callback) {
        return PlatformReply::failed(kNeedCallback);
    }
    return forwardOrFail([&](PlatformBridge& b) { return b.shopCallBack(payData.value_or(""), callback); });
}

PlatformReply MultiPlatform::copyToClipboard(const nlohmann::json& value) {
    // A value that is not text is turned away before a bridge is looked up, with zero() as in the
    // fallback below, not failed().
    if (!value.is_string()) {
        return PlatformReply::zero("复制内容非法");
    }
    const std::string text = value.get<std::string>();
    return forward([&](PlatformBridge& b) { return b.copyToClipboard(text); },
                   [] {
                       const std::string error = platformError();
                       base::print{error};
                       return PlatformReply::zero(error);
                   });
}

PlatformReply MultiPlatform::isPlatformInstalled(std::optional<int> platform) {
    return forwardOrFail([&](PlatformBridge& b) { return b.isPlatformInstalled(platform); });
}

// --- Attribution -------------------------------------------------------------------------------------------

PlatformReply MultiPlatform::addAdjustEvent(const nlohmann::json& value) {
    // The bridge takes text while the caller may pass other JSON kinds: the number 5 goes on as
    // the text 5 and true as the word true.
    const std::string text = textForm(value);
    return forwardOrFail([&](PlatformBridge& b) { return b.addAdjustEvent(text); });
}

PlatformReply MultiPlatform::addLogonModeEvent(const nlohmann::json& value) {
    const std::string text = textForm(value);
    return forwardOrFail([&](PlatformBridge& b) { return b.addLogonModeEvent(text); });
}

PlatformReply MultiPlatform::reportRegister() {
    return forwardOrFail([](PlatformBridge& b) { return b.reportRegister(); });
}

// --- Services and media -----------------------------------------------------------------------------------

bool MultiPlatform::toMeiqia() {
    if (auto* b = bridge()) {
        // An answer counts whatever reply it holds; only the empty one means the operation is
        // missing.
        if (b->toMeiqia()) {
            return true;
        }
    }
    return false;
}

PlatformReply MultiPlatform::checkRecordPermission() {
    return forwardOrFail([](PlatformBridge& b) { return b.checkRecordPermission(); });
}

PlatformReply MultiPlatform::saveImgToSystemGallery(const std::string& path, const std::string& name) {
    if (!engine::FileUtils::getInstance().isFileExist(path)) {
        return PlatformReply::failed(path + " not exist");
    }
    return forwardOrFail([&](PlatformBridge& b) { return b.saveImgToSystemGallery(path, name); });
}

PlatformReply MultiPlatform::downloadAPK(const OptText& url, const OptText& fileName, const OptText& folder,
                                         const OptText& folderWord) {
    return forwardOrNothing(
        [&](PlatformBridge& b) { return b.downloadAPK(url, fileName, folder, folderWord); });
}

PlatformReply MultiPlatform::installClient(const OptText& path) {
    return forwardOrNothing([&](PlatformBridge& b) { return b.installClient(path); });
}

PlatformReply MultiPlatform::requestLocation(const HostCallback& callback) {
    return forward([&](PlatformBridge& b) { return b.requestLocation(callback); },
                   [&] {
                       // The caller may be waiting on the callback, so it is run with an empty
                       // text before the failure is returned. This happens only in the fallback: a
                       // failed() reply from a bridge does not trigger it here.
                       if (callback) {
                           callback("");
                       }
                       return platformFailure();
                   });
}

PlatformReply MultiPlatform::metersBetweenLocation(const nlohmann::json& record) {
    return forwardOrFail([&](PlatformBridge& b) { return b.metersBetweenLocation(record); });
}

PlatformReply MultiPlatform::requestContact(const HostCallback& callback) {
    return forwardOrFail([&](PlatformBridge& b) { return b.requestContact(callback); });
}

PlatformReply MultiPlatform::openBrowser(const OptText& url) {
    // Only an absent url is replaced by HTTP_URL; an empty text goes on as given.
    const std::string address = url.value_or(base::appdf().HTTP_URL);
    return forwardOrFail([&](PlatformBridge& b) { return b.openBrowser(address); });
}

PlatformReply MultiPlatform::pickImg(const HostCallback& callback, const OptText& a, const OptText& b,
                                     const OptText& c, const OptText& d) {
    return forwardOrNothing([&](PlatformBridge& br) { return br.pickImg(callback, a, b, c, d); });
}

PlatformReply MultiPlatform::pickSignImg(const HostCallback& callback) {
    return forwardOrNothing([&](PlatformBridge& b) { return b.pickSignImg(callback); });
}

PlatformReply MultiPlatform::upLoadImg(const HostCallback& callback, const OptText& a, const OptText& b,
                                       const OptText& c, const OptText& d) {
    return forwardOrNothing([&](PlatformBridge& br) { return br.upLoadImg(callback, a, b, c, d); });
}

PlatformReply MultiPlatform::setPlaybackRate(int rate) {
    return forwardOrNothing([&](PlatformBridge& b) { return b.setPlaybackRate(rate); });
}

PlatformReply MultiPlatform::openRTMP(const std::string& url, const HostCallback& callback) {
    // With no bridge the callback is not run and nothing is logged, unlike requestLocation.
    return forwardOrNothing([&](PlatformBridge& b) { return b.openRTMP(url, callback); });
}

PlatformReply MultiPlatform::pauseRTMP() {
    return PlatformReply::none();
}

PlatformReply MultiPlatform::closeRTMP() {
    return forwardOrNothing([](PlatformBridge& b) { return b.closeRTMP(); });
}

PlatformReply MultiPlatform::setOrientation(int a, int b) {
    return forwardOrFail([&](PlatformBridge& br) { return br.setOrientation(a, b); });
}

PlatformReply MultiPlatform::onInitSDK(const HostCallback& callback) {
    // Refused before the platform is considered, so a call without a callback gets this error even
    // where there is no bridge.
    if (!callback) {
        return PlatformReply::failed(kNeedCallback);
    }
    return forwardOrFail([&](PlatformBridge& b) { return b.onInitSDK(callback); });
}

PlatformReply MultiPlatform::onSendSDKLogin() {
    return forwardOrFail([](PlatformBridge& b) { return b.onSendSDKLogin(); });
}

PlatformReply MultiPlatform::onSendSDKPay(const std::string& pay) {
    return forwardOrFail([&](PlatformBridge& b) { return b.onSendSDKPay(pay); });
}

PlatformReply MultiPlatform::onGetAgentInfo() {
    return forwardOrFail([](PlatformBridge& b) { return b.onGetAgentInfo(); });
}

} // namespace client

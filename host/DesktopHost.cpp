/*
 * Answers the client's platform calls on a desktop machine, in place of an Android or iOS device.
 * Calls arrive through callStatic, with a Java signature, or callClass, with one iOS argument, and
 * both draw on the same options, clipboard, device id and JSON builders. A reply is either the
 * value of the CallResult or, for methods that carry a handler, a text passed to the Callbacks
 * registry under the handler's id. The free functions prepare the launch parameters beforehand, as
 * the text of a JSON object. start() is a separate step after construction, because it writes
 * through an injected function.
 */
#include "host/DesktopHost.h"

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "host/Callbacks.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace host {
namespace {

using nlohmann::json;

// JNI spelling of the Java String type, used wherever callStatic builds the signature it expects.
constexpr std::string_view kText = "Ljava/lang/String;";

void warn(const std::string& message) {
    engine::log(engine::LogLevel::Warn, message);
}

// An empty file gives an empty string; nullopt means only that the file could not be opened.
// Binary mode keeps line ends as they are on disk.
std::optional<std::string> readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes through a temporary name, so a crash never leaves half a file.
bool writeAtomically(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    // A failure here is not checked by itself: without the folder the open below fails and the
    // function returns false.
    std::filesystem::create_directories(path.parent_path(), ec);
    const auto tmp = path.string() + ".tmp";
    {
        // The inner scope closes the stream before the rename, since Windows refuses to rename a
        // file that is still open.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        // The flush belongs to the check: a full disk may show up only when buffered text is
        // pushed out, and a short file must not replace the good one.
        if (!out || !(out << text) || !out.flush()) {
            return false;
        }
    }
    // Replaces an existing target. The rename sets ec afresh, so the return value speaks for this
    // step alone and not for the folder creation above.
    std::filesystem::rename(tmp, path, ec);
    engine::FileUtils::getInstance().filesChanged();
    return !ec;
}

// Builds a random UUID of version 4 as 36 characters of lower-case hex and dashes, the form
// looksLikeDeviceId accepts when the id is read back.
std::string makeDeviceId() {
    std::random_device rd;
    std::mt19937_64 gen((static_cast<uint64_t>(rd()) << 32) ^ rd());
    uint64_t hi = gen();
    uint64_t lo = gen();
    // Clears bits 12 to 15 and sets them to 4, which is the first digit of the third group: a
    // group drawn as a1b2 is printed as 41b2.
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull; // version 4
    // Forces the top two bits to binary 10, so the fourth group begins with 8, 9, a or b: a drawn
    // f123 becomes b123.
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull; // variant
    // Room for the 32 digits, 4 dashes and the closing zero, 37 bytes in all.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return buf;
}

// Checks the shape only, with dashes at 8, 13, 18 and 23 and hex digits of either case elsewhere.
// The version and variant digits are not looked at.
bool looksLikeDeviceId(const std::string& text) {
    if (text.size() != 36) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast to unsigned char is needed because isxdigit is undefined for negative values,
        // which a damaged file can produce where char is signed.
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Gives nullopt alike for an argument that is not a dictionary, a missing key and a value of
// another type. callClass turns that into BadArguments, so an ordinary number under a handler key
// is not taken for a handler.
std::optional<Callback> dictCallback(const IosArg& arg, const char* key) {
    const auto* dict = std::get_if<Dict>(&arg);
    if (!dict) {
        return std::nullopt;
    }
    auto it = dict->find(key);
    if (it == dict->end()) {
        return std::nullopt;
    }
    if (const auto* cb = std::get_if<Callback>(&it->second)) {
        return *cb;
    }
    return std::nullopt;
}

std::optional<std::string> dictText(const IosArg& arg, const char* key) {
    const auto* dict = std::get_if<Dict>(&arg);
    if (!dict) {
        return std::nullopt;
    }
    auto it = dict->find(key);
    if (it == dict->end()) {
        return std::nullopt;
    }
    if (const auto* text = std::get_if<std::string>(&it->second)) {
        return *text;
    }
    return std::nullopt;
}

// Same contract as dictText, for integers. Only a value held as int64_t counts; a number kept as
// text is not converted.
std::optional<int64_t> dictInt(const IosArg& arg, const char* key) {
    const auto* dict = std::get_if<Dict>(&arg);
    if (!dict) {
        return std::nullopt;
    }
    auto it = dict->find(key);
    if (it == dict->end()) {
        return std::nullopt;
    }
    if (const auto* n = std::get_if<int64_t>(&it->second)) {
        return *n;
    }
    return std::nullopt;
}

// Joins the parts without separators, as JNI does: sig({"I", kText}, "V") gives
// "(ILjava/lang/String;)V". The result is compared as text, so the order of the parameters
// matters.
std::string sig(std::initializer_list<std::string_view> params, std::string_view result) {
    std::string s = "(";
    for (auto p : params) {
        s += p;
    }
    s += ")";
    s += result;
    return s;
}

} // namespace

std::optional<LaunchFile> readLaunchFile(const std::filesystem::path& path) {
    const auto text = readWhole(path);
    if (!text) {
        warn("launch file cannot be read: " + path.string());
        return std::nullopt;
    }
    // With exceptions turned off, bad JSON yields a discarded value. It is not an object, so the
    // check below covers syntax errors too.
    const json doc = json::parse(*text, nullptr, false);
    // The order of the tests matters: operator[] on a const json object requires the key to exist,
    // so contains() has to come first.
    if (!doc.is_object() || !doc.contains("channel") || !doc["channel"].is_object()) {
        warn("launch file has no channel object: " + path.string());
        return std::nullopt;
    }
    LaunchFile out;
    // The object is written out again in compact form, so spacing in the file does not reach the
    // client.
    out.channel = doc["channel"].dump();
    // Settings are optional. If the object or the class name is missing or has the wrong type,
    // androidHostClass stays empty and the file is still accepted.
    if (auto s = doc.find("settings"); s != doc.end() && s->is_object()) {
        if (auto c = s->find("androidHostClass"); c != s->end() && c->is_string()) {
            out.androidHostClass = c->get<std::string>();
        }
    }
    return out;
}

// Parses and writes the text again rather than passing it on, so the caller gets compact JSON. An
// array, a bare number or broken text gives nullopt.
std::optional<std::string> channelFromCommandLine(const std::string& text) {
    const json doc = json::parse(text, nullptr, false);
    if (!doc.is_object()) {
        return std::nullopt;
    }
    return doc.dump();
}

// The value types are part of what the client receives: isTest is the text "true", while
// appVersionCode is a number.
std::string defaultChannel() {
    // Addresses use "$" for "/", as the launch parameters carry them.
    const json channel = {
        {"package", "brelonix"},
        {"HTTP_URL", "http:$$127.0.0.1:8081"},
        {"HTTP_OPSS", "http:$$127.0.0.1:8081"},
        {"DOWNLOAD_URL", "http:$$127.0.0.1:8081$download"},
        {"isTest", "true"},
        {"appVersionCode", 1},
    };
    return channel.dump();
}

DesktopHost::DesktopHost(DesktopOptions options)
    : options_(std::move(options)) {}

// Without a store writer the host still works; only package_ver stays unwritten, and a warning
// says so.
void DesktopHost::start() {
    if (options_.storeWriter) {
        options_.storeWriter("package_ver", options_.packageVersion);
    } else {
        warn("desktop host has no key-value store to write package_ver to");
    }
}

void DesktopHost::raiseNotice(bool foreground) {
    engine::log(engine::LogLevel::Info, foreground ? "host notice: foreground" : "host notice: background");
    if (options_.noticeRaiser) {
        options_.noticeRaiser(foreground);
    }
}

// Without a "?" find gives npos and substr keeps the whole text; "page?id=5" is logged as "page".
void DesktopHost::openURL(const std::string& url) {
    // The query may carry personal values: only the address before it is written.
    engine::log(engine::LogLevel::Info, "open URL " + url.substr(0, url.find('?')));
}

// Looks in memory first, then in the file, and makes a new id last. Whatever is chosen is kept in
// deviceId_, so the answer stays the same for the life of this object even if the file changes or
// cannot be written.
std::string DesktopHost::deviceId() {
    if (!deviceId_.empty()) {
        return deviceId_;
    }
    if (options_.writablePath.empty()) {
        warn("desktop host has no writable folder: the device id lasts for this run only");
        deviceId_ = makeDeviceId();
        return deviceId_;
    }
    const auto file = options_.writablePath / "device_id";
    if (auto stored = readWhole(file)) {
        // The id is saved with a line end, which has to go before the length check: 36 characters
        // plus the newline would be refused as 37.
        while (!stored->empty() && std::isspace(static_cast<unsigned char>(stored->back()))) {
            stored->pop_back();
        }
        if (looksLikeDeviceId(*stored)) {
            deviceId_ = *stored;
            return deviceId_;
        }
        warn("stored device id is damaged: making a new one");
    }
    deviceId_ = makeDeviceId();
    // A failed write is only a warning. The id still serves this run, and a later run will make
    // another if no valid one is on disk.
    if (!writeAtomically(file, deviceId_ + "\n")) {
        warn("device id cannot be kept in " + file.string());
    }
    return deviceId_;
}

// Creates the folder on each request, although the method is const. The error is dropped, so a
// returned path is no proof that the folder exists.
std::filesystem::path DesktopHost::documentFolder() const {
    const auto folder = options_.writablePath / "sdcard";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::string DesktopHost::thirdLoginResult() const {
    // Both conditions are needed: an identity that is set while testBuild is false still gets the
    // refusal below. Code 0 marks the accepted logon, code 1 the refused one.
    if (options_.testBuild && options_.testIdentity) {
        const auto& who = *options_.testIdentity;
        return json{{"code", 0},
                    {"msg", ""},
                    {"id", who.id},
                    {"name", who.name},
                    {"gender", who.gender},
                    {"pictureUrl", who.pictureUrl}}
            .dump();
    }
    return json{{"code", 1}, {"msg", "Social-network logon is not available on this device"}}.dump();
}

std::string DesktopHost::adidInfoResult() const {
    return json{{"googleAdid", options_.adid}, {"defaultTracker", options_.defaultTracker}}.dump();
}

// A platform missing from the map counts as not installed, the same as one listed with false.
bool DesktopHost::platformInstalled(int64_t id) const {
    auto it = options_.installedPlatforms.find(static_cast<int>(id));
    return it != options_.installedPlatforms.end() && it->second;
}

// Kept in order of arrival: addAdjustEvent with "abc" is stored as "addAdjustEvent:abc".
void DesktopHost::event(std::string_view method, const std::string& value) {
    engine::log(engine::LogLevel::Info, "attribution event " + std::string(method) + " " + value);
    events_.push_back(std::string(method) + ":" + value);
}

// The order of the checks decides the error: wrong class first, then arguments that do not fit the
// signature, then an unknown method. A known method name with another signature ends as
// NoSuchMethod.
CallResult DesktopHost::callStatic(std::string_view className, std::string_view method,
                                   const std::vector<Arg>& args, std::string_view signature) {
    // An empty androidClass turns the Android shape off, even for a call whose class name is empty
    // too.
    if (options_.androidClass.empty() || className != options_.androidClass) {
        return CallResult::failure(Error::NoSuchClass);
    }
    if (const auto parsed = parseSignature(signature); !parsed || !argumentsMatch(*parsed, args)) {
        return CallResult::failure(Error::BadArguments); // called past the bridge with unchecked arguments
    }
    // A method exists for its one signature, as a Java method does.
    auto has = [&](std::string_view name, const std::string& expected) {
        return method == name && signature == expected;
    };
    // std::get throws on the wrong alternative, so these readers are used only after has() has
    // fixed the signature and the check above has matched the arguments to it.
    auto text = [&](size_t i) {
        return std::get<std::string>(args[i]);
    };
    auto integer = [&](size_t i) {
        return std::get<int32_t>(args[i]);
    };
    auto callback = [&](size_t i) -> std::optional<Callback> {
        if (const auto* cb = std::get_if<Callback>(&args[i])) {
            return *cb;
        }
        return std::nullopt; // a plain integer where a handler id belongs
    };
    // Handler replies go to the registry, not into the result: the call itself just reports
    // success. If the argument is no handler, nothing is answered and the call fails.
    auto answer = [&](size_t i, std::string reply) {
        auto cb = callback(i);
        if (!cb) {
            return CallResult::failure(Error::BadArguments);
        }
        Callbacks::instance().answer(cb->id, std::move(reply));
        return CallResult::success();
    };

    if (has("channelName", sig({"I"}, "V"))) {
        return answer(0, options_.channel);
    }
    if (has("getUUID", sig({}, kText))) {
        return CallResult::success(deviceId());
    }
    if (has("getHostAdress", sig({}, kText))) {
        return CallResult::success(std::string("127.0.0.1"));
    }
    if (has("getSDCardDocPath", sig({}, kText))) {
        // The slash is added here because documentFolder gives the bare folder, so the client can
        // append a file name directly.
        return CallResult::success(documentFolder().string() + "/");
    }
    if (has("thirdPartyConfig", sig({"I", kText}, "V"))) {
        engine::log(engine::LogLevel::Info,
                    "social-network settings for platform " + std::to_string(integer(0)));
        return CallResult::success();
    }
    if (has("thirdLogin", sig({"I", "I"}, "V"))) {
        // Argument 0 does not affect the reply; the handler is argument 1.
        return answer(1, thirdLoginResult());
    }
    if (has("adidInfo", sig({"I"}, "V"))) {
        return answer(0, adidInfoResult());
    }
    if (has("addLogonModeEvent", sig({kText}, "V")) || has("addAdjustEvent", sig({kText}, "V"))) {
        event(method, text(0));
        return CallResult::success();
    }
    if (has("thirdShare", sig({kText, "I"}, "V"))) {
        return answer(1, "true");
    }
    if (has("copyToClipboard", sig({kText}, "Z"))) {
        clipboard_ = text(0);
        return CallResult::success(true);
    }
    if (has("shopCallBack", sig({kText, "I"}, "V"))) {
        // The handler is checked even when no shop answer is configured, so a wrong argument fails
        // the same way under either setting. With a valid handler and no shopAnswer the call
        // succeeds and the handler stays unanswered.
        if (!callback(1)) {
            return CallResult::failure(Error::BadArguments);
        }
        if (options_.shopAnswer) {
            Callbacks::instance().answer(callback(1)->id, *options_.shopAnswer);
        }
        return CallResult::success();
    }
    if (has("isPlatformInstalled", sig({"I"}, "Z"))) {
        return CallResult::success(platformInstalled(integer(0)));
    }
    return CallResult::failure(Error::NoSuchMethod);
}

// The iOS shape has no signature to check, so each method tests the dictionary entries it needs
// itself. Class names are fixed constants here, unlike the configurable Android class.
CallResult DesktopHost::callClass(std::string_view className, std::string_view method, const IosArg& arg) {
    auto answerWith = [](std::optional<Callback> cb, std::string reply) {
        if (!cb) {
            return CallResult::failure(Error::BadArguments);
        }
        Callbacks::instance().answer(cb->id, std::move(reply));
        return CallResult::success();
    };

    // The launch class answers a single method and reads its handler from "functionId"; the app
    // class methods below use "scriptHandler".
    if (className == kIosLaunchClass) {
        if (method == "channelName") {
            return answerWith(dictCallback(arg, "functionId"), options_.channel);
        }
        return CallResult::failure(Error::NoSuchMethod);
    }
    if (className == kIosMediaClass) {
        return CallResult::failure(Error::NoSuchMethod); // no media player on the desktop
    }
    if (className != kIosAppClass) {
        return CallResult::failure(Error::NoSuchClass);
    }

    if (method == "getUUID") {
        return CallResult::success(deviceId());
    }
    if (method == "getHostAdress") {
        return CallResult::success(std::string("127.0.0.1"));
    }
    if (method == "thirdPartyConfig") {
        const auto id = dictInt(arg, "_nidx");
        // A missing id is tolerated because it is only logged, as "?". isPlatformInstalled needs
        // the id for its answer and fails without it.
        engine::log(engine::LogLevel::Info,
                    "social-network settings for platform " + (id ? std::to_string(*id) : std::string("?")));
        return CallResult::success();
    }
    if (method == "adidInfo") {
        // The handler may come as the whole argument or inside a dictionary; the lone form is
        // tried first.
        const auto* lone = std::get_if<Callback>(&arg);
        return answerWith(lone ? std::optional<Callback>(*lone) : dictCallback(arg, "scriptHandler"),
                          adidInfoResult());
    }
    if (method == "thirdLogin") {
        return answerWith(dictCallback(arg, "scriptHandler"), thirdLoginResult());
    }
    if (method == "thirdShare") {
        // The text must be present even though the reply does not depend on it, and it is checked
        // before the handler gets an answer.
        if (!dictText(arg, "str")) {
            return CallResult::failure(Error::BadArguments);
        }
        return answerWith(dictCallback(arg, "scriptHandler"), "true");
    }
    if (method == "copyToClipboard") {
        auto msg = dictText(arg, "msg");
        if (!msg) {
            return CallResult::failure(Error::BadArguments);
        }
        clipboard_ = *msg;
        return CallResult::success(true);
    }
    if (method == "shopCallBack") {
        auto cb = dictCallback(arg, "scriptHandler");
        if (!cb) {
            return CallResult::failure(Error::BadArguments);
        }
        if (options_.shopAnswer) {
            Callbacks::instance().answer(cb->id, *options_.shopAnswer);
        }
        return CallResult::success();
    }
    if (method == "isPlatformInstalled") {
        const auto id = dictInt(arg, "_nidx");
        if (!id) {
            return CallResult::failure(Error::BadArguments);
        }
        return CallResult::success(platformInstalled(*id));
    }
    // The document folder and the two attribution events are answered in the Android shape only,
    // so here they end as NoSuchMethod.
    return CallResult::failure(Error::NoSuchMethod);
}

} // namespace host

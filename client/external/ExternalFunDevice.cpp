/*
 * Clears the client's downloaded state, binds a player to a referrer and switches a web view's
 * visibility. The binding path starts in checkBindCode: getBindData takes the host's install data
 * through parseBindData or falls back to the clipboard, inviteCode cuts the code out of clipboard
 * text, and send issues the request. onBindReply then stores a flag in UserDefault, which
 * checkBindCode reads before doing anything. cleanGameCache empties that same store, so a binding
 * can be attempted again after it.
 */
#include "client/external/ExternalFunDevice.h"

#include "base/app/models/AppDF.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/UserDefault.h"
#include "engine/WebView.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace client::ExternalFun {

namespace {

using nlohmann::json;
namespace fields = client::json;

// checkBindCode tests this key for a non-empty text, not for "true", so storing any other text
// here would also block the binding.
constexpr const char* kBindSuccess = "bindSuccess";
constexpr const char* kInviteMarker = "doruqagent-";

// A missing machine code goes out as "" and a missing user id as 0, so the three keys are present
// in either case.
json bindParams(const std::string& code) {
    return json{{"invitecode", code},
                {"machine_code", base::appdf().MachineCode.value_or("")},
                {"user_id", GlobalUserItem().dwUserID.value_or(0)}};
}

// A null or non-object reply leaves the flag unset, so the next checkBindCode sends again.
void onBindReply(const json* reply) {
    if (reply && reply->is_object() && fields::number(*reply, "repeat_request") == 0) {
        engine::UserDefault::getInstance().setString(kBindSuccess, "true");
    }
}

// An unset request is skipped. The reply handler is a free function that captures nothing, so it
// stays valid however late the reply comes.
void send(const std::function<void(const json&, BindReply)>& request, const std::string& code) {
    if (request) {
        request(bindParams(code), &onBindReply);
    }
}

} // namespace

void cleanGameCache() {
    auto& files = engine::FileUtils::getInstance();
    const std::string root = files.getWritablePath();
    for (const char* folder : {"baseupdate/", "download/", "command/"}) {
        if (files.isDirectoryExist(root + folder)) {
            files.removeDirectory(root + folder);
        }
    }
    files.removeFile(root + "version.plist");
    auto& store = engine::UserDefault::getInstance();
    store.clear();
    store.deleteKey("extra_command_version");
    store.flush();
}

std::optional<json> parseBindData(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // With exceptions switched off, malformed text gives a discarded value, which fails the
    // is_object test below instead of throwing.
    json value = json::parse(text, nullptr, false);
    if (!value.is_object()) {
        return std::nullopt;
    }
    // An object without `data` ends the loop and is returned as it stands. With {"data":
    // "{\"code\":\"A1\"}"} the first round yields {"code":"A1"} and the second finds no `data` and
    // stops.
    for (int round = 0; round < 2; ++round) {
        const auto it = value.find("data");
        if (it == value.end()) {
            break;
        }
        // A JSON text whose decoding is the JSON text of the object.
        json inner = *it;
        // Stops early when `data` is already an object. A text that fails to parse is no longer a
        // string, so the loop ends and the test below gives nothing.
        for (int depth = 0; depth < 2 && inner.is_string(); ++depth) {
            inner = json::parse(inner.get<std::string>(), nullptr, false);
        }
        if (!inner.is_object()) {
            return std::nullopt;
        }
        // `inner` is a copy, so it survives the replacement of the object that `it` points into.
        value = std::move(inner);
    }
    return value;
}

std::optional<std::string> inviteCode(const std::string& clipboardText) {
    const auto marker = clipboardText.find(kInviteMarker);
    if (marker == std::string::npos) {
        return std::nullopt;
    }
    // The dot is searched for in the part after the marker, so dots earlier in the text do not
    // matter: the marker followed by "A12.apk" gives "A12".
    std::string code = clipboardText.substr(marker + std::char_traits<char>::length(kInviteMarker));
    if (const auto dot = code.find('.'); dot != std::string::npos) {
        code.erase(dot);
    }
    return code;
}

void getBindData(BindDataCallback callback) {
    auto& platform = MultiPlatform::getInstance();
    const std::string text = platform.getBindData().textValue().value_or("");
    if (auto data = parseBindData(text)) {
        if (callback) {
            callback(*data, true);
        }
        return;
    }
    // Holds its own copy of the callback, because the host may answer after getBindData has
    // returned.
    HostCallback deliver = [callback](const std::string& clipboard) {
        if (!clipboard.empty() && callback) {
            callback(json(clipboard), false);
        }
    };
    // The Android host answers through the callback; the iOS host gives the text as the result.
    if (const auto now = platform.getClipboardData(deliver).textValue()) {
        deliver(*now);
    }
}

void checkBindCode(const BindRequests& requests) {
    if (!engine::UserDefault::getInstance().getString(kBindSuccess).empty()) {
        return;
    }
    // The requests are copied into the callback for the same reason: clipboard text can arrive
    // after this call has ended.
    getBindData([requests](const json& value, bool installData) {
        if (installData) {
            const std::string code = fields::text(value, "code").value_or("");
            send(fields::number(value, "type") == 1 ? requests.bindTuiJiaRen : requests.bindIntrodution,
                 code);
            return;
        }
        if (!value.is_string()) {
            return;
        }
        // Clipboard text carries no type to choose by, so both requests get the code, and either
        // reply can set the flag.
        if (const auto code = inviteCode(value.get<std::string>())) {
            send(requests.bindTuiJiaRen, *code);
            send(requests.bindIntrodution, *code);
        }
    });
}

bool visibleWebView(const std::shared_ptr<engine::WebView>& view, bool visible) {
    if (!view) {
        return false;
    }
    auto& director = engine::Director::getInstance();
    const auto platform = director.getTargetPlatform();
    if (platform == engine::TargetPlatform::IPhone || platform == engine::TargetPlatform::IPad) {
        const engine::Size frame = director.getFrameSize();
        // Taking the longer side makes the test independent of orientation: 960x640 and 640x960
        // both match.
        if (std::max(frame.width, frame.height) == 960) {
            return false;
        }
    }
    view->setVisible(visible);
    return true;
}

} // namespace client::ExternalFun

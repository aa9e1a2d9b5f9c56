#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Device services of the toolkit: clearing the client's downloaded state, the install attribution
// (the referrer of a fresh install, from the host's install data or an invite marker on the clipboard),
// and the visibility of web views.
namespace engine {
class WebView;
}

namespace client::ExternalFun {

// Removes from the writable folder the folders "baseupdate/", "download/" and "command/" and the file
// "version.plist", and empties the key-value store (its file stays). The next start begins with the
// packaged versions. Head images ("face/"), saved accounts and other files stay.
void cleanGameCache();

// The install data text decoded: a JSON object, whose `data` (a JSON text of a JSON text of the real
// object) replaces it, at most twice. Nothing for an empty text or anything that gives no object.
std::optional<nlohmann::json> parseBindData(const std::string& text);

// The referrer code of an invite marker on the clipboard: the text after "doruqagent-", cut before its
// first "."; "" for a marker with nothing after it. Nothing without a marker.
std::optional<std::string> inviteCode(const std::string& clipboardText);

// (the install data object, true), or, when there is none, (the clipboard text as a JSON text, false)
// once the clipboard text arrives and is not empty. Never called when both are empty.
using BindDataCallback = std::function<void(const nlohmann::json& value, bool installData)>;
void getBindData(BindDataCallback callback);

// The two referral-binding requests: each sends its parameters {invitecode, machine_code, user_id} and
// hands on the decoded reply (nullptr without one).
using BindReply = std::function<void(const nlohmann::json* reply)>;
struct BindRequests {
    std::function<void(const nlohmann::json& params, BindReply reply)> bindTuiJiaRen;
    std::function<void(const nlohmann::json& params, BindReply reply)> bindIntrodution;
};

// Binds the player to the referrer found in the install data (type 1: bindTuiJiaRen, else
// bindIntrodution) or in an invite marker on the clipboard (both requests), once per device: a reply
// with repeat_request 0 stores "bindSuccess" = "true", and while that key holds a text nothing is sent.
void checkBindCode(const BindRequests& requests);

// Shows or hides the web view and answers true. On an iPhone or iPad whose window's longer side is 960
// pixels the view is left as it is and the answer is false; without a view, false.
bool visibleWebView(const std::shared_ptr<engine::WebView>& view, bool visible);

} // namespace client::ExternalFun

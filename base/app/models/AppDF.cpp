/*
 * Fills the one shared settings table and offers helpers for HTTP requests, custom events, node
 * lookup and logging that other code calls as free functions. load() writes the starting values;
 * setGate() and setHttpIP() then overwrite the server and channel fields, so load() has to run
 * before them or it undoes their work. The request helpers read the package name and HTTP base
 * from that table at the moment of the call, so a later change affects only later requests.
 * Results of requests arrive through callbacks, not through the return value.
 */
#include "base/app/models/AppDF.h"

#include "base/ClientSettings.h"
#include "base/logger.h"
#include "base/main.h"
#include "engine/Director.h"
#include "engine/Dns.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/HttpClient.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "native/Platform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace base {
namespace {

constexpr const char* kDefaultHttpUrl = "http://127.0.0.1:8081/";
constexpr const char* kDefaultAndroidClass = "com/base/platform/Base";

// Maps a layout name to its csb file. load() stores the result in csb_res, so changes made there
// at run time are lost when load() runs again.
std::map<std::string, std::string> layoutFiles() {
    return {
        {"CheckinLayer", "Checkin/quindalo_checkin.csb"},
        {"GameRoleInfo", "GameRoleInfo/quindalo_gameroleinfo.csb"},
        {"NoticeLayerEx", "notice/quindalo_notice.csb"},
        {"PlazzLayer", "plaza/quindalo_plazz.csb"},
        {"ShopLayer", "Shop/quindalo_shop.csb"},
        {"SitRoleNode", "GamePublic/quindalo_sitrole.csb"},
        {"SitRoleNode2", "GamePublic/quindalo_sitrole2.csb"},
        {"UserInfoLayerEx", "userinfo/quindalo_user.csb"},
        {"agreementLayer", "Logon/quindalo_agreement.csb"},
        {"arrivalLayer", "Shop/quindalo_arrival.csb"},
        {"bandPhoneLayer", "Logon/quindalo_band.csb"},
        {"bindingPhoneLayer", "plaza/quindalo_binding.csb"},
        {"changeHeadImgLayerEx", "userinfo/quindalo_change.csb"},
        {"duihuanLayerEx", "duihuang/quindalo_duihuan.csb"},
        {"firstChargeLayer", "plaza/quindalo_first.csb"},
        {"gameRoomLayer", "plaza/quindalo_gameroom.csb"},
        {"gameRoomLayerEx", "plaza/quindalo_gameroomEx.csb"},
        {"kefuLayer", "plaza/quindalo_kefu.csb"},
        {"loadLayer", "Logon/quindalo_load.csb"},
        {"loginLayer", "Logon/quindalo_login.csb"},
        {"modifynicknameLayerEx", "userinfo/quindalo_modifynick.csb"},
        {"nameNode", "plaza/quindalo_name.csb"},
        {"poplayer", "plaza/quindalo_pop.csb"},
        {"roomLayer", "plaza/quindalo_roomlayer.csb"},
        {"ruleLayer", "plaza/quindalo_rule.csb"},
        {"settingLayer", "plaza/quindalo_setting.csb"},
        {"shareLayer", "plaza/quindalo_share.csb"},
        {"waitLayer", "public/quindalo_wait.csb"},
        {"watchLayer", "public/quindalo_watch.csb"},
    };
}

std::string lower(std::string s) {
    // The character goes through unsigned char because std::tolower is undefined for negative
    // values, which bytes above 127 would be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // An empty search text matches at every position, so without this return the loop below would
    // not end when the replacement is empty too.
    if (from.empty()) {
        return text;
    }
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Skips the text just inserted, so a replacement that contains the search text is not
        // matched again: "a.a" with "a" replaced by "aa" gives "aa.aa" and stops.
        pos += to.size();
    }
    return text;
}

// Shared path of the two JSON requests. Parameters travel in the body for POST and behind a "?" in
// the address for other methods, so such an address should come without a query of its own when
// parameters are given.
void sendJson(const std::string& address, const std::string& method, const std::string& params,
              bool withSuffix, bool withLog, JsonCallback callback) {
    const bool post = method == "POST" || method == "post";
    std::string query = params;
    // The package is appended only to existing parameters: "a=1" becomes "a=1&package=" plus the
    // name, while empty parameters stay empty and the request carries no package.
    if (withSuffix && !query.empty()) {
        query += "&package=" + appdf().package;
    }
    std::string url = address;
    if (!post && !query.empty()) {
        url += "?" + query;
    }
    if (withLog) {
        // The address is cut at its first "?" so that query values stay out of the log; without a
        // "?" the whole address is printed.
        print{"appdf.onHttpJsionTable:" + address.substr(0, address.find('?'))};
    }
    engine::HttpRequest request(post ? "POST" : method, url);
    if (post) {
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        request.setBody(query);
    }
    request.send([callback = std::move(callback), withLog](const engine::HttpResponse& response) {
        std::optional<nlohmann::json> table;
        std::optional<std::string> text;
        if (response.readyState == 4 && response.status >= 200 && response.status <= 206) {
            text = response.body;
            if (!response.body.empty()) {
                // With exceptions switched off, the parser returns a discarded value for malformed
                // text instead of throwing out of the response handler.
                auto parsed = nlohmann::json::parse(response.body, nullptr, false);
                if (parsed.is_discarded()) {
                    if (withLog) {
                        print{"onHttpJsionTable decode error"};
                    }
                } else {
                    table = std::move(parsed);
                }
            }
        } else if (withLog) {
            print{"onJsionTable http fail readyState:" + std::to_string(response.readyState) +
                  "#status:" + std::to_string(response.status)};
        }
        // Two null pointers mean the request failed; a null table with a text means the body was
        // empty or not JSON. Both point at locals of this handler, so a callback must copy
        // whatever it wants to keep.
        if (callback) {
            callback(table ? &*table : nullptr, text ? &*text : nullptr);
        }
    });
}

} // namespace

AppDF& appdf() {
    // Built on the first call and shared by all callers; its construction does not run load().
    static AppDF table;
    return table;
}

void AppDF::load() {
    const std::string word = cpu_bit_name();
    const std::string writable = engine::FileUtils::getInstance().getWritablePath();
    const auto visible = engine::Director::getInstance().getVisibleSize();

    bili = 1;
    WIDTH = 1334;
    HEIGHT = 750;
    // Scale against the 1334 x 750 design size: a visible width of 2001 gives a g_scaleX of 1.5.
    g_scaleX = visible.width / 1334.0;
    g_scaleY = visible.height / 750.0;
    BASE_SRC = "base." + word + ".";
    CLIENT_SRC = "client." + word + ".";
    GAME_SRC = "download.";
    gamepath = writable + "download/";
    gamecodepath = "download.";
    // The three prefixes below are built from CLIENT_SRC, so they must follow its assignment.
    EXTERNAL_SRC = CLIENT_SRC + "external.";
    HEADER_SRC = CLIENT_SRC + "header.";
    PRIVATE_SRC = CLIENT_SRC + "privatemode.";
    channelId = 1;
    Ratio = false;
    CLIENT_NOTIFY = "__global_client_notify_event__";
    isTest = false;
    APPSTORE_VERSION = false;
    SERVER_LIST.clear();
    http_api.clear();
    HTTP_URL = kDefaultHttpUrl;
    SPREAD_URL.clear();
    HTTP_OPSS.clear();
    CURRENT_INDEX = 1;
    TOTAL_COUNT = 0;
    LOGONSERVER.reset();
    VALIDATE = clientSettings().validate;
    APP_C_VERSION = 1;
    BASE_C_VERSION = 1;
    CLIENT_C_VERSION = 1;
    spreadgameid = 212674;
    channelCode.clear();
    package = "brelonix";
    typeID = native::is64() ? 1 : 2;
    appVersionCode = 0;
    BRIDGE_ANDROID_CLASS = native::GetBridgeAndroidClass().value_or(kDefaultAndroidClass);
    print{"appdf.BRIDGE_ANDROID_CLASS ==> " + BRIDGE_ANDROID_CLASS};
    BASE_GAME = {{201, "1"}, {211, "1"}};
    csb_res = layoutFiles();
}

void AppDF::setGate(const std::vector<GateEntry>& gates, const std::vector<std::string>& bases) {
    // Either list being empty leaves the earlier choice untouched, and it keeps the draws below
    // from getting a range of 1 to 0.
    if (gates.empty() || bases.empty()) {
        print{"appdf.setGate: empty gate or HTTP base list ignored"};
        return;
    }
    SERVER_LIST = gates;
    http_api = bases;
    auto& random = engine::Random::getInstance();
    // The index counts from 1, hence the subtraction when LOGONSERVER is taken: with three gates,
    // index 3 selects SERVER_LIST[2].
    CURRENT_INDEX = static_cast<int>(random.integer(1, static_cast<int64_t>(gates.size())));
    TOTAL_COUNT = static_cast<int>(gates.size());
    // Drawn separately from the gate, so the two lists may differ in length and their entries are
    // not paired.
    HTTP_URL = bases[static_cast<size_t>(random.integer(1, static_cast<int64_t>(bases.size()))) - 1];
    LOGONSERVER = SERVER_LIST[static_cast<size_t>(CURRENT_INDEX) - 1];
}

// Applies the channel's settings on top of the current ones. Windows and Mac keep what they have,
// as does a call without settings.
void AppDF::setHttpIP(const std::optional<ChannelSettings>& settings) {
    const auto platform = engine::Director::getInstance().getTargetPlatform();
    if (platform == engine::TargetPlatform::Windows || platform == engine::TargetPlatform::Mac) {
        return;
    }
    if (!settings) {
        return;
    }
    package = settings->package;
    HTTP_URL = launchAddress(settings->HTTP_URL);
    HTTP_OPSS = launchAddress(settings->HTTP_OPSS);
    DOWNLOAD_URL = launchAddress(settings->DOWNLOAD_URL);
    // Only the exact text "true" switches test mode on; "True" or "1" leaves it off.
    isTest = settings->isTest == "true";
    appVersionCode = settings->appVersionCode.value_or(0);
}

// Gives the address with its host name replaced by the resolved IP, keeping scheme, port and path,
// or nothing when there is no host or no usable IP.
std::optional<std::string> replaceHostbyIP(const std::string& address) {
    const auto pieces = split(address, "/");
    std::string host;
    if (!pieces.empty() && lower(pieces[0]).find("http") != std::string::npos) {
        // The host is found whether or not split keeps the empty piece between the two slashes:
        // "http:", "", "h:80" takes piece 2, and "http:", "h:80" takes piece 1.
        if (pieces.size() > 1 && !pieces[1].empty()) {
            host = pieces[1];
        } else if (pieces.size() > 2) {
            host = pieces[2];
        }
    } else if (!pieces.empty()) {
        host = pieces[0];
    }
    host = host.substr(0, host.find(':'));
    if (host.empty()) {
        return std::nullopt;
    }
    const auto ip = engine::resolve(host);
    // A loopback or unspecified answer counts as a failed lookup, so the caller gets nothing
    // instead of an address pointing at the device itself.
    if (!ip || ip->empty() || *ip == "127.0.0.1" || *ip == "0.0.0.0") {
        return std::nullopt;
    }
    return replaceAll(address, host, *ip);
}

bool onHttpJsionTable(const std::string& address, const std::string& method, const std::string& params,
                      JsonCallback callback) {
    sendJson(address, method, params, true, true, std::move(callback));
    // True says only that the request was handed over; success or failure shows in the callback.
    return true;
}

bool onHttpApiJson(const std::string& method, const std::string& params, JsonCallback callback) {
    sendJson(appdf().HTTP_URL, method, params, false, false, std::move(callback));
    return true;
}

// Downloads a file into a folder and reports one of three outcomes. The folder must end with a
// separator, since the name is appended to it directly. A timeout of zero or less becomes 7
// seconds.
bool onHttpDownUrl(const std::string& address, const std::string& fileName, const std::string& folder,
                   DownCallback callback, double timeoutSeconds) {
    engine::HttpRequest request("GET", address);
    request.setTimeout(timeoutSeconds > 0 ? timeoutSeconds : 7);
    // Name and folder are captured by value, because the caller's strings may be gone when the
    // response arrives.
    request.send([=, callback = std::move(callback)](const engine::HttpResponse& response) {
        const bool ok = response.readyState == 4 && response.status >= 200 && response.status <= 206;
        if (ok) {
            auto& files = engine::FileUtils::getInstance();
            const bool safe = engine::FileUtils::isSafeRelativePath(fileName);
            // The name check comes first, so a refused name neither creates the folder nor writes
            // anything.
            if (safe && (files.isDirectoryExist(folder) || files.createDirectory(folder)) &&
                files.writeStringToFile(response.body, folder + fileName)) {
                if (callback) {
                    callback(AppDF::DOWN_COMPELETED, response.body);
                }
                return;
            }
            // The body could not be written (or the name would leave the folder).
            if (callback) {
                callback(AppDF::DOWN_ERROR_CREATEFILE, response.body);
            }
            return;
        }
        if (callback) {
            callback(AppDF::DOWN_ERROR_NET, response.body);
        }
    });
    return true;
}

// Registers the same handler once per name and returns the listeners in that order. The node is
// ignored, so nothing here ties them to its lifetime; keep the list and pass it to removeListener.
std::vector<std::shared_ptr<engine::EventListenerCustom>>
initListener(const std::vector<std::string>& names, CustomHandler handler, engine::Node* /*node*/) {
    std::vector<std::shared_ptr<engine::EventListenerCustom>> listeners;
    auto& dispatcher = engine::Director::getInstance().getEventDispatcher();
    for (const auto& name : names) {
        listeners.push_back(dispatcher.addCustomListener(name, handler, 1));
    }
    return listeners;
}

void removeListener(const std::vector<std::shared_ptr<engine::EventListenerCustom>>& listeners) {
    auto& dispatcher = engine::Director::getInstance().getEventDispatcher();
    for (const auto& l : listeners) {
        if (l) {
            dispatcher.removeEventListener(l);
        }
    }
}

void PostCustomEvent(const std::string& name, const nlohmann::json& data, engine::Node* /*node*/) {
    engine::Director::getInstance().getEventDispatcher().dispatchCustomEvent(name, data);
}

// Checks the direct children first, then searches each child's subtree in order. A match deep
// under the first child therefore wins over a shallower one under the second. The root's own name
// is not compared.
std::shared_ptr<engine::Node> getNodeByName(const std::shared_ptr<engine::Node>& root,
                                            const std::string& name) {
    if (!root) {
        return nullptr;
    }
    if (auto direct = root->getChildByName(name)) {
        return direct;
    }
    for (const auto& child : root->getChildren()) {
        if (auto found = getNodeByName(child, name)) {
            return found;
        }
    }
    return nullptr;
}

void printTable(const nlohmann::json* table) {
    if (!table) {
        print{"printTable:dataBuffer is nil!"};
        return;
    }
    if (!table->is_object() && !table->is_array()) {
        print{"printTable:dataBuffer is not table!"};
        return;
    }
    // A std::function, since the lambda has to call itself by name. Nested tables print only their
    // inner entries, without the parent key; array elements use their position as key, so [5]
    // prints key[0]value[5].
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& t) {
        for (const auto& [key, value] : t.items()) {
            if (value.is_object() || value.is_array()) {
                walk(value);
                continue;
            }
            std::string text;
            if (value.is_boolean()) {
                text = value.get<bool>() ? "true" : "false";
            } else if (value.is_number()) {
                text = numberToText(value.get<double>());
            } else if (value.is_string()) {
                text = value.get<std::string>();
            } else {
                text = "nil";
            }
            print{"key[" + key + "]value[" + text + "]"};
        }
    };
    walk(*table);
}

} // namespace base

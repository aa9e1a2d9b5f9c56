#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Node;
class EventCustom;
class EventListenerCustom;
} // namespace engine

namespace base {

// One entry of the logon-server gate list: [address, port].
struct GateEntry {
    std::string host;
    int port = 0;
    bool operator==(const GateEntry&) const = default;
};

// The game versions the installation brings.
struct BaseGameEntry {
    int kind = 0;
    std::string version;
};

// The launch parameters the host hands to the launcher (a JSON object text).
struct ChannelSettings {
    std::string package;
    std::string HTTP_URL;
    std::string HTTP_OPSS;
    std::string DOWNLOAD_URL;
    std::string isTest;
    std::optional<double> appVersionCode;
};

// A packed four-part version, p.m.s.b.
struct VersionParts {
    unsigned p = 0, m = 0, s = 0, b = 0;
};

// The client's global settings table. load() is the module body: it sets every field back to its
// default (keeping addbasepath, DOWNLOAD_URL and MachineCode), as at first load and after the
// launcher's restart.
struct AppDF {
    double bili = 1;
    int WIDTH = 1334;
    int HEIGHT = 750;
    double g_scaleX = 1;
    double g_scaleY = 1;
    std::string BASE_SRC;
    std::string CLIENT_SRC;
    std::string GAME_SRC;
    std::string gamepath;
    std::string gamecodepath;
    std::string EXTERNAL_SRC;
    std::string HEADER_SRC;
    std::string PRIVATE_SRC;
    int channelId = 1;
    bool Ratio = false;

    static constexpr int DOWN_PRO_INFO = 1;
    static constexpr int DOWN_COMPELETED = 3;
    static constexpr int DOWN_ERROR_PATH = 4;
    static constexpr int DOWN_ERROR_CREATEFILE = 5;
    static constexpr int DOWN_ERROR_CREATEURL = 6;
    static constexpr int DOWN_ERROR_NET = 7;

    std::string CLIENT_NOTIFY;
    bool isTest = false;
    bool APPSTORE_VERSION = false;
    std::vector<GateEntry> SERVER_LIST;
    std::vector<std::string> http_api;
    std::string HTTP_URL;
    std::string SPREAD_URL;
    std::string HTTP_OPSS;
    int CURRENT_INDEX = 1;
    int TOTAL_COUNT = 0;
    std::optional<GateEntry> LOGONSERVER;
    std::string VALIDATE;
    int APP_C_VERSION = 1;
    int BASE_C_VERSION = 1;
    int CLIENT_C_VERSION = 1;
    long long spreadgameid = 212674;
    std::string channelCode;
    std::string package;
    int typeID = 2;
    double appVersionCode = 0;
    std::string BRIDGE_ANDROID_CLASS;
    std::vector<BaseGameEntry> BASE_GAME;
    std::optional<std::string> DOWNLOAD_URL;
    std::optional<std::string> addbasepath;
    std::map<std::string, std::string> csb_res;
    std::optional<std::string> MachineCode;

    void load();

    // Gate list and HTTP bases of a good start-up reply; needs at least one of each.
    void setGate(const std::vector<GateEntry>& gates, const std::vector<std::string>& bases);
    // The launch parameters; nothing on the desktop platforms (Windows, Mac).
    void setHttpIP(const std::optional<ChannelSettings>& settings);
};

AppDF& appdf();

// The address with its host replaced by the host's IPv4 address, or nothing when the lookup fails or
// gives a loop-back or zero address.
std::optional<std::string> replaceHostbyIP(const std::string& address);

std::vector<std::string> split(const std::string& text, const std::string& separator);
bool isNullString(const std::optional<std::string>& value);

// Width cutting on UTF-8 bytes: a byte above 128 starts a wide character of three bytes.
std::string stringEllipsis(const std::string& text, double asciiWidth, double wideWidth, double maxWidth);
std::string stringByEllipsis(const std::string& text, double asciiWidth, double wideWidth, double maxWidth,
                             const std::string& separator);

VersionParts ValuetoVersion(std::optional<double> value);
unsigned ValueToColor(std::optional<double> red, std::optional<double> green, std::optional<double> blue);
unsigned VersionValue(std::optional<unsigned> p, std::optional<unsigned> m, std::optional<unsigned> s,
                      std::optional<unsigned> b);

std::string decodeURI(const std::string& text);
std::string encodeURI(const std::string& text);

// Replaces "$" by "/" at most ten times, as the launch addresses need.
std::string launchAddress(const std::string& text);

// JSON over HTTP, as every service call makes it. The callback runs once, on the main thread, with the
// decoded reply (or null) and the reply text (or null): (null, null) for a failed request or a status
// outside 200..206, (null, text) for a reply that is not JSON. Parameters (a query text) get the
// edition suffix "&package=..." when not empty; a POST sends them as its body. Gives true.
using JsonCallback = std::function<void(const nlohmann::json* table, const std::string* text)>;
bool onHttpJsionTable(const std::string& address, const std::string& method, const std::string& params,
                      JsonCallback callback);
// The same request without the edition suffix and without log lines, on the default address.
bool onHttpApiJson(const std::string& method, const std::string& params, JsonCallback callback);

// A GET saved byte for byte to folder + fileName: (DOWN_COMPELETED, body) or (DOWN_ERROR_NET, body).
using DownCallback = std::function<void(int code, const std::string& body)>;
bool onHttpDownUrl(const std::string& address, const std::string& fileName, const std::string& folder,
                   DownCallback callback, double timeoutSeconds = 7);

// Custom-event wiring: listeners at fixed priority 1 on the engine's dispatcher.
using CustomHandler = std::function<void(const engine::EventCustom&)>;
std::vector<std::shared_ptr<engine::EventListenerCustom>>
initListener(const std::vector<std::string>& names, CustomHandler handler, engine::Node* node);
void removeListener(const std::vector<std::shared_ptr<engine::EventListenerCustom>>& listeners);
void PostCustomEvent(const std::string& name, const nlohmann::json& data, engine::Node* node);

// The direct child of that name, else the first match depth first.
std::shared_ptr<engine::Node> getNodeByName(const std::shared_ptr<engine::Node>& root,
                                            const std::string& name);

// One line "key[...]value[...]" per entry of a table.
void printTable(const nlohmann::json* table);

} // namespace base

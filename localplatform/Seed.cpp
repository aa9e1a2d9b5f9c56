/*
 * Turns JSON text into an immutable, validated settings document. Files and the built-in text both
 * pass through Seed::fromText, which parses, runs check and only then constructs a Seed. The
 * accessors can therefore index required parts without testing for them. Copies of a Seed share
 * one document, and the references handed out point into it, so they are valid only while some
 * copy lives.
 */
#include "localplatform/Seed.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace localplatform {
namespace {

using nlohmann::json;

// Does not return, and check relies on that: each test may assume that the ones before it held.
[[noreturn]] void fail(const std::string& origin, const std::string& what) {
    throw std::runtime_error("seed " + origin + ": " + what);
}

// Expects groups of 8, 4, 4, 4 and 12 characters, which puts the dashes at 8, 13, 18 and 23.
// Lower-case hex digits are refused.
bool isGuidText(const std::string& s) {
    if (s.size() != 36) {
        return false;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = s[i];
        if (dash ? c != '-' : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

bool isDigits(const std::string& s) {
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        // The cast matters because isdigit is undefined for negative values, which a plain char
        // can hold for non-ASCII bytes.
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Tests the outer shape first and the contents after, stopping at the first problem. A new key
// that an accessor or caller reads without testing needs its own test here.
void check(const json& doc, const std::string& origin) {
    if (!doc.is_object()) {
        fail(origin, "not a JSON object");
    }
    for (const char* part : {"settings", "channel", "serverConfig"}) {
        if (!doc.contains(part) || !doc[part].is_object()) {
            fail(origin, std::string("missing object \"") + part + "\"");
        }
    }
    const json& settings = doc["settings"];
    for (const char* key : {"validate", "signatureKey", "exchangePass", "guestMarker", "androidHostClass"}) {
        if (!settings.contains(key) || !settings[key].is_string() ||
            settings[key].get<std::string>().empty()) {
            fail(origin, std::string("settings.") + key + " must be a non-empty text");
        }
    }
    if (!isGuidText(settings["validate"].get<std::string>())) {
        fail(origin, "settings.validate must be 36 characters in the upper-case GUID form");
    }
    // Lengths count bytes, so a non-ASCII character in UTF-8 takes up more than one.
    if (settings["exchangePass"].get<std::string>().size() != 10) {
        fail(origin, "settings.exchangePass must be 10 characters");
    }
    if (settings["guestMarker"].get<std::string>().size() != 15) {
        fail(origin, "settings.guestMarker must be 15 characters");
    }
    // The dataset is optional, but one that is present must be an object.
    if (doc.contains("dataset") && !doc["dataset"].is_object()) {
        fail(origin, "dataset must be an object");
    }
    const json& config = doc["serverConfig"];
    if (!config.contains("gamelist") || !config["gamelist"].is_array()) {
        fail(origin, "serverConfig.gamelist must be a list");
    }
    for (const auto& game : config["gamelist"]) {
        if (!game.is_object() || !game.contains("KindID") || !game["KindID"].is_string() ||
            !isDigits(game["KindID"].get<std::string>())) {
            fail(origin, "every serverConfig.gamelist entry needs a KindID text of digits");
        }
        // The client finds a game's package in download/<kind>/, from the module name.
        const std::string kind = game["KindID"].get<std::string>();
        // Letter case is ignored: for kind "201", "Download.201" passes and "download.211" fails.
        // A missing name becomes an empty text and fails as well.
        std::string module = game.value("ModuleName", std::string());
        for (auto& c : module) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (module != "download." + kind) {
            fail(origin, "serverConfig.gamelist entry " + kind + " needs the ModuleName download." + kind);
        }
    }
}

} // namespace

Seed::Seed(std::shared_ptr<const nlohmann::json> doc)
    : doc_(std::move(doc)) {}

Seed Seed::fromText(std::string_view text, const std::string& origin) {
    // With exceptions turned off, the parser marks bad input as discarded, so the error can name
    // the origin.
    auto doc = std::make_shared<json>(json::parse(text, nullptr, false));
    if (doc->is_discarded()) {
        fail(origin, "not valid JSON");
    }
    check(*doc, origin);
    return Seed(std::move(doc));
}

Seed Seed::fromFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(path.string(), "cannot be read");
    }
    std::ostringstream text;
    // An empty file leaves the text empty, which fromText then rejects as invalid JSON.
    text << in.rdbuf();
    return fromText(text.str(), path.string());
}

Seed Seed::defaults() {
    return fromText(defaultSeedText(), "default");
}

// Indexing a const json with a missing key is undefined behaviour; check guarantees this key and
// the two below.
const nlohmann::json& Seed::settings() const {
    return (*doc_)["settings"];
}
const nlohmann::json& Seed::channel() const {
    return (*doc_)["channel"];
}
const nlohmann::json& Seed::serverConfig() const {
    return (*doc_)["serverConfig"];
}

const nlohmann::json& Seed::dataset() const {
    // Static, so that the returned reference outlives the call when there is no dataset.
    static const json empty = json::object();
    auto it = doc_->find("dataset");
    return it != doc_->end() && it->is_object() ? *it : empty;
}

// A missing key gives an empty text, while a value that is not a text makes the JSON library
// throw.
std::string Seed::setting(const std::string& key) const {
    return settings().value(key, std::string());
}

// Keeps the order of the list, and any repeated kinds.
std::vector<std::string> Seed::gameKinds() const {
    std::vector<std::string> kinds;
    for (const auto& game : serverConfig()["gamelist"]) {
        kinds.push_back(game["KindID"].get<std::string>());
    }
    return kinds;
}

} // namespace localplatform

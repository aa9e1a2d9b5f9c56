/*
 * Parses the launch file's JSON text and turns its "settings" object into one process-wide
 * ClientSettings. The values are gathered in a local object and assigned to the shared one only at
 * the end, so a file that cannot be read or parsed leaves the earlier settings untouched.
 */
#include "base/ClientSettings.h"

#include "engine/Log.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace base {

ClientSettings& clientSettings() {
    static ClientSettings settings;
    return settings;
}

bool loadClientSettings(const std::filesystem::path& launchFile) {
    std::ifstream in(launchFile, std::ios::binary);
    if (!in) {
        engine::log(engine::LogLevel::Warn, "launch file cannot be read: " + launchFile.string());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions switched off, malformed text gives a discarded value, which is no object and
    // so fails below just as a top-level array does.
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (!doc.is_object()) {
        engine::log(engine::LogLevel::Warn, "launch file is not a JSON object: " + launchFile.string());
        return false;
    }
    ClientSettings s;
    const auto settings = doc.find("settings");
    // A value that is not a string counts as missing: a number is not converted. Without a
    // "settings" object every required key is warned about, yet the load still returns true.
    auto read = [&](const char* key, std::string& out, bool optional = false) {
        if (settings != doc.end() && settings->is_object()) {
            const auto v = settings->find(key);
            if (v != settings->end() && v->is_string()) {
                out = v->get<std::string>();
                return;
            }
        }
        if (!optional) {
            engine::log(engine::LogLevel::Warn, std::string("client setting missing: ") + key);
        }
    };
    read("validate", s.validate);
    read("signatureKey", s.signatureKey);
    read("exchangePass", s.exchangePass);
    read("guestMarker", s.guestMarker);
    read("androidHostClass", s.androidHostClass);
    read("shortLinkUrl", s.shortLinkUrl, true);
    read("shortLinkAccount", s.shortLinkAccount, true);
    read("shortLinkPass", s.shortLinkPass, true);
    read("spreadTargetUrl", s.spreadTargetUrl, true);
    read("spreadLandingUrl", s.spreadLandingUrl, true);
    clientSettings() = s;
    return true;
}

} // namespace base

#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace base {

// The values the client shares with the servers it talks to (docs/settings.md): read from the launch
// file's "settings" object at start, never written in code and never logged.
struct ClientSettings {
    std::string validate;
    std::string signatureKey;
    std::string exchangePass;
    std::string guestMarker;
    std::string androidHostClass;
    // The outside short-link service of the referral addresses (optional: no control reaches it): its
    // address, account name and pass, the target address it shortens and the referral landing page.
    std::string shortLinkUrl;
    std::string shortLinkAccount;
    std::string shortLinkPass;
    std::string spreadTargetUrl;
    std::string spreadLandingUrl;
};

ClientSettings& clientSettings();

// Reads the "settings" object of a launch file. Missing keys stay empty, each named (never its value)
// in a warning line; false when the file cannot be read or is not a JSON object.
bool loadClientSettings(const std::filesystem::path& launchFile);

} // namespace base

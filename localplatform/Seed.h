#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace localplatform {

// The text of localplatform/seed/default.json, built into the program.
std::string_view defaultSeedText();

// What localplatform starts from (docs/localplatform.md): "settings", the values it shares with the
// client (validation text, signature key, exchange pass, guest marker, Android host class); "channel",
// the launch parameters; "serverConfig", the Init reply's data without its addresses; "dataset", the
// development data of the other routes. Texts may hold
// "{http}" (the HTTP base) and "{files}" (the package mirror base), filled in at start.
class Seed {
public:
    // Throw std::runtime_error naming the faulty key (never a value).
    static Seed fromText(std::string_view text, const std::string& origin);
    static Seed fromFile(const std::filesystem::path& path);
    static Seed defaults();

    const nlohmann::json& settings() const;
    const nlohmann::json& channel() const;
    const nlohmann::json& serverConfig() const;
    // The development data the HTTP routes answer from (notices, rooms, pay catalogue ...); an empty
    // object when the seed has none.
    const nlohmann::json& dataset() const;

    std::string setting(const std::string& key) const;
    std::string validation() const { return setting("validate"); }

    // Kind ids of the seeded game list, as texts ("201", "211").
    std::vector<std::string> gameKinds() const;

private:
    explicit Seed(std::shared_ptr<const nlohmann::json> doc);
    std::shared_ptr<const nlohmann::json> doc_;
};

} // namespace localplatform

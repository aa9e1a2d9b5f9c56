#pragma once

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>

namespace client {

// The feature switches: named on/off values that decide which optional features of the hall, the logon
// view, the shop, the room layers and the game tables show. Two preset tables exist, 0 for the full
// edition and 1 for the store-review edition; the one in force follows the user type of the server
// configuration. An index without a table turns every switch on.
struct GlobalSwitchTable {
    using SwitchTable = std::map<std::string, bool>;

    // The key of the table in force: a whole number, or nothing when the server configuration gave no
    // user type or one that is not a whole number (a text included); nothing has no table.
    std::optional<long long> index = 0;
    std::map<long long, SwitchTable> table;

    // Builds both preset tables and puts the index back to 0 (the module body).
    void onLoad();

    // Makes the user type of the server configuration (its JSON field, null when absent) the index in
    // force, whatever its value, and logs it. A whole number selects that index; anything else (absent,
    // a text such as "1", a fraction, a boolean) selects no table, so every switch reads true.
    void setIndex(const nlohmann::json& userType);
    void setIndex(long long userType);

    // The switch in the table in force; false for a name the table lacks; true when no table exists for
    // the index.
    bool getValue(const std::string& name) const;

    // Tests: a fresh table, as before the first load.
    void reset();
};

GlobalSwitchTable& GlobalSwitch();

} // namespace client

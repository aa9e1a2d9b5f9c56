/*
 * Keeps the one table of feature switches and answers whether a named switch is on. onLoad fills
 * the two presets and selects index 0; setIndex then puts the user type in force, and getValue
 * looks a name up under that index. Because onLoad also sets the index, it has to run before
 * setIndex, or the selection is lost.
 */
#include "client/plaza/models/GlobalSwitch.h"

#include "base/NumberText.h"
#include "base/logger.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace client {

// The table is created on the first call and shared by later callers. Until onLoad has run it
// holds no presets, so getValue answers true.
GlobalSwitchTable& GlobalSwitch() {
    static GlobalSwitchTable table;
    return table;
}

void GlobalSwitchTable::reset() {
    *this = GlobalSwitchTable{};
}

void GlobalSwitchTable::onLoad() {
    table.clear();
    // Full edition.
    table[0] = {
        {"SystemNotice", true},
        {"btn_kefu", true},
        {"is_google_play", false},
        {"plaza_btn_add", true},
        {"plaza_btn_addCash", true},
        {"plaza_btn_binding", true},
        {"plaza_btn_checkin", true},
        {"plaza_btn_exchange", true},
        {"plaza_btn_firstRecharge", true},
        {"plaza_btn_invite", true},
        {"plaza_btn_kefu", true},
        {"plaza_btn_notic", true},
        {"plaza_btn_pay", true},
        {"plaza_btn_rechargeGift", true},
        {"plaza_btn_rule", true},
        {"plaza_btn_setting", true},
        {"plaza_sp_trumpet_bg", false},
        {"roomlist", true},
        {"rupee", true},
    };
    // Store-review edition: no pay, withdrawal, invite, check-in, binding or recharge offers, no system
    // notices, no customer-service button and a single room.
    table[1] = {
        {"SystemNotice", false},
        {"btn_kefu", false},
        {"is_google_play", true},
        {"plaza_btn_add", false},
        {"plaza_btn_addCash", false},
        {"plaza_btn_binding", false},
        {"plaza_btn_checkin", false},
        {"plaza_btn_exchange", false},
        {"plaza_btn_firstRecharge", false},
        {"plaza_btn_invite", false},
        {"plaza_btn_kefu", true},
        {"plaza_btn_notic", true},
        {"plaza_btn_pay", false},
        {"plaza_btn_rechargeGift", false},
        {"plaza_btn_rule", true},
        {"plaza_btn_setting", true},
        {"plaza_sp_trumpet_bg", false},
        {"roomlist", false},
        {"rupee", false},
    };
    index = 0;
}

void GlobalSwitchTable::setIndex(long long userType) {
    index = userType;
    base::print{"setIndex(index) ==> ", userType};
}

void GlobalSwitchTable::setIndex(const nlohmann::json& userType) {
    std::optional<std::string> shown;
    // Cleared first, so a value that is not a whole number leaves no selection instead of the
    // index of an earlier call.
    index = std::nullopt;
    if (userType.is_number_integer()) {
        index = userType.get<long long>();
        shown = base::numberToText(*index);
    } else if (userType.is_number_float()) {
        const double value = userType.get<double>();
        // 1.0 selects index 1, while 1.5 selects nothing. The finite test and the 9e15 bound keep
        // the cast within long long and below 2^53, where a double still holds whole numbers
        // exactly.
        if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 9e15) {
            index = static_cast<long long>(value);
        }
        shown = base::numberToText(value);
    } else if (userType.is_string()) {
        shown = userType.get<std::string>();
    } else if (userType.is_boolean()) {
        shown = userType.get<bool>() ? "true" : "false";
    } else if (!userType.is_null()) {
        shown = userType.dump();
    }
    base::print{"setIndex(index) ==> ", shown};
}

bool GlobalSwitchTable::getValue(const std::string& name) const {
    if (!index) {
        return true;
    }
    const auto found = table.find(*index);
    if (found == table.end()) {
        return true;
    }
    // A name missing from an existing preset reads false, so a new switch needs its own entry in a
    // preset to be on there.
    const auto value = found->second.find(name);
    return value != found->second.end() && value->second;
}

} // namespace client

#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

// Reading values that arrive either as a number or as a text: amounts typed or stored as text, and
// reply fields that the servers send sometimes in one form and sometimes in the other.
namespace client {

// The number a text spells: optional blanks around a decimal number (sign, fraction, exponent) or a
// hexadecimal one ("0x1F"); nothing for anything else (including "inf" and "nan").
std::optional<double> toNumber(std::string_view text);

// The member of a JSON object, or nullptr when the value is absent, not an object or lacks the key.
const nlohmann::json* memberOf(const nlohmann::json* object, std::string_view key);
// A number, or a text that spells one; nothing otherwise.
std::optional<double> numberOf(const nlohmann::json* value);
// A text, or a number written as text (base::numberToText); nothing otherwise.
std::optional<std::string> textOf(const nlohmann::json* value);
// True only for the JSON boolean true.
bool isTrue(const nlohmann::json* value);

} // namespace client

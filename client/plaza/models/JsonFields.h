#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

// Checked reads of open JSON records: a field that is missing or of another kind gives nothing, never
// an exception. Servers send some numbers as texts and some texts as numbers, so both are taken.
namespace client::json {

// The field's number: a JSON number, or a text holding a decimal number and nothing else.
std::optional<double> number(const nlohmann::json& record, std::string_view key);
// The field as a whole number within [low, high]; a fraction or a value outside gives nothing.
std::optional<long long> integer(const nlohmann::json& record, std::string_view key, long long low,
                                 long long high);
// The field's text: a JSON text, or a number written as text (whole numbers without a point).
std::optional<std::string> text(const nlohmann::json& record, std::string_view key);

// The same for a value itself.
std::optional<double> numberOf(const nlohmann::json& value);
std::optional<std::string> textOf(const nlohmann::json& value);

} // namespace client::json

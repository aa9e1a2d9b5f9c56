#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The plain function table Utils: text, time and URL helpers and the money-arrival popup here; the
// calls of the platform's HTTP interface below them.
namespace client::Utils {

// ---- Texts, time and URLs -------------------------------------------------------------------------

// The text itself when it has at most maxBytes bytes; otherwise its longest prefix of whole UTF-8
// characters that ends within maxBytes, followed by "..".
std::string stringFormat(const std::string& text, std::size_t maxBytes);

// "hh:mm:ss", each part at least two digits, hours not wrapped at 24: 3725 gives 01:02:05.
std::string secondsToTime(std::int64_t seconds);

// Every byte but a letter, a digit, ".", "-" or a blank as "%" and two upper-case hexadecimal digits,
// then every blank as "+". Every value a player types goes through it before it enters a query or body.
std::string urlEncode(const std::string& text);
// Every "%" with two hexadecimal digits as that byte; "+" stays as it is.
std::string urlDecode(const std::string& text);

// The members of a JSON object as key "=" value pairs joined by "&&", in the object's order; nothing
// (and the line "data is not a table") for anything else.
std::optional<std::string> dataParse(const nlohmann::json& record);

// Hours, minutes of the hour and seconds of the minute.
struct TimeParts {
    double hours = 0;
    double minutes = 0;
    double seconds = 0;
};
TimeParts formatTime(double seconds);

// The number of UTF-8 characters (bytes outside 128..193); logs it with the byte length.
std::size_t length(const std::string& text);

// The members of a JSON object whose keys are whole numbers, in ascending order of those numbers.
std::vector<std::pair<long long, nlohmann::json>> pairsByKeys(const nlohmann::json& map);

// Copies every member of the source object into the target object.
void copyToTable(nlohmann::json& target, const nlohmann::json& source);

} // namespace client::Utils

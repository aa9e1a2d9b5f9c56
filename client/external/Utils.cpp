/*
 * Converts between raw values and the texts used for display and requests, working on bytes rather
 * than decoded characters. The functions are independent of each other and lean on small private
 * helpers for UTF-8 lengths, hexadecimal digits and the text form of a JSON value. Input of the
 * wrong shape gives an empty result or is passed through, not an exception thrown by these
 * functions on purpose. Only playTipSound touches shared state: it reads the sound setting and
 * stores the effect id.
 */
#include "client/external/Utils.h"

#include "base/logger.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "engine/AudioEngine.h"

#include <fmt/printf.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace client::Utils {
namespace {

using base::print;

// Length of the UTF-8 character that starts with this byte.
std::size_t characterLength(unsigned lead) {
    if (lead >= 192 && lead <= 223) {
        return 2;
    }
    if (lead >= 224 && lead <= 239) {
        return 3;
    }
    if (lead >= 240 && lead <= 247) {
        return 4;
    }
    // ASCII, stray continuation bytes and other values count as one byte, so a loop stepping by
    // this length always advances, even over malformed text.
    return 1;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string valueText(const nlohmann::json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "true" : "false";
    }
    if (value.is_number()) {
        return json::textOf(value).value_or("");
    }
    // Strings were returned above because dump would put quotes around them; what reaches this
    // line, such as null, arrays and objects, is written as JSON.
    return value.dump();
}

} // namespace

std::string stringFormat(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t next = i + characterLength(static_cast<unsigned char>(text[i]));
        // Stops before a character that would cross the limit. For "abéd" (5 bytes) and a limit of
        // 3, i reaches 2, "é" would end at 4, and the result is "ab..". The two dots are not
        // counted, so the result can be maxBytes + 2 long.
        if (next > maxBytes) {
            break;
        }
        i = next;
    }
    return text.substr(0, i) + "..";
}

std::string secondsToTime(std::int64_t seconds) {
    // Integer division in C++ truncates toward zero; this rounds down instead, which keeps the
    // minute and second parts within 0..59 for negative input too. For -1 the parts are -1, 59 and
    // 59.
    const auto floorDiv = [](std::int64_t a, std::int64_t b) {
        std::int64_t q = a / b;
        if ((a % b != 0) && ((a < 0) != (b < 0))) {
            --q;
        }
        return q;
    };
    const std::int64_t secondsPart = seconds - floorDiv(seconds, 60) * 60;
    const std::int64_t hours = floorDiv(seconds, 3600);
    // For 3725 there are 62 whole minutes and 1 hour, which leaves 62 - 60 = 2.
    const std::int64_t minutesPart = floorDiv(seconds, 60) - 60 * hours;
    return fmt::sprintf("%02lld:%02lld:%02lld", static_cast<long long>(hours),
                        static_cast<long long>(minutesPart), static_cast<long long>(secondsPart));
}

std::string urlEncode(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        // std::isalnum needs a value in the unsigned char range; a plain char above 127 may be
        // negative.
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || c == '.' || c == '-') {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            // Works byte by byte, so "é" becomes "%C3%A9". A literal "+" becomes "%2B" and stays
            // distinct from an encoded blank.
            out += fmt::sprintf("%%%02X", static_cast<unsigned>(b));
        }
    }
    return out;
}

std::string urlDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text; a "%" cut short or followed by other characters is
        // copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                // Skips the two digits; the loop's own increment then passes the "%".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::optional<std::string> dataParse(const nlohmann::json& record) {
    if (!record.is_object()) {
        print{"data is not a table"};
        return std::nullopt;
    }
    std::string out;
    for (const auto& [key, value] : record.items()) {
        // Each pair adds at least "=", so an empty out marks the first pair even when its key and
        // value are empty.
        if (!out.empty()) {
            out += "&&";
        }
        out += key + "=" + valueText(value);
    }
    return out;
}

TimeParts formatTime(double seconds) {
    const double s = seconds;
    if (s > 3600) {
        // Only the seconds keep the fraction: 3725.5 gives 1, 2 and 5.5.
        return {std::floor(s / 3600), std::fmod(std::floor(s / 60), 60), std::fmod(s, 60)};
    }
    if (s > 60) {
        return {0, std::floor(s / 60), std::fmod(s, 60)};
    }
    return {0, 0, s};
}

std::size_t length(const std::string& text) {
    const auto count = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        // Counts the bytes that start a character: "aé" has 3 bytes and gives 2.
        return b < 128 || b > 193;
    }));
    print{"length", static_cast<long long>(count), static_cast<long long>(text.size())};
    return count;
}

std::vector<std::pair<long long, nlohmann::json>> pairsByKeys(const nlohmann::json& map) {
    std::vector<std::pair<long long, nlohmann::json>> out;
    if (!map.is_object()) {
        return out;
    }
    for (const auto& [key, value] : map.items()) {
        const auto number = json::numberOf(nlohmann::json(key));
        if (number && *number == std::floor(*number)) {
            out.emplace_back(static_cast<long long>(*number), value);
        }
    }
    // Object keys are ordered as text, which puts "10" before "2", hence the numeric sort; members
    // with equal numbers keep the object's order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

void copyToTable(nlohmann::json& target, const nlohmann::json& source) {
    if (!source.is_object()) {
        return;
    }
    // A target of another type, null included, is replaced by an empty object first. This comes
    // after the source test, so a source that is no object leaves the target untouched.
    if (!target.is_object()) {
        target = nlohmann::json::object();
    }
    for (const auto& [key, value] : source.items()) {
        // The copy is shallow: a nested object under an existing key is replaced whole, not
        // merged.
        target[key] = value;
    }
}

void playTipSound(const std::string& file) {
    // With effects off the previously stored effect id stays as it was.
    if (GlobalUserItem().bSoundAble) {
        yl().soundEffect = engine::AudioEngine::getInstance().playEffect(file);
    }
}

} // namespace client::Utils

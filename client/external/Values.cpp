/*
 * Turns loosely typed values, either plain text or JSON nodes, into numbers, texts and booleans
 * without throwing on a wrong kind. The JSON readers take a pointer that may be null, so the
 * result of memberOf can go straight into numberOf, textOf or isTrue, and a missing key ends as an
 * empty result. Texts found in JSON pass through toNumber, so they follow the same rules as typed
 * ones.
 */
#include "client/external/Values.h"

#include "base/NumberText.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>
#include <cmath>

namespace client {
namespace {

// The cast matters: std::isspace is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Builds the value digit by digit: "1F" gives 1, then 1 x 16 + 15 = 31. The sum is a double, so
// long inputs lose precision instead of wrapping round.
std::optional<double> hexNumber(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    double value = 0;
    for (const char c : digits) {
        const auto u = static_cast<unsigned char>(c);
        int d = 0;
        if (std::isdigit(u)) {
            d = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + d;
    }
    return value;
}

} // namespace

std::optional<double> toNumber(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    bool negative = false;
    std::string_view body = text;
    // The sign is taken off by hand because from_chars does not accept a leading plus. Only one is
    // removed, so "+-5" fails the digit test below.
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // At least one digit must follow the prefix. A bare "0x" goes on to from_chars, which stops at
    // the x, and is refused there.
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        auto value = hexNumber(body.substr(2));
        if (value && negative) {
            *value = -*value;
        }
        return value;
    }
    // Only digits, one point and an exponent: from_chars alone would also take "inf" and "nan".
    if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body.front())) || body.front() == '.')) {
        return std::nullopt;
    }
    if (body.front() == '+' || body.front() == '-') {
        return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value);
    // The whole text has to be used up: "12abc" stops after 12 and gives nothing. A value out of
    // range, such as "1e999", is refused through the error code.
    if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// The pointer leads into the object itself, so it is valid only while that object lives and the
// member is not removed.
const nlohmann::json* memberOf(const nlohmann::json* object, std::string_view key) {
    if (!object || !object->is_object()) {
        return nullptr;
    }
    const auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

std::optional<double> numberOf(const nlohmann::json* value) {
    if (!value) {
        return std::nullopt;
    }
    if (value->is_number()) {
        return value->get<double>();
    }
    if (value->is_string()) {
        return toNumber(value->get_ref<const std::string&>());
    }
    return std::nullopt;
}

std::optional<std::string> textOf(const nlohmann::json* value) {
    if (!value) {
        return std::nullopt;
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    // Tested before the general number case so that a large integer is written from its integer
    // value and not rounded through a double.
    if (value->is_number_integer()) {
        return base::numberToText(value->get<long long>());
    }
    if (value->is_number()) {
        return base::numberToText(value->get<double>());
    }
    return std::nullopt;
}

bool isTrue(const nlohmann::json* value) {
    return value && value->is_boolean() && value->get<bool>();
}

} // namespace client

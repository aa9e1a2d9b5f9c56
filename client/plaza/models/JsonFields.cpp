/*
 * Turns loosely typed JSON fields into checked C++ values, with an empty optional for whatever
 * does not fit. The keyed readers look the field up in an object and pass it to numberOf or
 * textOf, which do the conversion. Whole numbers take the path through double first, then the
 * range check. No state is kept between calls.
 */
#include "client/plaza/models/JsonFields.h"

#include "base/NumberText.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace client::json {

std::optional<double> numberOf(const nlohmann::json& value) {
    if (value.is_number()) {
        const double d = value.get<double>();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        if (s.empty()) {
            return std::nullopt;
        }
        double d = 0;
        const char* first = s.data();
        const char* last = s.data() + s.size();
        // from_chars does not accept a leading plus, so it is stepped over here.
        if (*first == '+') {
            ++first;
        }
        const auto [end, ec] = std::from_chars(first, last, d);
        // The whole text must be used, so "12abc" is refused; from_chars also reads "inf" and
        // "nan", which the finite check turns away.
        if (ec != std::errc() || end != last || !std::isfinite(d)) {
            return std::nullopt;
        }
        return d;
    }
    return std::nullopt;
}

std::optional<std::string> textOf(const nlohmann::json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_number_integer()) {
        // Signed and unsigned values are read apart so that both keep their full 64-bit range.
        return value.is_number_unsigned() ? std::to_string(value.get<unsigned long long>())
                                          : std::to_string(value.get<long long>());
    }
    if (value.is_number_float()) {
        return base::numberToText(value.get<double>());
    }
    return std::nullopt;
}

std::optional<double> number(const nlohmann::json& record, std::string_view key) {
    if (!record.is_object()) {
        return std::nullopt;
    }
    const auto it = record.find(key);
    return it == record.end() ? std::nullopt : numberOf(*it);
}

std::optional<long long> integer(const nlohmann::json& record, std::string_view key, long long low,
                                 long long high) {
    const auto d = number(record, key);
    // The range is checked before the cast, since converting a double that does not fit is
    // undefined. 3.5 fails because its floor is 3.
    if (!d || std::floor(*d) != *d || *d < static_cast<double>(low) || *d > static_cast<double>(high)) {
        return std::nullopt;
    }
    return static_cast<long long>(*d);
}

std::optional<std::string> text(const nlohmann::json& record, std::string_view key) {
    if (!record.is_object()) {
        return std::nullopt;
    }
    const auto it = record.find(key);
    return it == record.end() ? std::nullopt : textOf(*it);
}

} // namespace client::json

/*
 * Turns numbers into text and cuts doubles down to integers within a checked range.
 */
#include "base/NumberText.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <cmath>

namespace base {

std::string numberToText(double value) {
    if (std::isnan(value)) {
        return value != value && std::signbit(value) ? "-nan" : "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // "%.14g" would write 123456789012346 as 1.2345678901235e+14, so whole values below 1e15 go
    // through an integer and keep every digit.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        return fmt::format("{}", static_cast<long long>(value));
    }
    return fmt::sprintf("%.14g", value);
}

std::string numberToText(long long value) {
    return fmt::format("{}", value);
}

std::optional<long long> wholeWithin(std::optional<double> value, long long low, long long high) {
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    const double cut = std::trunc(*value);
    // The range is tested after the cut: with limits 0 and 10, both -0.5 and 10.9 pass, as 0 and
    // 10.
    if (cut < static_cast<double>(low) || cut > static_cast<double>(high)) {
        return std::nullopt;
    }
    return static_cast<long long>(cut);
}

} // namespace base

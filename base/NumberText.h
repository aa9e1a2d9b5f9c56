#pragma once

#include <optional>
#include <string>

namespace base {

// Writes a number the way the script runtime of the original client did: a whole number without a
// decimal point, any other value in its shortest form of at most 14 significant digits. Every number
// the client turns into text for a person or a server goes through here.
std::string numberToText(double value);
std::string numberToText(long long value);

// A number that came from outside (a packet, a reply, a state file) as a whole number within [low, high],
// cut toward zero as a cast would; nothing for NaN, an infinity or a value outside, which a cast would
// turn into undefined behaviour.
std::optional<long long> wholeWithin(std::optional<double> value, long long low, long long high);

} // namespace base

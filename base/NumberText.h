#pragma once

#include <string>

namespace base {

// Writes a number the way the script runtime of the original client did: a whole number without a
// decimal point, any other value in its shortest form of at most 14 significant digits. Every number
// the client turns into text for a person or a server goes through here.
std::string numberToText(double value);
std::string numberToText(long long value);

} // namespace base

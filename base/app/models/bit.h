#pragma once

#include <array>
#include <cstdint>

// Unsigned 32-bit bit operations on plain numbers, as the version packing and the flag tests use them.
// A number is handled as 32 binary digits, most significant first: a negative number reads as all
// zeros, a number of 2^32 or more as all ones, and a fraction is cut to its whole part.
namespace base::bit {

using Digits = std::array<int, 32>;

// The 32 weights 2^31 down to 2^0.
const std::array<double, 32>& data32();

Digits d2b(double n);
double b2d(const Digits& digits);

double _and(double a, double b);
double _or(double a, double b);
double _xor(double a, double b);
double _not(double a);
// Shift by 1 to 31 places; any other count gives 0.
double _rshift(double a, double n);
double _lshift(double a, double n);

// Writes the 32 digits as one line of "0" and "1" to the log.
void print(const Digits& digits);

} // namespace base::bit

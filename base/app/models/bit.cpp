/*
 * Does 32-bit logic on doubles by turning them into binary digits and back. d2b() subtracts the
 * weights of data32() from the number, toWord() packs the digits into an unsigned word, and the
 * operators work on such words and return the result as a double, which holds any 32-bit value
 * exactly.
 */
#include "base/app/models/bit.h"

#include "base/logger.h"

#include <string>

namespace base::bit {
namespace {

uint32_t toWord(double n) {
    const Digits d = d2b(n);
    uint32_t w = 0;
    for (int digit : d) {
        // The first digit is the highest, so shifting left before adding each digit ends with it
        // in bit 31.
        w = (w << 1) | static_cast<uint32_t>(digit);
    }
    return w;
}

} // namespace

const std::array<double, 32>& data32() {
    // Built once, on the first call. Starting at 2^31, each halving is exact in a double, down to
    // 1.
    static const std::array<double, 32> weights = [] {
        std::array<double, 32> w{};
        double v = 2147483648.0;
        for (auto& x : w) {
            x = v;
            v /= 2;
        }
        return w;
    }();
    return weights;
}

Digits d2b(double n) {
    Digits digits{};
    double left = n;
    const auto& w = data32();
    for (size_t i = 0; i < 32; ++i) {
        // Greedy from the largest weight: 5.5 takes 4, leaves 1.5, skips 2, takes 1, and the
        // remaining 0.5 fits no weight and is dropped.
        if (w[i] <= left) {
            digits[i] = 1;
            left -= w[i];
        } else {
            digits[i] = 0;
        }
    }
    return digits;
}

double b2d(const Digits& digits) {
    double n = 0;
    const auto& w = data32();
    for (size_t i = 0; i < 32; ++i) {
        if (digits[i] == 1) {
            n += w[i];
        }
    }
    return n;
}

double _and(double a, double b) {
    return static_cast<double>(toWord(a) & toWord(b));
}
double _or(double a, double b) {
    return static_cast<double>(toWord(a) | toWord(b));
}
double _xor(double a, double b) {
    return static_cast<double>(toWord(a) ^ toWord(b));
}
double _not(double a) {
    // The complement covers all 32 bits, so 5 gives 4294967290.
    return static_cast<double>(~toWord(a));
}

double _rshift(double a, double n) {
    // Written as a negated range so that NaN fails too, and tested first so that the cast to int
    // sees only 1 to 31.
    if (!(n >= 1 && n <= 31) || n != static_cast<int>(n)) {
        return 0;
    }
    return static_cast<double>(toWord(a) >> static_cast<int>(n));
}

double _lshift(double a, double n) {
    if (!(n >= 1 && n <= 31) || n != static_cast<int>(n)) {
        return 0;
    }
    // Bits pushed past bit 31 are lost: 2147483648 shifted by 1 gives 0.
    return static_cast<double>(toWord(a) << static_cast<int>(n));
}

void print(const Digits& digits) {
    std::string line;
    for (int d : digits) {
        line += d == 1 ? '1' : '0';
    }
    // The qualified name is needed because this function hides the logger's print inside the
    // namespace.
    base::print{line};
}

} // namespace base::bit

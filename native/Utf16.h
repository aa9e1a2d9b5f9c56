#pragma once

#include <string>
#include <string_view>

// UTF-8 <-> UTF-16 conversion for the wire's text fields. Neither direction rejects input: an invalid
// UTF-8 sequence, or a lone surrogate in UTF-16, becomes U+FFFD.
namespace native::utf16 {

inline constexpr char32_t kReplacement = 0xFFFD;

std::u16string fromUtf8(std::string_view text);
std::string toUtf8(std::u16string_view units);

inline bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace native::utf16

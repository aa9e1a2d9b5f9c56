// The text and number functions of the settings table: URL coding, version packing, width cutting.
#include "base/app/models/AppDF.h"

#include <cmath>
#include <cstdint>

namespace base {
namespace {

// Spelled out by hand, so the result does not depend on the locale and a char with a negative
// value is simply not blank.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Gives 0 to 15, or -1 for anything that is no hex digit; decodeURI() tests for -1 before it
// combines two digits.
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

// Moves a cut position back to the start of the UTF-8 character it falls into, so that a cut never
// leaves half a character behind.
size_t snapToCharacter(const std::string& text, size_t cut) {
    if (cut >= text.size()) {
        return text.size();
    }
    // Bytes of the form 10xxxxxx continue a character. In a text of two three-byte characters, a
    // cut at 5 steps back over bytes 5 and 4 and stops at 3, the first byte of the second
    // character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return cut;
}

struct Cut {
    size_t kept = 0; // bytes kept
    bool cut = false;
};

// The walk shared by stringEllipsis and stringByEllipsis. Positions are 1-based as the original rule
// states them; the kept length of a character is the position after it (which keeps one character
// more than the budget allows, as the screens expect), snapped to a character boundary.
Cut widthWalk(const std::string& text, double asciiWidth, double wideWidth, double maxWidth) {
    // Room for three narrow characters, the later "...", is set aside before the walk starts.
    const double budget = maxWidth - 3 * asciiWidth;
    size_t pos = 1;
    double used = 0;
    Cut result;
    while (pos <= text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos - 1]);
        // With asciiWidth 10 and maxWidth 60 the budget is 30. In "abcdef" the letters a, b and c
        // use it up and leave pos and kept at 4; d does not fit, so the walk stops with "abcd"
        // kept and cut set.
        if (byte > 128) {
            if (used + wideWidth <= budget) {
                used += wideWidth;
                pos += 3;
                result.kept = pos + 2;
            } else {
                result.cut = true;
                break;
            }
        } else if (byte != 32) {
            if (used + asciiWidth <= budget) {
                used += asciiWidth;
                pos += 1;
                result.kept = pos;
            } else {
                result.cut = true;
                break;
            }
        } else {
            // A space uses none of the budget, so spaces alone never cause a cut.
            pos += 1;
            result.kept = pos;
        }
    }
    // kept can run past the end of the text after the last character, so it is limited to the size
    // before the snap reads a byte there.
    result.kept = snapToCharacter(text, std::min(result.kept, text.size()));
    return result;
}

} // namespace

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    // An empty separator is found at every position, so the text is returned whole instead of
    // being searched.
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    for (;;) {
        const size_t found = text.find(separator, start);
        if (found == std::string::npos) {
            // The rest after the last separator is always added, even when empty: "a,b," split at
            // "," gives "a", "b" and "", and an empty text gives one empty piece.
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}

// True for an absent value, an empty text and a text of blanks alone; " a" gives false.
bool isNullString(const std::optional<std::string>& value) {
    if (!value) {
        return true;
    }
    for (char c : *value) {
        if (!isBlank(c)) {
            return false;
        }
    }
    return true;
}

std::string stringEllipsis(const std::string& text, double asciiWidth, double wideWidth, double maxWidth) {
    const Cut c = widthWalk(text, asciiWidth, wideWidth, maxWidth);
    // Nothing is kept when the text is empty or when its first character already exceeds the
    // budget.
    if (c.kept == 0) {
        return "...";
    }
    std::string out = text.substr(0, c.kept);
    if (c.cut) {
        out += "...";
    }
    return out;
}

std::string stringByEllipsis(const std::string& text, double asciiWidth, double wideWidth, double maxWidth,
                             const std::string& separator) {
    const Cut c = widthWalk(text, asciiWidth, wideWidth, maxWidth);
    if (c.kept == 0) {
        return "...";
    }
    std::string out = text.substr(0, c.kept);
    if (c.cut) {
        // Unlike stringEllipsis(), the part after the cut is kept and follows the separator, so a
        // line break as separator wraps the text once.
        out += separator;
        out += text.substr(c.kept);
    }
    return out;
}

VersionParts ValuetoVersion(std::optional<double> value) {
    VersionParts v;
    if (!value) {
        return v;
    }
    // Going through a signed 64-bit integer first lets a negative number wrap to its 32-bit
    // pattern: -1 gives 255 in all four parts. 16909060 is 0x01020304 and gives p 1, m 2, s 3, b
    // 4.
    const auto n = static_cast<uint32_t>(static_cast<int64_t>(*value) & 0xFFFFFFFF);
    v.p = (n & 4278190080u) >> 24;
    v.m = (n & 16711680u) >> 16;
    v.s = (n & 65280u) >> 8;
    v.b = n & 255u;
    return v;
}

unsigned ValueToColor(std::optional<double> red, std::optional<double> green, std::optional<double> blue) {
    auto part = [](std::optional<double> v) -> unsigned {
        // A missing or NaN channel counts as full, 255. Other values keep their low eight bits, so
        // 256 becomes 0.
        if (!v || std::isnan(*v)) {
            return 255;
        }
        return static_cast<unsigned>(static_cast<int64_t>(*v)) & 0xFF;
    };
    // Red is the highest byte: 1, 2, 3 gives 65536 + 512 + 3 = 66051.
    return part(red) * 65536 + part(green) * 256 + part(blue);
}

unsigned VersionValue(std::optional<unsigned> p, std::optional<unsigned> m, std::optional<unsigned> s,
                      std::optional<unsigned> b) {
    // The reverse of ValuetoVersion() for parts from 0 to 255: 1, 2, 3, 4 gives 16909060. Parts
    // are not masked, so s = 256 sets the lowest bit of m. An absent part leaves its byte zero.
    uint32_t v = 0;
    if (p) {
        v |= *p << 24;
    }
    if (m) {
        v |= *m << 16;
    }
    if (s) {
        v |= *s << 8;
    }
    if (b) {
        v |= *b;
    }
    return v;
}

std::string decodeURI(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a "%" with two hex digits behind it is decoded: "%41" gives 4 * 16 + 1 = 65, "A". A
        // "%" near the end or before other characters is copied as it stands, and so is "+".
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string encodeURI(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // The unsigned byte keeps c >> 4 within 0 to 15 for the hex table. Coding works byte by
        // byte, so a two-byte character C3 A9 becomes "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
            c == '-') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string launchAddress(const std::string& text) {
    std::string out = text;
    size_t pos = 0;
    for (int n = 0; n < 10; ++n) {
        // The search can resume at the same position because the "$" found there has just been
        // replaced. "a$b$c" becomes "a/b/c" and the third search ends the loop; an eleventh "$"
        // would stay.
        pos = out.find('$', pos);
        if (pos == std::string::npos) {
            break;
        }
        out[pos] = '/';
    }
    return out;
}

} // namespace base

#pragma once

// Golden bytes for the wire tests: hexadecimal literals and fixed-width UTF-16LE texts of ASCII
// characters, written out independently of the packet buffer's own encoders.

#include "native/CmdData.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace wiretest {

using Bytes = std::vector<uint8_t>;

// "01 02 ff": pairs of hex digits, blanks ignored.
inline Bytes hex(std::string_view text) {
    Bytes out;
    int high = -1;
    for (const char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else if (c == ' ' || c == '\n') {
            continue;
        } else {
            throw std::invalid_argument("bad hex digit");
        }
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

// An ASCII text in a field of n two-byte characters: each character as (c, 0), then zero bytes.
inline Bytes text(std::string_view ascii, int n) {
    Bytes out;
    for (const char c : ascii) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    out.resize(static_cast<size_t>(n) * 2, 0);
    return out;
}

inline Bytes zeros(size_t n) {
    return Bytes(n, 0);
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

inline native::CmdDataPtr packet(const Bytes& body, uint16_t main = 0x10, uint16_t sub = 0x20) {
    return native::CCmd_Data::fromBody(main, sub, body);
}

inline Bytes bodyOf(const native::CCmd_Data& p) {
    return Bytes(p.body().begin(), p.body().end());
}

} // namespace wiretest

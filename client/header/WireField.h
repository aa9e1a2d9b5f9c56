#pragma once

// One field of a record of the command protocol, as the protocol header tables list them: the type
// name, the key under which a reader stores the value, and for a text its width in two-byte
// characters. Tables of these fields, in wire order, describe a record once for both sides: the
// client's packet descriptors are built from them and localplatform's servers read and write with
// them. No client code is needed to use this header.

#include <cstddef>
#include <span>
#include <string_view>

namespace client {

struct WireField {
    std::string_view
        t; // "byte", "bool", "word", "short", "int", "dword", "float", "double", "score", "string"
    std::string_view k; // the key of the value
    int s = 0;          // "string": the width in two-byte characters; 0 = the rest of the body (last field)
};

// Bytes the field takes on the wire; 0 for a text that runs to the end of the body (and for an unknown
// type name, which the static checks below keep out of the tables).
constexpr size_t wireFieldBytes(const WireField& f) {
    if (f.t == "byte" || f.t == "bool") {
        return 1;
    }
    if (f.t == "word" || f.t == "short") {
        return 2;
    }
    if (f.t == "int" || f.t == "dword" || f.t == "float") {
        return 4;
    }
    if (f.t == "double" || f.t == "score") {
        return 8;
    }
    if (f.t == "string") {
        return f.s > 0 ? static_cast<size_t>(f.s) * 2 : 0;
    }
    return 0;
}

constexpr bool isWireFieldType(std::string_view t) {
    for (std::string_view known :
         {"byte", "bool", "word", "short", "int", "dword", "float", "double", "score", "string"}) {
        if (t == known) {
            return true;
        }
    }
    return false;
}

// Bytes of the record's fixed part: every field but a text that runs to the end.
constexpr size_t wireRecordBytes(std::span<const WireField> record) {
    size_t n = 0;
    for (const auto& f : record) {
        n += wireFieldBytes(f);
    }
    return n;
}

// True when the record ends with a text that takes the rest of the body.
constexpr bool wireRecordHasTail(std::span<const WireField> record) {
    return !record.empty() && record.back().t == "string" && record.back().s == 0;
}

// A table is sound when every type is known, texts have a width, and only the last field may run to
// the end of the body.
constexpr bool wireRecordIsSound(std::span<const WireField> record) {
    for (size_t i = 0; i < record.size(); ++i) {
        const auto& f = record[i];
        if (!isWireFieldType(f.t) || f.k.empty() || f.s < 0) {
            return false;
        }
        if (f.t == "string" && f.s == 0 && i + 1 != record.size()) {
            return false;
        }
        if (f.t != "string" && f.s != 0) {
            return false;
        }
    }
    return true;
}

} // namespace client

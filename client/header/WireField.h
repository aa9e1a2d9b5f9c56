#pragma once

// One field of a record of the command protocol, as the protocol header tables list them: the type
// name, the key under which a reader stores the value, and for a text its width in two-byte
// characters, and for an array its shape. Tables of these fields, in wire order, describe a record once
// for both sides: the client's packet descriptors are built from them and localplatform's servers read
// and write with them. No client code is needed to use this header.

#include <cstddef>
#include <span>
#include <string_view>

namespace client {

struct WireField {
    std::string_view
        t; // "byte", "bool", "word", "short", "int", "dword", "float", "double", "score", "string"
    std::string_view k; // the key of the value
    int s = 0;          // "string": the width in two-byte characters; 0 = the rest of the body (last field)
    // An array: `rows` rows of `cols` values each, back to back in row order (a descriptor's l = {cols,
    // ..., cols}, rows times). rows 0: a single value. A flat array of five is 1 row of 5.
    int rows = 0;
    int cols = 0;
};

// An array field of `n` values (one row), and of `rows` rows of `cols` values.
constexpr WireField wireArray(std::string_view t, std::string_view k, int n) {
    return WireField{t, k, 0, 1, n};
}
constexpr WireField wireMatrix(std::string_view t, std::string_view k, int rows, int cols) {
    return WireField{t, k, 0, rows, cols};
}

// Values the field holds: 1 for a single value, rows x cols for an array.
constexpr size_t wireFieldCount(const WireField& f) {
    return f.rows > 0 ? static_cast<size_t>(f.rows) * static_cast<size_t>(f.cols) : 1;
}

// Bytes one value of the field takes on the wire; 0 for a text that runs to the end of the body (and
// for an unknown type name, which the static checks below keep out of the tables).
constexpr size_t wireValueBytes(const WireField& f) {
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

// Bytes the whole field takes on the wire (every value of an array).
constexpr size_t wireFieldBytes(const WireField& f) {
    return wireValueBytes(f) * wireFieldCount(f);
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

// A table is sound when every type is known, texts have a width, only the last field may run to the
// end of the body, and an array has both dimensions.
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
        if (f.rows < 0 || f.cols < 0 || (f.rows > 0) != (f.cols > 0) ||
            (f.rows > 0 && f.t == "string" && f.s == 0)) {
            return false;
        }
    }
    return true;
}

} // namespace client

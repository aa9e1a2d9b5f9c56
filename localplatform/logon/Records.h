#pragma once

#include "client/header/WireField.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace native {
class CCmd_Data;
}

namespace localplatform {

// A record of the command protocol by key, read or written through one of the protocol header's field
// tables (client/header/CMD_LogonServer.h), so the server writes exactly what the client's descriptors
// read. Numbers of integer types are held as int64_t, "float" and "double" as double, texts as UTF-8.
class Record {
public:
    using Value = std::variant<int64_t, double, std::string>;

    Record& set(std::string_view key, int64_t value);
    Record& set(std::string_view key, double value);
    Record& set(std::string_view key, std::string value);
    Record& set(std::string_view key, const char* value) { return set(key, std::string(value)); }

    bool has(std::string_view key) const;
    // Throw std::out_of_range for a missing key, std::bad_variant_access for another kind of value.
    int64_t integer(std::string_view key) const;
    double real(std::string_view key) const;
    const std::string& text(std::string_view key) const;

    // Reads the table's fields from the packet's read position; nothing when the body ends before the
    // fixed fields do (the packet is then marked overrun).
    static std::optional<Record> read(native::CCmd_Data& packet, std::span<const client::WireField> table);

    // Appends the table's fields in order. Every field must be set, with a value of its kind; a fault
    // there is a fault of the server's code and throws std::logic_error naming the key.
    void write(native::CCmd_Data& packet, std::span<const client::WireField> table) const;
    std::vector<uint8_t> body(std::span<const client::WireField> table) const;

private:
    std::map<std::string, Value, std::less<>> values_;
};

} // namespace localplatform

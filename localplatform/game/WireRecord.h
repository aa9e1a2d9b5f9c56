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

// A record of a game server's protocol by key, with arrays, read or written through one of the field
// tables of client/header/CMD_GameServer.h and download/201/header/CMD_Game.h, so that the server
// writes exactly what the client's descriptors read. Integer types are held as int64_t, "float" and
// "double" as double, texts as UTF-8; an array field holds its values in row order.
class WireRecord {
public:
    using Value = std::variant<int64_t, double, std::string>;

    WireRecord& set(std::string_view key, int64_t value);
    WireRecord& set(std::string_view key, int value) { return set(key, static_cast<int64_t>(value)); }
    WireRecord& set(std::string_view key, unsigned value) { return set(key, static_cast<int64_t>(value)); }
    WireRecord& set(std::string_view key, double value);
    WireRecord& set(std::string_view key, std::string value);
    WireRecord& set(std::string_view key, const char* value) { return set(key, std::string(value)); }
    WireRecord& setArray(std::string_view key, std::vector<int64_t> values);
    WireRecord& setArray(std::string_view key, std::vector<double> values);

    bool has(std::string_view key) const;
    // Throw std::out_of_range for a missing key or index, std::bad_variant_access for another kind.
    int64_t integer(std::string_view key, size_t index = 0) const;
    double real(std::string_view key, size_t index = 0) const;
    const std::string& text(std::string_view key) const;
    size_t count(std::string_view key) const;

    // Reads the table's fields from the packet's read position; nothing when the body ends before the
    // fixed fields do (the packet is then marked overrun).
    static std::optional<WireRecord> read(native::CCmd_Data& packet,
                                          std::span<const client::WireField> table);

    // Appends the table's fields in order. Every field must be set with its count of values of its
    // kind; a fault there is a fault of the server's code and throws std::logic_error naming the key.
    void write(native::CCmd_Data& packet, std::span<const client::WireField> table) const;
    std::vector<uint8_t> body(std::span<const client::WireField> table) const;

private:
    const std::vector<Value>& values(std::string_view key) const;

    std::map<std::string, std::vector<Value>, std::less<>> values_;
};

} // namespace localplatform

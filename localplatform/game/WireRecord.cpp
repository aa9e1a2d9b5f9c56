/*
 * Converts between a packet's byte stream and a map of keyed values, driven by a table of field
 * descriptors. Reading walks the table and stores a vector of values per key; writing walks it
 * again, looks each key up and appends its values, so the table alone fixes the layout. The
 * setters know no table, so a wrong kind or count comes to light on writing, as an exception.
 * Short input gives an empty result instead.
 */
#include "localplatform/game/WireRecord.h"

#include "native/CmdData.h"
#include "native/Utf16.h"

#include <stdexcept>

namespace localplatform {
namespace {

// Together with isText this picks the variant kind a type name needs; other names, unknown ones
// included, fall to int64_t.
bool isReal(std::string_view t) {
    return t == "float" || t == "double";
}

bool isText(std::string_view t) {
    return t == "string";
}

// Consumes one value at the read position, so calls must come in table order. Running past the end
// isn't noticed here; read checks for it after each field.
WireRecord::Value readValue(native::CCmd_Data& packet, const client::WireField& f) {
    const std::string_view t = f.t;
    if (t == "byte") {
        return static_cast<int64_t>(packet.readbyte());
    }
    if (t == "bool") {
        return static_cast<int64_t>(packet.readbool() ? 1 : 0);
    }
    if (t == "word") {
        return static_cast<int64_t>(packet.readword());
    }
    if (t == "short") {
        return static_cast<int64_t>(packet.readshort());
    }
    if (t == "dword") {
        return static_cast<int64_t>(packet.readdword());
    }
    if (t == "int") {
        return static_cast<int64_t>(packet.readint());
    }
    if (t == "float") {
        return static_cast<double>(packet.readfloat());
    }
    if (t == "double") {
        return packet.readdouble();
    }
    if (t == "score") {
        return packet.readscore().getvalue();
    }
    if (t == "string") {
        return f.s > 0 ? packet.readstring(f.s) : packet.readstring();
    }
    throw std::logic_error("unknown field type for key " + std::string(f.k));
}

void writeValue(native::CCmd_Data& packet, const client::WireField& f, const WireRecord::Value& v) {
    const std::string_view t = f.t;
    // Checked before anything is pushed, so the std::get calls below can't throw. An unknown type
    // name holding an int64_t passes here and ends in the last branch.
    const bool kindOk = isText(t)   ? std::holds_alternative<std::string>(v)
                        : isReal(t) ? std::holds_alternative<double>(v)
                                    : std::holds_alternative<int64_t>(v);
    if (!kindOk) {
        throw std::logic_error("record field " + std::string(f.k) + " holds a value of another kind");
    }
    if (t == "byte" || t == "bool") {
        packet.pushbyte(std::get<int64_t>(v));
    } else if (t == "word" || t == "short") {
        packet.pushword(std::get<int64_t>(v));
    } else if (t == "dword" || t == "int") {
        packet.pushdword(std::get<int64_t>(v));
    } else if (t == "score") {
        // Two dwords, low half first: the little-endian 8-byte integer the score read takes.
        const auto u = static_cast<uint64_t>(std::get<int64_t>(v));
        // A value of 0x100000002 is pushed as 2 and then 1. Going through uint64_t keeps the bits
        // of a negative score: -1 gives 0xFFFFFFFF twice.
        packet.pushdword(static_cast<int64_t>(u & 0xFFFFFFFFu));
        packet.pushdword(static_cast<int64_t>(u >> 32));
    } else if (t == "double") {
        packet.pushdouble(std::get<double>(v));
    } else if (t == "float") {
        throw std::logic_error("record field " + std::string(f.k) + ": the packet has no float push");
    } else if (t == "string") {
        // Without a fixed size, the size is counted in UTF-16 units, not UTF-8 bytes: "é" is two
        // bytes but one unit, so it is pushed with size 2.
        const std::string& s = std::get<std::string>(v);
        if (f.s > 0) {
            packet.pushstring(s, f.s);
        } else {
            // The rest of the body: every unit of the text and one zero unit.
            packet.pushstring(s, static_cast<int>(native::utf16::fromUtf8(s).size()) + 1);
        }
    } else {
        throw std::logic_error("record field " + std::string(f.k) + " has a type this writer lacks");
    }
}

} // namespace

WireRecord& WireRecord::set(std::string_view key, int64_t value) {
    // Replaces all earlier values of the key, so setting a scalar over an array leaves one value.
    values_.insert_or_assign(std::string(key), std::vector<Value>{value});
    return *this;
}

WireRecord& WireRecord::set(std::string_view key, double value) {
    values_.insert_or_assign(std::string(key), std::vector<Value>{value});
    return *this;
}

WireRecord& WireRecord::set(std::string_view key, std::string value) {
    values_.insert_or_assign(std::string(key), std::vector<Value>{std::move(value)});
    return *this;
}

WireRecord& WireRecord::setArray(std::string_view key, std::vector<int64_t> values) {
    // An empty input still stores the key: has is then true while count is 0.
    std::vector<Value> out(values.begin(), values.end());
    values_.insert_or_assign(std::string(key), std::move(out));
    return *this;
}

WireRecord& WireRecord::setArray(std::string_view key, std::vector<double> values) {
    std::vector<Value> out(values.begin(), values.end());
    values_.insert_or_assign(std::string(key), std::move(out));
    return *this;
}

bool WireRecord::has(std::string_view key) const {
    return values_.find(key) != values_.end();
}

const std::vector<WireRecord::Value>& WireRecord::values(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        throw std::out_of_range("record has no key " + std::string(key));
    }
    return it->second;
}

int64_t WireRecord::integer(std::string_view key, size_t index) const {
    // Nothing is converted between kinds: asking for an integer where a double is held throws.
    return std::get<int64_t>(values(key).at(index));
}

double WireRecord::real(std::string_view key, size_t index) const {
    return std::get<double>(values(key).at(index));
}

const std::string& WireRecord::text(std::string_view key) const {
    // The reference points into the record and is lost when the key is set again or the record
    // ends.
    return std::get<std::string>(values(key).at(0));
}

size_t WireRecord::count(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second.size();
}

std::optional<WireRecord> WireRecord::read(native::CCmd_Data& packet,
                                           std::span<const client::WireField> table) {
    WireRecord r;
    for (const auto& f : table) {
        std::vector<Value> vs;
        const size_t n = client::wireFieldCount(f);
        vs.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            vs.push_back(readValue(packet, f));
        }
        // Whatever was read past the end is dropped along with the earlier fields. The packet's
        // read position is not put back.
        if (packet.overrun()) {
            return std::nullopt;
        }
        r.values_.insert_or_assign(std::string(f.k), std::move(vs));
    }
    return r;
}

// Keys the table doesn't name are ignored. Fields are checked as they are reached, so when a later
// one throws, the earlier ones are already in the packet.
void WireRecord::write(native::CCmd_Data& packet, std::span<const client::WireField> table) const {
    for (const auto& f : table) {
        auto it = values_.find(f.k);
        if (it == values_.end()) {
            throw std::logic_error("record field " + std::string(f.k) + " is not set");
        }
        // A wrong count would shift the rest of the body: with two values for a field of three,
        // the reader would take the third from the next field.
        if (it->second.size() != client::wireFieldCount(f)) {
            throw std::logic_error("record field " + std::string(f.k) + " holds " +
                                   std::to_string(it->second.size()) + " values, not " +
                                   std::to_string(client::wireFieldCount(f)));
        }
        for (const auto& v : it->second) {
            writeValue(packet, f, v);
        }
    }
}

std::vector<uint8_t> WireRecord::body(std::span<const client::WireField> table) const {
    native::CCmd_Data packet;
    write(packet, table);
    // Copied out because the packet ends with this call.
    return {packet.body().begin(), packet.body().end()};
}

} // namespace localplatform

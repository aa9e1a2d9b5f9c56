/*
 * Converts between packet bodies and records of named values, guided by a table that lists each
 * field's key, type and size in wire order. Values are held in three kinds: 64-bit integers,
 * doubles and strings. Reading picks the kind from the field's type, and writing insists on that
 * same kind before it pushes anything for the field. A packet that is too short gives no record,
 * while a mistake in a table or in the calling code throws.
 */
#include "localplatform/logon/Records.h"

#include "native/CmdData.h"
#include "native/Utf16.h"

#include <stdexcept>

namespace localplatform {
namespace {

// The wire types held as double. With isText it decides which kind write expects; a type in
// neither is taken to be an integer.
bool isReal(std::string_view t) {
    return t == "float" || t == "double";
}

bool isText(std::string_view t) {
    return t == "string";
}

} // namespace

// Setting a key again replaces its value and may change its kind. A plain int argument would be
// ambiguous between this overload and the double one, hence the int64_t casts in read.
Record& Record::set(std::string_view key, int64_t value) {
    values_.insert_or_assign(std::string(key), Value(value));
    return *this;
}

Record& Record::set(std::string_view key, double value) {
    values_.insert_or_assign(std::string(key), Value(value));
    return *this;
}

Record& Record::set(std::string_view key, std::string value) {
    values_.insert_or_assign(std::string(key), Value(std::move(value)));
    return *this;
}

// Tells presence only, not kind. Use it before a getter when a key may be absent, since the
// getters throw.
bool Record::has(std::string_view key) const {
    return values_.find(key) != values_.end();
}

// Does not convert between kinds: a key set as a double or a string throws std::bad_variant_access
// here, and a missing key throws std::out_of_range.
int64_t Record::integer(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        throw std::out_of_range("record has no key " + std::string(key));
    }
    return std::get<int64_t>(it->second);
}

double Record::real(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        throw std::out_of_range("record has no key " + std::string(key));
    }
    return std::get<double>(it->second);
}

// The reference points into the record, so it must not be used after the record is gone or the key
// has been set again.
const std::string& Record::text(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        throw std::out_of_range("record has no key " + std::string(key));
    }
    return std::get<std::string>(it->second);
}

// Each read moves the packet on, so the table's order must be the wire order. Bytes left over
// after the last field are not reported.
std::optional<Record> Record::read(native::CCmd_Data& packet, std::span<const client::WireField> table) {
    Record r;
    for (const auto& f : table) {
        const std::string_view t = f.t;
        if (t == "byte") {
            r.set(f.k, static_cast<int64_t>(packet.readbyte()));
        } else if (t == "bool") {
            r.set(f.k, static_cast<int64_t>(packet.readbool() ? 1 : 0));
        } else if (t == "word") {
            r.set(f.k, static_cast<int64_t>(packet.readword()));
        } else if (t == "short") {
            r.set(f.k, static_cast<int64_t>(packet.readshort()));
        } else if (t == "dword") {
            r.set(f.k, static_cast<int64_t>(packet.readdword()));
        } else if (t == "int") {
            r.set(f.k, static_cast<int64_t>(packet.readint()));
        } else if (t == "float") {
            r.set(f.k, static_cast<double>(packet.readfloat()));
        } else if (t == "double") {
            r.set(f.k, packet.readdouble());
        } else if (t == "score") {
            r.set(f.k, packet.readscore().getvalue());
        } else if (t == "string") {
            // A size above 0 marks a fixed-length text field; otherwise the string is read without
            // a given length.
            r.set(f.k, f.s > 0 ? packet.readstring(f.s) : packet.readstring());
        } else {
            throw std::logic_error("unknown field type for key " + std::string(f.k));
        }
        // Checked after each field, so a value read past the end is dropped with the whole record
        // and callers never see a partly filled one.
        if (packet.overrun()) {
            return std::nullopt;
        }
    }
    return r;
}

// The table decides what is sent: keys it does not list are ignored, and a listed key that was
// never set throws. Fields before the failing one have already been pushed by then, so the packet
// must be discarded after an exception.
void Record::write(native::CCmd_Data& packet, std::span<const client::WireField> table) const {
    for (const auto& f : table) {
        auto it = values_.find(f.k);
        if (it == values_.end()) {
            throw std::logic_error("record field " + std::string(f.k) + " is not set");
        }
        const Value& v = it->second;
        const std::string_view t = f.t;
        // Checked up front so that a wrong kind is reported with its key, rather than as a bare
        // variant error from the std::get calls below.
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
            // For 4294967298, which is 2^32 + 2, this pushes 2 and then 1. For -1 both halves are
            // 0xFFFFFFFF.
            packet.pushdword(static_cast<int64_t>(u & 0xFFFFFFFFu));
            packet.pushdword(static_cast<int64_t>(u >> 32));
        } else if (t == "double") {
            packet.pushdouble(std::get<double>(v));
        } else if (t == "string") {
            // The length counts UTF-16 units, not UTF-8 bytes: "é" is two bytes but one unit, so
            // without a fixed size it is pushed with length 2, and an empty text with length 1.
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
}

// Builds in a packet of its own, so an exception from write leaves the caller with no half-written
// body. The bytes are copied out before that packet is destroyed.
std::vector<uint8_t> Record::body(std::span<const client::WireField> table) const {
    native::CCmd_Data packet;
    write(packet, table);
    return {packet.body().begin(), packet.body().end()};
}

} // namespace localplatform

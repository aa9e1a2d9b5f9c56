#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace engine {

class PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDict = std::map<std::string, PlistValue>;

// One value of a property list. Integers, reals and texts stay distinct: an <integer>5</integer> and a
// <string>5</string> read back as different types, and writing a value keeps its element kind. Dates and
// data elements read as their text. A default-constructed value is Null (never written to a file).
class PlistValue {
public:
    enum class Type { Null, String, Integer, Real, Boolean, Array, Dictionary };

    PlistValue() = default;
    PlistValue(std::string text)
        : value_(std::move(text)) {}
    PlistValue(const char* text)
        : value_(std::string(text)) {}
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    PlistValue(T number)
        : value_(static_cast<int64_t>(number)) {}
    PlistValue(double number)
        : value_(number) {}
    PlistValue(bool flag)
        : value_(flag) {}
    PlistValue(PlistArray items)
        : value_(std::move(items)) {}
    PlistValue(PlistDict entries)
        : value_(std::move(entries)) {}

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Typed reads: empty (or null) when the value holds another type; no conversion between types.
    std::optional<std::string> asString() const;
    std::optional<int64_t> asInteger() const;
    std::optional<double> asReal() const;
    std::optional<bool> asBool() const;
    const PlistArray* asArray() const { return std::get_if<PlistArray>(&value_); }
    const PlistDict* asDict() const { return std::get_if<PlistDict>(&value_); }
    PlistArray* asArray() { return std::get_if<PlistArray>(&value_); }
    PlistDict* asDict() { return std::get_if<PlistDict>(&value_); }

    bool operator==(const PlistValue& other) const { return value_ == other.value_; }

private:
    std::variant<std::monostate, std::string, int64_t, double, bool, PlistArray, PlistDict> value_;
};

// Property-list text of a dictionary and back. Parsing fails (empty result) on malformed XML, a root
// that is not a dictionary, an unknown element, a key without a value, an unreadable number or nesting
// deeper than 256 levels; `error` then says why.
std::string plistToXml(const PlistDict& dict);
std::optional<PlistDict> plistFromXml(std::string_view text, std::string* error = nullptr);

} // namespace engine

/*
 * Converts property lists between PlistValue trees and XML text through pugixml. Writing walks the
 * tree recursively, with appendDict and appendValue calling each other. Reading goes through a
 * Reader whose read and readDict recurse in the same way; the first failure ends the whole read
 * and leaves its reason in the reader, from where plistFromXml hands it to the caller. The typed
 * accessors answer for the exact type held, and the writer relies on this by picking the accessor
 * from type().
 */
#include "engine/PlistValue.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace engine {

std::optional<std::string> PlistValue::asString() const {
    if (const auto* s = std::get_if<std::string>(&value_)) {
        return *s;
    }
    return std::nullopt;
}

std::optional<int64_t> PlistValue::asInteger() const {
    if (const auto* n = std::get_if<int64_t>(&value_)) {
        return *n;
    }
    return std::nullopt;
}

std::optional<double> PlistValue::asReal() const {
    if (const auto* n = std::get_if<double>(&value_)) {
        return *n;
    }
    return std::nullopt;
}

std::optional<bool> PlistValue::asBool() const {
    if (const auto* b = std::get_if<bool>(&value_)) {
        return *b;
    }
    return std::nullopt;
}

namespace {

// Bounds the recursion of Reader::read, so that a deeply nested file fails with an error rather
// than exhausting the stack. The root dictionary is level 1 and its values level 2; a value at
// level 257 is refused.
constexpr int kMaxDepth = 256;

// Without a precision, std::to_chars gives the shortest text that parses back to the same double
// (0.1 gives "0.1"), and 64 bytes are ample for it. The spellings for non-finite numbers are among
// those readReal accepts.
std::string realText(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+infinity" : "-infinity";
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void appendValue(pugi::xml_node parent, const PlistValue& value);

void appendDict(pugi::xml_node parent, const PlistDict& dict) {
    pugi::xml_node node = parent.append_child("dict");
    for (const auto& [key, item] : dict) {
        // The key is left out together with its value, because readDict rejects a key that no
        // value follows.
        if (item.isNull()) {
            continue;
        }
        node.append_child("key").text().set(key.c_str());
        appendValue(node, item);
    }
}

void appendValue(pugi::xml_node parent, const PlistValue& value) {
    switch (value.type()) {
    case PlistValue::Type::Null:
        // Nothing stands in for a Null inside an array, so the later items move up: [1, Null, 2]
        // reads back as [1, 2].
        return;
    case PlistValue::Type::String:
        // The case label guarantees that the accessor returns a value, so it is dereferenced
        // unchecked here and in the cases below. The temporary string lives until the end of the
        // statement, by when pugixml has copied it.
        parent.append_child("string").text().set(value.asString()->c_str());
        return;
    case PlistValue::Type::Integer:
        parent.append_child("integer").text().set(std::to_string(*value.asInteger()).c_str());
        return;
    case PlistValue::Type::Real:
        parent.append_child("real").text().set(realText(*value.asReal()).c_str());
        return;
    case PlistValue::Type::Boolean:
        parent.append_child(*value.asBool() ? "true" : "false");
        return;
    case PlistValue::Type::Array: {
        pugi::xml_node node = parent.append_child("array");
        for (const auto& item : *value.asArray()) {
            appendValue(node, item);
        }
        return;
    }
    case PlistValue::Type::Dictionary:
        appendDict(parent, *value.asDict());
        return;
    }
}

// Returns a view into the same text, so the text must outlive it. Numbers need this step because
// std::from_chars skips no leading white space and the callers reject leftovers: for " 42\n",
// first is 1 and last is 2, which gives the two characters "42".
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

class Reader {
public:
    std::string error;

    // Sets `out` on success alone; on failure it stays as it was and `error` holds the reason.
    // Depth counts the element itself, so children are read with depth + 1.
    bool read(pugi::xml_node node, int depth, PlistValue& out) {
        if (depth > kMaxDepth) {
            return fail("nesting too deep");
        }
        const char* name = node.name();
        if (std::strcmp(name, "dict") == 0) {
            PlistDict dict;
            if (!readDict(node, depth, dict)) {
                return false;
            }
            out = PlistValue(std::move(dict));
            return true;
        }
        if (std::strcmp(name, "array") == 0) {
            PlistArray items;
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
                // Comments and stray text between the items are passed over; an unknown element
                // still fails in read.
                if (child.type() != pugi::node_element) {
                    continue;
                }
                PlistValue item;
                if (!read(child, depth + 1, item)) {
                    return false;
                }
                items.push_back(std::move(item));
            }
            out = PlistValue(std::move(items));
            return true;
        }
        if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0 ||
            std::strcmp(name, "data") == 0) {
            // Taken untrimmed, unlike the numbers, since white space is part of a string. An
            // element without text gives an empty string.
            out = PlistValue(std::string(node.child_value()));
            return true;
        }
        if (std::strcmp(name, "integer") == 0) {
            const std::string_view text = trimmed(node.child_value());
            int64_t number = 0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
            // The end pointer check rejects text that only starts with a number: "12x" parses as
            // 12 but stops at the x. A number outside the int64_t range is reported through ec.
            if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
                return fail("bad integer '" + std::string(text) + "'");
            }
            out = PlistValue(number);
            return true;
        }
        if (std::strcmp(name, "real") == 0) {
            return readReal(trimmed(node.child_value()), out);
        }
        if (std::strcmp(name, "true") == 0) {
            out = PlistValue(true);
            return true;
        }
        if (std::strcmp(name, "false") == 0) {
            out = PlistValue(false);
            return true;
        }
        return fail(std::string("unknown element <") + name + ">");
    }

    // Consumes the elements in pairs, a <key> and then its value, skipping other nodes in between.
    // An empty <dict> runs no iteration and succeeds. On failure `dict` may already hold the
    // entries read so far, so callers discard it.
    bool readDict(pugi::xml_node node, int depth, PlistDict& dict) {
        pugi::xml_node child = node.first_child();
        auto nextElement = [](pugi::xml_node n) {
            while (n && n.type() != pugi::node_element) {
                n = n.next_sibling();
            }
            return n;
        };
        for (child = nextElement(child); child; child = nextElement(child.next_sibling())) {
            if (std::strcmp(child.name(), "key") != 0) {
                return fail(std::string("expected <key>, found <") + child.name() + ">");
            }
            std::string key = child.child_value();
            pugi::xml_node valueNode = nextElement(child.next_sibling());
            if (!valueNode) {
                return fail("key '" + key + "' has no value");
            }
            PlistValue value;
            if (!read(valueNode, depth + 1, value)) {
                return false;
            }
            // A repeated key keeps the last value read for it.
            dict[std::move(key)] = std::move(value);
            // Moves past the value, so that the loop's own step lands on the next <key>; otherwise
            // the value would be taken for a key.
            child = valueNode;
        }
        return true;
    }

private:
    // The named forms are compared before parsing; "+infinity", which realText writes, needs this
    // because std::from_chars accepts no leading plus sign. A finite number too large for a
    // double, such as 1e999, fails through ec.
    bool readReal(std::string_view text, PlistValue& out) {
        if (text == "nan") {
            out = PlistValue(std::nan(""));
            return true;
        }
        if (text == "+infinity" || text == "infinity" || text == "inf") {
            out = PlistValue(HUGE_VAL);
            return true;
        }
        if (text == "-infinity" || text == "-inf") {
            out = PlistValue(-HUGE_VAL);
            return true;
        }
        double number = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
        if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
            return fail("bad real '" + std::string(text) + "'");
        }
        out = PlistValue(number);
        return true;
    }

    bool fail(std::string why) {
        error = std::move(why);
        return false;
    }
};

} // namespace

// Nodes are saved in the order they are appended, so the declaration and the doctype have to come
// before the <plist> root.
std::string plistToXml(const PlistDict& dict) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    doc.append_child(pugi::node_doctype)
        .set_value("plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    pugi::xml_node root = doc.append_child("plist");
    root.append_attribute("version") = "1.0";
    appendDict(root, dict);
    std::ostringstream out;
    doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

std::optional<PlistDict> plistFromXml(std::string_view text, std::string* error) {
    pugi::xml_document doc;
    // The extra flag keeps white space that is the sole content of an element, so <string>
    // </string> reads as one space, while the indentation between elements is still dropped.
    const pugi::xml_parse_result parsed = doc.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    auto failWith = [error](std::string why) -> std::optional<PlistDict> {
        if (error) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    if (!parsed) {
        return failWith(std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset));
    }
    pugi::xml_node root = doc.document_element();
    // The <plist> wrapper is optional: a document whose root is the <dict> itself is read too. For
    // a document without a root element, pugixml gives a null node with an empty name, which the
    // check below turns into an error.
    if (std::strcmp(root.name(), "plist") == 0) {
        root = root.first_child();
        while (root && root.type() != pugi::node_element) {
            root = root.next_sibling();
        }
    }
    if (!root || std::strcmp(root.name(), "dict") != 0) {
        return failWith("the root is not a dictionary");
    }
    Reader reader;
    PlistDict dict;
    if (!reader.readDict(root, 1, dict)) {
        return failWith(reader.error);
    }
    return dict;
}

} // namespace engine

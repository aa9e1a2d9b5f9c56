/*
 * Turns packet bodies into JSON by following a field list, and sizes new packets from the same
 * kind of list. read_netdata takes the fields in order, and each read moves the packet's position
 * on, so the list must match the wire layout exactly. Plain types go through valueReader and
 * read_datahelper; nested records go through readTableHelper, which calls read_netdata again for
 * each record.
 */
#include "client/external/ExternalFunNetData.h"

#include "base/NumberText.h"
#include "base/logger.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace client {

NetDataDescriptor descriptorOf(std::span<const WireField> table) {
    NetDataDescriptor out;
    out.reserve(table.size());
    for (const auto& f : table) {
        NetDataField field;
        field.t = std::string(f.t);
        field.k = std::string(f.k);
        // Only a positive width is copied. Leaving s unset is what makes valueReader choose the
        // read without a count.
        if (f.t == "string" && f.s > 0) {
            field.s = f.s;
        }
        if (f.rows > 0) {
            // Rows of equal length: rows 2 and cols 3 become {3, 3}.
            field.l = std::vector<int>(static_cast<size_t>(f.rows), f.cols);
        }
        out.push_back(std::move(field));
    }
    return out;
}

namespace ExternalFun {
namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The read of one value of a plain type, or nothing for a type name that is not one.
std::function<nlohmann::json()> valueReader(const std::string& type, const NetDataField& field,
                                            native::CCmd_Data& packet, native::Integer64& holder) {
    // The returned functions keep references to the packet and the holder, so they must not
    // outlive the read_netdata call that asked for them. The text width is copied instead.
    if (type == "byte") {
        return [&packet] {
            return nlohmann::json(packet.readbyte());
        };
    }
    if (type == "bool") {
        return [&packet] {
            return nlohmann::json(packet.readbool());
        };
    }
    if (type == "word") {
        return [&packet] {
            return nlohmann::json(packet.readword());
        };
    }
    if (type == "short") {
        return [&packet] {
            return nlohmann::json(packet.readshort());
        };
    }
    if (type == "int") {
        return [&packet] {
            return nlohmann::json(packet.readint());
        };
    }
    if (type == "dword") {
        return [&packet] {
            return nlohmann::json(packet.readdword());
        };
    }
    if (type == "float") {
        return [&packet] {
            return nlohmann::json(static_cast<double>(packet.readfloat()));
        };
    }
    if (type == "double") {
        return [&packet] {
            return nlohmann::json(packet.readdouble());
        };
    }
    if (type == "score") {
        // One holder per read_netdata call; each field takes its number out at once.
        return [&packet, &holder] {
            return nlohmann::json(packet.readscore(holder).getvalue());
        };
    }
    if (type == "string") {
        if (field.s) {
            const int n = *field.s;
            return [&packet, n] {
                return nlohmann::json(packet.readstring(n));
            };
        }
        return [&packet] {
            return nlohmann::json(packet.readstring());
        };
    }
    // An empty function marks an unreadable type, which read_netdata tests for before calling it.
    return {};
}

} // namespace

nlohmann::json read_datahelper(const std::string& strkey, const std::optional<std::vector<int>>& lentable,
                               const std::function<nlohmann::json()>& fun) {
    (void)strkey;
    // Without lengths the value stands bare. With them the result is always an array of rows, so
    // {2, 3} gives [[a, b], [c, d, e]] and {1} gives [[a]], not a. A length of 0 gives an empty
    // row and reads nothing.
    if (!lentable) {
        return fun();
    }
    nlohmann::json rows = nlohmann::json::array();
    for (const int count : *lentable) {
        nlohmann::json row = nlohmann::json::array();
        for (int i = 0; i < count; ++i) {
            row.push_back(fun());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

nlohmann::json readTableHelper(const NetDataDescriptor& dTable,
                               const std::optional<std::vector<int>>& lentable, native::CCmd_Data& buffer,
                               const std::string& strkey) {
    // Each call of the function reads one whole record, so the array handling is the same for
    // records as for plain values.
    return read_datahelper(strkey, lentable, [&] { return read_netdata(dTable, buffer); });
}

nlohmann::json read_netdata(const NetDataDescriptor& descriptor, native::CCmd_Data& packet) {
    nlohmann::json result = nlohmann::json::object();
    native::Integer64 holder;
    // If two fields share a key, both are read from the packet and the later value replaces the
    // earlier one.
    for (const auto& field : descriptor) {
        const std::string type = lower(field.t);
        if (type == "table") {
            result[field.k] = readTableHelper(field.d, field.l, packet, field.k);
            continue;
        }
        const auto reader = valueReader(type, field, packet, holder);
        // Since nothing is consumed for this field, the next one is read from the same position.
        if (!reader) {
            base::print{"read_netdata error: key==>" + field.k + "; type==>" + type};
            continue;
        }
        result[field.k] = read_datahelper(field.k, field.l, reader);
    }
    return result;
}

// Adds up the widths without looking at k, l or d. For example, a byte, a word and a string with s
// = 32 make 1 + 2 + 32 = 35.
native::CmdDataPtr create_netdata(const NetDataDescriptor& descriptor) {
    long long total = 0;
    for (const auto& field : descriptor) {
        const std::string type = lower(field.t);
        // A text without a width counts as 0 bytes.
        const long long s = field.s.value_or(0);
        if (type == "byte" || type == "bool") {
            total += 1;
        } else if (type == "word" || type == "short") {
            total += 2;
        } else if (type == "int" || type == "dword" || type == "float") {
            total += 4;
        } else if (type == "double" || type == "score") {
            total += 8;
        } else if (type == "string" || type == "ptr") {
            total += s;
        } else if (type == "tchar") {
            // Here s counts characters of two bytes each, so s = 16 adds 32.
            total += 2 * s;
        } else {
            base::print{"error keytype==>" + type};
        }
    }
    base::print{"net len ==> " + base::numberToText(total)};
    // A sum of zero or below becomes 0, because a negative one would turn into a huge size_t.
    return native::CCmd_Data::create(total > 0 ? static_cast<size_t>(total) : 0);
}

} // namespace ExternalFun
} // namespace client

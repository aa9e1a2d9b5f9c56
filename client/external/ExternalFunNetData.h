#pragma once

#include "client/header/WireField.h"
#include "native/CmdData.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace client {

// One entry of a packet field description.
//   t: type name, compared without regard to case: byte, bool, word, short, int, dword, float, double,
//      score, string, table; tchar and ptr can be sized but not read.
//   k: key of the value in the result.
//   s: for string the character count of the text (absent: the rest of the body); for sizing, see
//      create_netdata.
//   l: array lengths {L1, ..., Ln}: the field is n rows, row i holding Li values; absent for one value.
//   d: the nested record's description, for table (empty when absent).
struct NetDataField {
    std::string t;
    std::string k;
    std::optional<int> s;
    std::optional<std::vector<int>> l;
    std::vector<NetDataField> d;
};

// An ordered list of fields; list order is wire order.
using NetDataDescriptor = std::vector<NetDataField>;

// The description of a protocol header table (client/header/WireField.h): a text of width 0 becomes a
// text to the end of the body, and an array of `rows` rows of `cols` values the lengths {cols, ...}.
NetDataDescriptor descriptorOf(std::span<const WireField> table);

} // namespace client

// The packet field descriptions of the toolkit.
namespace client::ExternalFun {

// Reads the packet body from its current read position, entry by entry, into a JSON object keyed by
// `k`. Never fails: an unknown type name is logged and its key left out (nothing is read for it), and a
// read past the end of the body gives 0 or "" as the packet buffer does. Whoever needs the record whole
// checks packet.overrun() afterwards.
nlohmann::json read_netdata(const NetDataDescriptor& descriptor, native::CCmd_Data& packet);

// A new, empty packet created with the summed byte length of the description as its room. The caller
// sets the command pair and pushes the fields itself; the packet grows as they are pushed, so a text
// sized here at one byte per character still goes out whole.
native::CmdDataPtr create_netdata(const NetDataDescriptor& descriptor);

// The two steps of read_netdata: plain values read by `fun`, and nested records read by `dTable`.
// Without `lentable` one value (or record); with it a list of rows, row i holding lentable[i] values.
nlohmann::json read_datahelper(const std::string& strkey, const std::optional<std::vector<int>>& lentable,
                               const std::function<nlohmann::json()>& fun);
nlohmann::json readTableHelper(const NetDataDescriptor& dTable,
                               const std::optional<std::vector<int>>& lentable, native::CCmd_Data& buffer,
                               const std::string& strkey = "default");

} // namespace client::ExternalFun

#pragma once

// Reading the Teen Patti game messages: a received record is read field by field through its field
// description (download/201/header/CMD_Game.h) into a keyed record. A body too short for a field leaves
// that field and every later one absent, so that each reader applies its own default; a record whose
// chairs, statuses or cards lie outside the table's ranges is refused as a whole and the message is
// dropped with a log line (its ids, never its body).

#include "client/header/WireField.h"
#include "download/201/models/GameLogic.h"
#include "native/CmdData.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace game201 {

using Record = nlohmann::json;

// The record of the packet from its read position, or nothing when a field is out of range (the
// message's main and sub id are logged). A per-chair array reads as a flat list, a two-dimensional one as
// a list of rows. Fields the body does not hold are absent; an amount that is
// not a finite number counts as absent too.
std::optional<Record> readRecord(std::span<const client::WireField> table, native::CCmd_Data& packet);

// A number of the record; nothing when the field is absent.
std::optional<double> number(const Record& record, std::string_view key);
// Entry i of an array field, and entry (row, i) of a two-row array field.
std::optional<double> numberAt(const Record& record, std::string_view key, size_t i);
std::optional<double> numberAt(const Record& record, std::string_view key, size_t row, size_t i);
// A chair field (INVALID_CHAIR when absent), and entry i of a chair array.
uint16_t chairOf(const Record& record, std::string_view key);
uint16_t chairAt(const Record& record, std::string_view key, size_t i);
// A hand of three card bytes, 0 where the record has none; the row of a two-dimensional field.
GameLogic::CardList cardsOf(const Record& record, std::string_view key);
GameLogic::CardList cardsAt(const Record& record, std::string_view key, size_t row);

// The hand type a label shows for a type the server sent: 1 to 6 as they are, anything else 1.
int shownCardType(std::optional<double> type);

// Whether a byte is a card of the deck or 0 (no card).
bool isCardByte(double value);

} // namespace game201

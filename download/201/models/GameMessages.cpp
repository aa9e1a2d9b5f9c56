/*
 * Turns a packet body into a JSON object keyed by field name and answers typed lookups on it.
 * readRecord walks the field descriptions in order, since each read moves the packet's read
 * position, and checks a value's range before storing it. The lookups chain find, itemOf and
 * numberValue, which hand a null pointer on for an absent or misshapen value, so a reader gets
 * nothing, INVALID_CHAIR or a 0 card and no exception.
 */
#include "download/201/models/GameMessages.h"

#include "base/logger.h"
#include "client/external/ExternalFunNetData.h"
#include "client/header/Protocol.h"
#include "download/201/header/CMD_Game.h"

#include <cmath>

namespace game201 {
namespace {

// Chair fields are told by name alone: a leading w with at least one more letter, as in
// wBankerUser. A field given such a name for another quantity would get its whole message refused
// as soon as the value left the chair range.
bool isChairField(std::string_view key) {
    return key.size() > 1 && key[0] == 'w';
}

bool isCardField(std::string_view key) {
    return key == "cbCardData" || key == "cbHandCardData";
}

// Recurses into arrays, so one bad entry refuses the field and with it the record. Values that are
// not numbers pass.
bool inRange(const client::WireField& field, const nlohmann::json& value) {
    if (value.is_array()) {
        for (const auto& item : value) {
            if (!inRange(field, item)) {
                return false;
            }
        }
        return true;
    }
    if (!value.is_number()) {
        return true;
    }
    const double v = value.get<double>();
    if (isChairField(field.k)) {
        return v == client::INVALID_CHAIR || (v >= 0 && v < tp201::GAME_PLAYER);
    }
    if (isCardField(field.k)) {
        return isCardByte(v);
    }
    if (field.k == "cbPlayStatus") {
        return v >= tp201::PLAYER_FREE && v <= tp201::PLAYER_ALLIN;
    }
    return true;
}

// Integers and strings count as finite. In an array a single infinite or NaN entry makes the whole
// field absent, not just that entry.
bool finite(const nlohmann::json& value) {
    if (value.is_array()) {
        for (const auto& item : value) {
            if (!finite(item)) {
                return false;
            }
        }
        return true;
    }
    return !value.is_number_float() || std::isfinite(value.get<double>());
}

// The pointer leads into the record itself, so it holds only while the record lives and is not
// changed.
const nlohmann::json* find(const Record& record, std::string_view key) {
    if (!record.is_object()) {
        return nullptr;
    }
    const auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

std::optional<double> numberValue(const nlohmann::json* value) {
    if (!value || !value->is_number()) {
        return std::nullopt;
    }
    return value->get<double>();
}

const nlohmann::json* itemOf(const nlohmann::json* value, size_t i) {
    if (!value || !value->is_array() || i >= value->size()) {
        return nullptr;
    }
    return &(*value)[i];
}

// Gives three bytes for every input: missing entries stay 0 and entries after the third are
// ignored.
GameLogic::CardList cardsFrom(const nlohmann::json* value) {
    GameLogic::CardList cards(3, 0);
    for (size_t i = 0; i < cards.size(); ++i) {
        if (const auto v = numberValue(itemOf(value, i))) {
            cards[i] = static_cast<uint8_t>(*v);
        }
    }
    return cards;
}

} // namespace

// The limit 0x3D is the king of spades. 0x1E lies below it but is refused for its low nibble 14,
// and 2.5 is refused by the floor test before the cast could turn it into 2.
bool isCardByte(double value) {
    if (value == 0 || value == 0x4E || value == 0x4F) {
        return true;
    }
    if (value < 0 || value > 0x3D || value != std::floor(value)) {
        return false;
    }
    const int v = static_cast<int>(value) & 0x0F;
    return v >= 1 && v <= 13;
}

std::optional<Record> readRecord(std::span<const client::WireField> table, native::CCmd_Data& packet) {
    Record record = Record::object();
    for (const auto& field : table) {
        const client::WireField one[] = {field};
        // Read through a description of one field at a time, so that overrun can be asked after
        // each and the complete fields before a short one are kept.
        auto value = client::ExternalFun::read_netdata(client::descriptorOf(one), packet);
        if (packet.overrun()) {
            break; // the body ends before this field: it and the rest are absent
        }
        const std::string key(field.k);
        if (!value.contains(key)) {
            continue;
        }
        auto& item = value[key];
        if (field.rows == 1 && item.is_array() && item.size() == 1 && item[0].is_array()) {
            // A per-chair array is one row of values: kept as the flat list.
            item = nlohmann::json(item[0]);
        }
        if (!inRange(field, item)) {
            base::print{"Teen Patti: message", packet.getmain(), packet.getsub(), "dropped: field", key,
                        "out of range"};
            return std::nullopt;
        }
        if (finite(item)) {
            record[key] = std::move(item);
        }
    }
    return record;
}

std::optional<double> number(const Record& record, std::string_view key) {
    return numberValue(find(record, key));
}

std::optional<double> numberAt(const Record& record, std::string_view key, size_t i) {
    return numberValue(itemOf(find(record, key), i));
}

std::optional<double> numberAt(const Record& record, std::string_view key, size_t row, size_t i) {
    return numberValue(itemOf(itemOf(find(record, key), row), i));
}

uint16_t chairOf(const Record& record, std::string_view key) {
    const auto v = number(record, key);
    return v ? static_cast<uint16_t>(*v) : client::INVALID_CHAIR;
}

uint16_t chairAt(const Record& record, std::string_view key, size_t i) {
    const auto v = numberAt(record, key, i);
    return v ? static_cast<uint16_t>(*v) : client::INVALID_CHAIR;
}

GameLogic::CardList cardsOf(const Record& record, std::string_view key) {
    return cardsFrom(find(record, key));
}

GameLogic::CardList cardsAt(const Record& record, std::string_view key, size_t row) {
    return cardsFrom(itemOf(find(record, key), row));
}

// The floor test keeps a fraction from passing as a type: 2.5 gives 1, not 2.
int shownCardType(std::optional<double> type) {
    if (type && *type >= 1 && *type <= 6 && *type == std::floor(*type)) {
        return static_cast<int>(*type);
    }
    return 1;
}

} // namespace game201

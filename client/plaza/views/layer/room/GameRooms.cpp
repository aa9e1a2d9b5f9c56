#include "client/plaza/views/layer/room/GameRooms.h"

#include "base/logger.h"
#include "client/plaza/models/JsonFields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace client {

nlohmann::json roomToJson(const GameServerItem& room) {
    nlohmann::json j = {{"wSortID", room.wSortID},           {"lEnterScore", room.lEnterScore},
                        {"szServerAddr", room.szServerAddr}, {"wServerID", room.wServerID},
                        {"lCellScore", room.lCellScore},     {"wServerPort", room.wServerPort},
                        {"wKindID", room.wKindID},           {"szServerName", room.szServerName}};
    if (room._nRoomIndex) {
        j["_nRoomIndex"] = *room._nRoomIndex;
    }
    return j;
}

std::optional<GameServerItem> roomFromJson(const nlohmann::json& entry) {
    auto room = GameServerItem::onInitFromHTTP(&entry);
    if (!room) {
        return std::nullopt;
    }
    if (const auto index = json::integer(entry, "_nRoomIndex", 1, std::numeric_limits<int>::max())) {
        room->_nRoomIndex = static_cast<int>(*index);
    }
    return room;
}

std::vector<GameServerItem> sortedRooms(base::GameListItem& entry) {
    std::vector<GameServerItem> rooms;
    if (!entry.roomls || !entry.roomls->is_array()) {
        return rooms;
    }
    auto& list = *entry.roomls;
    // A room whose sort id cannot be read goes last.
    auto sortKey = [](const nlohmann::json& room) {
        return json::number(room, "wSortID").value_or(std::numeric_limits<double>::infinity());
    };
    std::stable_sort(list.begin(), list.end(), [&](const nlohmann::json& a, const nlohmann::json& b) {
        return sortKey(a) < sortKey(b);
    });
    for (const auto& item : list) {
        if (auto room = roomFromJson(item)) {
            if (!room->_nRoomIndex) {
                room->_nRoomIndex = static_cast<int>(rooms.size()) + 1;
            }
            rooms.push_back(std::move(*room));
        }
    }
    return rooms;
}

std::string fillPlaceholder(const std::string& text, const std::string& value) {
    const auto at = text.find("%s");
    if (at == std::string::npos) {
        return text;
    }
    return text.substr(0, at) + value + text.substr(at + 2);
}

} // namespace client

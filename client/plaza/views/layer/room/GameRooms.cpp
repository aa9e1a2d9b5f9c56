/*
 * Puts a game entry's rooms into display order and fills texts that have one placeholder, for the
 * room pages.
 */
#include "client/plaza/views/layer/room/GameRooms.h"

#include "client/plaza/models/JsonFields.h"
#include "client/plaza/views/HallScene.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace client {

std::vector<GameServerItem> sortedRooms(base::GameListItem& entry) {
    if (!entry.roomls || !entry.roomls->is_array()) {
        return {};
    }
    auto& list = *entry.roomls;
    auto sortKey = [](const nlohmann::json& room) {
        // Infinity sends unreadable ids to the end and keeps the comparison consistent: ids 3,
        // none, 1 sort as 1, 3, none.
        return json::number(room, "wSortID").value_or(std::numeric_limits<double>::infinity());
    };
    // This reorders the shared entry itself, so later walks over roomls meet the rooms in the same
    // order as the result.
    std::stable_sort(list.begin(), list.end(), [&](const nlohmann::json& a, const nlohmann::json& b) {
        return sortKey(a) < sortKey(b);
    });
    auto rooms = HallScene::roomsOf(entry);
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (!rooms[i]._nRoomIndex) {
            // Places count from 1 over the rooms returned; an index already present is kept.
            rooms[i]._nRoomIndex = static_cast<int>(i) + 1;
        }
    }
    return rooms;
}

std::string fillPlaceholder(const std::string& text, const std::string& value) {
    const auto at = text.find("%s");
    if (at == std::string::npos) {
        return text;
    }
    // The +2 steps over "%s": "Need %s now" with "50" becomes "Need 50 now".
    return text.substr(0, at) + value + text.substr(at + 2);
}

} // namespace client

#pragma once

#include "base/app/models/GameListItem.h"
#include "client/plaza/models/GameServerItem.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

// The rooms of a game-list entry. The entry's `roomls` is a JSON list of room records in the form of
// the HTTP room list (wSortID, lEnterScore, szServerAddr, wServerID, lCellScore, wServerPort, wKindID,
// szServerName), each with the room's `_nRoomIndex` (its 1-based place in its kind's sorted list).
namespace client {

// The JSON form of a room record, as it stands in `roomls`.
nlohmann::json roomToJson(const GameServerItem& room);
// A room record from its JSON form; nothing (logged) for an entry that is not a readable room.
std::optional<GameServerItem> roomFromJson(const nlohmann::json& entry);

// The entry's list sorted in place by wSortID, smallest first (equal sort ids keep their order), and
// the readable rooms of it in that order. A room without `_nRoomIndex` gets its place in the sorted
// list. Nothing when the entry has no list.
std::vector<GameServerItem> sortedRooms(base::GameListItem& entry);

// The text with its first "%s" replaced by the value (a language text with one placeholder); the text
// as it stands when it has none.
std::string fillPlaceholder(const std::string& text, const std::string& value);

} // namespace client

#pragma once

#include "base/app/models/GameListItem.h"
#include "client/plaza/models/GameServerItem.h"

#include <string>
#include <vector>

// The rooms of a game-list entry for the pages that show them. The entry's `roomls` holds them in the
// hall's JSON form (HallScene::roomsToJson).
namespace client {

// The entry's list sorted in place by wSortID, smallest first (equal sort ids keep their order; a room
// whose sort id cannot be read goes last), and the readable rooms of it in that order. A room without
// `_nRoomIndex` gets its place in the sorted list. Nothing when the entry has no list.
std::vector<GameServerItem> sortedRooms(base::GameListItem& entry);

// The text with its first "%s" replaced by the value (a language text with one placeholder); the text
// as it stands when it has none.
std::string fillPlaceholder(const std::string& text, const std::string& value);

} // namespace client

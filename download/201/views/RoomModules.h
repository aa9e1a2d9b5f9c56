#pragma once

namespace game201 {

// Registers the game's room chooser (download.201.views.RoomView) and table-list parameters
// (download.201.views.GameRoomLayer); they count as present once the game's package is installed.
void registerRoomViewModules();

} // namespace game201

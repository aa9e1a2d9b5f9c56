/*
 * Runs the room view's registration first, then the table's, in one call.
 */
#include "download/201/Modules.h"

#include "download/201/views/GameLayer.h"
#include "download/201/views/RoomModules.h"

namespace game201 {

void registerGameModules() {
    registerRoomViewModules();
    registerTableModules();
}

} // namespace game201

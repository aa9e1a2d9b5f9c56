/*
 * Adds the room view and the table-list module to the shared registry, both tied to game package
 * 201.
 */
#include "download/201/views/RoomModules.h"

#include "base/ModuleRegistry.h"
#include "download/201/Package.h"

namespace game201 {

void registerRoomViewModules() {
    auto& registry = base::ModuleRegistry::instance();
    registry.add(packageModule(201, "download.201.views.RoomView"));
    registry.add(packageModule(201, "download.201.views.GameRoomLayer"));
}

} // namespace game201

#include "client/plaza/views/layer/plaza/GameListModules.h"

#include "base/ModuleRegistry.h"
#include "client/plaza/views/layer/plaza/RoomListLayerEx.h"
#include "client/plaza/views/layer/room/RoomLayer.h"
#include "client/plaza/views/layer/room/RoomLayerEx.h"

namespace client {

void registerGameListModules() {
    auto& registry = base::ModuleRegistry::instance();
    base::ModuleInfo gameList;
    gameList.name = RoomListLayer::kModuleName;
    gameList.load = &RoomListLayer::loadModule;
    registry.add(std::move(gameList));

    base::ModuleInfo roomPage;
    roomPage.name = roomex::RoomLayer::kModuleName;
    registry.add(std::move(roomPage));

    base::ModuleInfo roomStrip;
    roomStrip.name = roomstrip::RoomLayer::kModuleName;
    registry.add(std::move(roomStrip));
}

} // namespace client

#include "download/201/views/RoomModules.h"

#include "base/ModuleRegistry.h"
#include "engine/FileUtils.h"

#include <string>

namespace game201 {
namespace {

// The game's package folder in the writable folder.
bool packageInstalled() {
    auto& files = engine::FileUtils::getInstance();
    return files.isDirectoryExist(files.getWritablePath() + "download/201/");
}

base::ModuleInfo module(std::string name) {
    base::ModuleInfo info;
    info.name = std::move(name);
    info.present = &packageInstalled;
    return info;
}

} // namespace

void registerRoomViewModules() {
    auto& registry = base::ModuleRegistry::instance();
    registry.add(module("download.201.views.RoomView"));
    registry.add(module("download.201.views.GameRoomLayer"));
}

} // namespace game201

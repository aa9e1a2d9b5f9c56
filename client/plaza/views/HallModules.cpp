#include "client/plaza/views/HallModules.h"

#include "base/ModuleRegistry.h"
#include "client/plaza/views/HallScene.h"

namespace client {

void registerHallModules() {
    base::ModuleInfo hall;
    hall.name = HallScene::kModuleName;
    hall.createView = [](base::AppBase& app, const std::string& name) -> std::shared_ptr<base::ViewBase> {
        return base::ViewBase::make<HallScene>(app, name);
    };
    base::ModuleRegistry::instance().add(std::move(hall));

    base::ModuleInfo marquee;
    marquee.name = "client.plaza.views.layer.plaza.BroadcastLayer";
    base::ModuleRegistry::instance().add(std::move(marquee));
}

} // namespace client

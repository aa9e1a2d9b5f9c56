#include "client/plaza/views/HallModules.h"

#include "base/ModuleRegistry.h"
#include "base/app/models/AppDF.h"
#include "client/plaza/views/HallScene.h"

namespace client {

void registerHallModules() {
    auto& registry = base::ModuleRegistry::instance();

    base::ModuleInfo hall;
    hall.name = HallScene::kModuleName;
    // The module body loads the toolkit parts the hall uses (the head module registers the native
    // callbacks that heads need), the marquee and the rich-text label.
    hall.load = [] {
        auto& modules = base::ModuleRegistry::instance();
        const std::string external = base::appdf().EXTERNAL_SRC;
        for (const char* name : {"ExternalFun", "Utils", "HeadSprite"}) {
            if (modules.exists(external + name)) {
                modules.require(external + name);
            }
        }
        modules.require(clientModule(screens::BroadcastLayer));
        // The rich-text label: loaded with the hall, though nothing of the hall makes one.
        modules.require(clientModule("plaza.views.layer.other.RichLabel"));
    };
    hall.createView = [](base::AppBase& app, const std::string& name) -> std::shared_ptr<base::ViewBase> {
        return base::ViewBase::make<HallScene>(app, name);
    };
    registry.add(std::move(hall));

    base::ModuleInfo marquee;
    marquee.name = std::string("client.") + screens::BroadcastLayer;
    registry.add(std::move(marquee));
}

} // namespace client

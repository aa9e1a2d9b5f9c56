#include "client/plaza/models/ModelModules.h"

#include "base/ModuleRegistry.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"

namespace client {

void registerModelModules() {
    auto& registry = base::ModuleRegistry::instance();
    auto add = [&registry](const char* name, std::function<void()> load) {
        base::ModuleInfo info;
        info.name = name;
        info.load = std::move(load);
        registry.add(std::move(info));
    };
    add("client.plaza.models.yl", [] { yl().load(); });
    add("client.plaza.models.GlobalSwitch", [] { GlobalSwitch().onLoad(); });
    add("client.plaza.models.GlobalUserItem", [] { GlobalUserItem().onModuleLoad(); });
}

} // namespace client

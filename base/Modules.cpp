#include "base/Modules.h"

#include "base/ModuleRegistry.h"
#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"

namespace base {

void registerBaseModules() {
    auto& registry = ModuleRegistry::instance();
    // The framework settings and the (unread) path list the launcher loads.
    registry.add({.name = "config"});
    registry.add({.name = "config_path"});
    registry.add({.name = "app.MyApp", .load = &MyApp::loadModule});
    registry.add({.name = "base.app.models.bit"});
    registry.add({.name = "base.app.models.AppDF", .load = [] { appdf().load(); }});
    registry.add({.name = "base.app.models.Version"});
    registry.add({.name = "base.packages.mvc.init"});
}

} // namespace base

#include "base/Modules.h"

#include "base/BaseResources.h"
#include "base/ModuleRegistry.h"
#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/app/views/MainScene.h"
#include "base/app/views/layer/other/Toast.h"
#include "base/config.h"

namespace base {

namespace {

ModuleInfo module(std::string name, std::function<void()> load = {}) {
    ModuleInfo info;
    info.name = std::move(name);
    info.load = std::move(load);
    return info;
}

} // namespace

void registerBaseModules() {
    auto& registry = ModuleRegistry::instance();
    // The framework settings and the (unread) path list the launcher loads.
    registry.add(module("config", &applyFrameworkConfig));
    registry.add(module("config_path"));
    registry.add(module("app.MyApp", &MyApp::loadModule));
    registry.add(module("base.app.models.bit"));
    registry.add(module("base.app.models.AppDF", [] { appdf().load(); }));
    registry.add(module("base.app.models.Version"));
    registry.add(module("base.packages.mvc.init"));
    // The launcher's image table, the common dialogs, the toasts and the sprite-sheet preloader.
    registry.add(module("base.BaseResources", [] { BaseResources().load(); }));
    registry.add(module("base.app.views.layer.other.QueryDialog"));
    registry.add(module("base.app.views.layer.other.PopWait"));
    registry.add(module("base.app.views.layer.other.Toast", &loadToastModule));
    registry.add(module("base.app.controllers.GameloadRes"));
    // The updater and the launcher scene.
    registry.add(module("base.app.controllers.HallUpdate"));
    registerMainSceneModule();
}

} // namespace base

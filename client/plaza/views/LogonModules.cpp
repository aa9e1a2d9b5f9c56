/*
 * Registers the logon scene and its three layers with the module registry, and defines what
 * loading and unloading the scene's module does. Registration just stores the callbacks; the work
 * in loadLogonScene is done when the module is loaded.
 */
#include "client/plaza/views/LogonModules.h"

#include "base/ModuleRegistry.h"
#include "base/app/models/AppDF.h"
#include "client/plaza/views/LogonScene.h"

#include <string>

namespace client {
namespace {

constexpr const char* kSceneModule = "client.plaza.views.LogonScene";
// These names lack the leading "client.": registerLogonModules adds it, while loadLogonScene puts
// CLIENT_SRC in front, so both must yield the same module name.
constexpr const char* kLayerModules[] = {"plaza.views.layer.logon.LogonViewEx",
                                         "plaza.views.layer.logon.RegisterView",
                                         "plaza.views.layer.other.ServiceLayer"};
constexpr const char* kModelModules[] = {"plaza.models.yl", "plaza.models.GlobalSwitch",
                                         "plaza.models.GlobalUserItem", "plaza.models.ClientFrame"};

void loadLogonScene() {
    auto& registry = base::ModuleRegistry::instance();
    const std::string& prefix = base::appdf().CLIENT_SRC;
    for (const char* name : kModelModules) {
        registry.require(prefix + name);
    }
    // The models are required first and the layers last, with the hook in between, so script
    // errors raised while the layers load already reach it.
    LogonScene::installScriptErrorHook();
    for (const char* name : kLayerModules) {
        registry.require(prefix + name);
    }
}

} // namespace

void registerLogonModules() {
    auto& registry = base::ModuleRegistry::instance();

    base::ModuleInfo scene;
    scene.name = kSceneModule;
    scene.load = &loadLogonScene;
    scene.unload = &LogonScene::removeScriptErrorHook;
    scene.createView = [](base::AppBase& app, const std::string& name) -> std::shared_ptr<base::ViewBase> {
        return LogonScene::create(app, name);
    };
    registry.add(std::move(scene));

    for (const char* name : kLayerModules) {
        base::ModuleInfo layer;
        layer.name = std::string("client.") + name;
        registry.add(std::move(layer));
    }
}

} // namespace client

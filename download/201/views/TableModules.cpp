// The table's modules under the package's names. The controller is made by the hall's game-layer
// factory; the view's module loads the VS overlay, the result board and the rules popup with it (it works
// without them). The rules popup is the hall's, made under the package's name for the table's menu.

#include "base/ModuleRegistry.h"
#include "base/logger.h"
#include "client/plaza/views/ScreenModules.h"
#include "client/plaza/views/layer/plaza/RuleLayerEx.h"
#include "download/201/Package.h"
#include "download/201/views/GameLayer.h"

#include <string>

namespace game201 {
namespace {

constexpr int kKind = 201;

std::string name(const std::string& relative) {
    return packageModuleName(kKind, relative);
}

// Loads a module the table can do without; its absence is no error.
void loadOptional(const std::string& module) {
    auto& registry = base::ModuleRegistry::instance();
    if (registry.exists(module)) {
        registry.require(module);
    }
}

} // namespace

void registerTableSideModules(int kind) {
    auto& registry = base::ModuleRegistry::instance();
    registry.add(packageModule(kind, packageModuleName(kind, kCompareViewModule)));
    registry.add(packageModule(kind, packageModuleName(kind, kGameEndViewModule)));
    client::registerScreenModule(packageModule(kind, packageModuleName(kind, kRuleLayerModule)),
                                 [](const std::shared_ptr<base::ViewBase>&,
                                    const client::ScreenArgs&) -> std::shared_ptr<engine::Node> {
                                     return client::RuleLayer::create();
                                 });
}

void registerTableModules() {
    auto& registry = base::ModuleRegistry::instance();
    registerTableSideModules(kKind);
    registry.add(packageModule(kKind, name("models.CMD_Game")));
    registry.add(packageModule(kKind, name("models.GameLogic")));
    registry.add(packageModule(kKind, name("models.Poker")));

    auto view = packageModule(kKind, name("views.layer.GameViewLayer"));
    view.load = [] {
        auto& modules = base::ModuleRegistry::instance();
        modules.require(name("models.CMD_Game"));
        modules.require(name("models.GameLogic"));
        modules.require(name("models.Poker"));
        loadOptional(name(kCompareViewModule));
        loadOptional(name(kGameEndViewModule));
        loadOptional(name(kRuleLayerModule));
    };
    registry.add(view);

    auto controller = packageModule(kKind, name("views.GameLayer"));
    controller.load = [] {
        auto& modules = base::ModuleRegistry::instance();
        modules.require(name("models.CMD_Game"));
        modules.require(name("models.GameLogic"));
        modules.require(name("views.layer.GameViewLayer"));
    };
    client::registerGameLayerModule(controller, [](std::shared_ptr<client::GameFrameEngine> gameFrame,
                                                   std::shared_ptr<client::HallScene> hall,
                                                   std::function<void(int)> enterCallback) {
        return GameLayer::create(std::move(gameFrame), std::move(hall), std::move(enterCallback), kKind);
    });
}

} // namespace game201

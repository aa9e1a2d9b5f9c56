#include "client/plaza/views/layer/plaza/AccountScreens.h"

#include "base/ModuleRegistry.h"
#include "base/packages/mvc/ViewBase.h"
#include "client/plaza/views/ScreenModules.h"
#include "client/plaza/views/layer/plaza/RuleLayerEx.h"
#include "client/plaza/views/layer/plaza/SettingLayer.h"

#include <string>

namespace client {
namespace {

base::ModuleInfo moduleNamed(const std::string& name) {
    base::ModuleInfo info;
    info.name = name;
    return info;
}

} // namespace

void registerAccountScreens() {
    registerScreenModule(moduleNamed(RuleLayer::kModuleName),
                         [](const std::shared_ptr<base::ViewBase>&, const ScreenArgs&) -> std::shared_ptr<engine::Node> {
                             return RuleLayer::create();
                         });
    registerScreenModule(moduleNamed(SettingLayer::kModuleName),
                         [](const std::shared_ptr<base::ViewBase>& scene,
                            const ScreenArgs& args) -> std::shared_ptr<engine::Node> {
                             return SettingLayer::create(scene, args.flag.value_or(true));
                         });
}

} // namespace client

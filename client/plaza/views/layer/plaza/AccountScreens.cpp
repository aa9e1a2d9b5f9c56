/*
 * Fills the screen registry with one entry per popup, so that the hall can make a screen from its
 * module name without knowing its class. Each factory receives the scene and a ScreenArgs and
 * returns the new node, or null when it cannot make one. Most factories first narrow the scene
 * with hallOf, whose second argument names the popup concerned. registerAccountScreens has to run
 * before one of these screens is asked for by name.
 */
#include "client/plaza/views/layer/plaza/AccountScreens.h"

#include "base/ModuleRegistry.h"
#include "base/logger.h"
#include "base/packages/mvc/ViewBase.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/ScreenModules.h"
#include "client/plaza/views/layer/plaza/BindingGiftLayer.h"
#include "client/plaza/views/layer/plaza/BindingLayer.h"
#include "client/plaza/views/layer/plaza/ChangeHeadLayerEx.h"
#include "client/plaza/views/layer/plaza/CheckinLayer.h"
#include "client/plaza/views/layer/plaza/FirstgameLayer.h"
#include "client/plaza/views/layer/plaza/ModifyNickNameLayer.h"
#include "client/plaza/views/layer/plaza/NoticeLayerEx.h"
#include "client/plaza/views/layer/plaza/RuleLayerEx.h"
#include "client/plaza/views/layer/plaza/SettingLayer.h"
#include "client/plaza/views/layer/plaza/UserInfoLayerEx.h"

#include <string>

namespace client {
void registerAccountScreens() {
    // The rules page needs neither the scene nor the arguments, so both parameters stay unnamed.
    registerScreenModule(screenModuleInfo(RuleLayer::kModuleName),
                         [](const std::shared_ptr<base::ViewBase>&, const ScreenArgs&) -> std::shared_ptr<engine::Node> {
                             return RuleLayer::create();
                         });
    registerScreenModule(screenModuleInfo(SettingLayer::kModuleName),
                         [](const std::shared_ptr<base::ViewBase>& scene,
                            const ScreenArgs& args) -> std::shared_ptr<engine::Node> {
                             // The settings page can belong to something other than the scene: an
                             // owner given in the arguments wins, and the scene stands in when
                             // there is none.
                             std::shared_ptr<engine::Node> owner = args.owner;
                             if (!owner) {
                                 owner = scene;
                             }
                             // An unset flag counts as true here, whereas the binding popups
                             // further down receive the optional as it is.
                             return SettingLayer::create(owner, args.flag.value_or(true));
                         });
    registerScreenModule(screenModuleInfo(FirstgameLayer::kModuleName),
                         [](const std::shared_ptr<base::ViewBase>& scene, const ScreenArgs&) -> std::shared_ptr<engine::Node> {
                             // Takes the scene as a plain ViewBase, so this popup does not depend
                             // on hallOf finding a hall.
                             return FirstgameLayer::create(scene);
                         });
    registerScreenModule(screenModuleInfo(CheckinLayer::kModuleName),
                         [](const std::shared_ptr<base::ViewBase>& scene, const ScreenArgs&) -> std::shared_ptr<engine::Node> {
                             // When hallOf yields nothing the factory returns null, so whoever
                             // asks for the screen must be ready for a null node. The mailbox, the
                             // profile and both binding popups follow the same pattern.
                             auto hall = hallOf(scene, "the check-in popup");
                             return hall ? CheckinLayer::create(hall) : nullptr;
                         });
    registerScreenModule(screenModuleInfo(NoticeLayer::kModuleName),
                         [](const std::shared_ptr<base::ViewBase>& scene, const ScreenArgs&) -> std::shared_ptr<engine::Node> {
                             auto hall = hallOf(scene, "the mailbox");
                             return hall ? NoticeLayer::create(hall) : nullptr;
                         });
    registerScreenModule(screenModuleInfo(UserInfoLayer::kModuleName),
                         [](const std::shared_ptr<base::ViewBase>& scene, const ScreenArgs&) -> std::shared_ptr<engine::Node> {
                             auto hall = hallOf(scene, "the profile popup");
                             return hall ? UserInfoLayer::create(hall) : nullptr;
                         });
    // The profile popup makes these two over itself.
    base::ModuleRegistry::instance().add(screenModuleInfo(ChangeHeadLayer::kModuleName));
    // Like the avatar popup above, this is added to the module registry by its info alone, with no
    // factory, so it cannot be made through one here.
    base::ModuleRegistry::instance().add(screenModuleInfo(ModifyNickNameLayer::kModuleName));
    registerScreenModule(screenModuleInfo(BindingLayer::kModuleName),
                         [](const std::shared_ptr<base::ViewBase>& scene,
                            const ScreenArgs& args) -> std::shared_ptr<engine::Node> {
                             auto hall = hallOf(scene, "the mobile binding");
                             // The flag is passed on unresolved, so BindingLayer can tell unset
                             // from false. The variant is fixed to Plain here; the gift version is
                             // a class of its own, registered below.
                             return hall ? BindingLayer::create(hall, BindingLayer::Variant::Plain, args.flag) : nullptr;
                         });
    registerScreenModule(screenModuleInfo(BindingGiftLayer::kModuleName),
                         [](const std::shared_ptr<base::ViewBase>& scene,
                            const ScreenArgs& args) -> std::shared_ptr<engine::Node> {
                             auto hall = hallOf(scene, "the mobile binding");
                             return hall ? BindingGiftLayer::create(hall, args.flag) : nullptr;
                         });
}

} // namespace client

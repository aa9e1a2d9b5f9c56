/*
 * Fills the screen-module registry with factories for the hall's service popups, keyed by module
 * name. Each factory gets the scene on top and the caller's arguments, and returns the new screen
 * or null. Four of the five first turn the scene into the hall through hallOf and give up when
 * there is none, while KeFuLayer takes the scene as it is. The logon view is also given a maker
 * that goes through the same registry.
 */
#include "client/plaza/views/layer/plaza/ServiceScreenModules.h"

#include "base/ModuleRegistry.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/LogonScene.h"
#include "client/plaza/views/ScreenModules.h"
#include "client/plaza/views/layer/logon/LogonViewEx.h"
#include "client/plaza/views/layer/plaza/AgentsLayer.h"
#include "client/plaza/views/layer/plaza/FeedbackLayer.h"
#include "client/plaza/views/layer/plaza/KeFuContact.h"
#include "client/plaza/views/layer/plaza/KeFuLayerEx.h"
#include "client/plaza/views/layer/plaza/ShareLayerEx.h"

#include <any>
#include <string>

namespace client {
namespace {

void registerAs(const char* moduleName, ScreenFactory factory) {
    registerScreenModule(screenModuleInfo(moduleName), std::move(factory));
}

// A screen made with the hall only.
template <class Screen>
void registerHallScreen(const char* moduleName, const char* what) {
    // The lambda keeps the bare pointer what, so callers must pass text that outlives the
    // registration, as the string literals below do.
    registerAs(moduleName,
               [what](const std::shared_ptr<base::ViewBase>& scene,
                      const ScreenArgs&) -> std::shared_ptr<engine::Node> {
                   auto hall = hallOf(scene, what);
                   return hall ? Screen::create(hall) : nullptr;
               });
}

} // namespace

void registerServiceScreenModules() {
    registerHallScreen<ShareLayer>(ShareLayer::kModuleName, "the invite popup");
    registerHallScreen<KeFuContact>(KeFuContact::kModuleName, "the web-chat popup");
    registerHallScreen<AgentsLayer>(AgentsLayer::kModuleName, "the referral centre");
    // The feedback page; with the page id SCENE_FEEDBACKLIST as parameter, its list page.
    registerAs(FeedbackLayer::kModuleName,
               [](const std::shared_ptr<base::ViewBase>& scene,
                  const ScreenArgs& args) -> std::shared_ptr<engine::Node> {
                   auto hall = hallOf(scene, "the feedback page");
                   if (!hall) {
                       return nullptr;
                   }
                   // The pointer form of any_cast yields null when the parameter is empty or not
                   // exactly an int, so such calls get the plain feedback page instead of an
                   // exception.
                   const auto* page = std::any_cast<int>(&args.param);
                   if (page && *page == YL::SCENE_FEEDBACKLIST) {
                       return FeedbackLayer::createFeedbackList(hall);
                   }
                   return FeedbackLayer::create(hall);
               });
    // The WhatsApp popup is made with the hall or the logon scene.
    registerAs(KeFuLayer::kModuleName,
               [](const std::shared_ptr<base::ViewBase>& scene,
                  const ScreenArgs&) -> std::shared_ptr<engine::Node> { return KeFuLayer::create(scene); });
    // The popup is looked up by module name at each call, so the logon view needs no KeFuLayer
    // type.
    LogonView::setKefuLayerFactory([](const std::shared_ptr<LogonScene>& scene) {
        return createScreen(clientModule(screens::KeFuLayer), scene);
    });
}

} // namespace client

/*
 * Fills the shared base::ModuleRegistry with the client package's modules by calling the register
 * function of one area after another. An entry made here is a name with an optional load function.
 * The dialog step does more than register names: it also installs the handlers through which the
 * base dialog, Utils and MultiPlatform reach client code. A new area of the package needs its own
 * call in registerClientModules.
 */
#include "client/Modules.h"

#include "base/ModuleRegistry.h"
#include "base/app/views/layer/other/Toast.h"
#include "client/app/controllers/HallUpdate.h"
#include "client/app/views/layer/other/QueryDialog.h"
#include "client/external/ToolkitModules.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/ModelModules.h"
#include "client/plaza/views/HallModules.h"
#include "client/plaza/views/LogonModules.h"
#include "client/plaza/views/layer/game/VoiceRecorderKit.h"
#include "client/plaza/views/layer/other/RichLabel.h"
#include "client/plaza/views/layer/plaza/AccountScreens.h"
#include "client/plaza/views/layer/plaza/GameListModules.h"
#include "client/plaza/views/layer/plaza/ServiceScreenModules.h"
#include "client/plaza/views/layer/plaza/WalletModules.h"
#include "client/public/PublicModules.h"

#include <functional>
#include <string>

namespace client {
namespace {

// Without a second argument the entry's load function stays empty, so the entry is just a name.
base::ModuleInfo module(std::string name, std::function<void()> load = {}) {
    base::ModuleInfo info;
    info.name = std::move(name);
    info.load = std::move(load);
    return info;
}

// The client copies of the common dialogs and toasts, and the plaza's loading and tip overlays.
void registerDialogModules() {
    installClientDialogs();
    auto& registry = base::ModuleRegistry::instance();
    registry.add(module("client.app.views.layer.other.QueryDialog"));
    registry.add(module("client.app.views.layer.other.PopWait"));
    // The client toast functions are the base ones under another namespace, so this entry shares
    // the base loader.
    registry.add(module("client.app.views.layer.other.Toast", &base::loadToastModule));
    registry.add(module("client.plaza.views.layer.plaza.LoadingLayer"));
    registry.add(module("client.plaza.views.layer.plaza.TipLayer"));
}

} // namespace

void registerClientModules() {
    registerModelModules();
    registerToolkitModules();
    registerPlatformModules();
    registerDialogModules();
    // The client copy of the manifest updater.
    registerHallUpdateModule();
    registerRichLabelModule();
    registerLogonModules();
    registerPublicModules();
    registerHallModules();
    registerGameListModules();
    registerWalletModules();
    registerAccountScreens();
    registerServiceScreenModules();
    VoiceRecorder::registerVoiceRecorderModule();
}

} // namespace client

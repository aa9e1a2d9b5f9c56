#include "client/public/PublicModules.h"

#include "base/ModuleRegistry.h"
#include "client/public/GameRoleInfo.h"

#include <functional>
#include <string>

namespace client {
namespace {

base::ModuleInfo module(std::string name, std::function<void()> unload = {}) {
    base::ModuleInfo info;
    info.name = std::move(name);
    info.unload = std::move(unload);
    return info;
}

} // namespace

void registerPublicModules() {
    auto& registry = base::ModuleRegistry::instance();
    registry.add(module("client.public.GameChatLayer"));
    // The popup's module state is the reference to the open popup.
    registry.add(module("client.public.GameRoleInfo", [] {
        if (auto popup = GameRoleInfo::current()) {
            popup->close();
        }
    }));
    registry.add(module("client.public.ScrollDigital"));
    registry.add(module("client.public.SeatLayer"));
    registry.add(module("client.public.SitRoleNode"));
    registry.add(module("client.public.SitRoleNode2"));
    // The shared card sprite; its suit numbers are constants (client/public/Poker.h).
    registry.add(module("client.public.Poker"));
    installGameRoleInfoPopup();
}

} // namespace client

#include "client/plaza/models/ModelModules.h"

#include "base/ModuleRegistry.h"
#include "client/plaza/models/ClientFrame.h"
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

    // The logon connection is made on first use; unloading the module drops it with its socket, retry
    // timer and held requests.
    base::ModuleInfo frame;
    frame.name = "client.plaza.models.ClientFrame";
    frame.load = [] {
    };
    frame.unload = [] {
        ClientFrame::reset();
    };
    registry.add(std::move(frame));

    // The game connection and the game model base: code only, no module state (the hall owns its
    // connection; the games derive their controllers from the model).
    add("client.plaza.models.GameFrameEngine", [] {});
    add("client.gamemodel.GameModel", [] {});
}

} // namespace client

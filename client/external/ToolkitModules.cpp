#include "client/external/ToolkitModules.h"

#include "base/ModuleRegistry.h"
#include "client/external/ExternalFunLexicon.h"
#include "client/external/HeadSprite.h"

namespace client {

namespace {

base::ModuleInfo module(std::string name, std::function<void()> load = {},
                        std::function<void()> unload = {}) {
    base::ModuleInfo info;
    info.name = std::move(name);
    info.load = std::move(load);
    info.unload = std::move(unload);
    return info;
}

} // namespace

void registerToolkitModules() {
    auto& registry = base::ModuleRegistry::instance();
    // The toolkit: its one piece of module state is the bad-word lexicon, read when it loads.
    registry.add(
        module("client.external.ExternalFun", &ExternalFun::loadLexicon, &ExternalFun::unloadLexicon));
    registry.add(module("client.external.Utils"));
    // Head images: the two native callbacks and the retained system faces; unloading gives up the
    // frames of fetched images.
    registry.add(module("client.external.HeadSprite", &HeadSprite::loadModule, &HeadSprite::unloadModule));
    registry.add(module("client.external.HeadInfo"));
}

} // namespace client

/*
 * Maps module names to the factories that build screens and game layers. Registration stores the
 * factory under the canonical name and hands the module to the shared ModuleRegistry; creation
 * first has that registry load the module, then looks the factory up and calls it. A module that
 * cannot be loaded or has no usable factory gives a log line and a null node, so callers must
 * check the result.
 */
#include "client/plaza/views/ScreenModules.h"

#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/plaza/views/HallScene.h"

#include <map>
#include <stdexcept>

namespace client {
namespace {

struct Factories {
    std::map<std::string, ScreenFactory> screens;
    std::map<std::string, GameLayerFactory> games;
};

// Built on the first call, so registration also works during static initialisation.
Factories& factories() {
    static Factories table;
    return table;
}

// Loads the module; false (with the "not found" line) when it cannot be loaded.
bool loadModule(const std::string& moduleName) {
    // Only the load is guarded: an exception thrown later by a factory reaches the caller.
    try {
        base::ModuleRegistry::instance().require(moduleName);
        return true;
    } catch (const std::exception& e) {
        base::print{moduleName, "not found:", e.what()};
        return false;
    }
}

} // namespace

void registerScreenModule(base::ModuleInfo module, ScreenFactory factory) {
    // Taken before the module is moved away below, which may leave its name empty.
    const std::string key = base::ModuleRegistry::canonical(module.name);
    factories().screens[key] = std::move(factory);
    base::ModuleRegistry::instance().add(std::move(module));
}

void registerGameLayerModule(base::ModuleInfo module, GameLayerFactory factory) {
    const std::string key = base::ModuleRegistry::canonical(module.name);
    // Assignment replaces an earlier factory of the same name; a screen under that name stays, as
    // the maps are separate.
    factories().games[key] = std::move(factory);
    base::ModuleRegistry::instance().add(std::move(module));
}

void unregisterScreenModule(const std::string& name) {
    const std::string key = base::ModuleRegistry::canonical(name);
    // Erasing an absent key does nothing, so one call serves both kinds.
    factories().screens.erase(key);
    factories().games.erase(key);
    base::ModuleRegistry::instance().remove(key);
}

std::shared_ptr<engine::Node> createScreen(const std::string& moduleName,
                                           const std::shared_ptr<base::ViewBase>& scene,
                                           const ScreenArgs& args) {
    if (!loadModule(moduleName)) {
        return nullptr;
    }
    const auto it = factories().screens.find(base::ModuleRegistry::canonical(moduleName));
    // An empty std::function counts as missing, since calling it would throw.
    if (it == factories().screens.end() || !it->second) {
        base::print{moduleName, "not found: the module makes no screen"};
        return nullptr;
    }
    return it->second(scene, args);
}

std::shared_ptr<engine::Node> createGameLayer(const std::string& moduleName,
                                              std::shared_ptr<GameFrameEngine> gameFrame,
                                              std::shared_ptr<HallScene> hall,
                                              std::function<void(int code)> enterCallback) {
    if (!loadModule(moduleName)) {
        return nullptr;
    }
    const auto it = factories().games.find(base::ModuleRegistry::canonical(moduleName));
    if (it == factories().games.end() || !it->second) {
        base::print{moduleName, "not found: the module makes no game layer"};
        return nullptr;
    }
    return it->second(std::move(gameFrame), std::move(hall), std::move(enterCallback));
}

base::ModuleInfo screenModuleInfo(const std::string& name, std::function<void()> load) {
    base::ModuleInfo info;
    info.name = name;
    info.load = std::move(load);
    return info;
}

// A null scene fails the cast like one of another type: a log line and null.
std::shared_ptr<HallScene> hallOf(const std::shared_ptr<base::ViewBase>& scene, const char* screen) {
    auto hall = std::dynamic_pointer_cast<HallScene>(scene);
    if (!hall) {
        base::print{screen, "is made for the hall only"};
    }
    return hall;
}

std::string clientModule(const std::string& relative) {
    // Plain concatenation: no separator is added between the two parts.
    return base::appdf().CLIENT_SRC + relative;
}

} // namespace client

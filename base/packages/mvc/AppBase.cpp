/*
 * Finds the module for a view name, has it build the view and shows that view in a new scene.
 * run() and enterScene() go through createView(), which tries the name under each views root,
 * while enterSceneEx() goes through createViewEx() with a full module name. Both rely on
 * loadView(), which answers null instead of throwing when a module cannot be loaded, and both turn
 * that null into a "not found" exception.
 */
#include "base/packages/mvc/AppBase.h"

#include "base/ModuleRegistry.h"
#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "native/LogAsset.h"
#include "native/Platform.h"

#include <fmt/format.h>

#include <stdexcept>

namespace base {

bool bHandlePopErrorMsg = false;

namespace {

std::string joined(const std::vector<std::string>& roots) {
    std::string out;
    for (size_t i = 0; i < roots.size(); ++i) {
        if (i) {
            out += ',';
        }
        out += roots[i];
    }
    return out;
}

} // namespace

void reportViewLoadError(const std::string& errorText) {
    if (native::isDebug() && bHandlePopErrorMsg) {
        // Cleared before the box opens, so an error reported meanwhile opens no second one. A
        // build that is not debug leaves the flag as it is.
        bHandlePopErrorMsg = false;
        native::nativeMessageBox(errorText, "Script source error");
    }
    native::LogAsset::getInstance().logData(errorText, true);
}

AppBase::AppBase(std::optional<AppConfig> config) {
    configs_.viewsRoot = {appdf().BASE_SRC + "app.views"};
    configs_.modelsRoot = {appdf().BASE_SRC + "app.models"};
    // An empty field counts as not given and keeps the default. A list that is given replaces the
    // default root rather than adding to it.
    if (config) {
        if (!config->defaultSceneName.empty()) {
            configs_.defaultSceneName = config->defaultSceneName;
        }
        if (!config->viewsRoot.empty()) {
            configs_.viewsRoot = config->viewsRoot;
        }
        if (!config->modelsRoot.empty()) {
            configs_.modelsRoot = config->modelsRoot;
        }
    }
    if (!native::isDebug()) {
        print{"AppBase configs", "defaultSceneName=" + configs_.defaultSceneName,
              "viewsRoot=" + joined(configs_.viewsRoot), "modelsRoot=" + joined(configs_.modelsRoot)};
    }
}

std::shared_ptr<ViewBase> AppBase::run(const std::optional<std::string>& sceneName) {
    // Only an absent name falls back to the default; an empty string is looked up as it stands.
    return enterScene(sceneName.value_or(configs_.defaultSceneName));
}

std::shared_ptr<ViewBase> AppBase::enterScene(const std::string& name,
                                              const std::optional<std::string>& transition, double time) {
    // Creation comes first: when it throws, no scene has been replaced yet.
    auto view = createView(name);
    view->showWithScene(transition, time);
    return view;
}

std::shared_ptr<ViewBase> AppBase::enterSceneEx(const std::string& fullModuleName,
                                                const std::optional<std::string>& transition, double time) {
    auto view = createViewEx(fullModuleName);
    view->showWithScene(transition, time);
    return view;
}

// Null has different causes: the module failed to load, with error filled and reported, or it has
// no view factory, with error left untouched.
std::shared_ptr<ViewBase> AppBase::loadView(const std::string& fullModuleName, const std::string& viewName,
                                            std::string& error) {
    const ModuleInfo* module = nullptr;
    try {
        module = &ModuleRegistry::instance().require(fullModuleName);
    } catch (const std::exception& e) {
        error = e.what();
        reportViewLoadError(error);
        return nullptr;
    }
    if (!module->createView) {
        // A module that loads but is no view: no log entry, the caller reports "not found".
        return nullptr;
    }
    // Only loading the module is protected: an error while the view builds itself reaches the caller
    // as it stands, neither as "not found" nor through the one debug message box.
    return module->createView(*this, viewName);
}

std::shared_ptr<ViewBase> AppBase::createViewEx(const std::string& fullModuleName) {
    std::string error;
    // The full module name doubles as the view name, unlike createView(), which passes the short
    // name.
    if (auto view = loadView(fullModuleName, fullModuleName, error)) {
        return view;
    }
    throw std::runtime_error(fmt::format("AppBase:createView() - not found view \"{}\" ", fullModuleName));
}

std::shared_ptr<ViewBase> AppBase::createView(const std::string& name) {
    // Roots are tried in order and the first view wins: with roots "a" and "b", "MainScene" asks
    // for "a.MainScene", then "b.MainScene". Each root whose load throws is reported on its own,
    // even if a later root succeeds.
    for (const auto& root : configs_.viewsRoot) {
        std::string error;
        if (auto view = loadView(root + "." + name, name, error)) {
            return view;
        }
    }
    throw std::runtime_error(
        fmt::format("AppBase:createView() - not found view \"{}\" in search paths \"{}\"", name,
                    joined(configs_.viewsRoot)));
}

} // namespace base

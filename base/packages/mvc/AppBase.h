#pragma once

#include "base/packages/mvc/ViewBase.h"

#include <optional>
#include <string>
#include <vector>

namespace base {

// Configuration of an application object.
struct AppConfig {
    std::string defaultSceneName = "MainScene";
    std::vector<std::string> viewsRoot;
    std::vector<std::string> modelsRoot;
};

// Set by the logon scene's script-error hook: the next view-load error on a debug build also shows a
// native message box, and the flag is cleared.
extern bool bHandlePopErrorMsg;

// The application object: turns a module name into a view and shows it in a new scene.
class AppBase : public std::enable_shared_from_this<AppBase> {
public:
    // Fills the configuration from the defaults (views under BASE_SRC + "app.views") and then from the
    // given values. The derived class calls onCreate itself at the end of its construction.
    explicit AppBase(std::optional<AppConfig> config = std::nullopt);
    virtual ~AppBase() = default;
    AppBase(const AppBase&) = delete;
    AppBase& operator=(const AppBase&) = delete;

    const AppConfig& configs() const { return configs_; }

    std::shared_ptr<ViewBase> run(const std::optional<std::string>& sceneName = std::nullopt);
    std::shared_ptr<ViewBase> enterScene(const std::string& name,
                                         const std::optional<std::string>& transition = std::nullopt,
                                         double time = 0);
    std::shared_ptr<ViewBase> enterSceneEx(const std::string& fullModuleName,
                                           const std::optional<std::string>& transition = std::nullopt,
                                           double time = 0);
    // Throw std::runtime_error with the framework's "not found view" texts.
    std::shared_ptr<ViewBase> createViewEx(const std::string& fullModuleName);
    std::shared_ptr<ViewBase> createView(const std::string& name);

protected:
    virtual void onCreate() {}

private:
    std::shared_ptr<ViewBase> loadView(const std::string& fullModuleName, const std::string& viewName,
                                       std::string& error);
    AppConfig configs_;
};

// Writes a view-load error to the native log, and on an armed debug build to one message box.
void reportViewLoadError(const std::string& errorText);

} // namespace base

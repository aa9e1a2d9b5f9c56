#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace base {

class AppBase;
class ViewBase;

// A module of the client by its dotted name. The client's code is compiled in, but module names still
// exist at run time: screens are opened by name, the launcher's restart unloads and reloads the
// launcher's modules, and a game's modules count as present only once its package is installed.
struct ModuleInfo {
    // The name without the build-width word: "base.app.views.MainScene", "client.plaza.views.HallScene",
    // "download.201.views.GameLayer".
    std::string name;
    // The module body: runs when the module is loaded (again after an unload).
    std::function<void()> load;
    // Drops the module's own state when it is unloaded.
    std::function<void()> unload;
    // Whether the module's file exists where the rules look for it; absent means always.
    std::function<bool()> present;
    // For views and layers: makes the object with (application object, name).
    std::function<std::shared_ptr<ViewBase>(AppBase& app, const std::string& name)> createView;
};

// Raised by require() for a module that does not exist.
class ModuleNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The table of known and loaded modules.
class ModuleRegistry {
public:
    static ModuleRegistry& instance();

    // Registers (or replaces) a module under its width-free name.
    void add(ModuleInfo info);
    void remove(const std::string& name);

    // The width-free form of a full module name ("client.src64.plaza.views.LogonScene" gives
    // "client.plaza.views.LogonScene"); names without a width word are kept as they are.
    static std::string canonical(const std::string& fullName);

    // Loads the module when it is not loaded yet (running its body) and gives it. Throws
    // ModuleNotFound with the text "module '<name>' not found" when no present module has that name;
    // an exception of the module body passes to the caller and leaves the module unloaded.
    const ModuleInfo& require(const std::string& fullName);
    bool exists(const std::string& fullName) const;
    bool isLoaded(const std::string& fullName) const;
    // Runs the module's unload and forgets that it was loaded; nothing for a module not loaded.
    void unload(const std::string& fullName);
    // Unloads every loaded module whose width-free name starts with the prefix.
    void unloadPrefix(const std::string& prefix);
    // Width-free names of the loaded modules, in load order.
    std::vector<std::string> loadedModules() const;

    // Forgets every module (tests).
    void clear();

private:
    ModuleRegistry() = default;
    std::map<std::string, ModuleInfo> modules_;
    std::vector<std::string> loaded_;
};

} // namespace base

#pragma once

#include "base/app/models/GameListItem.h"
#include "base/app/models/Version.h"
#include "base/packages/mvc/AppBase.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace base {

// The application object of the client. Made at start and again by the launcher's restart after a
// base-package update; every scene reaches the version store, the game list and the server
// configuration through it.
class MyApp : public AppBase {
public:
    // Makes the object and runs onCreate. The module "app.MyApp" must be loaded first (its body loads
    // the settings table, the bit operations and the toasts and adds the search paths).
    static std::shared_ptr<MyApp> create();
    ~MyApp() override;

    std::shared_ptr<Version> getVersionMgr() const { return _version; }

    std::shared_ptr<Version> _version;
    std::vector<GameListItem> _gameList;
    std::string _updateUrl;
    // The start-up reply's data, kept for the whole run.
    nlohmann::json& serverConfig() { return *_serverConfig; }
    const nlohmann::json& serverConfig() const { return *_serverConfig; }

    // The module body of "app.MyApp", run at every load of the module.
    static void loadModule();

    MyApp();

protected:
    void onCreate() override;

private:
    std::unique_ptr<nlohmann::json> _serverConfig;
};

// The application object currently running (the latest one made).
std::shared_ptr<MyApp> currentApp();
// Forgets the application object in use (tests).
void resetCurrentApp();

} // namespace base

/*
 * Prepares the application module and makes the object that currentApp() hands out. loadModule()
 * loads the modules the application needs and adds the search paths; create() then builds a MyApp,
 * runs onCreate() on it and puts it in the shared slot in place of the earlier one.
 */
#include "base/app/MyApp.h"

#include "base/ModuleRegistry.h"
#include "base/app/models/AppDF.h"
#include "base/main.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Random.h"

#include <nlohmann/json.hpp>

namespace base {
namespace {

// The application object in use: the latest one made. An older one lives on while its views do.
std::shared_ptr<MyApp>& currentSlot() {
    static std::shared_ptr<MyApp> app;
    return app;
}

// Set when the module loads; nothing reads it.
int LOCAL_DEVELOP = 0;

} // namespace

std::shared_ptr<MyApp> currentApp() {
    return currentSlot();
}

void resetCurrentApp() {
    currentSlot().reset();
}

void MyApp::loadModule() {
    auto& registry = ModuleRegistry::instance();
    const std::string word = cpu_bit_name();
    registry.require("base." + word + ".app.models.bit");
    registry.require("base." + word + ".app.models.AppDF");
    // This name is built from appdf(), which is why the AppDF module is loaded first.
    const std::string toast = appdf().BASE_SRC + "app.views.layer.other.Toast";
    // require() throws for a module that is not present, so the test lets loading go on without
    // the toasts.
    if (registry.exists(toast)) {
        registry.require(toast);
    }

    auto& files = engine::FileUtils::getInstance();
    const std::string writable = files.getWritablePath();
    if (engine::Director::getInstance().getTargetPlatform() != engine::TargetPlatform::Windows) {
        files.addSearchPath(writable);
    }
    // Joined without a separator, so the writable path must end in "/", as the one from
    // setUpDesktopProgram does.
    files.addSearchPath(writable + "client/res/");

    LOCAL_DEVELOP = 0;
    registry.require("base." + word + ".app.models.Version");
}

MyApp::MyApp()
    : _serverConfig(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}

MyApp::~MyApp() = default;

std::shared_ptr<MyApp> MyApp::create() {
    auto app = std::make_shared<MyApp>();
    app->onCreate();
    // The slot changes only after onCreate() has returned; until then currentApp() still gives the
    // earlier object, or null on the first run.
    currentSlot() = app;
    return app;
}

void MyApp::onCreate() {
    engine::Random::getInstance().seed(static_cast<uint64_t>(engine::Clock::instance().epochSeconds()));
    _version = std::make_shared<Version>();
    _gameList.clear();
    _updateUrl.clear();
    *_serverConfig = nlohmann::json::object();
}

} // namespace base

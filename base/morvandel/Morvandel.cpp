// The desktop program: runs the client headless on the engine's real-time loop.
//
//   morvandel --launch FILE --writable DIR [--platform NAME] [--run-for SECONDS] [--resources DIR]
//             [--script FILE]
//
// With --script the program is driven by an input script (docs/script.md) as a player would tap.

#include "base/ClientSettings.h"
#include "base/Modules.h"
#include "base/logger.h"
#include "base/main.h"
#include "client/Modules.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/views/HallScript.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/ScriptRunner.h"
#include "engine/UserDefault.h"
#include "host/Bridge.h"
#include "host/DesktopHost.h"
#include "native/Callbacks.h"
#include "native/LogAsset.h"
#include "native/Platform.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

#ifndef MORVANDEL_RESOURCE_ROOT
#define MORVANDEL_RESOURCE_ROOT "."
#endif

namespace {

std::optional<engine::TargetPlatform> platformByName(const std::string& name) {
    static const std::map<std::string, engine::TargetPlatform> names = {
        {"windows", engine::TargetPlatform::Windows}, {"linux", engine::TargetPlatform::Linux},
        {"mac", engine::TargetPlatform::Mac},         {"android", engine::TargetPlatform::Android},
        {"iphone", engine::TargetPlatform::IPhone},   {"ipad", engine::TargetPlatform::IPad},
    };
    const auto it = names.find(name);
    if (it == names.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"morvandel: the card-game client on a headless engine"};
    std::string launchFile;
    std::string writable;
    std::string platformName = "linux";
    std::optional<double> runFor;
    std::string resources = MORVANDEL_RESOURCE_ROOT;
    cli.add_option("--launch", launchFile, "launch file: launch parameters and client settings")->required();
    cli.add_option("--writable", writable, "writable folder of the client")->required();
    cli.add_option("--platform", platformName, "target platform: linux, windows, mac, android, iphone, ipad");
    cli.add_option("--run-for", runFor, "seconds to run before exiting");
    cli.add_option("--resources", resources, "folder holding the installed packages (base/res, client/res)");
    std::string scriptFile;
    cli.add_option("--script", scriptFile, "input script that drives the program (docs/script.md)");
    CLI11_PARSE(cli, argc, argv);

    std::optional<engine::ScriptRunner> script;
    if (!scriptFile.empty()) {
        script.emplace();
        client::addHallScriptCommands(*script);
        std::string error;
        if (!script->load(scriptFile, &error)) {
            std::cerr << "morvandel: script " << scriptFile << ": " << error << "\n";
            return 2;
        }
    }

    const auto platform = platformByName(platformName);
    if (!platform) {
        std::cerr << "morvandel: unknown platform " << platformName << "\n";
        return 2;
    }

    std::error_code ec;
    std::filesystem::create_directories(writable, ec);
    writable = withSlash(std::filesystem::absolute(writable).lexically_normal().string());

    engine::Clock::instance().reset(engine::Clock::Mode::Real);
    auto& director = engine::Director::getInstance();
    director.setTargetPlatform(*platform);

    auto& files = engine::FileUtils::getInstance();
    files.setResourceRoot(withSlash(std::filesystem::absolute(resources).lexically_normal().string()));
    files.setWritablePath(writable);
    engine::UserDefault::getInstance().open(writable);
    native::setWritableFolder(writable);
    native::LogAsset::getInstance().init(writable, true, false);

    base::loadClientSettings(launchFile);
    if (!base::clientSettings().androidHostClass.empty()) {
        native::setBridgeAndroidClass(base::clientSettings().androidHostClass);
    }

    host::DesktopOptions options;
    if (const auto launch = host::readLaunchFile(launchFile)) {
        options.channel = launch->channel;
        options.androidClass = launch->androidHostClass;
    }
    options.writablePath = writable;
    options.storeWriter = [](const std::string& key, const std::string& value) {
        engine::UserDefault::getInstance().setString(key, value);
    };
    options.noticeRaiser = [](bool foreground) {
        native::raiseBackgroundNotice(foreground);
    };
    auto desktop = std::make_shared<host::DesktopHost>(options);
    host::installHost(desktop);
    desktop->start();

    base::registerBaseModules();
    client::registerClientModules();
    base::runMain();

    std::function<void()> afterStep;
    if (script) {
        afterStep = [&script] { script->onFrame(); };
    }
    const int code = director.runLoop(runFor, afterStep);
    // Ordered shut-down: the scenes (with the game connection the hall owns) and the logon connection
    // close their sockets while the network layer they post to still exists; left to the static
    // destructors, the connection would outlive it.
    director.reset();
    client::ClientFrame::reset();
    base::Logger::instance().reset();
    return code;
}

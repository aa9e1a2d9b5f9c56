// The desktop program: runs the client on the engine's real-time loop, headless or in a window.
//
//   morvandel --launch FILE --writable DIR [--platform NAME] [--run-for SECONDS] [--resources DIR]
//             [--script FILE] [--window | --headless]
//
// With --script the program is driven by an input script (docs/script.md) as a player would tap.

#include "base/DesktopProgram.h"
#include "base/Modules.h"
#include "base/logger.h"
#include "base/morvandel/ProgramModules.h"
#include "base/main.h"
#include "client/Modules.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/views/HallScript.h"
#include "download/201/views/TableScript.h"
#include "engine/Director.h"
#include "engine/ScriptRunner.h"
#include "engine/render/Renderer.h"
#include "engine/window/DesktopWindow.h"
#include "engine/window/ShotCommand.h"

#include <CLI/CLI.hpp>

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

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"morvandel: the card-game client"};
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
    bool windowed = false;
    bool headless = false;
    auto* windowFlag = cli.add_flag("--window", windowed, "draw the scenes in a desktop window and take mouse and keys");
    cli.add_flag("--headless", headless, "no window (the default)")->excludes(windowFlag);
    CLI11_PARSE(cli, argc, argv);

    std::unique_ptr<engine::window::DesktopWindow> window;
    std::optional<engine::ScriptRunner> script;
    if (!scriptFile.empty()) {
        script.emplace();
        client::addHallScriptCommands(*script);
        engine::window::addShotCommand(*script, [&window] { return window.get(); });
        game201::addTableScriptCommands(*script);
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

    engine::render::installRenderTexturePainter();
    if (windowed && !headless) {
        window = engine::window::DesktopWindow::open({});
        if (!window) {
            std::cerr << "morvandel: no window can be opened (is there a display?)\n";
            return 1;
        }
    }
    base::setUpDesktopProgram({launchFile, writable, resources, *platform});

    morvandel::registerProgramModules();
    base::runMain();

    std::function<void()> afterStep;
    if (script || window) {
        afterStep = [&script, &window] {
            if (script) {
                script->onFrame();
            }
            if (window) {
                window->afterStep();
            }
        };
    }
    auto& director = engine::Director::getInstance();
    const int code = director.runLoop(runFor, afterStep);
    // Ordered shut-down: the scenes (with the game connection the hall owns) and the logon connection
    // close their sockets while the network layer they post to still exists; left to the static
    // destructors, the connection would outlive it.
    director.reset();
    window.reset();
    client::ClientFrame::reset();
    base::Logger::instance().reset();
    return code;
}

#pragma once

#include "engine/Director.h"

#include <string>

namespace base {

// How the desktop program starts the client.
struct DesktopProgramOptions {
    std::string launchFile; // launch parameters and client settings
    std::string writable;   // the client's writable folder (made when missing)
    std::string resources;  // the folder holding the installed packages (base/res, client/res)
    engine::TargetPlatform platform = engine::TargetPlatform::Linux;
};

// Sets the layers up as the desktop program runs them: the engine's real-time clock, platform, files
// and key-value store, the native layer's folders and log file, the client settings, and the desktop
// host with the launch file's parameters. The caller then fills the module table and calls runMain.
void setUpDesktopProgram(const DesktopProgramOptions& options);

} // namespace base

// localplatform: the local stand-in for the platform's servers, on loopback.
#include "localplatform/Platform.h"

#include <CLI/CLI.hpp>
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>

#ifndef LOCALPLATFORM_PACKAGES_ROOT
// A build that does not define the root takes the working directory, which --packages-root can
// still replace.
#define LOCALPLATFORM_PACKAGES_ROOT "."
#endif

int main(int argc, char** argv) {
    CLI::App app{"localplatform: the HTTP interface, package files, logon and game servers on loopback"};
    localplatform::Config config;
    config.httpPort = 8081; // the desktop host's default launch parameters point here
    config.packagesRoot = LOCALPLATFORM_PACKAGES_ROOT;
    std::vector<uint16_t> gamePorts; // none given: one per game server of the rooms
    app.add_option("--data", config.dataDir, "folder for the store, the served packages and launch.json")
        ->required();
    app.add_option("--http-port", config.httpPort, "HTTP port (0: a free port)")->capture_default_str();
    app.add_option("--logon-port", config.logonPort, "logon server port (0: a free port)")
        ->capture_default_str();
    app.add_option("--game-port", gamePorts, "game server port, once per game server (0: a free port)");
    app.add_option("--seed", config.seedFile, "seed file (default: the built-in seed)")
        ->check(CLI::ExistingFile);
    app.add_option(
           "--packages-root", config.packagesRoot,
           "folder holding base/res, client/res and download/<kind>/res (default: the staged packages)")
        ->capture_default_str();
    // The macro returns from main on --help or a bad option, before any thread or server exists.
    CLI11_PARSE(app, argc, argv);
    config.gamePorts = gamePorts;

    // The servers' threads inherit this mask, so the signals reach sigwait below only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocking has to come before platform.start. A thread created earlier would keep the signals
    // unblocked, and their default action would end the process without reaching platform.stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    localplatform::Platform platform;
    try {
        // The ports are read back from the platform after this call, because a configured 0 only
        // asks for a free one.
        platform.start(config);
    } catch (const std::exception& e) {
        std::cerr << "localplatform: " << e.what() << "\n";
        return 1;
    }
    std::cout << "localplatform serving on " << config.host << "\n"
              << "  http   " << platform.httpBase() << "/interface (port " << platform.httpPort() << ")\n"
              << "  files  " << platform.filesBase() << "\n"
              << "  logon  port " << platform.logonPort() << "\n";
    for (size_t i = 0; i < platform.gameServerCount(); ++i) {
        std::cout << "  game   port " << platform.gamePort(i) << "\n";
    }
    // The flush matters when the output is a pipe: the lines would otherwise sit in the buffer
    // while main waits below.
    std::cout << "  launch " << platform.launchFilePath().string() << "\n" << std::flush;

    int signal = 0;
    // A blocked signal stays pending, so one that arrives while the servers are still starting
    // ends this wait at once. Either signal leads to the same orderly stop and exit code 0.
    sigwait(&stopSignals, &signal);
    std::cout << "localplatform stopping\n" << std::flush;
    platform.stop();
    return 0;
}

// The resident memory of morvandel seated at a Teen Patti table of five. localplatform runs in this
// process; the program runs as a child with an input script that logs a guest on, installs the game,
// sits down and stays. Its resident set (VmRSS) and its peak (VmHWM) are read from /proc once it is
// seated and every card is dealt.

#include "localplatform/Platform.h"
#include "localplatform/game/GameServer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A field of /proc/<pid>/status in kB, or -1.
double statusKb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            std::istringstream words(line.substr(field.size() + 1));
            double kb = -1;
            words >> kb;
            return kb;
        }
    }
    return -1;
}

void BM_ResidentMemorySeated(benchmark::State& state) {
    std::error_code ec;
    const fs::path folder = fs::temp_directory_path() / ("morvandel-memory-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    localplatform::Platform platform;
    localplatform::Config config;
    config.dataDir = folder / "platform";
    config.packagesRoot = MORVANDEL_PACKAGES_DIR;
    config.writeLaunchFile = true;
    platform.start(config);
    localplatform::GameTiming still;
    still.turnTime = 600s;
    still.botDelay = 600s;
    still.resultPause = 600s;
    still.startCountdown = 1s;
    for (size_t i = 0; i < platform.gameServerCount(); ++i) {
        if (auto* room = platform.game(i)) {
            room->setTiming(still);
            room->setTablePlayers(5);
        }
    }
    const fs::path seated = folder / "seated.json";
    const fs::path script = folder / "script.txt";
    std::ofstream(script) << "wait btn_visitor 60\ntap btn_visitor\nwhenever closebt\nwait btn_1 30\n"
                             "whenever btn_1\nwait btn_enter 120\nwhenever btn_1 off\ntap btn_enter\n"
                             "wait GameViewLayer 60\nsleep 5\ndump "
                          << seated.string() << "\nsleep 60\nquit 0\n";
    const std::string log = (folder / "program.log").string();
    std::vector<std::string> args = {MORVANDEL_PROGRAM, "--launch",  platform.launchFilePath().string(),
                                     "--writable",      (folder / "client").string(),
                                     "--run-for",       "200",
                                     "--script",        script.string()};
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    double rss = -1;
    double peak = -1;
    if (rc == 0) {
        const auto deadline = std::chrono::steady_clock::now() + 180s;
        while (!fs::exists(seated) && std::chrono::steady_clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0) {
            std::this_thread::sleep_for(100ms);
        }
        if (fs::exists(seated)) {
            rss = statusKb(pid, "VmRSS");
            peak = statusKb(pid, "VmHWM");
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(rss);
    }
    if (rss < 0) {
        state.SkipWithError(("the program did not sit down; its log: " + log).c_str());
    }
    state.counters["rss_MiB"] = rss / 1024;
    state.counters["peak_MiB"] = peak / 1024;
    platform.stop();
    if (rss >= 0) {
        fs::remove_all(folder, ec);
    }
}

BENCHMARK(BM_ResidentMemorySeated)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The resident memory of morvandel seated at a Teen Patti table of five. localplatform runs in this
// process; the program runs as a child with an input script that logs a guest on, installs the game,
// sits down and stays. Its resident set (VmRSS) and its peak (VmHWM) are read from /proc once it is
// seated and every card is dealt.

#include "bench/ChildProgram.h"
#include "bench/TablePlatform.h"

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void BM_ResidentMemorySeated(benchmark::State& state) {
    std::error_code ec;
    const fs::path folder =
        fs::temp_directory_path() / ("morvandel-memory-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    localplatform::Platform platform;
    localplatform::Config config;
    config.dataDir = folder / "platform";
    benchsupport::startTablePlatform(platform, config, benchsupport::stillTiming(), 5);
    const fs::path seated = folder / "seated.json";
    const fs::path script = folder / "script.txt";
    std::ofstream(script) << "wait btn_visitor 60\ntap btn_visitor\nwhenever closebt\nwait btn_1 30\n"
                             "whenever btn_1\nwait btn_enter 120\nwhenever btn_1 off\ntap btn_enter\n"
                             "wait GameViewLayer 60\nsleep 5\ndump "
                          << seated.string() << "\nsleep 60\nquit 0\n";
    const std::string log = (folder / "program.log").string();
    std::vector<std::string> args = {MORVANDEL_PROGRAM,
                                     "--launch",
                                     platform.launchFilePath().string(),
                                     "--writable",
                                     (folder / "client").string(),
                                     "--run-for",
                                     "200",
                                     "--script",
                                     script.string()};
    const pid_t pid = benchsupport::spawnProgram(args, log);
    double rss = -1;
    double peak = -1;
    if (pid > 0) {
        const auto deadline = std::chrono::steady_clock::now() + 180s;
        while (!fs::exists(seated) && std::chrono::steady_clock::now() < deadline &&
               waitpid(pid, nullptr, WNOHANG) == 0) {
            std::this_thread::sleep_for(100ms);
        }
        if (fs::exists(seated)) {
            rss = benchsupport::statusKb(pid, "VmRSS");
            peak = benchsupport::statusKb(pid, "VmHWM");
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

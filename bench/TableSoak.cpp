// A soak of the real program at a Teen Patti table: localplatform runs in this process on loopback, and
// morvandel runs as a child with an input script that logs a guest on, installs the game, sits down in
// a room and then plays every turn (a show when two are left, else a bet) at a table filled
// with bots, hand after hand. The program counts the hands the platform settles for the guest until it
// has the hands asked for or its time runs out, and reports the hands played, the program's resident
// memory once the first hand is settled and at the end (with its peak), and every stall: a wait for the
// next hand longer than the stall time. A wait five times that long ends the run.
//
//   bench_table_soak [--hands N] [--minutes M] [--stall SECONDS] [--players N] [--program PATH]
//
// Exits 0 when every hand was played without a stall.

#include "bench/ChildProgram.h"
#include "bench/TablePlatform.h"

#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Options {
    long hands = 1000;
    double minutes = 120;
    double stallSeconds = 60;
    int players = 2;
    std::string program = MORVANDEL_PROGRAM;
};

// The first settlement comes after the logon, the game's download and the room logon.
constexpr double kFirstHandAllowance = 300;

double mib(double kb) {
    return kb < 0 ? -1 : kb / 1024;
}

double secondsSince(steady::time_point t) {
    return std::chrono::duration<double>(steady::now() - t).count();
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--hands") {
            options.hands = std::clamp(std::atol(value), 1L, 1'000'000L);
        } else if (key == "--minutes") {
            options.minutes = std::clamp(std::atof(value), 0.5, 24.0 * 60);
        } else if (key == "--stall") {
            options.stallSeconds = std::clamp(std::atof(value), 5.0, 3600.0);
        } else if (key == "--players") {
            options.players = std::clamp(std::atoi(value), 2, 5);
        } else if (key == "--program") {
            options.program = value;
        }
    }

    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::temp_directory_path() / ("morvandel-soak-" + std::to_string(::getpid()));
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    const std::string dir = folder.string() + "/";

    // The seed as shipped, with a guest grant that outlasts any run of lost hands.
    auto seed = nlohmann::json::parse(std::ifstream(MORVANDEL_SEED_FILE), nullptr, false, true);
    if (!seed.is_object() || !seed.contains("serverConfig")) {
        std::fprintf(stderr, "soak: the platform's seed does not read\n");
        return 2;
    }
    seed["serverConfig"]["registerGrantGold"] = 10'000'000;
    std::ofstream(dir + "seed.json") << seed.dump(1);

    localplatform::Platform platform;
    localplatform::Config config;
    config.dataDir = dir + "platform";
    config.seedFile = dir + "seed.json";
    // Quick hands: short pauses between them, bots that move soon; a turn of the guest has time enough.
    localplatform::GameTiming timing;
    timing.turnTime = 30s;
    timing.botDelay = 300ms;
    timing.resultPause = 1s;
    timing.startCountdown = 1s;
    const auto rooms = benchsupport::startTablePlatform(platform, config, timing, options.players);

    const double runFor = options.minutes * 60 + 60;
    std::ofstream(dir + "script.txt") << ("wait btn_visitor 60\n"
                                          "tap btn_visitor\n"
                                          "whenever closebt\n"
                                          "wait btn_1 60\n"
                                          "whenever btn_1\n"
                                          "wait btn_enter 240\n"
                                          "whenever btn_1 off\n"
                                          "tap btn_enter\n"
                                          "wait GameViewLayer 60\n"
                                          "whenever btn_show\n"
                                          "whenever btn_bet\n"
                                          "sleep " +
                                          std::to_string(static_cast<long>(runFor)) +
                                          "\n"
                                          "quit 0\n");
    const std::string log = dir + "program.log";
    const pid_t pid = benchsupport::spawnProgram(
        {options.program, "--launch", platform.launchFilePath().string(), "--writable", dir + "client",
         "--run-for", std::to_string(static_cast<long>(runFor)), "--script", dir + "script.txt"},
        log);
    if (pid <= 0) {
        std::fprintf(stderr, "soak: %s does not start\n", options.program.c_str());
        platform.stop();
        return 2;
    }
    std::printf("soak: %ld hands at a table of %d, at most %.1f minutes, a stall after %.0f s\n",
                options.hands, options.players, options.minutes, options.stallSeconds);
    std::fflush(stdout);

    const auto start = steady::now();
    const auto deadline = start + std::chrono::milliseconds(static_cast<long>(options.minutes * 60'000));
    auto lastHand = start;
    long hands = 0;
    long stalls = 0;
    double longestWait = 0;
    bool stalled = false; // the current wait has passed the stall time
    double startRss = -1;
    double endRss = -1;
    int exitStatus = -1;
    std::string ended = "time";
    double firstHandAt = 0;
    while (true) {
        long now = 0;
        for (auto* room : rooms) {
            now += static_cast<long>(room->settlements().size());
        }
        if (now > hands) {
            const double wait = secondsSince(lastHand);
            if (hands > 0) {
                longestWait = std::max(longestWait, wait);
            }
            if (stalled) {
                std::printf("soak: hand %ld came after %.1f s\n", now, wait);
            }
            stalled = false;
            lastHand = steady::now();
            if (hands == 0) {
                firstHandAt = secondsSince(start);
                startRss = benchsupport::statusKb(pid, "VmRSS");
            }
            if (now / 100 > hands / 100) {
                std::printf("soak: %ld hands, %.0f s, rss %.1f MiB\n", now, secondsSince(start),
                            mib(benchsupport::statusKb(pid, "VmRSS")));
                std::fflush(stdout);
            }
            hands = now;
        }
        if (hands >= options.hands) {
            ended = "hands";
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exitStatus = status;
            ended = "program";
            break;
        }
        if (steady::now() >= deadline) {
            break;
        }
        const double wait = secondsSince(lastHand);
        const double allowed = hands == 0 ? kFirstHandAllowance : options.stallSeconds;
        if (!stalled && wait > allowed) {
            stalled = true;
            ++stalls;
            std::printf("soak: stall: no hand for %.0f s after hand %ld\n", wait, hands);
            std::fflush(stdout);
        }
        if (wait > allowed * 5) {
            ended = "stall";
            break;
        }
        std::this_thread::sleep_for(200ms);
    }
    const double elapsed = secondsSince(start);
    double peak = -1;
    if (ended != "program") {
        endRss = benchsupport::statusKb(pid, "VmRSS");
        peak = benchsupport::statusKb(pid, "VmHWM");
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    platform.stop();

    std::printf("soak: ended by %s after %.0f s\n", ended.c_str(), elapsed);
    if (ended == "program") {
        std::printf("soak: the program exited (%s %d); its log: %s\n",
                    WIFEXITED(exitStatus) ? "code" : "signal",
                    WIFEXITED(exitStatus) ? WEXITSTATUS(exitStatus) : WTERMSIG(exitStatus), log.c_str());
    }
    std::printf("soak: hands played %ld of %ld; the first after %.0f s, then %.2f s a hand, the longest wait "
                "%.1f s\n",
                hands, options.hands, firstHandAt, hands > 1 ? (elapsed - firstHandAt) / (hands - 1) : 0.0,
                longestWait);
    std::printf("soak: memory at the first hand %.1f MiB, at the end %.1f MiB, peak %.1f MiB\n",
                mib(startRss), mib(endRss), mib(peak));
    std::printf("soak: stalls %ld\n", stalls);
    const bool ok = hands >= options.hands && stalls == 0;
    if (ok) {
        fs::remove_all(folder, ec);
    } else {
        std::printf("soak: the run's folder is kept: %s\n", dir.c_str());
    }
    return ok ? 0 : 1;
}

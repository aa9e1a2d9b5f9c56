#pragma once

// The real program against localplatform: the platform runs in-process on free loopback ports (so a
// test can read and change its store), and `morvandel` runs as a child process with its launch file,
// a writable folder of its own and an input script, exactly as a player's run would.

#include "localplatform/Platform.h"
#include "tests/support/StagedPackages.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace programtest {

#ifndef MORVANDEL_PROGRAM
#error "MORVANDEL_PROGRAM names the morvandel binary"
#endif

struct ProgramRun {
    int exitCode = -1;  // the program's exit code; -1 when it was killed or did not start
    std::string log;    // what it wrote to stdout and stderr
};

// The start of a script: a guest logs on, taps the Teen Patti tile until the game is installed (the
// first taps download it, a later one opens its rooms) and enters a room, where the server seats him.
inline constexpr const char* kGuestToTeenPattiRoom = R"(# guest logon
wait btn_visitor 60
tap btn_visitor
# the newcomer's note, whenever it shows
whenever closebt
# the Teen Patti tile: the first taps download the game, a later one opens its rooms
wait btn_1 30
whenever btn_1
wait btn_enter 180
whenever btn_1 off
tap btn_enter
)";

class ProgramTest : public ::testing::Test {
protected:
    // Starts the platform; tests that need other settings (table timings, the clock) change `config`
    // in their own SetUp before calling this one.
    void SetUp() override {
        config.dataDir = folder_ / "platform";
        config.packagesRoot = testsupport::packagesDir();
        config.writeLaunchFile = true;
        platform.start(config);
    }
    void TearDown() override { platform.stop(); }

    // A file in the test's folder.
    std::string out(const std::string& name) const { return folder_ / name; }
    // The client's writable folder (kept across runs of one test: a second run finds the client
    // current).
    std::string writable() const { return folder_ / "client"; }

    // Runs the program with the script, `@OUT@` in it standing for the test's folder, for at most
    // `runFor` seconds of its own time; a watchdog kills it `runFor` + 60 s later. `extra` are more
    // options for the program.
    ProgramRun runScript(std::string script, double runFor = 120, const std::vector<std::string>& extra = {}) {
        for (size_t at = script.find("@OUT@"); at != std::string::npos; at = script.find("@OUT@", at)) {
            const std::string folder = folder_.path().substr(0, folder_.path().size() - 1);
            script.replace(at, 5, folder);
            at += folder.size();
        }
        const std::string scriptFile = out("script-" + std::to_string(++runs_) + ".txt");
        testsupport::writeFile(scriptFile, script);
        const std::string logFile = out("program-" + std::to_string(runs_) + ".log");
        std::vector<std::string> args = {MORVANDEL_PROGRAM,
                                         "--launch",
                                         platform.launchFilePath().string(),
                                         "--writable",
                                         writable(),
                                         "--run-for",
                                         std::to_string(runFor),
                                         "--script",
                                         scriptFile};
        args.insert(args.end(), extra.begin(), extra.end());
        ProgramRun run;
        run.exitCode = spawnAndWait(args, logFile, runFor + 60);
        run.log = testsupport::readFile(logFile);
        return run;
    }

    nlohmann::json readJson(const std::string& name) const {
        const std::string text = testsupport::readFile(out(name));
        return nlohmann::json::parse(text, nullptr, false);
    }

    // The first node of the tree, depth first, that matches.
    static const nlohmann::json* findNode(const nlohmann::json& tree,
                                          const std::function<bool(const nlohmann::json&)>& match) {
        if (!tree.is_object()) {
            return nullptr;
        }
        if (match(tree)) {
            return &tree;
        }
        if (const auto it = tree.find("children"); it != tree.end() && it->is_array()) {
            for (const auto& child : *it) {
                if (const auto* found = findNode(child, match)) {
                    return found;
                }
            }
        }
        return nullptr;
    }
    static const nlohmann::json* findNamed(const nlohmann::json& tree, const std::string& name) {
        return findNode(tree, [&](const nlohmann::json& n) { return n.value("name", "") == name; });
    }
    // A node named `name` that is shown with all its ancestors.
    static const nlohmann::json* findShown(const nlohmann::json& tree, const std::string& name) {
        if (!tree.is_object() || !tree.value("visible", false)) {
            return nullptr;
        }
        if (tree.value("name", "") == name) {
            return &tree;
        }
        // Into the tree itself (not a copy of its children), so the node found stays valid.
        if (const auto it = tree.find("children"); it != tree.end() && it->is_array()) {
            for (const auto& child : *it) {
                if (const auto* found = findShown(child, name)) {
                    return found;
                }
            }
        }
        return nullptr;
    }

    localplatform::Config config;
    localplatform::Platform platform;

private:
    static int spawnAndWait(const std::vector<std::string>& args, const std::string& logFile,
                            double limitSeconds) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            ADD_FAILURE() << "cannot start " << args[0];
            return -1;
        }
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<int64_t>(limitSeconds * 1000));
        int status = 0;
        for (;;) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "the program did not end in time";
                return -1;
            }
            // The platform serves the program from its own threads meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    testsupport::TempFolder folder_;
    int runs_ = 0;
};

} // namespace programtest

#pragma once

#include "engine/Clock.h"
#include "engine/Completions.h"
#include "engine/Guard.h"
#include "engine/Log.h"
#include "host/Bridge.h"
#include "host/Callbacks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace hosttest {

// Fresh clock, queue, registry and host slot per test; collects log lines and callback answers.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::instance().reset();
        engine::Completions::instance().clear();
        engine::setRethrowCallbackErrors(true);
        host::Callbacks::instance().clear();
        host::uninstallHost();
        engine::setLogSink(
            [this](engine::LogLevel level, std::string_view message, const std::source_location&) {
                logs.push_back({level, std::string(message)});
            });
    }

    void TearDown() override {
        host::uninstallHost();
        host::Callbacks::instance().clear();
        engine::Completions::instance().clear();
        engine::resetLogSink();
        engine::setRethrowCallbackErrors(false);
    }

    // A callback that appends what it receives to `answers`.
    host::Callback recorder() {
        return host::Callbacks::instance().add([this](const std::string& text) { answers.push_back(text); });
    }

    // One step of virtual time followed by the completion phase.
    void step(int64_t us) {
        engine::Clock::instance().advance(us);
        engine::Completions::instance().run();
    }

    bool logged(engine::LogLevel level, std::string_view part) const {
        for (const auto& l : logs) {
            if (l.level == level && l.text.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    struct Line {
        engine::LogLevel level;
        std::string text;
    };
    std::vector<Line> logs;
    std::vector<std::string> answers;
};

// A scratch folder removed at the end of the test.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("morvandel-host-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace hosttest

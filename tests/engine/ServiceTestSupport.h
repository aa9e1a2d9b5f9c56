/*
 * Collects log messages as text through the engine's log sink, so that tests can check what was
 * logged; a mutex guards the lines against logging from other threads.
 */
#pragma once

#include "engine/Log.h"
#include "tests/support/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace servicetest {

using testsupport::TempFolder;
using testsupport::readFile;
using testsupport::writeFile;

// Captures every log line while alive.
class LogCapture {
public:
    // The sink keeps a pointer to this object, so the object must stay where it is; that is why
    // copying is deleted below.
    LogCapture() {
        engine::setLogSink([this](engine::LogLevel, std::string_view message, const std::source_location&) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(message);
        });
    }
    ~LogCapture() { engine::resetLogSink(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Returns a copy made under the lock, so a caller can walk it while logging goes on.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool contains(const std::string& part) const {
        std::lock_guard lock(mutex_);
        for (const auto& line : lines_) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace servicetest

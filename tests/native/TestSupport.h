/*
 * Shared helpers for the native tests: waiting for asynchronous work, temporary folders, log
 * capture and whole-file text access. Waiting works by running queued completions on the calling
 * thread, so callbacks delivered that way fire inside the wait. The folder and log helpers tie
 * their clean-up to object lifetime, so it also happens when a test stops early.
 */
#pragma once

#include "engine/Completions.h"
#include "engine/Log.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace native::test {

// Runs completion phases until the condition holds, waiting on the wall clock for real I/O in between
// (engine time does not move). False when the time-out passes first.
inline bool pumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto& completions = engine::Completions::instance();
    for (;;) {
        // Completions run before the condition and the deadline are checked, so work that is
        // already finished counts even with a time-out of zero.
        completions.run();
        if (done()) {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        // Each wait is capped at 50 ms, so a condition that becomes true without queueing a
        // completion is still noticed soon.
        completions.waitForWork(std::min<std::chrono::milliseconds>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
            std::chrono::milliseconds(50)));
    }
}

// A fresh folder removed at the end of the test.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        // Two random numbers in the name keep test processes running side by side from sharing a
        // folder.
        path_ = std::filesystem::temp_directory_path() /
                ("native-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the process.
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Captures log lines for the lifetime of the object.
class LogCapture {
public:
    LogCapture() {
        // The message is only a view, so its text is copied into the list. The lock lets other
        // threads log while the test reads.
        engine::setLogSink([this](engine::LogLevel, std::string_view message, const std::source_location&) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(message);
        });
    }
    // This resets the sink rather than bringing back an earlier one, so captures should not
    // overlap.
    ~LogCapture() { engine::resetLogSink(); }

    // Returns a copy made under the lock, so callers can loop over it while new lines still
    // arrive.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool contains(const std::string& part) const {
        for (const auto& l : lines()) {
            if (l.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A file that cannot be opened reads as an empty string, so check for existence separately where
// the difference matters.
inline std::string readText(const std::filesystem::path& p) {
    std::string out;
    if (std::FILE* f = std::fopen(p.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            out.append(buf, n);
        }
        std::fclose(f);
    }
    return out;
}

// Creates missing parent folders and replaces former content. Binary mode keeps the bytes exactly
// as given.
inline void writeText(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

} // namespace native::test

#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace native {

// The native log file: one time-stamped line per logData call, appended and flushed at once. Before
// init, lines go to the layer's writable folder. When a line would take the file past the size cap,
// the file is renamed to "<name>.1" (replacing an older one) and a new file is started.
class LogAsset {
public:
    static constexpr const char* kFileName = "native.log";
    static constexpr uint64_t kDefaultSizeCap = 1024 * 1024;

    static LogAsset& getInstance();

    // Opens kFileName in the folder (made when missing). append = false starts the file empty;
    // echo = true also writes every line to standard error. Gives false when the file cannot be opened
    // (lines then go nowhere until the next init).
    bool init(const std::string& folder, bool append, bool echo);

    // Appends "YYYY-MM-DD HH:MM:SS text" (engine clock, local time). Line breaks in the text are written
    // as "\n" so that a call is always one line. The flag is the callers' (always true) and changes
    // nothing.
    void logData(std::string_view text, bool flag = true);

    void setSizeCap(uint64_t bytes);
    std::filesystem::path currentFile() const;

    // Closes the file and forgets init (tests).
    void reset();

private:
    LogAsset() = default;
    ~LogAsset();
    bool openLocked(const std::filesystem::path& folder, bool append);
    void closeLocked();

    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    uint64_t size_ = 0;
    uint64_t cap_ = kDefaultSizeCap;
    bool initialised_ = false;
    bool failed_ = false;
    bool echo_ = false;
};

} // namespace native

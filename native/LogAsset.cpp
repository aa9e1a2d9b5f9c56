/*
 * Appends log lines to one file, with a mutex guarding the handle, the path and the running byte
 * count. The file is opened by init, or by the first logData call when init has not run; both go
 * through openLocked. The Locked methods leave the locking to their caller, because the mutex is
 * not recursive.
 */
#include "native/LogAsset.h"

#include "engine/Clock.h"
#include "native/Platform.h"

#include <system_error>

namespace native {

LogAsset& LogAsset::getInstance() {
    static LogAsset instance;
    return instance;
}

LogAsset::~LogAsset() {
    closeLocked();
}

void LogAsset::closeLocked() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

bool LogAsset::openLocked(const std::filesystem::path& folder, bool append) {
    closeLocked();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    path_ = folder / kFileName;
    file_ = std::fopen(path_.c_str(), append ? "ab" : "wb");
    if (!file_) {
        failed_ = true;
        return false;
    }
    failed_ = false;
    // Counting starts from what the file already holds, so an appended file still rotates at the
    // cap.
    const auto size = std::filesystem::file_size(path_, ec);
    size_ = ec ? 0 : size;
    return true;
}

bool LogAsset::init(const std::string& folder, bool append, bool echo) {
    std::lock_guard lock(mutex_);
    initialised_ = true;
    echo_ = echo;
    return openLocked(folder, append);
}

void LogAsset::logData(std::string_view text, bool /*flag*/) {
    std::string line = engine::Clock::instance().formatLocal();
    line.push_back(' ');
    for (char c : text) {
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else {
            line.push_back(c);
        }
    }
    line.push_back('\n');

    std::lock_guard lock(mutex_);
    // A failed open sets failed_, so the default file is tried once and not again for each line,
    // until init or reset.
    if (!initialised_ && !file_ && !failed_) {
        openLocked(writableFolder(), true);
    }
    if (echo_) {
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (!file_) {
        return;
    }
    // With the default cap of 1048576, a count of 1048500 and a line of 100 bytes give 1048600, so
    // the file rotates first. An empty file takes the line whatever its length, as rotating would
    // gain no room.
    if (size_ > 0 && size_ + line.size() > cap_) {
        closeLocked();
        std::error_code ec;
        std::filesystem::path old = path_;
        old += ".1";
        std::filesystem::rename(path_, old, ec);
        file_ = std::fopen(path_.c_str(), "wb");
        size_ = 0;
        if (!file_) {
            failed_ = true;
            return;
        }
    }
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
    size_ += line.size();
}

void LogAsset::setSizeCap(uint64_t bytes) {
    std::lock_guard lock(mutex_);
    cap_ = bytes;
}

std::filesystem::path LogAsset::currentFile() const {
    std::lock_guard lock(mutex_);
    return path_;
}

void LogAsset::reset() {
    std::lock_guard lock(mutex_);
    closeLocked();
    path_.clear();
    size_ = 0;
    initialised_ = false;
    failed_ = false;
    echo_ = false;
    cap_ = kDefaultSizeCap;
}

} // namespace native

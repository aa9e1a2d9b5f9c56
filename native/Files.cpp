/*
 * Reads whole files up to a size limit and replaces files atomically on POSIX systems.
 * writeAtomic() fills a uniquely named sibling file, flushes it to disk and renames it over the
 * target; a failure removes the sibling and returns false.
 */
#include "native/Files.h"

#include "engine/FileUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <system_error>

namespace native::files {

// Appends to the full name, so the file stays in the target's folder, where a rename does not
// cross file systems. The counter separates calls within the process, the random part separates
// processes. Tags of up to 13 characters always fit the 48-byte buffer.
std::filesystem::path siblingTempName(const std::filesystem::path& target, const char* tag) {
    static std::atomic<uint64_t> counter{0};
    thread_local std::mt19937_64 rng{std::random_device{}()};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%s-%llx%llx", tag, static_cast<unsigned long long>(rng()),
                  static_cast<unsigned long long>(++counter));
    std::filesystem::path out = target;
    out += suffix;
    return out;
}

bool writeAtomic(const std::filesystem::path& target, std::span<const uint8_t> bytes, bool privateFile) {
    const std::filesystem::path temp = siblingTempName(target, "tmp");
    // O_EXCL refuses a name that already exists instead of overwriting it.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privateFile ? 0600 : 0644);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        // write() may take only part of the data, so the loop continues from the count done so
        // far.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The data must be on disk before the rename makes it visible. "&& ok" stands last so that
    // fsync() and close() run even after a failed write, and the descriptor is not leaked.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temp, target, ec);
        ok = !ec;
        engine::FileUtils::getInstance().filesChanged();
    }
    if (!ok) {
        std::filesystem::remove(temp, ec);
    }
    return ok;
}

bool writeAtomic(const std::filesystem::path& target, const std::string& text, bool privateFile) {
    return writeAtomic(target, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                       privateFile);
}

std::optional<std::vector<uint8_t>> readAll(const std::filesystem::path& path, size_t maxSize) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        return std::nullopt;
    }
    std::vector<uint8_t> out;
    uint8_t buffer[16 * 1024];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        // Checked before appending, so out never exceeds maxSize. With a limit of 20000, a first
        // read of 16384 passes, and 5000 more bytes make the result empty.
        if (out.size() + n > maxSize) {
            return std::nullopt;
        }
        out.insert(out.end(), buffer, buffer + n);
        if (n < sizeof buffer) {
            if (std::ferror(file.get())) {
                return std::nullopt;
            }
            break;
        }
    }
    return out;
}

} // namespace native::files

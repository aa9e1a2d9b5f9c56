/*
 * Unpacks a zip archive in stages: the archive is checked as a whole, its entries are extracted
 * into a staging folder inside the target, every destination is tested, and only then do the files
 * move into place. A failure before the move leaves the target's existing files as they were; a
 * failure during it can leave some of them replaced. Two guards clean up on each way out.
 * unZipAsync runs the same work in the background and posts the result, while clearStaleStaging
 * removes staging folders that an interrupted run left behind.
 */
#include "native/Unzip.h"

#include "engine/Completions.h"
#include "engine/FileUtils.h"
#include "engine/Guard.h"
#include "engine/Log.h"
#include "engine/Workers.h"
#include "native/ArchiveCheck.h"
#include "native/Files.h"

#include <zip.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace native {
namespace {

// 1 GiB by default. It is atomic because a background unpack may read it while another thread sets
// it.
std::atomic<uint64_t> g_sizeCap{uint64_t{1} << 30};

struct ZipCloser {
    // The archive is only read, so it is discarded, which closes it without writing anything back.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

void refuse(const std::string& archive, const std::string& why) {
    engine::log(engine::LogLevel::Warn,
                "unzip of " + fs::path(archive).filename().string() + " failed: " + why);
}

// Removes the staging folder however the unpack ends.
struct StagingGuard {
    fs::path path;
    ~StagingGuard() {
        if (!path.empty()) {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    }
};

// Removes a target folder made for an unpack that failed, when it is still empty.
struct TargetGuard {
    fs::path path;
    ~TargetGuard() {
        if (!path.empty()) {
            std::error_code ec;
            if (fs::is_empty(path, ec) && !ec) {
                fs::remove(path, ec);
            }
        }
    }
};

// Writes one entry below the staging folder, and on failure puts the reason in why. When a name
// occurs twice, the later entry overwrites the earlier one here.
bool extractEntry(zip_t* archive, const unzip::Entry& entry, const fs::path& staging, std::string& why) {
    std::error_code ec;
    const fs::path out = staging / entry.name;
    if (entry.directory) {
        fs::create_directories(out, ec);
        if (ec) {
            why = "cannot make folder " + entry.name;
            return false;
        }
        return true;
    }
    fs::create_directories(out.parent_path(), ec);
    std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(archive, entry.index, 0));
    if (!in) {
        why = "cannot open entry " + entry.name;
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(out.c_str(), "wb"), &std::fclose);
    if (!file) {
        why = "cannot write " + entry.name;
        return false;
    }
    char buffer[64 * 1024];
    uint64_t written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer, sizeof buffer);
        if (n < 0) {
            why = "corrupt entry " + entry.name;
            return false;
        }
        if (n == 0) {
            break;
        }
        written += static_cast<uint64_t>(n);
        // Tested before the write, so no more than the claimed size reaches the disk. An entry
        // claiming 100000 bytes passes a first read of 65536, and fails if the second brings the
        // total to 100001 or more.
        if (written > entry.size) {
            why = "entry " + entry.name + " is larger than it claims";
            return false;
        }
        if (std::fwrite(buffer, 1, static_cast<size_t>(n), file.get()) != static_cast<size_t>(n)) {
            why = "cannot write " + entry.name;
            return false;
        }
    }
    if (written != entry.size) {
        why = "entry " + entry.name + " is shorter than it claims";
        return false;
    }
    // Flushing here brings out a write error, such as a full disk, that buffering would otherwise
    // hide until the file is closed.
    if (std::fflush(file.get()) != 0) {
        why = "cannot write " + entry.name;
        return false;
    }
    return true;
}

// Compares component by component, not as text: "/a/b" contains "/a/b/c" and itself, but not
// "/a/bc".
bool isInside(const fs::path& root, const fs::path& path) {
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (p == path.end() || *r != *p) {
            return false;
        }
    }
    return true;
}

// Before anything moves: every destination must resolve inside the target and must not clash with
// what is there (a folder where a file goes, or the reverse).
bool checkDestinations(const std::vector<unzip::Entry>& entries, const fs::path& target, std::string& why) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(target, ec);
    if (ec) {
        why = "cannot resolve the target folder";
        return false;
    }
    for (const auto& entry : entries) {
        const fs::path dest = target / entry.name;
        // Resolving follows symbolic links already present in the target, so an entry whose folder
        // is a link to somewhere else is refused although its name looks harmless.
        const fs::path resolved = fs::weakly_canonical(dest, ec);
        if (ec || !isInside(root, resolved)) {
            why = "entry " + entry.name + " resolves outside the folder";
            return false;
        }
        // symlink_status sees a link even when it is dangling, while the status call below follows
        // it, so a link to a folder counts as a folder.
        const auto status = fs::symlink_status(dest, ec);
        if (fs::exists(status)) {
            const bool isDir = fs::is_directory(fs::status(dest, ec));
            if (entry.directory != isDir) {
                why = "entry " + entry.name + " clashes with what the folder holds";
                return false;
            }
        }
        // Climbs from the entry's folder towards the target: for "a/b/c" it looks at "a/b" and
        // then "a". Folders that do not exist yet are fine, as moveInto makes them.
        for (fs::path parent = dest.parent_path(); parent != target && isInside(target, parent);
             parent = parent.parent_path()) {
            if (fs::exists(fs::symlink_status(parent, ec)) && !fs::is_directory(fs::status(parent, ec))) {
                why = "entry " + entry.name + " needs a folder where a file is";
                return false;
            }
        }
    }
    return true;
}

bool moveInto(const std::vector<unzip::Entry>& entries, const fs::path& staging, const fs::path& target,
              std::string& why) {
    std::error_code ec;
    for (const auto& entry : entries) {
        const fs::path dest = target / entry.name;
        if (entry.directory) {
            fs::create_directories(dest, ec);
            if (ec) {
                why = "cannot make folder " + entry.name;
                return false;
            }
            continue;
        }
        const fs::path from = staging / entry.name;
        if (!fs::exists(from, ec)) {
            continue; // a later entry of the same name was moved already
        }
        fs::create_directories(dest.parent_path(), ec);
        fs::rename(from, dest, ec);
        if (ec) {
            // Renaming can fail where copying works, so the file is copied instead. The staged
            // original then stays behind for StagingGuard to remove.
            ec.clear();
            fs::copy_file(from, dest, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                why = "cannot move " + entry.name + " into place";
                return false;
            }
        }
    }
    return true;
}

} // namespace

void setUnzipSizeCap(uint64_t bytes) {
    g_sizeCap = bytes;
}
uint64_t unzipSizeCap() {
    return g_sizeCap;
}

bool unzipArchive(const std::string& archive, const std::string& folder) {
    if (folder.empty()) {
        refuse(archive, "no target folder");
        return false;
    }
    int err = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(archive.c_str(), ZIP_RDONLY, &err));
    if (!zip) {
        refuse(archive, "cannot open the archive");
        return false;
    }
    const unzip::CheckResult check = unzip::checkArchive(zip.get(), g_sizeCap);
    if (!check.ok()) {
        refuse(archive, check.error);
        return false;
    }

    std::error_code ec;
    fs::path target = fs::absolute(fs::path(folder), ec).lexically_normal();
    // A trailing slash leaves an empty file name: "/x/y/" becomes "/x/y". The root folder stays
    // the root and is refused below.
    if (target.filename().empty()) {
        target = target.parent_path();
    }
    if (ec || target.empty() || target == target.root_path()) {
        refuse(archive, "bad target folder");
        return false;
    }
    // The staging folder lives inside the target, so that nothing is written outside the folder the
    // caller named and the entries move into place by renaming. A target made here and left empty by a
    // failure is removed again.
    const bool targetExisted = fs::is_directory(target, ec);
    // Must be declared before the staging guard. Destructors run in reverse order, so the staging
    // folder is gone by the time this guard tests whether the target is empty.
    TargetGuard madeTarget;
    if (!targetExisted) {
        fs::create_directories(target, ec);
        madeTarget.path = target;
    }
    if (!fs::is_directory(target, ec)) {
        refuse(archive, "cannot make the target folder");
        return false;
    }
    StagingGuard staging{files::siblingTempName(target / std::string(unzip::kStagingPrefix), "run")};
    if (!fs::create_directory(staging.path, ec)) {
        // create_directory also gives false when the name already exists. Clearing the path keeps
        // the guard from deleting a folder this run did not make.
        staging.path.clear();
        refuse(archive, "cannot make the staging folder");
        return false;
    }

    std::string why;
    for (const auto& entry : check.entries) {
        if (!extractEntry(zip.get(), entry, staging.path, why)) {
            refuse(archive, why);
            return false;
        }
    }
    if (!checkDestinations(check.entries, target, why)) {
        refuse(archive, why);
        return false;
    }
    // From here on the target is kept, even if the move fails.
    madeTarget.path.clear();
    const bool moved = moveInto(check.entries, staging.path, target, why);
    // Called whether or not the move succeeded, since some files may have changed either way.
    engine::FileUtils::getInstance().filesChanged();
    if (!moved) {
        refuse(archive, why + " (the folder is partly updated)");
        return false;
    }
    return true;
}

// A running unpack's staging folder carries the same prefix, so call this only while nothing is
// being unpacked below the folder. A folder that cannot be opened ends the search at once.
void clearStaleStaging(const std::string& folder) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    std::vector<fs::path> stale;
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(unzip::kStagingPrefix, 0) == 0 && it->is_directory(ec) && !it->is_symlink(ec)) {
            // Matches are collected first and removed after the walk, because deleting folders
            // under a live iterator is not dependable. Their contents are not searched, as they go
            // with the folder.
            stale.push_back(it->path());
            it.disable_recursion_pending();
        }
    }
    for (const auto& path : stale) {
        engine::log(engine::LogLevel::Info, "unzip: removing the staging folder an earlier run left: " +
                                                path.filename().string());
        fs::remove_all(path, ec);
    }
}

// The callback gets 1 for success and 0 for failure. It is run through Completions and not on the
// worker thread, and an empty one is allowed.
void unZipAsync(const std::string& archive, const std::string& folder, std::function<void(int result)> fn) {
    engine::runInBackground([archive, folder, fn = std::move(fn)] {
        const int result = unzipArchive(archive, folder) ? 1 : 0;
        engine::Completions::instance().post([fn, result] {
            if (fn) {
                engine::guarded("unzip callback", [&] { fn(result); });
            }
        });
    });
}

} // namespace native

/*
 * Finds files by name along an ordered list of folders, and reads, lists, writes, renames and
 * removes them. Relative names are looked up in resolve(), which copies the folder list under the
 * mutex and then probes the disk without holding it. Writes of text, bytes and property lists end
 * in writeBytes(), which fills a temporary file beside the target and renames it into place.
 * Changes to the search paths, the resource root or files raise the lookup generation through
 * filesChanged(), so callers that remember answers can tell when to ask again.
 */
#include "engine/FileUtils.h"

#include "engine/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace engine {
namespace {

// An empty path becomes "/", so callers for whom empty means "not found" must test for that first.
std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path.push_back('/');
    }
    return path;
}

// Stops at one character, so "/" stays the root while "a//" becomes "a".
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool isAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

std::string defaultWritablePath() {
    // Only an absolute value is taken; the test for a leading "/" also turns down a variable that
    // is set but empty.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
        return withSlash(data) + "morvandel/";
    }
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return withSlash(home) + ".local/share/morvandel/";
    }
    return "/tmp/morvandel/";
}

std::string currentFolder() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    // The working folder may have been deleted or be unreadable; "/" keeps the result an absolute
    // path ending with a slash.
    return ec ? std::string("/") : withSlash(cwd.string());
}

// A single write() may take only part of the data. If it takes 4 of 10 bytes, data moves on by 4
// and the next round offers the other 6. A call interrupted by a signal before writing anything is
// repeated.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A rename is recorded in the folder, so the folder needs its own fsync to keep the new entry
// through a power loss. Failure is ignored, as the file is already in place by then.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Out is a std::string or a byte vector; assign() serves both. If the file cannot be opened, out
// is left untouched.
template <class Out>
bool readWhole(const std::string& path, Out& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // Stream buffer iterators take the raw bytes, so whitespace, line ends and NUL bytes are all
    // kept.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

FileUtils& FileUtils::getInstance() {
    static FileUtils instance;
    return instance;
}

FileUtils::FileUtils() {
    reset();
}

// The mutex is not recursive, so only helpers that don't lock may be called here. The rename hook
// is dropped as well. The generation is raised, not set back to zero, so an answer remembered
// before the reset cannot look current.
void FileUtils::reset() {
    std::lock_guard lock(mutex_);
    resourceRoot_ = currentFolder();
    writablePath_ = defaultWritablePath();
    searchPaths_.clear();
    beforeRename_ = nullptr;
    missingNotice_ = true;
    filesChanged();
}

void FileUtils::setResourceRoot(const std::string& path) {
    std::lock_guard lock(mutex_);
    // A relative path is joined to the working folder of this moment, so a later chdir does not
    // move the root. Search paths already listed are absolute and keep the old root.
    resourceRoot_ = withSlash(isAbsolute(path) ? path : currentFolder() + path);
    filesChanged();
}

std::string FileUtils::getResourceRoot() const {
    std::lock_guard lock(mutex_);
    return resourceRoot_;
}

// The generation stays as it is, because lookups do not consult the writable path.
void FileUtils::setWritablePath(const std::string& path) {
    std::lock_guard lock(mutex_);
    writablePath_ = withSlash(isAbsolute(path) ? path : currentFolder() + path);
}

std::string FileUtils::getWritablePath() const {
    std::lock_guard lock(mutex_);
    return writablePath_;
}

// The caller must hold mutex_, since resourceRoot_ is read here. With root "/r/", "a" and "a/"
// both become "/r/a/", while "/b" becomes "/b/". The comparison of entries is textual: "a//" or
// "./a" counts as a different one.
std::string FileUtils::normalizeLocked(const std::string& path) const {
    return withSlash(isAbsolute(path) ? path : resourceRoot_ + path);
}

std::string FileUtils::normalizeSearchPath(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return normalizeLocked(path);
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard lock(mutex_);
    return searchPaths_;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard lock(mutex_);
    searchPaths_.clear();
    // Repeated entries are kept as given; the first match wins in a lookup, so they change no
    // answer.
    for (const auto& p : paths) {
        searchPaths_.push_back(normalizeLocked(p));
    }
    filesChanged();
}

void FileUtils::addSearchPath(const std::string& path) {
    std::lock_guard lock(mutex_);
    std::string entry = normalizeLocked(path);
    if (std::find(searchPaths_.begin(), searchPaths_.end(), entry) == searchPaths_.end()) {
        searchPaths_.push_back(std::move(entry));
    }
    filesChanged();
}

void FileUtils::insertSearchPathFront(const std::string& path) {
    std::lock_guard lock(mutex_);
    std::string entry = normalizeLocked(path);
    // The old entry goes first; erasing after the insert would remove the new one too.
    std::erase(searchPaths_, entry);
    searchPaths_.insert(searchPaths_.begin(), std::move(entry));
    filesChanged();
}

void FileUtils::removeSearchPath(const std::string& path) {
    std::lock_guard lock(mutex_);
    std::erase(searchPaths_, normalizeLocked(path));
    filesChanged();
}

// Returns the first match as folder plus name, or "" if there is none. With "/p/" listed and root
// "/r/", "a" is tried as "/p/a" and then "/r/a".
std::string FileUtils::resolve(const std::string& name, bool wantDirectory) const {
    // An empty name would otherwise match the first existing search folder itself when a directory
    // is wanted.
    if (name.empty()) {
        return {};
    }
    auto fits = [wantDirectory](const std::string& candidate) {
        std::error_code ec;
        // status() follows links, so a link counts as what it points to and a dangling one as
        // missing.
        const fs::file_status status = fs::status(candidate, ec);
        if (ec || !fs::exists(status)) {
            return false;
        }
        // A file lookup accepts whatever exists and is not a directory, so a pipe or device passes
        // too.
        return wantDirectory == fs::is_directory(status);
    };
    if (isAbsolute(name)) {
        return fits(name) ? name : std::string();
    }
    std::vector<std::string> order;
    {
        // The copy lets the slow disk checks run unlocked, and gives this lookup one consistent
        // list even if another thread changes it meanwhile.
        std::lock_guard lock(mutex_);
        order = searchPaths_;
        if (std::find(order.begin(), order.end(), resourceRoot_) == order.end()) {
            order.push_back(resourceRoot_);
        }
    }
    for (const auto& folder : order) {
        std::string candidate = folder + name;
        if (fits(candidate)) {
            return candidate;
        }
    }
    return {};
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (isAbsolute(name)) {
        return name;
    }
    std::string found = resolve(name, false);
    if (found.empty() && missingNotice_) {
        log(LogLevel::Warn, "file not found: \"" + name + "\"");
    }
    return found;
}

std::string FileUtils::fullPathForDirectory(const std::string& name) const {
    std::string found = resolve(withoutTrailingSlashes(name), true);
    // The empty case must be kept apart, as withSlash("") would turn "not found" into "/".
    return found.empty() ? found : withSlash(found);
}

std::string FileUtils::findFile(const std::string& name) const {
    return resolve(name, false);
}

bool FileUtils::isFileExist(const std::string& name) const {
    return !resolve(name, false).empty();
}

bool FileUtils::isDirectoryExist(const std::string& name) const {
    return !resolve(withoutTrailingSlashes(name), true).empty();
}

bool FileUtils::createDirectory(const std::string& path) const {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories() returns false for a folder that was already there, so the outcome is
    // judged by looking at the disk.
    return fs::is_directory(path, ec);
}

bool FileUtils::removeFile(const std::string& path) const {
    std::error_code ec;
    // The link itself is examined, not its target: a link to a folder can be removed here, and so
    // can a dangling one.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status) || fs::is_directory(status)) {
        return false;
    }
    const bool removed = fs::remove(path, ec) && !ec;
    filesChanged();
    return removed;
}

bool FileUtils::removeDirectory(const std::string& path) const {
    // With a trailing slash the system would follow a link to its target, and the link would pass
    // for a folder.
    const std::string folder = withoutTrailingSlashes(path);
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(fs::symlink_status(folder, ec))) {
        return false;
    }
    // remove_all removes symbolic links themselves and never descends through them.
    fs::remove_all(folder, ec);
    filesChanged();
    if (ec) {
        log(LogLevel::Warn, "could not remove folder \"" + folder + "\": " + ec.message());
        return false;
    }
    return true;
}

// An existing target file is replaced. The rename fails if the two paths lie on different file
// systems.
bool FileUtils::renameFile(const std::string& oldPath, const std::string& newPath) const {
    std::error_code ec;
    fs::rename(oldPath, newPath, ec);
    filesChanged();
    return !ec;
}

bool FileUtils::renameFile(const std::string& folder, const std::string& oldName,
                           const std::string& newName) const {
    const std::string base = withSlash(folder);
    return renameFile(base + oldName, base + newName);
}

int64_t FileUtils::getFileSize(const std::string& name) const {
    const std::string path = resolve(name, false);
    if (path.empty()) {
        return -1;
    }
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

std::vector<std::string> FileUtils::listFiles(const std::string& folder) const {
    std::vector<std::string> names;
    std::error_code ec;
    // The folder is taken as given, not sought through the search paths. A folder that cannot be
    // opened yields an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (it->is_directory(ec)) {
            entry.push_back('/');
        }
        names.push_back(std::move(entry));
    }
    // The slash is already part of the name when sorting, so "a.txt" comes before the folder "a/",
    // as "." sorts below "/".
    std::sort(names.begin(), names.end());
    return names;
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    std::string text;
    const std::string path = fullPathForFilename(name);
    if (path.empty() || !readWhole(path, text)) {
        return {};
    }
    return text;
}

FileUtils::Data FileUtils::getDataFromFile(const std::string& name) const {
    Data data;
    const std::string path = fullPathForFilename(name);
    if (path.empty() || !readWhole(path, data)) {
        return {};
    }
    return data;
}

bool FileUtils::writeStringToFile(std::string_view text, const std::string& fullPath) const {
    return writeBytes(text.data(), text.size(), fullPath);
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) const {
    return writeBytes(reinterpret_cast<const char*>(data.data()), data.size(), fullPath);
}

void FileUtils::setBeforeRenameHook(BeforeRenameHook hook) {
    std::lock_guard lock(mutex_);
    beforeRename_ = std::move(hook);
}

bool FileUtils::writeBytes(const char* data, size_t size, const std::string& fullPath) const {
    const auto slash = fullPath.find_last_of('/');
    // The path must end in a file name, so "dir/" is refused.
    if (fullPath.empty() || slash == fullPath.size() - 1) {
        return false;
    }
    // "/d/a.txt" splits into "/d/" and "a.txt"; a bare "a.txt" gets "./".
    const std::string folder = slash == std::string::npos ? std::string("./") : fullPath.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? fullPath : fullPath.substr(slash + 1);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return false;
    }

    // The temporary file sits in the target's own folder because rename() replaces atomically only
    // within one file system. mkostemp() overwrites the six X's in place, so temp holds the real
    // name afterwards.
    std::string temp = folder + "." + base + ".tmp.XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        log(LogLevel::Warn,
            "could not create a temporary file in \"" + folder + "\": " + std::strerror(errno));
        return false;
    }
    ::fchmod(fd, 0644);
    // The content must reach the disk before the rename; otherwise a crash could leave the new
    // name on an incomplete file.
    bool ok = writeAll(fd, data, size) && ::fsync(fd) == 0;
    // close() stands first so that it runs even when writing failed, and the descriptor is not
    // leaked.
    ok = (::close(fd) == 0) && ok;

    // The hook is called from a copy with the mutex released, so it may itself call methods that
    // lock.
    BeforeRenameHook hook;
    {
        std::lock_guard lock(mutex_);
        hook = beforeRename_;
    }
    if (ok && hook) {
        ok = hook(temp, fullPath);
    }
    if (ok && ::rename(temp.c_str(), fullPath.c_str()) != 0) {
        log(LogLevel::Warn, "could not write \"" + fullPath + "\": " + std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Raised only once the new content is in place, so a lookup made after seeing the new
    // generation finds it.
    filesChanged();
    syncFolder(folder);
    return true;
}

PlistDict FileUtils::readPlist(const std::string& name) const {
    const std::string path = fullPathForFilename(name);
    if (path.empty()) {
        return {};
    }
    std::string text;
    std::error_code ec;
    // An absolute name arrives here without having been checked, so folders and pipes are turned
    // away before the read.
    if (!fs::is_regular_file(path, ec) || !readWhole(path, text)) {
        return {};
    }
    std::string error;
    auto dict = plistFromXml(text, &error);
    if (!dict) {
        log(LogLevel::Warn, "malformed property list \"" + path + "\": " + error);
        return {};
    }
    return std::move(*dict);
}

bool FileUtils::writePlist(const PlistDict& dict, const std::string& fullPath) const {
    return writeStringToFile(plistToXml(dict), fullPath);
}

bool FileUtils::isSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/') {
        return false;
    }
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) {
        return false;
    }
    // "C:x" is refused, while "ab:c" passes because its colon is not the second character.
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        return false;
    }
    size_t start = 0;
    // Whole components are compared, so "a..b" passes. For "a/.." the parts are "a" and then "..",
    // which is refused. The <= lets the empty part after a final slash be handled as well: "a/"
    // ends with start at 2, equal to the size.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace engine

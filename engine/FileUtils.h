#pragma once

#include "engine/PlistValue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Files of the program: the read-only resource root (the installed resource trees), the writable
// folder, and an ordered list of search paths through which relative names are found.
//
// Search paths are kept as absolute folder paths ending with "/": a relative entry is taken to lie
// under the resource root. The resource root itself is searched after the listed entries (unless it is
// listed). Lookups here are not cached: a file written or deleted is seen by the next lookup. Callers
// that remember lookups (resolveMediaPath) forget them when lookupGeneration() changes.
//
// Thread-safe: background loaders may resolve names while the main thread changes the list.
class FileUtils {
public:
    using Data = std::vector<uint8_t>;

    static FileUtils& getInstance();
    // Back to the start state: resource root = the working folder, writable path = the user's data
    // folder for this program, no search paths, the missing-file notice on.
    void reset();

    void setResourceRoot(const std::string& path);
    std::string getResourceRoot() const;
    void setWritablePath(const std::string& path);
    std::string getWritablePath() const;

    std::vector<std::string> getSearchPaths() const;
    void setSearchPaths(const std::vector<std::string>& paths);
    // Appends the entry unless an equal one is already listed.
    void addSearchPath(const std::string& path);
    // Puts the entry first; an equal entry further down is moved, not repeated.
    void insertSearchPathFront(const std::string& path);
    // Drops every entry equal to the path.
    void removeSearchPath(const std::string& path);
    // The form in which an entry is listed (absolute, ending with "/").
    std::string normalizeSearchPath(const std::string& path) const;

    // While on (the default), a name that no search path holds is written to the log.
    void setMissingFileNotice(bool on) { missingNotice_ = on; }
    bool missingFileNotice() const { return missingNotice_; }

    // An absolute name as it stands; else the first search path holding a file of that name, else "".
    std::string fullPathForFilename(const std::string& name) const;
    // The file a name stands for (an absolute name only when it is a file), "" when there is none;
    // writes nothing to the log.
    std::string findFile(const std::string& name) const;

    // Changes whenever a lookup may give another answer: the search paths or the resource root changed,
    // or the program wrote, renamed or removed a file, through this class or elsewhere (writers outside
    // it call filesChanged()). Thread-safe.
    uint64_t lookupGeneration() const { return lookupGeneration_.load(std::memory_order_acquire); }
    void filesChanged() const { lookupGeneration_.fetch_add(1, std::memory_order_acq_rel); }
    // The same for folders (a trailing "/" on the result).
    std::string fullPathForDirectory(const std::string& name) const;

    bool isFileExist(const std::string& name) const;
    bool isDirectoryExist(const std::string& name) const;
    // Creates the folder and its parents; true when it exists afterwards.
    bool createDirectory(const std::string& path) const;
    bool removeFile(const std::string& path) const;
    // Removes the folder with everything below it; links inside are removed, never followed. A path
    // that is itself a link is not a folder here and gives false.
    bool removeDirectory(const std::string& path) const;
    bool renameFile(const std::string& oldPath, const std::string& newPath) const;
    bool renameFile(const std::string& folder, const std::string& oldName, const std::string& newName) const;
    // Size in bytes, -1 when there is no such file.
    int64_t getFileSize(const std::string& name) const;
    // Names in a folder, sorted; sub-folders carry a trailing "/".
    std::vector<std::string> listFiles(const std::string& folder) const;

    // Whole-file reads through the search paths; empty when missing or unreadable.
    std::string getStringFromFile(const std::string& name) const;
    Data getDataFromFile(const std::string& name) const;

    // Atomic writes: the content goes to a temporary file in the same folder, is synced, then renamed
    // over the target, so the target holds either the old or the whole new content. False when the
    // folder is missing or any step fails (the temporary file is then removed).
    bool writeStringToFile(std::string_view text, const std::string& fullPath) const;
    bool writeDataToFile(const Data& data, const std::string& fullPath) const;

    // Property lists. A relative name is found through the search paths. A missing or malformed file
    // reads as an empty dictionary (a malformed one with a log line).
    PlistDict readPlist(const std::string& name) const;
    bool writePlist(const PlistDict& dict, const std::string& fullPath) const;

    // Whether a path that came from outside (a server, an archive) may be used below a folder of ours:
    // not empty, not absolute, no drive letter, no backslash, no NUL, no ".." component.
    static bool isSafeRelativePath(std::string_view path);

    // Test seam: called after the temporary file is written and synced, just before the rename;
    // returning false makes the write fail at that point, as a crash there would.
    using BeforeRenameHook = std::function<bool(const std::string& tempPath, const std::string& target)>;
    void setBeforeRenameHook(BeforeRenameHook hook);

private:
    FileUtils();
    std::string normalizeLocked(const std::string& path) const;
    std::string resolve(const std::string& name, bool wantDirectory) const;
    bool writeBytes(const char* data, size_t size, const std::string& fullPath) const;

    mutable std::mutex mutex_;
    std::string resourceRoot_;
    std::string writablePath_;
    std::vector<std::string> searchPaths_;
    BeforeRenameHook beforeRename_;
    std::atomic<bool> missingNotice_{true};
    mutable std::atomic<uint64_t> lookupGeneration_{0};
};

} // namespace engine

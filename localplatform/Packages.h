#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace localplatform {

class Store;

// One served package tree. Its files sit in the mirror at servedBase + treePrefix; each manifest entry's
// path is treePrefix plus the file's folder, and its archive (if any) holds the tree under treePrefix,
// so that unpacking it into the client's folder for the package gives the same layout:
//   base    tree base/res/    manifest base/res/filemd5List.json        no archive
//   client  tree client/res/  manifest client/res/filemd5List.json      archive client.zip
//   201     tree 201/res/     manifest download/201/res/filemd5List.json archive download/201.zip
struct PackageSpec {
    std::string name;             // "base", "client" or a game kind id
    std::filesystem::path source; // the project folder it is built from; a missing folder is an empty tree
    std::string treePrefix;
    std::string servedBase;     // "" or "download/"
    std::string archive;        // served path of its archive, "" for none
    int64_t initialVersion = 1; // the version before anything was published

    static PackageSpec base(const std::filesystem::path& projectRoot, int64_t version);
    static PackageSpec client(const std::filesystem::path& projectRoot, int64_t version);
    static PackageSpec game(const std::filesystem::path& projectRoot, const std::string& kind,
                            int64_t version);
};

// A change to a package's tree: a path relative to the tree (e.g. "plaza/bg.png"); no content deletes.
struct FileChange {
    std::string path;
    std::optional<std::string> content;
};

// Builds and publishes the served package trees: the files, one manifest "filemd5List.json" per tree and
// the archives. Versions are kept in the store, so they only ever grow across restarts. Thread-safe:
// readers never see a half-published package.
class Publisher {
public:
    static constexpr const char* kManifestName = "filemd5List.json";

    Publisher(Store& store, std::filesystem::path servedRoot, std::vector<PackageSpec> packages);

    // Builds every tree from its source folder. A package whose files differ from what was served
    // before (a restart after the project's files changed) gets a new version.
    void buildAll();
    void rebuild(const std::string& package);

    // Applies the changes, rebuilds the manifest and the archive, and (by default) bumps the version.
    // Gives the package's version. Throws std::invalid_argument for an unknown package or unsafe path.
    int64_t publish(const std::string& package, const std::vector<FileChange>& changes,
                    bool bumpVersion = true);

    int64_t version(const std::string& package) const;
    int64_t bumpVersion(const std::string& package);
    void setVersion(const std::string& package, int64_t version);

    std::vector<std::string> packageNames() const;
    const PackageSpec& spec(const std::string& package) const;
    // Served path of a package's manifest, e.g. "download/201/res/filemd5List.json".
    std::string manifestPath(const std::string& package) const;
    std::string manifestText(const std::string& package) const;

    // A served file by its path below the mirror; nothing for a path that is unsafe or not served.
    std::optional<std::string> read(const std::string& servedPath) const;

    // For fault injection: the archive at that served path rebuilt with one more entry that climbs out
    // of the folder it is unpacked into.
    std::optional<std::string> hostileArchive(const std::string& servedPath) const;

    const std::filesystem::path& servedRoot() const { return root_; }

private:
    const PackageSpec& specLocked(const std::string& package) const;
    std::filesystem::path treeDir(const PackageSpec& spec) const;
    std::string writeManifestAndArchive(const PackageSpec& spec); // gives the manifest text
    std::string buildManifest(const PackageSpec& spec) const;
    int64_t bumpLocked(const std::string& package);

    Store& store_;
    std::filesystem::path root_;
    std::vector<PackageSpec> specs_;
    std::map<std::string, int64_t> versions_;
    mutable std::shared_mutex mutex_;
};

// True for a relative path of plain names: no root, drive, backslash, empty, "." or ".." part, and no
// hidden (dot) names.
bool isSafeRelativePath(const std::string& path);

} // namespace localplatform

/*
 * Builds the served tree of each package below one root folder, with a JSON manifest of MD5
 * digests and, where the spec names one, a zip archive. rebuild() copies a tree afresh from its
 * source and publish() changes single files; both hold the lock exclusively and end in
 * writeManifestAndArchive(). Version numbers live in memory and in the Store, and are written to
 * both together. Readers share the lock, and the helpers ending in Locked expect the caller to
 * hold it. The constructor loads only the versions, so the trees need a rebuild() or publish()
 * before there is anything new to read.
 */
#include "localplatform/Packages.h"

#include "engine/Log.h"
#include "localplatform/Md5.h"
#include "localplatform/Store.h"
#include "localplatform/Zip.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace localplatform {
namespace fs = std::filesystem;
namespace {

using nlohmann::json;

std::optional<std::string> readFile(const fs::path& path) {
    std::error_code ec;
    // symlink_status() does not follow a final link, so a symlink is refused here just like a
    // folder or a missing file.
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes to a neighbouring .tmp file and renames it over the target, so the target goes from the
// old content to the new without a half-written state. listTree() skips .tmp names, which keeps a
// leftover out of manifests and archives.
void writeFile(const fs::path& path, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing brings out write errors, such as a full disk or a file that did not open,
        // before the rename replaces the old file.
        if (!out.flush()) {
            throw std::runtime_error("packages: cannot write " + path.string());
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        throw std::runtime_error("packages: cannot write " + path.string() + ": " + ec.message());
    }
}

// Matches a dot at the start of any part, so both ".git/config" and "img/.cache/a.png" count as
// hidden.
bool hasHiddenPart(const fs::path& rel) {
    for (const auto& part : rel) {
        if (part.string().starts_with('.')) {
            return true;
        }
    }
    return false;
}

// Every served file of a tree, relative to it, in the generic form, sorted; the manifest excluded.
std::vector<std::string> listTree(const fs::path& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        return files;
    }
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path rel = fs::relative(it->path(), dir);
        if (hasHiddenPart(rel)) {
            // Skipping the folder's own entry is not enough: without this call the walk would
            // still go down into it.
            if (it->is_directory()) {
                it.disable_recursion_pending();
            }
            continue;
        }
        // is_regular_file() follows links, so a link to a file needs the second test to be left
        // out.
        if (!it->is_regular_file() || it->is_symlink()) {
            continue;
        }
        const std::string name = rel.generic_string();
        if (name == Publisher::kManifestName || name.ends_with(".tmp")) {
            continue;
        }
        files.push_back(name);
    }
    // Directory order is not specified. Sorting gives equal trees equal lists, which the
    // comparison in rebuild() relies on.
    std::sort(files.begin(), files.end());
    return files;
}

// Keeps the slash with the folder: "img/ui/a.png" gives "img/ui/" and "a.png", and a file at the
// top gives an empty folder.
std::pair<std::string, std::string> splitFolder(const std::string& rel) {
    const auto slash = rel.rfind('/');
    if (slash == std::string::npos) {
        return {"", rel};
    }
    return {rel.substr(0, slash + 1), rel.substr(slash + 1)};
}

// Gives JSON null when the manifest is missing, does not parse or has no listdata; rebuild() takes
// null as having nothing to compare with.
json listdataOf(const std::optional<std::string>& manifest) {
    if (!manifest) {
        return nullptr;
    }
    // With exceptions off, bad text yields a discarded value, which fails the is_object() test
    // below.
    json doc = json::parse(*manifest, nullptr, false);
    if (!doc.is_object() || !doc.contains("listdata")) {
        return nullptr;
    }
    return doc["listdata"];
}

// An empty project root gives an empty path, which rebuild() treats as a package without a source.
fs::path sourceOf(const fs::path& projectRoot, const fs::path& rel) {
    return projectRoot.empty() ? fs::path() : projectRoot / rel;
}

} // namespace

// Accepts only plain relative paths with forward slashes: "res/a.png" passes, while "../a",
// "a//b", "/a", "C:a" and ".git/x" do not.
bool isSafeRelativePath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
        path.find(':') != std::string::npos || path.find('\0') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    // The bound includes path.size() so that a trailing slash is caught: for "a/" the second round
    // starts at 2 and finds an empty part.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part(path.data() + start, end - start);
        if (part.empty() || part.front() == '.') {
            return false; // empty, ".", ".." and hidden names
        }
        start = end + 1;
    }
    return true;
}

PackageSpec PackageSpec::base(const fs::path& projectRoot, int64_t version) {
    return {"base", sourceOf(projectRoot, "base/res"), "base/res/", "", "", version};
}

PackageSpec PackageSpec::client(const fs::path& projectRoot, int64_t version) {
    return {"client", sourceOf(projectRoot, "client/res"), "client/res/", "", "client.zip", version};
}

// The "download/" base is part of where the files are served but not of the names in the manifest
// and archive, which start at the kind's own folder.
PackageSpec PackageSpec::game(const fs::path& projectRoot, const std::string& kind, int64_t version) {
    return {kind,
            sourceOf(projectRoot, fs::path("download") / kind / "res"),
            kind + "/res/",
            "download/",
            "download/" + kind + ".zip",
            version};
}

Publisher::Publisher(Store& store, fs::path servedRoot, std::vector<PackageSpec> packages)
    : store_(store)
    , root_(std::move(servedRoot))
    , specs_(std::move(packages)) {
    // A stored version wins over the spec's initial one, so earlier bumps survive a restart; a
    // package seen for the first time has its initial version stored.
    for (const auto& spec : specs_) {
        if (auto stored = store_.packageVersion(spec.name)) {
            versions_[spec.name] = *stored;
        } else {
            versions_[spec.name] = spec.initialVersion;
            store_.setPackageVersion(spec.name, spec.initialVersion);
        }
    }
}

const PackageSpec& Publisher::specLocked(const std::string& package) const {
    for (const auto& spec : specs_) {
        if (spec.name == package) {
            return spec;
        }
    }
    throw std::invalid_argument("no package named " + package);
}

// The reference outlives the lock, which works because specs_ is filled in the constructor and not
// changed afterwards.
const PackageSpec& Publisher::spec(const std::string& package) const {
    std::shared_lock lock(mutex_);
    return specLocked(package);
}

std::vector<std::string> Publisher::packageNames() const {
    std::vector<std::string> names;
    for (const auto& spec : specs_) {
        names.push_back(spec.name);
    }
    return names;
}

fs::path Publisher::treeDir(const PackageSpec& spec) const {
    return root_ / spec.servedBase / spec.treePrefix;
}

// Goes through spec(), which takes the lock itself, so it must not be called while mutex_ is held.
std::string Publisher::manifestPath(const std::string& package) const {
    const auto& s = spec(package);
    return s.servedBase + s.treePrefix + kManifestName;
}

std::string Publisher::manifestText(const std::string& package) const {
    std::shared_lock lock(mutex_);
    const auto& s = specLocked(package);
    return readFile(treeDir(s) / kManifestName).value_or(std::string());
}

std::string Publisher::buildManifest(const PackageSpec& spec) const {
    const fs::path dir = treeDir(spec);
    json list = json::array();
    for (const auto& rel : listTree(dir)) {
        const auto [folder, name] = splitFolder(rel);
        const auto digest = md5::ofFile(dir / rel);
        if (!digest) {
            throw std::runtime_error("packages: cannot read " + (dir / rel).string());
        }
        // For the tree prefix "client/res/", the file "img/a.png" is listed with path
        // "client/res/img/" and name "a.png".
        list.push_back({{"path", spec.treePrefix + folder}, {"name", name}, {"md5", *digest}});
    }
    return json{{"listdata", list}}.dump();
}

// Needs the exclusive lock, as it replaces served files. The manifest comes first because the
// archive carries the same text.
std::string Publisher::writeManifestAndArchive(const PackageSpec& spec) {
    const fs::path dir = treeDir(spec);
    const std::string manifest = buildManifest(spec);
    writeFile(dir / kManifestName, manifest);
    if (!spec.archive.empty()) {
        std::vector<zip::Entry> entries;
        for (const auto& rel : listTree(dir)) {
            entries.push_back({spec.treePrefix + rel, dir / rel, std::nullopt});
        }
        // listTree() leaves the manifest out, so it is added here from memory.
        entries.push_back({spec.treePrefix + kManifestName, {}, manifest});
        std::string error;
        if (!zip::write(root_ / spec.archive, entries, &error)) {
            throw std::runtime_error("packages: " + error);
        }
    }
    return manifest;
}

int64_t Publisher::bumpLocked(const std::string& package) {
    const int64_t next = versions_.at(package) + 1;
    // The Store is written first: if that throws, the number in memory stays as it was.
    store_.setPackageVersion(package, next);
    versions_[package] = next;
    return next;
}

// Takes no lock of its own, since rebuild() locks for each package and the mutex is not recursive.
void Publisher::buildAll() {
    for (const auto& spec : specs_) {
        rebuild(spec.name);
    }
}

void Publisher::rebuild(const std::string& package) {
    std::unique_lock lock(mutex_);
    const auto& spec = specLocked(package);
    const fs::path dir = treeDir(spec);
    // The old list has to be read before the tree is removed, because the manifest lies inside it.
    const json before = listdataOf(readFile(dir / kManifestName));

    std::error_code ec;
    // Starting from an empty folder drops files that have left the source, and also those that
    // publish() had added.
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    if (ec) {
        throw std::runtime_error("packages: cannot create " + dir.string() + ": " + ec.message());
    }
    if (!spec.source.empty() && fs::is_directory(spec.source, ec)) {
        for (const auto& rel : listTree(spec.source)) {
            fs::create_directories((dir / rel).parent_path(), ec);
            fs::copy_file(spec.source / rel, dir / rel, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                throw std::runtime_error("packages: cannot copy " + (spec.source / rel).string());
            }
        }
    } else {
        engine::log(engine::LogLevel::Info,
                    "package " + spec.name + " has no source folder: serving an empty tree");
    }
    const json after = listdataOf(writeManifestAndArchive(spec));
    // A first build has no earlier list and keeps its version, as does a rebuild with the same
    // paths, names and digests. Any difference raises the version by one, say from 3 to 4.
    if (!before.is_null() && before != after) {
        const int64_t v = bumpLocked(spec.name);
        engine::log(engine::LogLevel::Info,
                    "package " + spec.name + " changed: version " + std::to_string(v));
    }
}

int64_t Publisher::publish(const std::string& package, const std::vector<FileChange>& changes, bool bump) {
    std::unique_lock lock(mutex_);
    const auto& spec = specLocked(package);
    // All paths are checked before the first write, so one bad path leaves the tree untouched. The
    // manifest's name is refused because that file is generated below.
    for (const auto& change : changes) {
        if (!isSafeRelativePath(change.path) || change.path == kManifestName) {
            throw std::invalid_argument("unsafe package path " + change.path);
        }
    }
    const fs::path dir = treeDir(spec);
    for (const auto& change : changes) {
        // A change without content deletes the file; deleting one that does not exist is no error.
        if (change.content) {
            writeFile(dir / change.path, *change.content);
        } else {
            std::error_code ec;
            fs::remove(dir / change.path, ec);
        }
    }
    writeManifestAndArchive(spec);
    // Without a bump the files and manifest still change, but the old version number is returned.
    return bump ? bumpLocked(spec.name) : versions_.at(spec.name);
}

int64_t Publisher::version(const std::string& package) const {
    std::shared_lock lock(mutex_);
    // Called for its throw: an unknown name gives std::invalid_argument with the name in it, not
    // the std::out_of_range of at().
    specLocked(package);
    return versions_.at(package);
}

int64_t Publisher::bumpVersion(const std::string& package) {
    std::unique_lock lock(mutex_);
    specLocked(package);
    return bumpLocked(package);
}

void Publisher::setVersion(const std::string& package, int64_t version) {
    std::unique_lock lock(mutex_);
    specLocked(package);
    store_.setPackageVersion(package, version);
    versions_[package] = version;
}

std::optional<std::string> Publisher::read(const std::string& servedPath) const {
    // Hidden names fail this check as well, so the .scratch folder below the root cannot be read
    // through here.
    if (!isSafeRelativePath(servedPath)) {
        return std::nullopt;
    }
    std::shared_lock lock(mutex_);
    return readFile(root_ / servedPath);
}

// Builds the package's usual archive plus one entry whose name climbs out of the target folder,
// for the Hostile file fault. Gives nothing when the path is not the archive of a package; the
// real archive is not touched.
std::optional<std::string> Publisher::hostileArchive(const std::string& servedPath) const {
    static std::atomic<int> counter{0};
    std::shared_lock lock(mutex_);
    for (const auto& spec : specs_) {
        if (spec.archive.empty() || spec.archive != servedPath) {
            continue;
        }
        const fs::path dir = treeDir(spec);
        std::vector<zip::Entry> entries;
        for (const auto& rel : listTree(dir)) {
            entries.push_back({spec.treePrefix + rel, dir / rel, std::nullopt});
        }
        entries.push_back({spec.treePrefix + kManifestName, dir / kManifestName, std::nullopt});
        entries.push_back({"../escaped-from-archive.txt", {}, std::string("outside the target folder\n")});
        // Callers share the lock and may run at the same time, so the counter gives each one a
        // scratch file of its own.
        const fs::path tmp = root_ / ".scratch" / ("hostile-" + std::to_string(counter++) + ".zip");
        std::string error;
        if (!zip::write(tmp, entries, &error)) {
            engine::log(engine::LogLevel::Error, "packages: " + error);
            return std::nullopt;
        }
        // The bytes are taken into memory first, so the scratch file can go before they are
        // returned.
        auto bytes = readFile(tmp);
        std::error_code ec;
        fs::remove(tmp, ec);
        return bytes;
    }
    return std::nullopt;
}

} // namespace localplatform

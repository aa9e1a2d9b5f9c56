#include "base/app/controllers/HallUpdate.h"

#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "engine/Actions.h"
#include "engine/FileUtils.h"
#include "native/Digest.h"
#include "native/Download.h"
#include "native/Platform.h"
#include "native/SafePath.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

namespace base {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kDamaged = "The download information is damaged!";

// The suffix a fetched file carries until its digest has been checked.
constexpr const char* kUnverifiedSuffix = ".unverified";

// The text of a member, or nothing when it is absent or no text.
std::optional<std::string> textOf(const json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

// How a manifest's `listdata` decodes: its entries that carry a path, and whether every element was a
// whole entry. An element that is no object, or an object whose path, name or digest is there but no
// text (or whose name or digest is missing), does not decode; an object without `path` is skipped.
struct DecodedList {
    std::vector<UpdateFileEntry> entries;
    bool whole = true;
};

DecodedList entriesOf(const json& listdata) {
    DecodedList out;
    for (const auto& item : listdata) {
        if (!item.is_object()) {
            out.whole = false;
            continue;
        }
        if (!item.contains("path")) {
            continue;
        }
        auto path = textOf(item, "path");
        auto name = textOf(item, "name");
        auto md5 = textOf(item, "md5");
        if (!path || !name || !md5) {
            out.whole = false;
            continue;
        }
        out.entries.push_back({std::move(*path), std::move(*name), std::move(*md5)});
    }
    return out;
}

// The `listdata` of a manifest; nothing when it does not decode or has no `listdata` list.
std::optional<DecodedList> decodeManifest(const json* table) {
    if (!table || !table->is_object()) {
        return std::nullopt;
    }
    const auto it = table->find("listdata");
    if (it == table->end() || !it->is_array()) {
        return std::nullopt;
    }
    return entriesOf(*it);
}

// A manifest path is "" or a safe relative folder ending in "/"; a name is a safe relative path.
bool safeNames(const UpdateFileEntry& entry) {
    if (!entry.path.empty()) {
        if (entry.path.back() != '/' ||
            !native::isSafeRelativePath(entry.path.substr(0, entry.path.size() - 1))) {
            return false;
        }
    }
    return !entry.name.empty() && native::isSafeRelativePath(entry.name);
}

bool sameDigest(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool within(const fs::path& inner, const fs::path& outer) {
    const auto rel = inner.lexically_normal().lexically_relative(outer.lexically_normal());
    return !rel.empty() && *rel.begin() != ".." && rel.native() != ".";
}

} // namespace

namespace {
std::atomic<uint64_t> g_fileSizeCap{uint64_t{64} << 20};
} // namespace

void ManifestUpdater::setFileSizeCap(uint64_t bytes) {
    g_fileSizeCap = bytes;
}

uint64_t ManifestUpdater::fileSizeCap() {
    return g_fileSizeCap;
}

ManifestUpdater::ManifestUpdater(Copy copy, std::string newfileurl, std::string savepath, std::string curfile,
                                 std::string downUrl)
    : copy_(std::move(copy))
    , _newfileurl(std::move(newfileurl))
    , _savepath(std::move(savepath))
    , _curfile(std::move(curfile))
    , _downUrl(std::move(downUrl)) {}

ManifestUpdater::~ManifestUpdater() = default;

std::string ManifestUpdater::getUpdateFileName() const {
    if (_downIndex < 1 || _downIndex > static_cast<int>(_downList.size())) {
        return "";
    }
    return _downList[static_cast<size_t>(_downIndex - 1)].name;
}

// The folder a file of that manifest path is saved in, normalised ("download/201/../201/res/" is
// "download/201/res/").
std::string ManifestUpdater::folderOf(const std::string& path) const {
    std::string folder = fs::path(_savepath + copy_.saveRelative + path).lexically_normal().string();
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// The package folder: the folder holding the "res/" folder of the local manifest (writable + "base/",
// writable + "client/", writable + "download/201/").
std::string ManifestUpdater::packageFolder() const {
    return fs::path(_curfile).parent_path().parent_path().string();
}

bool ManifestUpdater::entryInside(const UpdateFileEntry& entry) const {
    return safeNames(entry) && within(fs::path(folderOf(entry.path) + entry.name), packageFolder());
}

bool ManifestUpdater::listenerAlive() const {
    return !_listener.expired();
}

void ManifestUpdater::start(std::weak_ptr<engine::Node> listener, Sink sink) {
    _listener = std::move(listener);
    sink_ = std::move(sink);
    _downList.clear();
    _downIndex = 1;
    inFlight_.clear();
    nextFetch_ = 0;
    started_ = true;
    ended_ = false;

    if (!native::createDirectory(_savepath)) {
        fail(copy_.folderFailMessage);
        return;
    }

    auto self = shared_from_this();
    onHttpJsionTable(_newfileurl, "GET", "", [self](const json* table, const std::string* text) {
        const auto server = decodeManifest(table);
        if (server && !server->whole) {
            // A manifest with elements that are no entries is damaged, not short: read as a shorter
            // list it would delete the files it no longer seems to list.
            self->damaged("the server's manifest has entries that do not decode");
            return;
        }
        self->onServerManifest(text, server.has_value(),
                               server ? server->entries : std::vector<UpdateFileEntry>{});
    });
}

void ManifestUpdater::onServerManifest(const std::string* text, bool decoded,
                                       const std::vector<UpdateFileEntry>& server) {
    if (!listenerAlive()) {
        print{"manifest update stopped: its listener is gone"};
        return;
    }
    _response = text ? *text : "";
    if (!decoded) {
        fail("Failed to get server list!");
        return;
    }

    // Nothing is deleted or fetched unless every entry of the server's manifest is safe.
    for (const auto& entry : server) {
        if (!entryInside(entry)) {
            print{"manifest entry refused, it leaves its package folder:", entry.path + entry.name};
            fail(kDamaged);
            return;
        }
    }

    // The local manifest: missing, empty, undecodable or without `listdata` counts as empty.
    std::vector<UpdateFileEntry> local;
    const std::string localText = engine::FileUtils::getInstance().getStringFromFile(_curfile);
    if (!localText.empty()) {
        const json parsed = json::parse(localText, nullptr, false);
        if (!parsed.is_discarded()) {
            if (auto localList = decodeManifest(&parsed)) {
                local = std::move(localList->entries);
            }
        }
    }

    // A manifest that lists no file at all would empty an installed package: taken for a damaged one.
    if (server.empty() && !local.empty()) {
        damaged("the server's manifest would delete every file of the package");
        return;
    }

    // Files no longer listed by the server go first.
    std::set<std::pair<std::string, std::string>> listed;
    for (const auto& entry : server) {
        listed.emplace(entry.path, entry.name);
    }
    for (const auto& entry : local) {
        if (listed.count({entry.path, entry.name})) {
            continue;
        }
        if (!entryInside(entry)) {
            print{"stale manifest entry left alone, it leaves its package folder:", entry.path + entry.name};
            continue;
        }
        std::error_code ec;
        fs::remove(folderOf(entry.path) + entry.name, ec);
        engine::FileUtils::getInstance().filesChanged();
    }

    // New files and files whose digest text changed, in manifest order.
    for (const auto& entry : server) {
        const auto known = std::find_if(local.begin(), local.end(), [&](const UpdateFileEntry& l) {
            return l.path == entry.path && l.name == entry.name;
        });
        if (known != local.end() && known->md5 == entry.md5) {
            continue;
        }
        _downList.push_back(entry);
    }

    const int count = static_cast<int>(_downList.size());
    if (sink_.begin) {
        sink_.begin(count);
    }
    if (!listenerAlive()) {
        return;
    }
    if (count > 0) {
        _downIndex = 1;
        UpdateFile();
        return;
    }
    ended_ = true;
    if (finish()) {
        sink_.result(true, "", 0);
    }
}

// Writes the server's manifest as the local one and runs the copy's after-success step. Gives false
// (after reporting the failure) when the manifest cannot be written.
bool ManifestUpdater::finish() {
    auto& files = engine::FileUtils::getInstance();
    native::createDirectory(fs::path(_curfile).parent_path().string());
    if (!files.writeStringToFile(_response, _curfile)) {
        print{"the local manifest cannot be written:", _curfile};
        fail(copy_.folderFailMessage);
        return false;
    }
    if (copy_.afterSuccess) {
        copy_.afterSuccess();
    }
    return listenerAlive();
}

void ManifestUpdater::damaged(const std::string& why) {
    if (!listenerAlive()) {
        print{"manifest update stopped: its listener is gone"};
        return;
    }
    print{"manifest refused:", why};
    fail(kDamaged);
}

void ManifestUpdater::fail(const std::string& message) {
    ended_ = true;
    if (listenerAlive() && sink_.result) {
        sink_.result(false, message, std::nullopt);
    }
}

void ManifestUpdater::schedule(std::function<void()> fn) {
    auto node = _listener.lock();
    if (!node) {
        ended_ = true;
        print{"manifest update stopped: its listener is gone"};
        return;
    }
    auto self = shared_from_this();
    node->runAction(engine::CallFunc::create([self, fn = std::move(fn)] { fn(); }));
}

std::string ManifestUpdater::targetOf(size_t index) const {
    const UpdateFileEntry& entry = _downList[index];
    return folderOf(entry.path) + entry.name;
}

// Starts files in manifest order until kParallel are in flight, or finishes once every file is in place.
void ManifestUpdater::UpdateFile() {
    if (!started_ || _downIndex < 1 || _downList.empty()) {
        fail(kDamaged);
        return;
    }
    if (ended_) {
        return;
    }
    const int total = static_cast<int>(_downList.size());
    if (_downIndex == total + 1) {
        ended_ = true;
        if (finish()) {
            sink_.result(true, "", total);
        }
        return;
    }
    if (_downIndex > total + 1) {
        fail(kDamaged);
        return;
    }
    while (inFlight_.size() < static_cast<size_t>(kParallel) && nextFetch_ < _downList.size()) {
        // A file listed twice waits until the transfer to the same place has ended.
        const std::string target = targetOf(nextFetch_);
        const bool busy = std::any_of(inFlight_.begin(), inFlight_.end(),
                                      [&](const auto& flight) { return targetOf(flight.first) == target; });
        if (busy) {
            break;
        }
        const size_t index = nextFetch_++;
        inFlight_[index] = kRetries;
        fetch(index);
    }
}

void ManifestUpdater::fetch(size_t index) {
    const UpdateFileEntry& entry = _downList[index];
    const std::string url = _downUrl + entry.path + entry.name;
    const std::string folder = folderOf(entry.path);
    if (copy_.logFiles) {
        print{"热更新下载url：" + url};
        print{"热更新下载路径：" + entry.name};
        print{"热更新目标路径：" + folder};
    }

    // The file arrives under a temporary name and is moved into place once its digest is checked.
    const std::string unverified = entry.name + kUnverifiedSuffix;
    std::error_code ec;
    fs::remove(folder + unverified, ec);
    auto self = shared_from_this();
    native::downFileAsync(
        url, unverified, folder,
        [self, index](int code, const native::CallbackValue& value) {
            int sub = 0;
            std::string path;
            if (const auto* n = std::get_if<int64_t>(&value)) {
                sub = static_cast<int>(*n);
            } else if (const auto* s = std::get_if<std::string>(&value)) {
                path = *s;
            }
            self->onDownload(index, code, sub, path);
        },
        fileSizeCap());
}

void ManifestUpdater::onDownload(size_t index, int code, int subCode, const std::string& unverifiedPath) {
    const auto flight = inFlight_.find(index);
    if (flight == inFlight_.end() || index >= _downList.size()) {
        return;
    }
    const UpdateFileEntry& entry = _downList[index];
    const std::string folder = folderOf(entry.path);
    const std::string received =
        unverifiedPath.empty() ? folder + entry.name + kUnverifiedSuffix : unverifiedPath;
    std::error_code ec;
    if (ended_ || !listenerAlive()) {
        // A file still in flight when the update ended is never installed.
        if (code != AppDF::DOWN_PRO_INFO) {
            inFlight_.erase(flight);
            if (code == AppDF::DOWN_COMPELETED) {
                fs::remove(received, ec);
            }
        }
        return;
    }
    const int total = static_cast<int>(_downList.size());

    if (code == AppDF::DOWN_PRO_INFO) {
        // A file's 100 is reported once it is in place, so that each installed file moves the total.
        if (sink_.progress && subCode < 100) {
            sink_.progress(subCode, entry.name, static_cast<double>(_downIndex) / (total + 1) * 100.0);
        }
        return;
    }

    if (code == AppDF::DOWN_COMPELETED) {
        // Checked and moved into place from the listener's action queue, as every later step.
        schedule([this, index, received] { install(index, received); });
        return;
    }

    retryOrFail(index, code, subCode);
}

void ManifestUpdater::install(size_t index, const std::string& received) {
    std::error_code ec;
    const auto flight = inFlight_.find(index);
    if (ended_ || flight == inFlight_.end()) {
        fs::remove(received, ec);
        return;
    }
    const UpdateFileEntry& entry = _downList[index];
    if (!sameDigest(native::MD5File(received), entry.md5)) {
        fs::remove(received, ec);
        print{"downloaded file does not match its manifest digest:", entry.path + entry.name};
        retryOrFail(index, native::kDownFailed, kDigestMismatch);
        return;
    }
    fs::rename(received, folderOf(entry.path) + entry.name, ec);
    engine::FileUtils::getInstance().filesChanged();
    if (ec) {
        fs::remove(received, ec);
        inFlight_.erase(flight);
        fail(copy_.downloadFailMessage(AppDF::DOWN_ERROR_CREATEFILE, 0));
        return;
    }
    inFlight_.erase(flight);
    if (sink_.progress) {
        const int total = static_cast<int>(_downList.size());
        sink_.progress(100, entry.name, static_cast<double>(_downIndex) / (total + 1) * 100.0);
    }
    ++_downIndex;
    UpdateFile();
}

void ManifestUpdater::retryOrFail(size_t index, int code, int subCode) {
    const auto flight = inFlight_.find(index);
    if (flight == inFlight_.end()) {
        return;
    }
    if ((subCode == kRetriedSubCode || subCode == kDigestMismatch) && flight->second > 0) {
        --flight->second;
        schedule([this, index] {
            if (!ended_) {
                fetch(index);
            }
        });
        return;
    }
    inFlight_.erase(flight);
    fail(copy_.downloadFailMessage(code, subCode));
}

ClientUpdate::ClientUpdate(std::string newfileurl, std::string savepath, std::string curfile,
                           std::string downUrl)
    : ManifestUpdater(Copy{"",
                           "Failed to create folder!",
                           [](int code, int sub) {
                               return "download failed main:" + std::to_string(code) +
                                      "sub:" + std::to_string(sub);
                           },
                           true,
                           {}},
                      std::move(newfileurl), std::move(savepath), std::move(curfile), std::move(downUrl)) {}

std::shared_ptr<ClientUpdate> ClientUpdate::create(std::string newfileurl, std::string savepath,
                                                   std::string curfile, std::string downUrl) {
    return std::make_shared<ClientUpdate>(std::move(newfileurl), std::move(savepath), std::move(curfile),
                                          std::move(downUrl));
}

void ClientUpdate::upDateClientWith(std::weak_ptr<engine::Node> node, UpdateListener* listener) {
    Sink sink;
    sink.begin = [listener](int count) {
        return listener->onUpdateBegin(count);
    };
    sink.progress = [listener](double filePercent, const std::string& name, double totalPercent) {
        listener->onUpdateProgress(filePercent, name, totalPercent);
    };
    sink.result = [listener](bool good, const std::string& message, std::optional<int> count) {
        listener->onUpdateResult(good, message, count);
    };
    start(std::move(node), std::move(sink));
}

} // namespace base

#pragma once

#include "engine/Node.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace base {

// What a listener of the launcher's updater offers. The listener is a node: the updater schedules each
// next file as an action of it.
class UpdateListener {
public:
    virtual ~UpdateListener() = default;
    // Optional: called once with the number of files to fetch. Gives false when the listener has no such
    // operation (the base version).
    virtual bool onUpdateBegin(int count) {
        (void)count;
        return false;
    }
    virtual void onUpdateProgress(double filePercent, const std::string& fileName, double totalPercent) = 0;
    // `count` is the number of files fetched (0 when none were needed); absent on failures.
    virtual void onUpdateResult(bool good, const std::string& message, std::optional<int> count) = 0;
};

// One file to fetch: [path, name] of the manifest.
struct UpdateFileEntry {
    std::string path;
    std::string name;
    std::string md5;
};

// The manifest updater: brings one package tree of the writable folder up to the server's manifest
// "filemd5List.json". The launcher's copy (ClientUpdate) and the client package's copy
// (client::HallUpdate) are this one implementation with the points in which they differ as a Copy.
//
// Every entry of the server's manifest is checked before anything is deleted or fetched: its path and
// name must be relative, without "..", drive or backslash, and the file must land inside the package
// folder (the folder holding the "res/" folder of the local manifest); one unsafe entry fails the
// update. So does a manifest with an element that does not decode as an entry, and one that lists no
// file while the local manifest lists some (it would delete the whole package). A fetched file is downloaded under a temporary name and installed only when its MD5 matches
// its manifest entry; a mismatch is a failed download of that file, retried like a time-out. The local
// manifest is written (atomically) only after the last file.
//
// Up to kParallel files are fetched at once, started in manifest order from the listener's action
// queue. Each has its own retries; the progress counts the files installed so far (the total percent
// during the i-th file to be installed is i / (count + 1) x 100); the first failure ends the update, and
// files still in flight then are dropped, never installed.
class ManifestUpdater : public std::enable_shared_from_this<ManifestUpdater> {
public:
    // The sub-code of a failed file whose content did not match its manifest digest.
    static constexpr int kDigestMismatch = 1002;
    static constexpr int kRetries = 3;
    // The largest file of a package the updater takes (default 64 MiB): a mirror that sends more for a
    // file fails that file, so it cannot fill the disk.
    static void setFileSizeCap(uint64_t bytes);
    static uint64_t fileSizeCap();
    // The only sub-code of the native downloader that is retried: a time-out or stalled transfer.
    static constexpr int kRetriedSubCode = 28;
    // Files in flight at once.
    static constexpr int kParallel = 16;

    // How the copies differ.
    struct Copy {
        // Folder of a file: save path + this + the entry's path ("" launcher, "../" game).
        std::string saveRelative;
        std::string folderFailMessage;
        // The failure text of a file that could not be fetched, from the native code and sub-code.
        std::function<std::string(int code, int subCode)> downloadFailMessage;
        // Three log lines per file (address, name, folder).
        bool logFiles = false;
        // Runs after a good update, before the report.
        std::function<void()> afterSuccess;
    };

    // The reports, bound to a listener by the copy.
    struct Sink {
        std::function<bool(int count)> begin;
        std::function<void(double filePercent, const std::string& name, double totalPercent)> progress;
        std::function<void(bool good, const std::string& message, std::optional<int> count)> result;
    };

    ManifestUpdater(Copy copy, std::string newfileurl, std::string savepath, std::string curfile,
                    std::string downUrl);
    virtual ~ManifestUpdater();
    ManifestUpdater(const ManifestUpdater&) = delete;
    ManifestUpdater& operator=(const ManifestUpdater&) = delete;

    // Fetches the next file or finishes; run by the updater itself as an action of the listener.
    void UpdateFile();

    // The files installed so far plus one (1 before the start).
    int getUpdateIndex() const { return _downIndex; }
    // The name of the file at that index in the list, "" when the index is outside the list.
    std::string getUpdateFileName() const;
    int getUpdateCount() const { return static_cast<int>(_downList.size()); }
    const std::vector<UpdateFileEntry>& getUpdateList() const { return _downList; }

    const std::string& newFileUrl() const { return _newfileurl; }
    const std::string& savePath() const { return _savepath; }
    const std::string& localManifest() const { return _curfile; }
    const std::string& downUrl() const { return _downUrl; }

protected:
    // Starts the update; `listener` is the node the next files are scheduled on. The update stops
    // quietly (no more fetches, no reports) once that node is gone.
    void start(std::weak_ptr<engine::Node> listener, Sink sink);

private:
    void onServerManifest(const std::string* text, bool decoded, const std::vector<UpdateFileEntry>& server);
    void fetch(size_t index);
    void onDownload(size_t index, int code, int subCode, const std::string& unverifiedPath);
    void install(size_t index, const std::string& received);
    void retryOrFail(size_t index, int code, int subCode);
    bool finish();
    void fail(const std::string& message);
    // Fails as damaged download information, with the reason in the log.
    void damaged(const std::string& why);
    // Runs fn as the listener's next action.
    void schedule(std::function<void()> fn);
    bool listenerAlive() const;
    std::string targetOf(size_t index) const;
    std::string folderOf(const std::string& path) const;
    std::string packageFolder() const;
    bool entryInside(const UpdateFileEntry& entry) const;

    Copy copy_;
    std::string _newfileurl;
    std::string _savepath;
    std::string _curfile;
    std::string _downUrl;
    std::weak_ptr<engine::Node> _listener;
    Sink sink_;
    std::vector<UpdateFileEntry> _downList;
    int _downIndex = 1;
    // The files in flight by their index in the list, with the retries each has left.
    std::map<size_t, int> inFlight_;
    size_t nextFetch_ = 0;
    std::string _response;
    bool started_ = false;
    bool ended_ = false;
};

// The launcher package's copy: updates the base or the client package for the launcher scene.
class ClientUpdate : public ManifestUpdater {
public:
    // (server manifest address, save path, local manifest path, download base ending in "/").
    ClientUpdate(std::string newfileurl, std::string savepath, std::string curfile, std::string downUrl);

    static std::shared_ptr<ClientUpdate> create(std::string newfileurl, std::string savepath,
                                                std::string curfile, std::string downUrl);

    // Starts the update; `listener` is a node that is also an UpdateListener.
    template <class L>
    void upDateClient(const std::shared_ptr<L>& listener) {
        static_assert(std::is_base_of_v<engine::Node, L> && std::is_base_of_v<UpdateListener, L>,
                      "the listener is a node offering the UpdateListener operations");
        upDateClientWith(listener, static_cast<UpdateListener*>(listener.get()));
    }

private:
    void upDateClientWith(std::weak_ptr<engine::Node> node, UpdateListener* listener);
};

} // namespace base

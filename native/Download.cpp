/*
 * Downloads files through the curl worker and reports to callbacks on the main thread.
 * startDownload() checks the path, then either joins the transfer already running for that target
 * or registers a new listener list and submits a FileTransfer. That job writes to a ".part" file
 * on the worker thread, renames it on success and posts its reports back. The map of active
 * targets, guarded by activeMutex(), ties the two sides together: an entry lives from
 * startDownload() until the final report is delivered.
 */
#include "native/Download.h"

#include "engine/Completions.h"
#include "engine/FileUtils.h"
#include "engine/Guard.h"
#include "engine/Log.h"
#include "native/CurlWorker.h"
#include "native/SafePath.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace native {
namespace {

// Keeps query strings, which may carry private values, out of the log: "a.zip?x=1" gives "a.zip".
// Without a '?', find() gives npos and the whole text is kept.
std::string withoutQuery(const std::string& url) {
    return url.substr(0, url.find('?'));
}

// The callers of one transfer. Main thread only.
struct Listeners {
    // The absolute, normalised target path, as used in active(). It stays empty for a refused
    // download, which is never registered.
    std::string key;
    std::vector<DownloadCallback> callbacks;
};

std::mutex& activeMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, std::shared_ptr<Listeners>>& active() {
    static std::map<std::string, std::shared_ptr<Listeners>> map;
    return map;
}

// Runs on the main thread: hands one report to every caller; a final report ends the sharing first, so
// a caller may start the same download again from inside its callback.
void report(const std::shared_ptr<Listeners>& listeners, int code, const CallbackValue& value) {
    if (code != kDownProgress) {
        std::lock_guard lock(activeMutex());
        auto it = active().find(listeners->key);
        if (it != active().end() && it->second == listeners) {
            active().erase(it);
        }
    }
    // Iterates over a copy, because a callback may join this same download and so append to the
    // original vector during the loop.
    const auto callbacks = listeners->callbacks;
    for (const auto& fn : callbacks) {
        if (fn) {
            engine::guarded("download callback", [&] { fn(code, value); });
        }
    }
}

// The closure shares ownership of the listeners, so a report can still be delivered after the
// transfer object is gone.
void post(const std::shared_ptr<Listeners>& listeners, int code, CallbackValue value) {
    engine::Completions::instance().post(
        [listeners, code, value = std::move(value)] { report(listeners, code, value); });
}

// 512 << 20 is 536870912 bytes. startDownload() reads the cap once per new transfer, so a change
// does not affect one already submitted.
std::atomic<uint64_t> g_sizeCap{uint64_t{512} << 20};

class FileTransfer : public curlwork::Job {
public:
    FileTransfer(std::string url, fs::path target, std::shared_ptr<Listeners> listeners, uint64_t maxBytes)
        : url_(std::move(url))
        , target_(std::move(target))
        , temp_(target_.string() + ".part")
        , listeners_(std::move(listeners))
        , maxBytes_(maxBytes) {}

    // Covers a transfer dropped without finished(), as when the worker is destroyed while it is
    // still active.
    ~FileTransfer() override { discard(); }

    int configure(CURL* easy) override {
        // "wb" empties a ".part" file left by an earlier run. If opening fails, the worker passes
        // the returned code to finished(), which then has no file to close or remove.
        file_ = std::fopen(temp_.c_str(), "wb");
        if (!file_) {
            return CURLE_WRITE_ERROR;
        }
        ownsTemp_ = true;
        curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
        // Makes a status of 400 or above fail with code 22, so an error page is not saved as the
        // file.
        curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &FileTransfer::onData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &FileTransfer::onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        // A length announced over the limit is refused before any byte is written.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes_));
        return CURLE_OK;
    }

    void finished(int code, long /*status*/) override {
        // When onData() stops the transfer, libcurl reports a plain write error (23); the flag
        // turns that into 63.
        int sub = tooLarge_ ? CURLE_FILESIZE_EXCEEDED : code;
        if (code == CURLE_OK) {
            // Closing comes before the rename because buffered data may fail to reach the disk
            // only now, and such a file must not get the real name.
            const bool flushed = std::fclose(file_) == 0;
            file_ = nullptr;
            std::error_code ec;
            if (flushed) {
                fs::rename(temp_, target_, ec);
                // After a successful rename the ".part" name is no longer ours, so discard() must
                // leave it alone.
                ownsTemp_ = ownsTemp_ && ec;
                engine::FileUtils::getInstance().filesChanged();
            }
            sub = (flushed && !ec) ? CURLE_OK : CURLE_WRITE_ERROR;
        }
        if (sub == CURLE_OK) {
            if (lastPercent_ != 100) {
                post(listeners_, kDownProgress, int64_t{100});
            }
            post(listeners_, kDownDone, target_.string());
            return;
        }
        discard();
        engine::log(engine::LogLevel::Warn, "download of " + withoutQuery(url_) +
                                                " failed: " + curl_easy_strerror(static_cast<CURLcode>(sub)));
        post(listeners_, kDownFailed, int64_t{sub});
    }

private:
    // Closes and removes the temporary file, once: a later transfer to the same target may own that
    // name by the time this object goes away.
    void discard() {
        if (file_) {
            std::fclose(file_);
            file_ = nullptr;
        }
        if (ownsTemp_) {
            ownsTemp_ = false;
            std::error_code ec;
            fs::remove(temp_, ec);
        }
    }

    static size_t onData(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<FileTransfer*>(self);
        // Since written_ never exceeds maxBytes_, the subtraction below cannot wrap. With a limit
        // of 1000 and 900 written, a piece of 100 passes and one of 101 is refused. Returning a
        // count other than n makes libcurl abort, which is also how a failed fwrite() ends the
        // transfer.
        const size_t n = size * count;
        // A body without a length, or longer than it said, stops at the limit.
        if (n > t->maxBytes_ - t->written_) {
            t->tooLarge_ = true;
            return 0;
        }
        t->written_ += n;
        return std::fwrite(data, 1, n, t->file_) == n ? n : 0;
    }

    static int onProgress(void* self, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto* t = static_cast<FileTransfer*>(self);
        // Without an announced length there is no percentage, and dividing by 0 must be avoided.
        // Returning 0 lets the transfer go on; another value could abort it.
        if (total <= 0) {
            return 0;
        }
        // 100 is kept for the end, once the file is in place.
        int percent = static_cast<int>(now * 100 / total);
        percent = percent > 99 ? 99 : percent;
        // Posts on change only: 500 of 2000 bytes gives 25, and further calls at 25 post nothing.
        // lastPercent_ starts at -1 so that 0 is reported too.
        if (percent != t->lastPercent_ && percent >= 0) {
            t->lastPercent_ = percent;
            post(t->listeners_, kDownProgress, int64_t{percent});
        }
        return 0;
    }

    std::string url_;
    fs::path target_;
    fs::path temp_;
    std::shared_ptr<Listeners> listeners_;
    std::FILE* file_ = nullptr;
    // True from the opening of temp_ until it is renamed or removed.
    bool ownsTemp_ = false;
    int lastPercent_ = -1;
    uint64_t maxBytes_;
    uint64_t written_ = 0;
    bool tooLarge_ = false;
};

} // namespace

void setDownloadSizeCap(uint64_t bytes) {
    g_sizeCap = bytes;
}

uint64_t downloadSizeCap() {
    return g_sizeCap;
}

void setTransferLimits(const TransferLimits& l) {
    // Applies to transfers submitted from now on, since the worker copies the limits at
    // submission.
    curlwork::setLimits({l.connect, l.stall, l.total});
}

TransferLimits transferLimits() {
    const auto l = curlwork::limits();
    return {l.connect, l.stall, l.total};
}

void resetTransferLimits() {
    curlwork::resetLimits();
}

namespace detail {

// Must run on the main thread: it appends to callback lists that report() copies without holding
// the lock.
void startDownload(const std::string& url, const std::string& fileName, const std::string& folder,
                   DownloadCallback fn, uint64_t maxBytes) {
    auto listeners = std::make_shared<Listeners>();
    // fn is copied, not moved, because the joining branch below still needs it.
    listeners->callbacks.push_back(fn);
    if (!isSafeRelativePath(fileName) || !isSafeFolder(folder)) {
        engine::log(engine::LogLevel::Warn,
                    "download refused: unsafe file name or folder \"" + fileName + "\"");
        post(listeners, kDownFailed, int64_t{kRefusedPath});
        return;
    }
    std::error_code ec;
    // Normalising lets different spellings share one transfer: "dl/./x" and "dl/x" give the same
    // key. It works on the text alone, so symbolic links are not resolved.
    const fs::path target = fs::absolute(fs::path(folder) / fileName, ec).lexically_normal();
    listeners->key = target.string();
    {
        // Lookup and registration share one lock, so a target cannot get two entries. A caller
        // that joins only adds its callback; the url and size limit of the first caller stay in
        // force.
        std::lock_guard lock(activeMutex());
        auto it = active().find(listeners->key);
        if (it != active().end()) {
            it->second->callbacks.push_back(std::move(fn));
            return;
        }
        active()[listeners->key] = listeners;
    }
    fs::create_directories(target.parent_path(), ec);
    if (ec || !fs::is_directory(target.parent_path(), ec)) {
        engine::log(engine::LogLevel::Warn, "download: cannot make the folder for " + fileName);
        // The target is already registered here. The final report posted by this line also removes
        // it from active(), so that a later attempt can start afresh.
        post(listeners, kDownFailed, int64_t{CURLE_WRITE_ERROR});
        return;
    }
    curlwork::submit(std::make_shared<FileTransfer>(url, target, listeners, maxBytes > 0 ? maxBytes : g_sizeCap.load()));
}

} // namespace detail

void downFileAsync(const std::string& url, const std::string& fileName, const std::string& folder,
                   DownloadCallback fn, uint64_t maxBytes) {
    detail::startDownload(url, fileName, folder, std::move(fn), maxBytes);
}

} // namespace native

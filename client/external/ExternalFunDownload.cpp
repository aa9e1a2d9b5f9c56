/*
 * Downloads single files and turns the native downloader's codes into DownloadReports.
 * startFileDownload passes on progress and network errors; on completion finishDownload checks the
 * digest and, for an archive, unpacks it before reporting success. The unzip flag is what
 * separates the two public entry points that share this path. downloadFace takes another route
 * through base::onHttpDownUrl, where fetchFace calls itself again for a retry. The list of views
 * that have used their retry is shared between calls and has no lock, so those callbacks must
 * arrive on one thread.
 */
#include "client/external/ExternalFunDownload.h"

#include "base/app/models/AppDF.h"
#include "base/external/ExternalFun.h"
#include "client/external/ExternalFunFiles.h"
#include "engine/FileUtils.h"
#include "engine/ImageView.h"
#include "native/Digest.h"
#include "native/Download.h"
#include "native/Unzip.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace client::ExternalFun {

namespace {

using base::AppDF;

void report(const DownloadReportCallback& callback, int code, int value = 0) {
    if (callback) {
        callback(DownloadReport{code, value, {}});
    }
}

// Code 0 is what makes DownloadReport::isText() true, so a receiver should test that before
// reading the code.
void reportText(const DownloadReportCallback& callback, std::string text) {
    if (callback) {
        callback(DownloadReport{0, 0, std::move(text)});
    }
}

// Applied to both sides of the comparison, so " ab3f " and "AB3F" agree. The unsigned char
// parameter matters: toupper is undefined for negative values.
std::string normalisedDigest(const std::string& digest) {
    std::string out = base::trim(digest);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

void removeWithTemp(const std::string& path) {
    auto& files = engine::FileUtils::getInstance();
    files.removeFile(path);
    files.removeFile(path + ".tmp");
}

// The downloaded file: folder + fileName, or the "0_" form of the name; "" when neither is there.
std::string findDownloaded(const std::string& folder, const std::string& fileName) {
    auto& files = engine::FileUtils::getInstance();
    // The order decides: when both names exist, the plain one is used.
    for (const std::string& candidate : {folder + fileName, folder + "0_" + fileName}) {
        if (files.isFileExist(candidate)) {
            return candidate;
        }
    }
    return {};
}

void finishDownload(const std::string& fileName, const std::string& folder, const std::string& md5,
                    bool unzip, const DownloadReportCallback& callback) {
    auto& files = engine::FileUtils::getInstance();
    // An installation package is tested where it was saved; an archive may also lie under the "0_" form
    // of its name.
    const std::string path = unzip ? findDownloaded(folder, fileName) : folder + fileName;
    // Applies to archives: for a package the path is put together without looking at the disk, and
    // the digest comparison below decides.
    if (path.empty()) {
        // Must be read before removeWithTemp deletes the ".tmp" file, or the text would end in
        // "false" whatever had been there.
        const bool temp = files.isFileExist(folder + fileName + ".tmp");
        removeWithTemp(folder + fileName);
        reportText(callback, "No update file found " + fileName + (temp ? "true" : "false"));
        return;
    }
    if (normalisedDigest(native::MD5File(path)) != normalisedDigest(md5)) {
        reportText(callback, "md5_error");
        removeWithTemp(path);
        return;
    }
    if (!unzip) {
        report(callback, AppDF::DOWN_COMPELETED);
        return;
    }
    // The unpack finishes after this function has returned, so path and callback are captured by
    // value. For an archive DOWN_COMPELETED therefore means unpacked, not just downloaded.
    native::unZipAsync(path, folder, [path, callback](int result) {
        if (result == 1) {
            report(callback, AppDF::DOWN_COMPELETED);
        } else {
            reportText(callback, "Unzip failed");
        }
        // Runs after the report, so the archive is still on disk while the callback executes.
        removeWithTemp(path);
    });
}

void startFileDownload(const std::string& url, const std::string& fileName, const std::string& folder,
                       const std::string& md5, bool unzip, DownloadReportCallback callback) {
    native::downFileAsync(
        url, fileName, folder,
        [fileName, folder, md5, unzip, callback = std::move(callback)](int code,
                                                                       const native::CallbackValue& value) {
            // The value is a variant; the pointer is null when it holds something other than an
            // integer, and each use below has a fallback for that.
            const auto* number = std::get_if<int64_t>(&value);
            if (code == native::kDownProgress) {
                report(callback, AppDF::DOWN_PRO_INFO, number ? static_cast<int>(*number) : 0);
            } else if (code == native::kDownDone) {
                finishDownload(fileName, folder, md5, unzip, callback);
            } else {
                // Any code other than progress and done lands here. The partial file goes, and the
                // report carries the failure's number or, without one, the downloader's own code.
                engine::FileUtils::getInstance().removeFile(folder + fileName + ".tmp");
                report(callback, AppDF::DOWN_ERROR_NET, number ? static_cast<int>(*number) : code);
            }
        });
}

// Views that have used their one retry.
std::vector<std::weak_ptr<engine::ImageView>>& retriedViews() {
    // Weak pointers keep the list from prolonging a view's life, and a new view at a reused
    // address is not mistaken for an old one.
    static std::vector<std::weak_ptr<engine::ImageView>> views;
    return views;
}

// True the first time a view asks, false from then on. Expired entries are dropped on each call,
// which keeps the list from growing with views long gone.
bool takeRetry(const std::shared_ptr<engine::ImageView>& view) {
    auto& views = retriedViews();
    std::erase_if(views, [](const auto& w) { return w.expired(); });
    for (const auto& w : views) {
        if (w.lock() == view) {
            return false;
        }
    }
    views.push_back(view);
    return true;
}

void fetchFace(const std::weak_ptr<engine::ImageView>& weak, const std::string& url,
               const std::string& folder, const std::string& fileName,
               const std::function<void(const std::string&)>& done, const std::function<void()>& failed) {
    // Everything is captured by value, so a retry started from the callback has its own copies.
    // For one view, the first failure fetches again and the second calls failed; a later
    // downloadFace on that view gets no further retry.
    base::onHttpDownUrl(url, fileName, folder, [=](int code, const std::string&) {
        if (code == AppDF::DOWN_COMPELETED) {
            done(folder + fileName);
            return;
        }
        if (!failed) {
            return;
        }
        // A view that has been destroyed gets no retry; failed is called straight away.
        auto view = weak.lock();
        if (view && takeRetry(view)) {
            fetchFace(weak, url, folder, fileName, done, failed);
            return;
        }
        failed();
    });
}

} // namespace

void downZipFileAsync(const std::string& url, const std::string& fileName, const std::string& folder,
                      const std::string& md5, DownloadReportCallback callback) {
    // Keeps finishDownload from picking up an older archive left under the plain name.
    removeWithTemp(folder + fileName);
    startFileDownload(url, fileName, folder, md5, true, std::move(callback));
}

void downZipApkAsync(const std::string& url, const std::string& fileName, const std::string& folder,
                     const std::string& md5, DownloadReportCallback callback) {
    // Unlike the archive path, nothing is deleted beforehand: an existing package or ".tmp" file
    // is still there when the downloader starts.
    startFileDownload(url, fileName, folder, md5, false, std::move(callback));
}

void downloadFace(const std::shared_ptr<engine::ImageView>& view, const std::string& url,
                  const std::string& folder, const std::string& fileName,
                  std::function<void(const std::string& path)> done, std::function<void()> failed) {
    std::weak_ptr<engine::ImageView> weak = view;
    if (!done) {
        // The weak pointer lets the view be destroyed while the download runs; the file is then
        // saved but loaded nowhere.
        done = [weak](const std::string& path) {
            if (auto v = weak.lock()) {
                v->loadTexture(path);
            }
        };
    }
    // With the file already there, done runs before downloadFace returns, so callers must be ready
    // for a synchronous call.
    if (checkFileIsExit(folder + fileName)) {
        done(folder + fileName);
        return;
    }
    fetchFace(weak, url, folder, fileName, done, failed);
}

} // namespace client::ExternalFun

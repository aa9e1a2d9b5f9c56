#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {
class ImageView;
}

// Single-file downloads of the toolkit: an archive checked and unpacked, an installation package
// checked, and an image fetched into a view.
namespace client::ExternalFun {

// One report of the single-file downloads: a code of appdf (DOWN_PRO_INFO with the percent in value,
// DOWN_COMPELETED, DOWN_ERROR_NET with the failure's code in value), or, with code 0, one of the texts
// "md5_error", "Unzip failed" or "No update file found " + file name + "true"/"false".
struct DownloadReport {
    int code = 0;
    int value = 0;
    std::string text;

    bool isText() const { return code == 0; }
};
using DownloadReportCallback = std::function<void(const DownloadReport& report)>;

// Deletes folder + fileName, downloads the address there, compares the file's MD5 with md5 (blanks
// trimmed, letter case ignored) and unpacks the archive into the folder. The archive is deleted after
// the unpack, whatever its result; a file failing its MD5 is deleted at once. Reports come on the main
// thread.
void downZipFileAsync(const std::string& url, const std::string& fileName, const std::string& folder,
                      const std::string& md5, DownloadReportCallback callback);
// The same for an installation package: downloaded and checked, not unpacked.
void downZipApkAsync(const std::string& url, const std::string& fileName, const std::string& folder,
                     const std::string& md5, DownloadReportCallback callback);

// Shows folder + fileName on the view, downloading the address there first when the file is not there.
// done gets the file's full path (by default it is loaded into the view). After a failed download, when
// failed is given, the view retries once in its life and then calls failed.
void downloadFace(const std::shared_ptr<engine::ImageView>& view, const std::string& url,
                  const std::string& folder, const std::string& fileName,
                  std::function<void(const std::string& path)> done = {}, std::function<void()> failed = {});

} // namespace client::ExternalFun

#pragma once

#include "native/Callbacks.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace native {

// Report codes of downFileAsync.
inline constexpr int kDownProgress = 1; // value: whole percent, on change; 100 just before kDownDone
inline constexpr int kDownFailed = 2;   // value: sub-code
inline constexpr int kDownDone = 3;     // value: the written path

// Sub-codes of kDownFailed besides libcurl's own codes (22 HTTP status 400 and above, 28 time-out or
// stall, 7 refused, 6 host not found, 23 write failure, 18 body shorter than announced, 63 larger than
// the size limit).
inline constexpr int kRefusedPath = 1001; // the name or folder was refused before any network access

using DownloadCallback = std::function<void(int code, const CallbackValue& value)>;

// Downloads the address into folder/fileName on the layer's libcurl thread; reports come on the main
// thread. The file name must be a safe relative path and the folder must not hold ".." or backslashes
// (see SafePath.h). The folder and its parents are made. Data goes to "<target>.part" and is renamed
// into place only on success, so a failure never leaves a file under the real name. A download to a
// target that is already being downloaded joins that transfer: every caller gets its later reports.
// A file may not grow past maxBytes (0: the layer's size cap): a response that announces more is refused
// at once, one that sends more is stopped there, and either fails with sub-code 63 (its temporary file
// removed), so a mirror cannot fill the disk.
void downFileAsync(const std::string& url, const std::string& fileName, const std::string& folder,
                   DownloadCallback fn, uint64_t maxBytes = 0);

// The largest file a download takes when its caller names no limit (default 512 MiB).
void setDownloadSizeCap(uint64_t bytes);
uint64_t downloadSizeCap();
inline constexpr int kDownTooLarge = 63; // libcurl's "maximum file size exceeded"

// Time-out limits of the layer's transfers (downloads, head images, uploads).
struct TransferLimits {
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds stall{20000}; // no byte moved for this long
    std::chrono::milliseconds total{0};     // 0 = no limit on the whole transfer
};
void setTransferLimits(const TransferLimits& limits);
TransferLimits transferLimits();
void resetTransferLimits();

namespace detail {
// The shared machinery behind downFileAsync and the head-image downloader: starts (or joins) the
// transfer to `target` and reports through fn on the main thread.
void startDownload(const std::string& url, const std::string& fileName, const std::string& folder,
                   DownloadCallback fn, uint64_t maxBytes = 0);
} // namespace detail

} // namespace native

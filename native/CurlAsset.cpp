/*
 * Runs file downloads and multipart form posts through libcurl and reports each outcome to a
 * callback. An Uploader gathers fields until uploadFile copies them into a FormUpload job and
 * submits it to curlwork. The job builds the form in configure, collects the reply in onData, and
 * in finished posts the caller's function to the engine's completion queue. A Downloader hands its
 * work to detail::startDownload and turns the resulting events into calls of a named callback.
 */
#include "native/CurlAsset.h"

#include "engine/Completions.h"
#include "engine/Guard.h"
#include "engine/Log.h"
#include "native/Callbacks.h"
#include "native/CurlWorker.h"
#include "native/Download.h"

#include <curl/curl.h>

#include <filesystem>
#include <system_error>

namespace native {
namespace {

constexpr size_t kMaxReply = 1024 * 1024;

// The regular-file test rules out directories, which fopen can open on some systems, and the trial
// open checks permission. The error_code overload reports a failed lookup as false instead of
// throwing.
bool isReadableFile(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    std::fclose(f);
    return true;
}

std::string messageFor(int sub) {
    // kRefusedPath is the download code's own value, so it must be caught before the cast to
    // CURLcode.
    if (sub == kRefusedPath) {
        return "refused file name";
    }
    return curl_easy_strerror(static_cast<CURLcode>(sub));
}

// One form post. libcurl keeps pointers to the mime tree and to this object during the transfer,
// so the job must outlive it; that is why the tree is freed in the destructor and not in finished.
class FormUpload : public curlwork::Job {
public:
    using Done = std::function<void(int, long, const std::string&)>;

    FormUpload(std::string url, std::vector<CurlAsset::Uploader::Field> fields, Done done)
        : url_(std::move(url))
        , fields_(std::move(fields))
        , done_(std::move(done)) {}

    ~FormUpload() override {
        if (mime_) {
            curl_mime_free(mime_);
        }
    }

    int configure(CURL* easy) override {
        mime_ = curl_mime_init(easy);
        if (!mime_) {
            return CURLE_OUT_OF_MEMORY;
        }
        for (const auto& field : fields_) {
            curl_mimepart* part = curl_mime_addpart(mime_);
            curl_mime_name(part, field.name.c_str());
            if (field.file) {
                // The file is opened again here, after the check made when the field was added, so
                // one that has vanished since ends the job with CURLE_READ_ERROR.
                if (curl_mime_filedata(part, field.value.c_str()) != CURLE_OK) {
                    return CURLE_READ_ERROR;
                }
                // Without an explicit type libcurl picks one from the file name's extension.
                if (!field.mime.empty()) {
                    curl_mime_type(part, field.mime.c_str());
                }
            } else {
                // Passing the size keeps zero bytes inside the text; libcurl would otherwise stop
                // at the first one.
                curl_mime_data(part, field.value.data(), field.value.size());
            }
        }
        curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime_);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &FormUpload::onData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        return CURLE_OK;
    }

    void finished(int code, long status) override {
        if (code != CURLE_OK) {
            // The address is cut at the first '?' to keep query parameters out of the log; without
            // one, find gives npos and the whole address is logged.
            engine::log(engine::LogLevel::Warn, "upload to " + url_.substr(0, url_.find('?')) + " failed: " +
                                                    curl_easy_strerror(static_cast<CURLcode>(code)));
        }
        // The closure owns copies of the callback and result and takes over the reply, so it can
        // run after the job is gone. Moving reply_ out means finished can deliver it only once.
        engine::Completions::instance().post([done = done_, code, status, reply = std::move(reply_)] {
            if (done) {
                engine::guarded("upload callback", [&] { done(code, status, reply); });
            }
        });
    }

private:
    static size_t onData(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<FormUpload*>(self);
        const size_t n = size * count;
        // Returning less than n makes libcurl abort with CURLE_WRITE_ERROR. A reply of exactly
        // kMaxReply bytes passes; a chunk that would cross the limit is dropped whole, and
        // finished still hands over what came before it.
        if (t->reply_.size() + n > kMaxReply) {
            return 0;
        }
        t->reply_.append(data, n);
        return n;
    }

    std::string url_;
    std::vector<CurlAsset::Uploader::Field> fields_;
    Done done_;
    curl_mime* mime_ = nullptr;
    std::string reply_;
};

} // namespace

std::shared_ptr<CurlAsset::Downloader> CurlAsset::createDownloader(const std::string& callbackName,
                                                                   const std::string& url) {
    return std::make_shared<Downloader>(callbackName, url);
}

std::shared_ptr<CurlAsset::Uploader> CurlAsset::createUploader(const std::string& url,
                                                               const std::string& filePath) {
    // The path is only checked and stored here. It enters the form when the caller passes it to
    // addToFileForm.
    if (!isReadableFile(filePath)) {
        return nullptr;
    }
    return std::make_shared<Uploader>(url, filePath);
}

void CurlAsset::Downloader::downloadFile(const std::string& folder, const std::string& fileName) {
    // startDownload takes the file name before the folder, the reverse of this method. The lambda
    // captures its strings by value, so the Downloader may be destroyed while the download runs.
    detail::startDownload(url_, fileName, folder,
                          [name = callbackName_, fileName](int code, const CallbackValue& value) {
                              if (code == kDownDone) {
                                  invokeNamed(name, {int64_t{0}, std::string(), fileName});
                              } else if (code == kDownFailed) {
                                  const auto* sub = std::get_if<int64_t>(&value);
                                  // A failure whose value is not an integer is reported as -1.
                                  // Codes other than done and failed are ignored, so they never
                                  // reach the named callback.
                                  const int64_t c = sub ? *sub : -1;
                                  invokeNamed(name, {c, messageFor(static_cast<int>(c)), fileName});
                              }
                          });
}

int CurlAsset::Uploader::addToFileForm(const std::string& field, const std::string& path,
                                       const std::string& mime) {
    // Fields are refused after the start because the job works on its own copy of the list and
    // would not see them.
    if (started_ || field.empty() || !isReadableFile(path)) {
        return -1;
    }
    fields_.push_back({field, path, mime, true});
    return 0;
}

int CurlAsset::Uploader::addToForm(const std::string& field, const std::string& text) {
    if (started_ || field.empty()) {
        return -1;
    }
    fields_.push_back({field, text, {}, false});
    return 0;
}

bool CurlAsset::Uploader::uploadFile(
    std::function<void(int code, long status, const std::string& replyText)> fn) {
    if (started_) {
        return false;
    }
    // The flag is never cleared, so an Uploader posts once; a second call returns false and its fn
    // is never called.
    started_ = true;
    curlwork::submit(std::make_shared<FormUpload>(url_, fields_, std::move(fn)));
    return true;
}

} // namespace native

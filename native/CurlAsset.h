#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Head images: a downloader that reports through a named callback, and a multipart form uploader.
namespace native {

class CurlAsset {
public:
    class Downloader {
    public:
        Downloader(std::string callbackName, std::string url)
            : callbackName_(std::move(callbackName))
            , url_(std::move(url)) {}

        // Saves the address's content as folder/fileName (through a temporary name) and then calls the
        // named callback on the main thread with (code, message, fileName): code 0 on success, else the
        // download sub-code (see Download.h) with a short message.
        void downloadFile(const std::string& folder, const std::string& fileName);

    private:
        std::string callbackName_;
        std::string url_;
    };

    class Uploader {
    public:
        Uploader(std::string url, std::string filePath)
            : url_(std::move(url))
            , filePath_(std::move(filePath)) {}

        // Form fields, sent in the order added. 0 when accepted; -1 for an empty field name or a file
        // that is not a readable regular file, and for any field once the upload started.
        int addToFileForm(const std::string& field, const std::string& path, const std::string& mime);
        int addToForm(const std::string& field, const std::string& text);

        // Posts the form; fn(code, status, replyText) comes on the main thread: code is libcurl's
        // (0 = the exchange completed), status the HTTP status (0 when none). False when already started.
        bool uploadFile(std::function<void(int code, long status, const std::string& replyText)> fn);

        const std::string& filePath() const { return filePath_; }

        struct Field {
            std::string name;
            std::string value; // text, or the file path
            std::string mime;
            bool file = false;
        };

    private:
        std::string url_;
        std::string filePath_;
        std::vector<Field> fields_;
        bool started_ = false;
    };

    static std::shared_ptr<Downloader> createDownloader(const std::string& callbackName,
                                                        const std::string& url);
    // Nothing when the file is missing.
    static std::shared_ptr<Uploader> createUploader(const std::string& url, const std::string& filePath);
};

} // namespace native

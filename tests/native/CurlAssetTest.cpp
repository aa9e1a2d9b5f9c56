/*
 * Runs CurlAsset downloads and multipart uploads against a local HTTP server. A downloader reports
 * through a callback registered under a name, while an uploader takes its callback in uploadFile.
 * Both work asynchronously, so a test starts a transfer and then waits in pumpUntil for the
 * report. The fixture records what the listener was told in downloads and what the server received
 * in parts.
 */
#include "native/CurlAsset.h"

#include "HttpServer.h"
#include "TestSupport.h"
#include "native/Callbacks.h"
#include "native/Download.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using native::CurlAsset;
using native::test::pumpUntil;

namespace {

// One multipart section as the server saw it; filename and contentType matter for file sections.
struct Part {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;
};

class CurlAssetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The completion queue is shared by the whole process. Running it before the listener is
        // registered keeps a leftover report from an earlier test out of downloads.
        engine::Completions::instance().run();
        native::clearCallbacks();
        native::registerCallback(native::kFaceDownloadListener,
                                 std::function<void(int, std::string, std::string)>(
                                     [this](int code, std::string message, std::string file) {
                                         downloads.push_back({code, message, file});
                                     }));
        auto& s = http.server();
        s.Get("/WS/UserFace.ashx", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("image bytes", "image/png");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        s.Post("/WS/Account.ashx", [this](const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& reader) {
            // The handler runs on a server thread, so parts is locked here and again where the
            // test reads it.
            std::lock_guard lock(partsMutex);
            if (req.is_multipart_form_data()) {
                // The first callback opens a new part, and the second may be called several times
                // for one part, so it appends to the last entry.
                reader(
                    [&](const httplib::MultipartFormData& f) {
                        parts.push_back({f.name, f.filename, f.content_type, {}});
                        return true;
                    },
                    [&](const char* data, size_t len) {
                        parts.back().content.append(data, len);
                        return true;
                    });
            }
            res.set_content("{\"code\":0,\"msg\":\"ok\"}", "application/json");
        });
        http.start();
    }
    void TearDown() override {
        http.stop();
        native::clearCallbacks();
    }

    struct Download {
        int code;
        std::string message;
        std::string file;
    };
    std::vector<Download> downloads;
    std::mutex partsMutex;
    std::vector<Part> parts;
    // Declared after parts and partsMutex, and so destroyed before them, because its handlers use
    // both.
    native::test::HttpServer http;
    native::test::TempDir dir;
};

TEST_F(CurlAssetTest, TheDownloaderReportsThroughTheNamedCallback) {
    const std::string folder = (dir / "face/5").string();
    // The test keeps no handle to the downloader, yet the report must still arrive.
    CurlAsset::createDownloader(native::kFaceDownloadListener, http.url("/WS/UserFace.ashx?customid=9"))
        ->downloadFile(folder, "5_custom_9.qv");
    ASSERT_TRUE(pumpUntil([&] { return !downloads.empty(); }));
    EXPECT_EQ(downloads[0].code, 0);
    EXPECT_EQ(downloads[0].file, "5_custom_9.qv");
    EXPECT_EQ(native::test::readText(fs::path(folder) / "5_custom_9.qv"), "image bytes");

    struct Case {
        const char* name;
        std::string url;
        std::string file;
        // 22 is libcurl's code for an HTTP error status; kRefusedPath is the layer's own code for
        // a name that would leave the folder.
        int code;
    };
    const Case cases[] = {
        {"HTTP 404", http.url("/missing"), "gone.png", 22},
        {"unsafe name", http.url("/WS/UserFace.ashx"), "../gone.png", native::kRefusedPath},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that downloads[0] is this case's report.
        downloads.clear();
        CurlAsset::createDownloader(native::kFaceDownloadListener, c.url)->downloadFile(folder, c.file);
        ASSERT_TRUE(pumpUntil([&] { return !downloads.empty(); })) << c.name;
        EXPECT_EQ(downloads[0].code, c.code) << c.name;
        EXPECT_FALSE(downloads[0].message.empty()) << c.name;
        EXPECT_EQ(downloads[0].file, c.file) << c.name;
        EXPECT_FALSE(fs::exists(fs::path(folder) / c.file)) << c.name;
    }
}

TEST_F(CurlAssetTest, TheUploaderSendsItsFieldsInOrderAndHandsBackTheReply) {
    const fs::path image = dir / "pic.png";
    native::test::writeText(image, "PNGDATA");
    // An uploader is not created at all when its image does not exist.
    EXPECT_EQ(CurlAsset::createUploader(http.url("/WS/Account.ashx"), (dir / "missing.png").string()),
              nullptr);
    auto up = CurlAsset::createUploader(http.url("/WS/Account.ashx?action=uploadface"), image.string());
    ASSERT_TRUE(up);
    EXPECT_EQ(up->addToFileForm("file", image.string(), "image/png"), 0);
    // The two refused additions, a missing file and an empty field name, must leave no trace: the
    // server later counts exactly four parts.
    EXPECT_NE(up->addToFileForm("other", (dir / "missing.png").string(), "image/png"), 0);
    EXPECT_NE(up->addToForm("", "no name"), 0);
    EXPECT_EQ(up->addToForm("userID", "5"), 0);
    EXPECT_EQ(up->addToForm("time", "123456"), 0);
    EXPECT_EQ(up->addToForm("signature", "ABCDEF"), 0);

    std::optional<std::tuple<int, long, std::string>> reply;
    ASSERT_TRUE(up->uploadFile(
        [&](int code, long status, const std::string& text) { reply.emplace(code, status, text); }));
    // An uploader sends once. After the first uploadFile a second start returns false, and further
    // fields are refused.
    EXPECT_FALSE(up->uploadFile([](int, long, const std::string&) {}));
    EXPECT_NE(up->addToForm("late", "x"), 0);
    ASSERT_TRUE(pumpUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(std::get<0>(*reply), 0);
    EXPECT_EQ(std::get<1>(*reply), 200);
    EXPECT_EQ(std::get<2>(*reply), "{\"code\":0,\"msg\":\"ok\"}");

    // Order is part of the contract: the parts must arrive as they were added, file first and
    // signature last.
    std::lock_guard lock(partsMutex);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].name, "file");
    EXPECT_EQ(parts[0].filename, "pic.png");
    EXPECT_EQ(parts[0].contentType, "image/png");
    EXPECT_EQ(parts[0].content, "PNGDATA");
    EXPECT_EQ(parts[1].name, "userID");
    EXPECT_EQ(parts[1].content, "5");
    EXPECT_EQ(parts[2].name, "time");
    EXPECT_EQ(parts[3].name, "signature");
    EXPECT_EQ(parts[3].content, "ABCDEF");
}

TEST_F(CurlAssetTest, AnUploadThatCannotConnectReportsTheTransportCode) {
    const fs::path image = dir / "pic.png";
    native::test::writeText(image, "PNGDATA");
    // The URL is taken while the server is up, because it holds the port; after stop nothing
    // answers there.
    const std::string url = http.url("/WS/Account.ashx");
    http.stop();
    auto up = CurlAsset::createUploader(url, image.string());
    ASSERT_TRUE(up);
    ASSERT_EQ(up->addToFileForm("file", image.string(), "image/png"), 0);
    std::optional<std::pair<int, long>> reply;
    ASSERT_TRUE(
        up->uploadFile([&](int code, long status, const std::string&) { reply.emplace(code, status); }));
    ASSERT_TRUE(pumpUntil([&] { return reply.has_value(); }));
    // 7 is libcurl's code for a failed connection. The status stays 0 because no HTTP response
    // came.
    EXPECT_EQ(reply->first, 7);
    EXPECT_EQ(reply->second, 0);
}

} // namespace

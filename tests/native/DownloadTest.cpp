/*
 * Tests downFileAsync against a local server whose routes answer properly, fail, stall or send too
 * much. A download sends progress reports and then one final report, done or failed, and the tests
 * wait for it in pumpUntil. A failure must keep an existing target as it was and leave no ".part"
 * file. Transfer limits and the size cap are global settings, so TearDown sets them again after
 * each test.
 */
#include "native/Download.h"

#include "HttpServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using native::CallbackValue;
using native::test::pumpUntil;
using native::test::TempDir;
namespace fs = std::filesystem;

namespace {

// The type inside value depends on code: the percent for progress, the sub-code for a failure, and
// the written path as a string when done.
struct Report {
    int code;
    CallbackValue value;
};

// 409600 bytes of repeating letters. The result is the same on each call, so a test can compare
// the file with a fresh copy.
std::string bigBody() {
    std::string body(400 * 1024, '\0');
    for (size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<char>('a' + i % 26);
    }
    return body;
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Completions::instance().run();
        auto& s = http.server();
        s.Get("/file", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(bigBody(), "application/octet-stream");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        s.Get("/short", [](const httplib::Request&, httplib::Response& res) {
            // Announces 1000 bytes but sends 500. Returning false at offset 500 ends the response
            // early, so the client sees a body that is too short.
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset >= 500) {
                                             return false; // drop the connection half-way
                                         }
                                         sink.write(std::string(500, 'x').data(), 500);
                                         return true;
                                     });
        });
        s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0) {
                                             sink.write(std::string(100, 'x').data(), 100);
                                             return true;
                                         }
                                         // After 100 of 1000 bytes the handler blocks on the gate,
                                         // so the connection stays open with no data and the
                                         // client has to give up by itself.
                                         http.waitGate(); // then nothing more
                                         return false;
                                     });
        });
        // A mirror that sends far more than a file holds: with no length, and with a length beyond it.
        const auto flood = [](size_t offset, httplib::DataSink& sink) {
            static const std::string block(64 * 1024, 'z');
            // Ends after 64 MiB, or sooner once the client has gone, so a download that fails to
            // stop cannot run without end.
            if (offset >= (size_t{64} << 20) || !sink.is_writable()) {
                return false;
            }
            return sink.write(block.data(), block.size());
        };
        s.Get("/endless", [flood](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", flood);
        });
        s.Get("/huge", [flood](const httplib::Request&, httplib::Response& res) {
            // Announces 3 GiB, so a client can refuse by the length alone; flood would end after
            // 64 MiB anyway.
            res.set_content_provider(size_t{3} << 30, "application/octet-stream",
                                     [flood](size_t offset, size_t, httplib::DataSink& sink) {
                                         return flood(offset, sink);
                                     });
        });
        s.Get("/gated", [this](const httplib::Request&, httplib::Response& res) {
            // Counted before the wait, so a test can tell that the request has arrived while its
            // transfer is still held back.
            ++gatedHits;
            http.waitGate();
            res.set_content("shared body", "text/plain");
        });
        http.start();
    }
    void TearDown() override {
        http.stop();
        native::resetTransferLimits();
        // 512 MiB. Without this, the small cap set by one test would stay in force for the next.
        native::setDownloadSizeCap(uint64_t{512} << 20);
    }

    // Starts a download and returns its reports once the final one is in. A maxBytes of 0 names no
    // limit of the caller's own, so the layer's cap applies.
    std::vector<Report> download(const std::string& url, const std::string& name, const std::string& folder,
                                 uint64_t maxBytes = 0) {
        std::vector<Report> reports;
        native::downFileAsync(
            url, name, folder, [&](int code, const CallbackValue& v) { reports.push_back({code, v}); },
            maxBytes);
        // The callback writes to the local reports by reference, so the function has to wait for
        // the last report before it returns. Each code other than kDownProgress counts as final.
        EXPECT_TRUE(
            pumpUntil([&] { return !reports.empty() && reports.back().code != native::kDownProgress; }));
        return reports;
    }

    // Holds for progress and failure reports only; std::get throws if the value is the path of a
    // finished download.
    static int64_t number(const CallbackValue& v) { return std::get<int64_t>(v); }

    native::test::HttpServer http;
    std::atomic<int> gatedHits{0};
    TempDir dir;
};

TEST_F(DownloadTest, ASuccessfulDownloadReportsRisingPercentsThenTheWrittenPath) {
    // Neither folder level exists yet, so the download has to create both.
    const std::string folder = (dir / "deep/er").string();
    auto reports = download(http.url("/file"), "client.zip", folder);
    ASSERT_GE(reports.size(), 2u);
    const Report& done = reports.back();
    ASSERT_EQ(done.code, native::kDownDone);
    const std::string path = std::get<std::string>(done.value);
    EXPECT_EQ(fs::path(path), fs::path(folder) / "client.zip");
    EXPECT_EQ(native::test::readText(path), bigBody());
    EXPECT_FALSE(fs::exists(path + ".part"));

    // Starts below 0 so that a first report of 0 percent counts as a rise.
    int last = -1;
    for (size_t i = 0; i + 1 < reports.size(); ++i) {
        ASSERT_EQ(reports[i].code, native::kDownProgress);
        const auto percent = number(reports[i].value);
        EXPECT_GT(percent, last) << "reported on change only, rising";
        last = static_cast<int>(percent);
    }
    EXPECT_EQ(last, 100) << "100 comes just before the done report";
}

TEST_F(DownloadTest, FailuresReportTheSubCodeAndLeaveNothingUnderTheRealName) {
    int closedPort = 0;
    {
        // This server runs only to obtain a port. It is destroyed at the end of the block, so a
        // connection to that port is refused.
        native::test::HttpServer closed;
        closed.start();
        closedPort = closed.port();
    }
    struct Case {
        const char* name;
        std::string url;
        // These are libcurl codes: 22 for an HTTP error status, 18 for a partial file, 28 for a
        // timeout and 7 for a failed connection.
        int subCode;
    };
    const Case cases[] = {
        {"HTTP 404", http.url("/missing"), 22},
        {"body shorter than announced", http.url("/short"), 18},
        {"stalled", http.url("/stall"), 28},
        {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/file", 7},
    };
    // Short limits let the stalled case time out quickly instead of holding up the test.
    native::setTransferLimits({2000ms, 300ms, 0ms});
    for (const auto& c : cases) {
        const fs::path target = dir / "res" / "game.zip";
        // An older file is put in place first, to show that a failed download does not overwrite
        // or remove it.
        native::test::writeText(target, "old version");
        auto reports = download(c.url, "game.zip", (dir / "res").string());
        ASSERT_FALSE(reports.empty()) << c.name;
        EXPECT_EQ(reports.back().code, native::kDownFailed) << c.name;
        EXPECT_EQ(number(reports.back().value), c.subCode) << c.name;
        for (size_t i = 0; i + 1 < reports.size(); ++i) {
            // 100 percent is kept for success, so a failed transfer must not have reported it.
            EXPECT_LT(number(reports[i].value), 100) << c.name;
        }
        EXPECT_EQ(native::test::readText(target), "old version") << c.name;
        EXPECT_FALSE(fs::exists(target.string() + ".part")) << c.name;
    }
}

// A mirror cannot fill the disk: a file stops at the limit its caller names, or at the layer's cap.
TEST_F(DownloadTest, AFileLargerThanItsLimitIsStoppedAndLeavesNothing) {
    const size_t body = bigBody().size();
    // 256 KiB is 262144 bytes, less than the 409600 of /file, so that file fails when the caller
    // names no limit.
    native::setDownloadSizeCap(256 * 1024);
    struct Case {
        const char* name;
        std::string url;
        // A limit other than 0 replaces the cap instead of adding to it. The last case allows
        // exactly 409600 bytes and succeeds, although the cap is 262144; it also shows that a file
        // of just the limit's size still fits.
        uint64_t maxBytes;
        bool done;
    };
    const Case cases[] = {
        {"no length, past the caller's limit", http.url("/endless"), 1024 * 1024, false},
        {"a length over the caller's limit", http.url("/huge"), 1024 * 1024, false},
        {"no length, past the layer's cap", http.url("/endless"), 0, false},
        {"a file past the layer's cap", http.url("/file"), 0, false},
        {"a file of just the caller's limit", http.url("/file"), body, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir / "res" / "a.png";
        native::test::writeText(target, "old version");
        auto reports = download(c.url, "a.png", (dir / "res").string(), c.maxBytes);
        ASSERT_FALSE(reports.empty());
        if (c.done) {
            EXPECT_EQ(reports.back().code, native::kDownDone);
            EXPECT_EQ(fs::file_size(target), body);
            continue;
        }
        EXPECT_EQ(reports.back().code, native::kDownFailed);
        // The sub-code is the same whether the excess shows in the announced length or only as the
        // bytes arrive.
        EXPECT_EQ(number(reports.back().value), native::kDownTooLarge);
        EXPECT_EQ(native::test::readText(target), "old version");
        EXPECT_FALSE(fs::exists(target.string() + ".part"));
    }
}

TEST_F(DownloadTest, TwoDownloadsToOneTargetShareOneTransfer) {
    std::vector<Report> first;
    std::vector<Report> second;
    const std::string folder = dir.str();
    native::downFileAsync(http.url("/gated"), "shared.txt", folder, [&](int c, const CallbackValue& v) {
        first.push_back({c, v});
    });
    // The trailing slash spells the same folder differently. Both calls must still be seen as one
    // target, or two transfers would write the same file.
    native::downFileAsync(http.url("/gated"), "shared.txt", folder + "/", [&](int c, const CallbackValue& v) {
        second.push_back({c, v});
    });
    // The gate opens only after the request has arrived, so the second call was made while the
    // first transfer was still under way.
    ASSERT_TRUE(pumpUntil([&] { return gatedHits > 0; }));
    http.openGate();
    ASSERT_TRUE(pumpUntil([&] {
        return !first.empty() && first.back().code == native::kDownDone && !second.empty() &&
               second.back().code == native::kDownDone;
    }));
    // One request reached the server, yet both callbacks got their own done report with the same
    // path.
    EXPECT_EQ(gatedHits, 1);
    EXPECT_EQ(std::get<std::string>(first.back().value), std::get<std::string>(second.back().value));
    EXPECT_EQ(native::test::readText(dir / "shared.txt"), "shared body");

    // Once finished, the same target downloads afresh.
    auto again = download(http.url("/gated"), "shared.txt", folder);
    EXPECT_EQ(again.back().code, native::kDownDone);
    EXPECT_EQ(gatedHits, 2);
}

TEST_F(DownloadTest, ARetryFromInsideTheFailureReportStartsAFreshTransfer) {
    std::vector<Report> reports;
    const std::string folder = dir.str();
    native::downFileAsync(http.url("/missing"), "retry.zip", folder, [&](int code, const CallbackValue& v) {
        reports.push_back({code, v});
        // The retry names the same target from inside the failure report. The failed transfer must
        // be off the list of running ones by then, or the retry would join it and get no new
        // request.
        native::downFileAsync(http.url("/file"), "retry.zip", folder, [&](int c, const CallbackValue& w) {
            reports.push_back({c, w});
        });
    });
    // Both callbacks refer to local variables, so the test waits for the retry's done report
    // before it goes on.
    ASSERT_TRUE(pumpUntil([&] { return !reports.empty() && reports.back().code == native::kDownDone; }));
    EXPECT_EQ(reports.front().code, native::kDownFailed);
    EXPECT_EQ(native::test::readText(dir / "retry.zip"), bigBody());
    EXPECT_FALSE(fs::exists(dir / "retry.zip.part"));
}

TEST_F(DownloadTest, UnsafeNamesAndFoldersAreRefusedBeforeAnyNetworkAccess) {
    struct Case {
        const char* name;
        std::string fileName;
        std::string folder;
    };
    const Case cases[] = {
        {"parent component", "../escape.zip", dir.str()},
        {"nested parent component", "a/../../escape.zip", dir.str()},
        {"absolute name", "/tmp/escape.zip", dir.str()},
        {"backslash", "a\\b.zip", dir.str()},
        {"drive letter", "C:escape.zip", dir.str()},
        {"empty name", "", dir.str()},
        {"folder with a parent component", "ok.zip", dir.str() + "/../elsewhere"},
        {"empty folder", "ok.zip", ""},
    };
    for (const auto& c : cases) {
        auto reports = download(http.url("/file"), c.fileName, c.folder);
        // A refusal is a single failure report with no progress before it.
        ASSERT_EQ(reports.size(), 1u) << c.name;
        EXPECT_EQ(reports[0].code, native::kDownFailed) << c.name;
        EXPECT_EQ(number(reports[0].value), native::kRefusedPath) << c.name;
    }
    // The server counts requests, so 0 shows that the names and folders were checked before a
    // connection was used.
    EXPECT_EQ(http.requests(), 0);
    // "../escape.zip" would have landed here, next to the temporary folder.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.zip"));
}

TEST_F(DownloadTest, AFolderThatCannotBeMadeIsAWriteFailure) {
    // A regular file stands where the folder should be, so no directory can be made there. The
    // failure carries 23, libcurl's code for a write error.
    native::test::writeText(dir / "plainfile", "x");
    auto reports = download(http.url("/file"), "a.zip", (dir / "plainfile").string());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(number(reports[0].value), 23);
}

} // namespace

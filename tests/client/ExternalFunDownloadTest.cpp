// Single-file downloads of the toolkit against a local HTTP server: an archive checked and unpacked, an
// installation package checked, and an image fetched into a view with its one retry.
#include "client/external/ExternalFunDownload.h"

#include "base/app/models/AppDF.h"
#include "engine/ImageView.h"
#include "engine/PngImage.h"
#include "localplatform/Zip.h"
#include "native/Digest.h"
#include "tests/native/HttpServer.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace {

namespace fun = client::ExternalFun;
using base::AppDF;
namespace fs = std::filesystem;

std::string upper(std::string text) {
    // The lambda takes an unsigned char because toupper is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

class SingleFileDownloadTest : public ::testing::Test {
protected:
    SingleFileDownloadTest() {
        // The archive is built on disk, read into memory for the server to hand out, and removed,
        // so that an archive found later can only come from a download.
        const std::string zipPath = env.writable() + "made.zip";
        std::string error;
        EXPECT_TRUE(localplatform::zip::write(zipPath, {{"res/a.txt", {}, std::string("alpha")}}, &error))
            << error;
        archive = testsupport::readFile(zipPath);
        fs::remove(zipPath);
        auto& s = http.server();
        s.Get("/pack.zip", [this](const httplib::Request&, httplib::Response& r) {
            r.set_content(archive, "application/zip");
        });
        s.Get("/broken.zip", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("not an archive", "application/zip");
        });
        s.Get("/face.png", [this](const httplib::Request&, httplib::Response& r) {
            // Each failure is used up by one request, so faceFailures = 1 means one 500 followed
            // by the picture.
            if (faceFailures > 0) {
                --faceFailures;
                r.status = 500;
                return;
            }
            const auto png = engine::encodeSolidPng(20, 10, 1, 2, 3, 255);
            r.set_content(std::string(png.begin(), png.end()), "image/png");
        });
        http.start();
        folder = env.writable() + "pkg/";
    }

    fun::DownloadReportCallback collect() {
        return [this](const fun::DownloadReport& r) {
            reports.push_back(r);
        };
    }
    // A report other than DOWN_PRO_INFO ends a download, so the last report decides. A test that
    // starts a second download clears the list first, or the old result would count as the new
    // one.
    bool finished() const { return !reports.empty() && reports.back().code != AppDF::DOWN_PRO_INFO; }
    const fun::DownloadReport& last() const { return reports.back(); }
    bool sawProgress(int percent) const {
        return std::any_of(reports.begin(), reports.end(), [&](const auto& r) {
            return r.code == AppDF::DOWN_PRO_INFO && r.value == percent;
        });
    }

    testsupport::ClientEnvironment env;
    native::test::HttpServer http;
    std::string archive;
    std::string folder;
    std::vector<fun::DownloadReport> reports;
    // Set by the test and counted down by the server's handler, which runs on another thread,
    // hence atomic.
    std::atomic<int> faceFailures{0};
};

TEST_F(SingleFileDownloadTest, AnArchiveIsCheckedUnpackedAndRemoved) {
    testsupport::writeFile(folder + "pack.zip", "a stale copy");
    // Upper case and outer spaces must not matter when the digest is compared. The stale copy, if
    // it were kept in place of the download, would fail this digest.
    const std::string md5 = "  " + upper(native::md5(archive)) + " ";
    fun::downZipFileAsync(http.url("/pack.zip"), "pack.zip", folder, md5, collect());
    ASSERT_TRUE(env.pumpUntil([&] { return finished(); }));
    EXPECT_EQ(last().code, AppDF::DOWN_COMPELETED);
    EXPECT_TRUE(sawProgress(100));
    EXPECT_EQ(testsupport::readFile(folder + "res/a.txt"), "alpha");
    EXPECT_FALSE(fs::exists(folder + "pack.zip"));
}

TEST_F(SingleFileDownloadTest, FailuresAreReportedAndLeaveNoFileBehind) {
    // Each case stops at a different step. The first serves a sound archive with a foreign digest,
    // so nothing is unpacked; the second gives the right digest of its text and gets past that
    // check to fail in unpacking; the third gets no file at all.
    struct Case {
        const char* name;
        const char* path;
        std::string md5;
        int code;
        const char* text;
    } cases[] = {
        {"digest mismatch", "/pack.zip", native::md5("something else"), 0, "md5_error"},
        {"not an archive", "/broken.zip", native::md5("not an archive"), 0, "Unzip failed"},
        {"missing on the server", "/none.zip", native::md5(archive), AppDF::DOWN_ERROR_NET, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        testsupport::writeFile(folder + "pack.zip", "a stale copy");
        fun::downZipFileAsync(http.url(c.path), "pack.zip", folder, c.md5, collect());
        ASSERT_TRUE(env.pumpUntil([&] { return finished(); }));
        EXPECT_EQ(last().code, c.code);
        EXPECT_EQ(last().text, c.text);
        EXPECT_FALSE(fs::exists(folder + "pack.zip"));
        EXPECT_FALSE(fs::exists(folder + "res/a.txt"));
    }
    EXPECT_EQ(last().value, 22); // the transfer's own code: HTTP status 400 or above
}

TEST_F(SingleFileDownloadTest, AnInstallationPackageIsCheckedAndKept) {
    fun::downZipApkAsync(http.url("/pack.zip"), "client.apk", folder, native::md5(archive), collect());
    ASSERT_TRUE(env.pumpUntil([&] { return finished(); }));
    EXPECT_EQ(last().code, AppDF::DOWN_COMPELETED);
    EXPECT_EQ(testsupport::readFile(folder + "client.apk"), archive);
    // The served bytes are a real archive, so the absent res folder shows that the package was not
    // unpacked.
    EXPECT_FALSE(fs::exists(folder + "res"));

    reports.clear();
    // The good package of the first part is still on disk here; after the mismatch neither it nor
    // the new download remains.
    fun::downZipApkAsync(http.url("/broken.zip"), "client.apk", folder, native::md5(archive), collect());
    ASSERT_TRUE(env.pumpUntil([&] { return finished(); }));
    EXPECT_EQ(last().text, "md5_error");
    EXPECT_FALSE(fs::exists(folder + "client.apk"));
}

TEST_F(SingleFileDownloadTest, AnImageIsShownFromDiskOrFetchedIntoTheView) {
    engine::FileUtils::getInstance().addSearchPath(env.writable());
    auto view = engine::ImageView::create();
    std::vector<std::string> done;
    fun::downloadFace(view, http.url("/face.png"), folder, "f.png");
    ASSERT_TRUE(env.pumpUntil([&] { return view->getImage().found(); }));
    EXPECT_EQ(view->getImage().name, folder + "f.png");
    EXPECT_EQ(view->getContentSize(), engine::Size(20, 10));

    // The server's count is waited for separately, as the picture may be in the view before the
    // count is seen. The second call finds the file on disk and runs its callback before
    // returning, with no new request.
    ASSERT_TRUE(env.pumpUntil([&] { return http.requests() == 1; }));
    fun::downloadFace(view, http.url("/face.png"), folder, "f.png",
                      [&](const std::string& path) { done.push_back(path); });
    EXPECT_EQ(done, std::vector<std::string>{folder + "f.png"});
    EXPECT_EQ(http.requests(), 1);
}

TEST_F(SingleFileDownloadTest, AViewRetriesOnceInItsLife) {
    auto view = engine::ImageView::create();
    int failed = 0;
    std::vector<std::string> done;
    auto onDone = [&](const std::string& path) {
        done.push_back(path);
    };

    // One failure plus one retry makes two requests, and the retry's success hides the failure
    // from the caller: done gets a.png and failed stays 0.
    faceFailures = 1;
    fun::downloadFace(view, http.url("/face.png"), folder, "a.png", onDone, [&] { ++failed; });
    ASSERT_TRUE(env.pumpUntil([&] { return !done.empty(); }));
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(env.pumpUntil([&] { return http.requests() == 2; }));

    // The retry is spent: the next failure of this view is final at once.
    faceFailures = 1;
    fun::downloadFace(view, http.url("/face.png"), folder, "b.png", onDone, [&] { ++failed; });
    // b.png makes one request, bringing the total to 3, because the retry belongs to the view and
    // not to the URL or the file.
    ASSERT_TRUE(env.pumpUntil([&] { return failed == 1; }));
    EXPECT_TRUE(env.pumpUntil([&] { return http.requests() == 3; }));

    // Another view has its own; without a failure handler nothing is retried.
    auto other = engine::ImageView::create();
    faceFailures = 2;
    // Both failures are used up by this view's first try and its retry, requests 4 and 5, and the
    // handler is called once, after the second.
    fun::downloadFace(other, http.url("/face.png"), folder, "c.png", onDone, [&] { ++failed; });
    ASSERT_TRUE(env.pumpUntil([&] { return failed == 2; }));
    EXPECT_TRUE(env.pumpUntil([&] { return http.requests() == 5; }));
    faceFailures = 1;
    fun::downloadFace(engine::ImageView::create(), http.url("/face.png"), folder, "d.png", onDone);
    ASSERT_TRUE(env.pumpUntil([&] { return http.requests() == 6; }));
    // A frame lets a pending callback run before the last checks; done still holds a.png alone,
    // and the failed picture is not on disk.
    engine::Director::getInstance().step(0);
    EXPECT_EQ(done.size(), 1u);
    EXPECT_FALSE(fs::exists(folder + "d.png"));
}

} // namespace

/*
 * Runs the unzip code against archives written on the spot with libzip and compares whole folder
 * trees before and after. Archives come from makeZip, are unpacked through the fixture's unzip,
 * which turns the asynchronous call into a blocking one, and are judged with snapshot. The good
 * cases check how entries land in the target, while the bad ones require a result of 0 and an
 * unchanged tree. The cut-short case calls the synchronous unpacker in a forked child instead, so
 * that it can be killed midway. The size cap is shared by the whole process, so the fixture puts
 * it back after each test.
 */
#include "native/Unzip.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using native::test::pumpUntil;
using native::test::TempDir;
namespace fs = std::filesystem;

namespace {

struct ZipEntry {
    // A trailing slash makes the entry a folder, and its data is then ignored.
    std::string name;
    std::string data;
    // Without a value, the attributes libzip gives the entry by default stay.
    std::optional<uint32_t> unixMode; // external attributes, Unix form
};

// The assertions here return from this helper only; the calling test runs on after a failure.
void makeZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& e : entries) {
        zip_int64_t index = -1;
        if (!e.name.empty() && e.name.back() == '/') {
            // libzip adds the trailing slash itself, so the one in the name is cut off first:
            // "dir/" is passed as "dir".
            index = zip_dir_add(z, e.name.substr(0, e.name.size() - 1).c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The last argument 0 leaves the bytes owned by the entry. libzip reads them only in
            // zip_close, so the entries must outlive that call.
            zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
            index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        }
        ASSERT_GE(index, 0) << e.name << ": " << zip_strerror(z);
        // Unix attributes keep the mode in the upper 16 bits, file type included: 0120777 (a
        // symlink) is 0xA1FF and is stored as 0xA1FF0000.
        if (e.unixMode) {
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             *e.unixMode << 16);
        }
    }
    // The archive is written to disk here; until then the entries are only queued.
    ASSERT_EQ(zip_close(z), 0);
}

// Every path under the folder with its content ("<dir>" for folders, "-> target" for links).
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    // A missing root gives an empty map, the same as an empty folder.
    if (!fs::exists(root)) {
        return out;
    }
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const auto rel = it->path().lexically_relative(root).string();
        // Links must be tested first, because is_directory follows them and would report a link to
        // a folder as a folder.
        if (it->is_symlink()) {
            out[rel] = "-> " + fs::read_symlink(it->path()).string();
            it.disable_recursion_pending();
        } else if (it->is_directory()) {
            out[rel] = "<dir>";
        } else {
            out[rel] = native::test::readText(it->path());
        }
    }
    return out;
}

class UnzipTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Completions::instance().run();
        native::test::writeText(target / "a.txt", "old a");
        native::test::writeText(target / "keep.txt", "kept");
        fs::create_directories(outside);
    }
    // 1 GiB, the same value as the default cap in the table of hostile cases.
    void TearDown() override { native::setUnzipSizeCap(uint64_t{1} << 30); }

    // Pumps until the callback has stored its result: 1 for success, 0 for failure. If it never
    // comes, the expectation fails and -1 is returned, which matches neither.
    int unzip(const fs::path& zipPath, const fs::path& folder) {
        std::optional<int> result;
        native::unZipAsync(zipPath.string(), folder.string(), [&](int r) { result = r; });
        EXPECT_TRUE(pumpUntil([&] { return result.has_value(); }));
        return result.value_or(-1);
    }

    // Must stay the first member: the paths below are built from it, and members are initialised
    // in order of declaration.
    TempDir dir;
    fs::path target = dir / "game";
    fs::path outside = dir / "outside";
    fs::path archive = dir / "pack.zip";
};

TEST_F(UnzipTest, AGoodArchiveIsUnpackedOverTheFolder) {
    // "dir/sub" has no entry of its own and must come from its file's path, and "./c.txt" must
    // land as plain "c.txt".
    makeZip(archive, {{"a.txt", "new a", std::nullopt},
                      {"dir/", "", 040755},
                      {"dir/sub/b.txt", std::string(100000, 'b'), 0100644},
                      {"empty/", "", std::nullopt},
                      {"./c.txt", "c", std::nullopt}});
    EXPECT_EQ(unzip(archive, target), 1);
    const std::map<std::string, std::string> expected{
        {"a.txt", "new a"}, {"keep.txt", "kept"}, {"c.txt", "c"},
        {"dir", "<dir>"},   {"dir/sub", "<dir>"}, {"dir/sub/b.txt", std::string(100000, 'b')},
        {"empty", "<dir>"}};
    EXPECT_EQ(snapshot(target), expected);
    // Only the archive, the target and the untouched sibling remain: no staging folder is left.
    EXPECT_EQ(snapshot(dir.path()).count("pack.zip"), 1u);
    size_t topLevel = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) {
        ++topLevel;
    }
    // The three are game, outside and pack.zip.
    EXPECT_EQ(topLevel, 3u);
}

TEST_F(UnzipTest, AMissingTargetFolderIsMade) {
    makeZip(archive, {{"x/y.txt", "y", std::nullopt}});
    // Both "new" and "new/folder" are missing beforehand.
    EXPECT_EQ(unzip(archive, dir / "new/folder"), 1);
    EXPECT_EQ(native::test::readText(dir / "new/folder/x/y.txt"), "y");
}

TEST_F(UnzipTest, HostileArchivesFailAndLeaveTheFolderAsItWas) {
    // This link and the folder named like a file set up the clashes that the last few cases run
    // into.
    fs::create_directory_symlink(outside, target / "link");
    fs::create_directories(target / "taken.txt");
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
        uint64_t cap = uint64_t{1} << 30;
    };
    // Each case starts with a valid a.txt, so an unpacker that wrote entries as it went would turn
    // "old a" into "x" and be caught. In the cap case each file of 600 bytes fits under 1000
    // alone, but the sum of 1200 does not.
    const std::vector<Case> cases = {
        {"absolute path", {{"a.txt", "x", {}}, {"/tmp/abs.txt", "x", {}}}},
        {"parent component", {{"a.txt", "x", {}}, {"../escape.txt", "x", {}}}},
        {"nested parent component", {{"a.txt", "x", {}}, {"d/../../escape.txt", "x", {}}}},
        {"backslash", {{"a.txt", "x", {}}, {"d\\e.txt", "x", {}}}},
        {"drive letter", {{"a.txt", "x", {}}, {"C:/e.txt", "x", {}}}},
        {"drive letter once normalised", {{"a.txt", "x", {}}, {".//D:", "x", {}}}},
        {"the unpacker's staging name", {{"a.txt", "x", {}}, {".unzip-staging.run-1/b.txt", "x", {}}}},
        {"symlink entry", {{"a.txt", "x", {}}, {"sneaky", "/etc/passwd", 0120777}}},
        {"device entry", {{"a.txt", "x", {}}, {"dev", "", 0020644}}},
        {"through a link in the folder", {{"a.txt", "x", {}}, {"link/planted.txt", "x", {}}}},
        {"file where the folder has a folder", {{"a.txt", "x", {}}, {"taken.txt", "x", {}}}},
        {"folder where the folder has a file", {{"a.txt", "x", {}}, {"keep.txt/inner.txt", "x", {}}}},
        {"total size over the cap",
         {{"a.txt", std::string(600, 'x'), {}}, {"b.txt", std::string(600, 'y'), {}}},
         1000},
    };
    for (const auto& c : cases) {
        makeZip(archive, c.entries);
        native::setUnzipSizeCap(c.cap);
        // Taken after the archive is written, since pack.zip lies in the same folder and would
        // otherwise count as a change. The snapshot spans the target's siblings too, so escaped
        // files show up.
        const auto before = snapshot(dir.path());
        native::test::LogCapture log;
        EXPECT_EQ(unzip(archive, target), 0) << c.name;
        EXPECT_EQ(snapshot(dir.path()), before) << c.name;
        EXPECT_TRUE(log.contains("unzip of pack.zip failed")) << c.name;
        EXPECT_TRUE(fs::is_empty(outside)) << c.name;
    }
}

TEST_F(UnzipTest, AFailedUnpackIntoAMissingFolderLeavesNoFolder) {
    makeZip(archive, {{"a.txt", "x", {}}, {"../escape.txt", "x", {}}});
    EXPECT_EQ(unzip(archive, dir / "new"), 0);
    EXPECT_FALSE(fs::exists(dir / "new"));
}

// A process ended while it unpacks leaves its staging folder inside the target, never beside it; the
// start of the next run removes it wherever it lies under the writable folder, and nothing else.
TEST_F(UnzipTest, AnUnpackCutShortLeavesItsStagingInsideTheTargetAndTheNextStartClearsIt) {
    // 128 MiB of zeros pack very small but take time to write out, which leaves a window for the
    // kill; the size stays below the 1 GiB cap.
    makeZip(archive, {{"big.bin", std::string(size_t{128} << 20, '\0'), {}}});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        native::unzipArchive(archive.string(), target.string());
        // _exit skips destructors and the test runner's own exit work, so the child can't delete
        // the temporary folder the parent still uses.
        _exit(0);
    }
    auto stagingIn = [](const fs::path& folder) {
        std::error_code ec;
        // With the error code, a folder that can't be opened yields no entries instead of
        // throwing.
        for (const auto& e : fs::directory_iterator(folder, ec)) {
            if (e.path().filename().string().rfind(".unzip-staging", 0) == 0) {
                return true;
            }
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stagingIn(target) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // SIGKILL can't be caught, so the child gets no chance to clean up. The waitpid that follows
    // ensures it has ended before the folder is inspected.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(stagingIn(target)) << "the unpack ended before it could be cut short";
    EXPECT_FALSE(stagingIn(dir.path()));
    // The file's final name must not appear before the unpack is complete.
    EXPECT_FALSE(fs::exists(target / "big.bin"));

    // Leftovers deeper in the folder go too; a link of that name is not followed.
    fs::create_directories(target / "download/201/.unzip-staging.run-2/res");
    native::test::writeText(outside / "kept.txt", "kept");
    fs::create_directory_symlink(outside, target / "download/.unzip-staging.run-3");
    native::test::LogCapture log;
    native::clearStaleStaging(target.string());
    // The child's staging folder and run-2 with its contents are gone, while the parent folder
    // download/201 and the link stay.
    std::map<std::string, std::string> expected = {
        {"a.txt", "old a"},
        {"keep.txt", "kept"},
        {"download", "<dir>"},
        {"download/201", "<dir>"},
        {"download/.unzip-staging.run-3", "-> " + outside.string()}};
    EXPECT_EQ(snapshot(target), expected);
    EXPECT_EQ(native::test::readText(outside / "kept.txt"), "kept");
    EXPECT_TRUE(log.contains("removing the staging folder an earlier run left"));
}

TEST_F(UnzipTest, AFileThatIsNotAnArchiveFails) {
    native::test::writeText(archive, "not a zip at all");
    const auto before = snapshot(target);
    EXPECT_EQ(unzip(archive, target), 0);
    // An archive that doesn't exist gives the same 0 as an unreadable one.
    EXPECT_EQ(unzip(dir / "missing.zip", target), 0);
    EXPECT_EQ(snapshot(target), before);
}

} // namespace

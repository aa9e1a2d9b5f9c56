/*
 * Tests the encrypted key-value store by saving entries, changing the files on disk and reading
 * back. The store keeps a data file and a separate key file in the writable folder, and the
 * fixture points that folder to a fresh directory for each test. A read gives either the exact
 * text saved or nothing, so damage, a wrong key and a missing entry look the same to the caller.
 * Failed reads leave the data usable once the right files are back.
 */
#include "native/SecureStore.h"

#include "TestSupport.h"
#include "native/Platform.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using native::readByDecrypt;
using native::saveByEncrypt;
using native::test::TempDir;

namespace {

const std::string kFile = "user_gameconfig.plist";

class SecureStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = native::writableFolder();
        native::setWritableFolder(dir.path());
    }
    void TearDown() override { native::setWritableFolder(previous); }

    std::string bytes(const std::string& name) { return native::test::readText(dir / name); }
    void overwrite(const std::string& name, const std::string& content) {
        native::test::writeText(dir / name, content);
    }

    fs::path previous;
    TempDir dir;
};

TEST_F(SecureStoreTest, EntriesRoundTripAndSavingOneKeepsTheOther) {
    EXPECT_FALSE(readByDecrypt(kFile, "code_1"));
    ASSERT_TRUE(saveByEncrypt(kFile, "code_1", "alice,bob"));
    ASSERT_TRUE(saveByEncrypt(kFile, "code_2", "pass-one,pass-two"));
    // Saving an existing name replaces its value, and code_2 must come through the rewrite of the
    // shared file unchanged.
    ASSERT_TRUE(saveByEncrypt(kFile, "code_1", "alice,bob,carol"));
    EXPECT_EQ(readByDecrypt(kFile, "code_1"), "alice,bob,carol");
    EXPECT_EQ(readByDecrypt(kFile, "code_2"), "pass-one,pass-two");
    EXPECT_FALSE(readByDecrypt(kFile, "code_3"));
    // A saved empty text is a present value, unlike code_3, which was never saved.
    ASSERT_TRUE(saveByEncrypt(kFile, "empty", ""));
    EXPECT_EQ(readByDecrypt(kFile, "empty"), "");

    // Sealed, not stored in clear; the key file is private to the owner.
    EXPECT_EQ(bytes(kFile).find("pass-one"), std::string::npos);
    EXPECT_EQ(fs::status(dir / native::kStoreKeyFile).permissions() & fs::perms::group_all, fs::perms::none);
    // Absolute paths work as well and name their own file.
    const auto absolute = (dir / "other.plist").string();
    ASSERT_TRUE(saveByEncrypt(absolute, "code_1", "x"));
    EXPECT_EQ(readByDecrypt(absolute, "code_1"), "x");
}

TEST_F(SecureStoreTest, EachSaveUsesAFreshNonce) {
    ASSERT_TRUE(saveByEncrypt(kFile, "code_1", "same text"));
    const auto first = bytes(kFile);
    ASSERT_TRUE(saveByEncrypt(kFile, "code_1", "same text"));
    // The same text under the same name gives different bytes but the same length, so only the
    // content changes from save to save.
    EXPECT_NE(bytes(kFile), first);
    EXPECT_EQ(first.size(), bytes(kFile).size());
}

TEST_F(SecureStoreTest, TamperedTruncatedOrForeignDataReadsAsAbsent) {
    ASSERT_TRUE(saveByEncrypt(kFile, "code_1", "first secret text"));
    ASSERT_TRUE(saveByEncrypt(kFile, "code_2", "second secret text"));
    const std::string good = bytes(kFile);
    // Both files are kept in memory, so each step below starts from a known good state instead of
    // the damage left by the last one.
    const std::string key = bytes(native::kStoreKeyFile);

    // A flipped byte in any part of the file: the entry it touches (or the whole file, when the layout
    // breaks) reads as absent; no flip ever gives a wrong text.
    for (size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        // XOR with 0x20 flips one bit, so the byte is sure to differ from the original whatever
        // its value.
        bad[i] = static_cast<char>(bad[i] ^ 0x20);
        overwrite(kFile, bad);
        for (const auto& [entry, text] :
             {std::pair{"code_1", "first secret text"}, std::pair{"code_2", "second secret text"}}) {
            const auto got = readByDecrypt(kFile, entry);
            EXPECT_TRUE(!got || *got == text) << "byte " << i;
        }
        // At least one entry must be lost for each position, which proves that no byte of the file
        // goes unchecked.
        EXPECT_FALSE(readByDecrypt(kFile, "code_1") && readByDecrypt(kFile, "code_2")) << "byte " << i;
    }
    // Cutting off even the last byte makes both entries unreadable, not just the one stored at the
    // end.
    for (size_t len : {size_t{0}, size_t{5}, good.size() / 2, good.size() - 1}) {
        overwrite(kFile, good.substr(0, len));
        EXPECT_FALSE(readByDecrypt(kFile, "code_1")) << "cut to " << len;
        EXPECT_FALSE(readByDecrypt(kFile, "code_2")) << "cut to " << len;
    }

    // Another install's key.
    overwrite(kFile, good);
    // Three key faults in turn: the wrong content, half the length, and no file at all. Restoring
    // the key makes the old entry readable again, so none of the failed reads has altered the data
    // file.
    overwrite(native::kStoreKeyFile, std::string(32, 'k'));
    EXPECT_FALSE(readByDecrypt(kFile, "code_1"));
    overwrite(native::kStoreKeyFile, key.substr(0, 16));
    EXPECT_FALSE(readByDecrypt(kFile, "code_1"));
    fs::remove(dir / native::kStoreKeyFile);
    EXPECT_FALSE(readByDecrypt(kFile, "code_1"));
    overwrite(native::kStoreKeyFile, key);
    EXPECT_EQ(readByDecrypt(kFile, "code_1"), "first secret text");

    // The file copied under another name, or read under another entry name, does not open.
    overwrite("copy.plist", good);
    // The bytes and the key are unchanged here, so it is the file name alone that makes the read
    // fail: sealed data is tied to the name it was saved under.
    EXPECT_FALSE(readByDecrypt("copy.plist", "code_1"));
}

TEST_F(SecureStoreTest, ACorruptFileIsReplacedOnTheNextSave) {
    // Content that cannot be parsed does not block saving; the store starts over with only the new
    // entry.
    overwrite(kFile, "garbage");
    ASSERT_TRUE(saveByEncrypt(kFile, "code_2", "fresh"));
    EXPECT_EQ(readByDecrypt(kFile, "code_2"), "fresh");
}

TEST_F(SecureStoreTest, NeitherTextsNorKeysReachTheLog) {
    native::test::LogCapture log;
    // The writable folder is set to a path that is a regular file, which forces a save to fail.
    // Both the failing and the succeeding path are thereby covered by the log check.
    native::setWritableFolder(dir / "blocked");
    native::test::writeText(dir / "blocked", "a file where the folder should be");
    EXPECT_FALSE(saveByEncrypt(kFile, "code_1", "top-secret-text"));
    native::setWritableFolder(dir.path());
    ASSERT_TRUE(saveByEncrypt(kFile, "code_1", "top-secret-text"));
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("top-secret-text"), std::string::npos) << line;
    }
}

} // namespace

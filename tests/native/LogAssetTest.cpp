/*
 * Tests the log file writer: its line format, where it writes, appending, and rotation by size.
 * The writer, the engine clock and the writable folder are shared by the whole process, so the
 * fixture resets them before each test and points the folder into a temporary directory. Stamps
 * come from the engine clock, which moves only when a test advances it, so whole lines can be
 * compared.
 */
#include "native/LogAsset.h"

#include "TestSupport.h"
#include "engine/Clock.h"
#include "native/Platform.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using native::LogAsset;

namespace {

// A final line break adds no empty element, so "a\nb\n" gives two lines. A missing file gives
// none.
std::vector<std::string> linesOf(const fs::path& p) {
    std::vector<std::string> out;
    std::string text = native::test::readText(p);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

class LogAssetTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = native::writableFolder();
        native::setWritableFolder(dir / "writable");
        LogAsset::getInstance().reset();
        engine::Clock::instance().reset();
    }
    void TearDown() override {
        // The writer is reset while the temporary folder still exists, and the former writable
        // folder is put back for later tests.
        LogAsset::getInstance().reset();
        native::setWritableFolder(previous);
    }
    fs::path previous;
    native::test::TempDir dir;
};

TEST_F(LogAssetTest, LinesAreTimeStampedAppendedAndOneLinePerCall) {
    auto& log = LogAsset::getInstance();
    // Until init is called, lines go to a file in the writable folder.
    log.logData("before init", true);
    EXPECT_EQ(linesOf(dir / "writable" / LogAsset::kFileName),
              (std::vector<std::string>{"2026-01-01 00:00:00 before init"}));

    ASSERT_TRUE(log.init((dir / "docs").string(), true, false));
    // The clock counts microseconds: 61.5 seconds show as 00:01:01, with the fraction dropped.
    engine::Clock::instance().advance(61'500'000);
    log.logData("first", true);
    // Line breaks inside a message are written as a backslash and a letter, which keeps one call
    // on one line.
    log.logData("two\nlines\r", true);
    const auto file = dir / "docs" / LogAsset::kFileName;
    EXPECT_EQ(log.currentFile(), file);
    EXPECT_EQ(linesOf(file),
              (std::vector<std::string>{"2026-01-01 00:01:01 first", "2026-01-01 00:01:01 two\\nlines\\r"}));

    // Append keeps what is there; a fresh start empties the file.
    ASSERT_TRUE(log.init((dir / "docs").string(), true, false));
    log.logData("third", true);
    EXPECT_EQ(linesOf(file).size(), 3u);
    ASSERT_TRUE(log.init((dir / "docs").string(), false, false));
    log.logData("alone", true);
    EXPECT_EQ(linesOf(file), (std::vector<std::string>{"2026-01-01 00:01:01 alone"}));
}

TEST_F(LogAssetTest, TheFileRotatesOnceAtTheSizeCap) {
    auto& log = LogAsset::getInstance();
    ASSERT_TRUE(log.init(dir.str(), false, false));
    // The stamp and its space take 20 bytes, the text 41 and the line break 1. One line therefore
    // fits below 100 and two do not, so the second and third calls each rotate.
    log.setSizeCap(100);
    const std::string text(40, 'x'); // 60 bytes a line with the stamp and the line break
    log.logData("a" + text, true);
    log.logData("b" + text, true); // would pass 100: the first line moves to .1
    log.logData("c" + text, true); // and again: .1 now holds the second line only
    const auto file = dir / LogAsset::kFileName;
    auto rotated = file;
    // The suffix is added to the file name itself; the / operator would make a path below the file
    // instead.
    rotated += ".1";
    ASSERT_EQ(linesOf(file).size(), 1u);
    // Index 20 is the first character after the stamp and its space.
    EXPECT_EQ(linesOf(file)[0].substr(20, 1), "c");
    ASSERT_EQ(linesOf(rotated).size(), 1u);
    EXPECT_EQ(linesOf(rotated)[0].substr(20, 1), "b");
}

TEST_F(LogAssetTest, AFolderThatCannotBeUsedIsReported) {
    native::test::writeText(dir / "file", "x");
    // A regular file stands where the folder should be. After this failure, lines do not fall back
    // to the writable folder either.
    EXPECT_FALSE(LogAsset::getInstance().init((dir / "file").string(), true, false));
    LogAsset::getInstance().logData("dropped", true); // no crash, nowhere to go
    EXPECT_FALSE(fs::exists(dir / "writable" / LogAsset::kFileName));
}

} // namespace

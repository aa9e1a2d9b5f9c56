/*
 * Tests process-wide platform settings, folder creation and the message box. Flags, the bridge
 * class name and the message box sink are global, so each test that changes them puts them back
 * before it ends. The message box test also runs the log writer on a temporary folder, to check
 * that one call reaches both the sink and the file.
 */
#include "native/Platform.h"

#include "TestSupport.h"
#include "native/LogAsset.h"

#include <gtest/gtest.h>

namespace {

TEST(Platform, FlagsAreSettingsThatTestsMayOverride) {
    EXPECT_EQ(native::is64(), sizeof(void*) == 8);
    native::setIs64(false);
    native::setIsDebug(false);
    EXPECT_FALSE(native::is64());
    EXPECT_FALSE(native::isDebug());
    native::setIsDebug(true);
    EXPECT_TRUE(native::isDebug());
    // Drops the overrides, so is64() follows the pointer size of the build again and later tests
    // are not affected.
    native::resetFlags();
    EXPECT_EQ(native::is64(), sizeof(void*) == 8);
    native::debugXpCall();

    EXPECT_FALSE(native::GetBridgeAndroidClass());
    native::setBridgeAndroidClass("org/morvandel/AppActivity");
    EXPECT_EQ(native::GetBridgeAndroidClass(), "org/morvandel/AppActivity");
    native::setBridgeAndroidClass(std::nullopt);
    EXPECT_FALSE(native::GetBridgeAndroidClass());
}

// A folder that already exists counts as success; a file at the path or at one of its parents, or
// an empty path, counts as failure.
TEST(Platform, CreateDirectoryMakesParentsAndFailsOverAFile) {
    native::test::TempDir dir;
    EXPECT_TRUE(native::createDirectory((dir / "a/b/c").string()));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    EXPECT_TRUE(native::createDirectory((dir / "a/b/c").string())); // already there
    native::test::writeText(dir / "f", "x");
    EXPECT_FALSE(native::createDirectory((dir / "f").string()));
    EXPECT_FALSE(native::createDirectory((dir / "f/sub").string()));
    EXPECT_FALSE(native::createDirectory(""));
}

TEST(Platform, TheMessageBoxGoesToTheLogAndTheSink) {
    native::test::TempDir dir;
    auto& log = native::LogAsset::getInstance();
    log.reset();
    ASSERT_TRUE(log.init(dir.str(), false, false));
    std::vector<std::pair<std::string, std::string>> shown;
    native::setMessageBoxSink(
        [&](const std::string& text, const std::string& title) { shown.emplace_back(text, title); });
    native::nativeMessageBox("something broke", "script error");
    // The sink refers to the local vector, so it must be removed before that goes out of scope.
    native::setMessageBoxSink(nullptr);
    log.reset();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::pair<std::string, std::string>{"something broke", "script error"}));
    // Looks for the text anywhere in the file, as the writer puts a time stamp in front of it.
    EXPECT_NE(
        native::test::readText(dir / native::LogAsset::kFileName).find("[script error] something broke"),
        std::string::npos);
}

} // namespace

/*
 * Checks how package version numbers are read from version.plist, compared and written back. Each
 * test first puts plist files in place through the fixture's helpers and then constructs a
 * base::Version, which works on the values it read and not on the file. Setters change those
 * values and save to the writable file, while onDisk reads that file again to show what was really
 * stored. The order matters: files written after the object is constructed do not reach it.
 */
#include "base/app/models/Version.h"

#include "engine/FileUtils.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

namespace {

using engine::PlistDict;
using engine::PlistValue;

class VersionTest : public ::testing::Test {
protected:
    // An ASSERT inside a helper leaves the helper but not the test that called it, so after a
    // failed write the test body still runs on and may report further errors.
    void writeWritable(const PlistDict& dict) {
        ASSERT_TRUE(engine::FileUtils::getInstance().writePlist(dict, env.writable() + "version.plist"));
    }
    void writeInstalled(const PlistDict& dict) {
        // The folder has to exist before the plist is written into it, and the search path added
        // last makes the installed copy findable.
        engine::FileUtils::getInstance().createDirectory(env.resources() + "base/res/");
        ASSERT_TRUE(
            engine::FileUtils::getInstance().writePlist(dict, env.resources() + "base/res/version.plist"));
        engine::FileUtils::getInstance().addSearchPath(env.resources() + "base/res/");
    }
    PlistDict onDisk() const {
        return engine::FileUtils::getInstance().readPlist(env.writable() + "version.plist");
    }

    testsupport::ClientEnvironment env;
};

TEST_F(VersionTest, VersionsNeverGoDownAndAreComparedAsNumbers) {
    writeWritable({{"cid", 1}, {"res_base", 5}, {"res_client", "5"}});
    base::Version v;
    // The object keeps its values in memory, so with the file gone its mere presence tells whether
    // a setter wrote anything.
    std::filesystem::remove(env.writable() + "version.plist");
    v.setBaseVersion(3); // lower: nothing written
    EXPECT_FALSE(std::filesystem::exists(env.writable() + "version.plist"));
    EXPECT_EQ(v.getBaseVersion(), 5);
    v.setBaseVersion(5); // equal: written again
    EXPECT_TRUE(std::filesystem::exists(env.writable() + "version.plist"));
    v.setBaseVersion(7);
    EXPECT_EQ(onDisk().at("res_base"), PlistValue(7));
    v.setClientVersion(4); // stored text "5" against number 4
    EXPECT_EQ(v.getClientVersion(), 5);
    // The comparison uses numbers, but the value stays in the form in which it was given: the text
    // "5" is still a text on disk although the getter returns the number 5.
    EXPECT_EQ(onDisk().at("res_client"), PlistValue("5"));
    v.setClientVersion("12"); // "12" is more than "5" as a number, less as a text
    EXPECT_EQ(onDisk().at("res_client"), PlistValue("12"));
    v.setGameVersion("1", 201);
    EXPECT_EQ(v.getGameVersion(201), 1);
    EXPECT_EQ(v.getGameVersion(211), 0);
}

// The writable file has the higher base version, 9 against 1, yet loses as a whole because it
// lacks cid. Values are not mixed from the two files.
TEST_F(VersionTest, AWritableFileWithoutChannelIdYieldsToTheInstalledCopy) {
    writeWritable({{"res_base", 9}});
    writeInstalled({{"cid", 3}, {"res_base", 1}, {"res_client", 0}});
    base::Version v;
    EXPECT_EQ(v.getChannelID(), 3);
    EXPECT_EQ(v.getBaseVersion(), 1);
    EXPECT_EQ(v.getClientVersion(), 0);
    v.setClientVersion(2);
    // The first save writes the writable file; the installed copy is untouched.
    EXPECT_EQ(onDisk().at("res_client"), PlistValue(2));
    EXPECT_EQ(engine::FileUtils::getInstance()
                  .readPlist(env.resources() + "base/res/version.plist")
                  .at("res_client"),
              PlistValue(0));
}

TEST_F(VersionTest, AnEmptyStoreReadsAsAbsent) {
    base::Version v;
    EXPECT_FALSE(v.getBaseVersion());
    EXPECT_FALSE(v.getClientVersion());
    EXPECT_FALSE(v.getChannelID());
    // A game without an entry reads as 0, unlike the three values above, which have an absent
    // state.
    EXPECT_EQ(v.getGameVersion(201), 0);
}

TEST_F(VersionTest, ACrashDuringTheWriteLeavesTheOldFile) {
    writeWritable({{"cid", 1}, {"res_base", 5}});
    base::Version v;
    // Returning false makes the write stop before the new file takes the old one's place. The hook
    // sits on the shared FileUtils, so it is taken out again straight after the save.
    engine::FileUtils::getInstance().setBeforeRenameHook(
        [](const std::string&, const std::string&) { return false; });
    v.setBaseVersion(6);
    engine::FileUtils::getInstance().setBeforeRenameHook(nullptr);
    EXPECT_EQ(onDisk().at("res_base"), PlistValue(5));
    base::Version reread;
    EXPECT_EQ(reread.getBaseVersion(), 5);
}

TEST_F(VersionTest, ANonNumericVersionIsNotStored) {
    writeWritable({{"cid", 1}, {"res_base", 5}});
    base::Version v;
    v.setBaseVersion("five");
    EXPECT_EQ(onDisk().at("res_base"), PlistValue(5));
}

// A version is a whole number from 0 to 2^31 - 1: nothing else is stored, and a value of a damaged file
// that is none reads as absent and gives way to the next real version.
TEST_F(VersionTest, OnlyWholeNumbersInTheVersionRangeAreVersions) {
    // The cases cover a value far above the range, a negative one, a fraction, a large number as
    // text, 2147483648, which is one more than the highest version, and a text that names no
    // finite number.
    const std::vector<PlistValue> notVersions = {PlistValue(1e308),      PlistValue(-1),
                                                 PlistValue(2.5),        PlistValue("1e308"),
                                                 PlistValue(2147483648.0), PlistValue("inf")};
    for (const auto& bad : notVersions) {
        SCOPED_TRACE(bad.asString().value_or(std::to_string(base::Version::number(bad).value_or(0))));
        // The base version stays valid so that setBaseVersion(bad) has a real 5 to leave
        // untouched, while the client and game entries carry the bad value.
        writeWritable({{"cid", 1}, {"res_base", 5}, {"res_client", bad}, {"res_game_201", bad}});
        base::Version v;
        EXPECT_EQ(v.getClientVersion(), std::nullopt);
        EXPECT_EQ(v.getGameVersion(201), 0);
        v.setBaseVersion(bad);
        EXPECT_EQ(onDisk().at("res_base"), PlistValue(5));
        // Were the damaged value compared as a number, 1e308 would be higher than 2 and block the
        // update for good. Reading it as absent lets 2 through.
        v.setClientVersion(2);
        EXPECT_EQ(onDisk().at("res_client"), PlistValue(2));
        v.setGameVersion(PlistValue(int64_t{2147483647}), 201);
        EXPECT_EQ(v.getGameVersion(201), 2147483647);
    }
}

} // namespace

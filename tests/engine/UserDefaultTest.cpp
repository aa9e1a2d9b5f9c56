/*
 * Checks the persistent key-value store: what survives a reopen, how a value reads as another
 * type, and what happens when its file is damaged or cannot be opened. The store is a singleton,
 * so the fixture points it at a temporary folder for the test and resets it before and after.
 * Reset followed by open stands in for a restart of the program, since later reads must then come
 * from the file. The failure tests close the store, alter the files on disk and open it again.
 */
#include "engine/UserDefault.h"

#include "engine/FileUtils.h"
#include "tests/engine/ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

namespace {

using engine::UserDefault;
using servicetest::LogCapture;
using servicetest::readFile;
using servicetest::TempFolder;
using servicetest::writeFile;
namespace fs = std::filesystem;

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops whatever an earlier user of the singleton left open, so that the open below starts
        // from the new folder.
        store().reset();
        store().open(folder.path());
    }
    // Runs before the folder member is destroyed, so the store has let go of its file by the time
    // the folder goes away.
    void TearDown() override { store().reset(); }

    static UserDefault& store() { return UserDefault::getInstance(); }
    // Joined without a separator, so the folder's path must end in one.
    std::string file() const { return folder.path() + UserDefault::kFileName; }

    TempFolder folder;
};

TEST_F(UserDefaultTest, EverySetSurvivesAReopen) {
    store().setBool("bSoundAble", true);
    store().setInt("package_ver", 20260101);
    store().setInt("huge", std::numeric_limits<int64_t>::min());
    store().setDouble("volume", 0.35);
    // The explicit length 13 covers four letters, the zero byte and eight more characters. Without
    // it the string would end at the zero byte, and the test would not notice a store that cuts
    // values there.
    store().setString("account", std::string("name\0with nul", 13));
    store().setString("gone", "soon");
    store().deleteKey("gone");
    store().setString("replaced", "first");
    store().setString("replaced", "second");
    store().flush();

    store().reset();
    store().open(folder.path());
    EXPECT_EQ(store().path(), file());
    EXPECT_TRUE(store().getBool("bSoundAble"));
    EXPECT_EQ(store().getInt("package_ver"), 20260101);
    EXPECT_EQ(store().getInt("huge"), std::numeric_limits<int64_t>::min());
    // Compared exactly on purpose: a real has to come back as the same double, not just a close
    // one.
    EXPECT_EQ(store().getDouble("volume"), 0.35);
    EXPECT_EQ(store().getString("account"), std::string("name\0with nul", 13));
    EXPECT_EQ(store().getString("gone", "default"), "default");
    EXPECT_EQ(store().getString("replaced"), "second");

    store().clear();
    store().reset();
    // Opened by the file's full path this time, where SetUp passes the folder; both forms must
    // lead to the same store.
    store().open(file());
    EXPECT_FALSE(store().getBool("bSoundAble", false));
    EXPECT_EQ(store().getInt("package_ver", -1), -1);
    // Clearing removes the entries but leaves the file in place.
    EXPECT_TRUE(fs::exists(file()));
}

TEST_F(UserDefaultTest, AReadAsAnotherTypeConvertsOnlyWhenExact) {
    using Set = std::function<void(UserDefault&)>;
    // One stored value and what the four getters must return for it. The defaults -1, -1.5 and "?"
    // differ from the values stored in the rows, so seeing one means that the read was refused.
    struct Row {
        const char* what;
        Set set;
        bool asBool;          // read with default false
        int64_t asInt;        // read with default -1
        double asDouble;      // read with default -1.5
        std::string asString; // read with default "?"
    };
    // 2^53 + 1 has no exact double, so reading it as a real gives the default, while 3.0 reads as
    // the integer 3. Text must be a number from end to end: "007" gives 7, but a leading space or
    // trailing letters give the default. Twenty nines do not fit an int64_t, yet as a real they
    // read as 1e20.
    const Row rows[] = {
        {"integer", [](UserDefault& s) { s.setInt("k", 42); }, false, 42, 42.0, "42"},
        {"negative integer", [](UserDefault& s) { s.setInt("k", -7); }, false, -7, -7.0, "-7"},
        {"integer beyond exact reals", [](UserDefault& s) { s.setInt("k", (int64_t{1} << 53) + 1); }, false,
         (int64_t{1} << 53) + 1, -1.5, "9007199254740993"},
        {"integral real", [](UserDefault& s) { s.setDouble("k", 3.0); }, false, 3, 3.0, "3"},
        {"fractional real", [](UserDefault& s) { s.setDouble("k", 2.5); }, false, -1, 2.5, "2.5"},
        {"real beyond integers", [](UserDefault& s) { s.setDouble("k", 1e300); }, false, -1, 1e300, "1e+300"},
        {"bool true", [](UserDefault& s) { s.setBool("k", true); }, true, -1, -1.5, "true"},
        {"bool false", [](UserDefault& s) { s.setBool("k", false); }, false, -1, -1.5, "false"},
        {"decimal text", [](UserDefault& s) { s.setString("k", "123"); }, false, 123, 123.0, "123"},
        {"negative decimal text", [](UserDefault& s) { s.setString("k", "-5"); }, false, -5, -5.0, "-5"},
        {"real text", [](UserDefault& s) { s.setString("k", "0.25"); }, false, -1, 0.25, "0.25"},
        {"padded number text", [](UserDefault& s) { s.setString("k", " 12"); }, false, -1, -1.5, " 12"},
        {"leading-zero text", [](UserDefault& s) { s.setString("k", "007"); }, false, 7, 7.0, "007"},
        {"number with junk", [](UserDefault& s) { s.setString("k", "12abc"); }, false, -1, -1.5, "12abc"},
        {"overflowing text", [](UserDefault& s) { s.setString("k", "99999999999999999999"); }, false, -1,
         1e20, "99999999999999999999"},
        {"text true", [](UserDefault& s) { s.setString("k", "true"); }, true, -1, -1.5, "true"},
        {"text false", [](UserDefault& s) { s.setString("k", "false"); }, false, -1, -1.5, "false"},
        {"text TRUE is not a bool", [](UserDefault& s) { s.setString("k", "TRUE"); }, false, -1, -1.5,
         "TRUE"},
        {"text 1 is not a bool", [](UserDefault& s) { s.setString("k", "1"); }, false, 1, 1.0, "1"},
        {"empty text", [](UserDefault& s) { s.setString("k", ""); }, false, -1, -1.5, ""},
        {"missing key", [](UserDefault& s) { s.deleteKey("k"); }, false, -1, -1.5, "?"},
    };
    for (const auto& row : rows) {
        // The rows share one key, so a set must replace the type of the previous row's value along
        // with the value itself.
        row.set(store());
        EXPECT_EQ(store().getBool("k", false), row.asBool) << row.what;
        EXPECT_EQ(store().getInt("k", -1), row.asInt) << row.what;
        EXPECT_EQ(store().getDouble("k", -1.5), row.asDouble) << row.what;
        EXPECT_EQ(store().getString("k", "?"), row.asString) << row.what;
    }
    // A bool read of a number never invents a value: the default stands either way.
    store().setInt("k", 1);
    EXPECT_TRUE(store().getBool("k", true));
    EXPECT_FALSE(store().getBool("k", false));
}

TEST_F(UserDefaultTest, KeysAndValuesAreDataNeverSql) {
    // Placed between quotes in a statement, this key would end the string and delete the entries.
    // The other key is there to show that nothing beyond the named entry is touched.
    const std::string key = "x'); DELETE FROM entries; --";
    store().setString("other", "still here");
    store().setString(key, "'; DROP TABLE entries; --");
    EXPECT_EQ(store().getString(key), "'; DROP TABLE entries; --");
    store().deleteKey(key);
    EXPECT_EQ(store().getString(key, "none"), "none");
    EXPECT_EQ(store().getString("other"), "still here");
}

TEST_F(UserDefaultTest, ADamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    store().setString("account", "alice");
    // Closes the store before its file is overwritten from outside; the open below then meets the
    // garbage as a fresh start would.
    store().reset();
    const std::string garbage(8192, '\x5a');
    writeFile(file(), garbage);

    LogCapture logs;
    store().open(folder.path());
    EXPECT_TRUE(logs.contains("damaged"));
    EXPECT_EQ(store().getString("account", "none"), "none");
    // The damaged file is kept byte for byte under a new name, so its content is not lost when the
    // empty store takes its place.
    EXPECT_EQ(readFile(file() + ".corrupt"), garbage);

    store().setString("account", "bob");
    store().reset();
    store().open(folder.path());
    // The replacement is a real file at the usual path: a value written to it survives another
    // reopen.
    EXPECT_EQ(store().getString("account"), "bob");
    EXPECT_EQ(store().path(), file());
}

TEST_F(UserDefaultTest, ADamagedPageIsFoundAtOpen) {
    // 400 values of 200 characters make at least 80,000 bytes, so there is plenty of data beyond
    // the part that is left intact below.
    for (int i = 0; i < 400; ++i) {
        store().setString("key" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
    }
    store().reset();
    // Keep the header page, scribble over the pages after it.
    std::string bytes = readFile(file());
    ASSERT_GT(bytes.size(), 8192u);
    // The start of the file stays valid, so looking at the header alone would not reveal the
    // damage. Changing every seventh byte spreads it over the rest of the file.
    for (size_t i = 4096; i < bytes.size(); i += 7) {
        bytes[i] = static_cast<char>(i * 31);
    }
    writeFile(file(), bytes);

    LogCapture logs;
    store().open(folder.path());
    EXPECT_TRUE(logs.contains("damaged"));
    EXPECT_TRUE(fs::exists(file() + ".corrupt"));
    // The old entries are given up as a whole, and reads fall back to their defaults as in a new
    // store.
    EXPECT_EQ(store().getString("key1", "none"), "none");
    store().setInt("fresh", 1);
    EXPECT_EQ(store().getInt("fresh"), 1);
}

TEST_F(UserDefaultTest, AStoreThatCannotBeOpenedStartsEmptyForTheSession) {
    store().reset();
    // The folder the store should live in is a plain file.
    writeFile(folder / "blocked", "not a folder");
    LogCapture logs;
    store().open(folder / "blocked/");
    EXPECT_TRUE(logs.contains("cannot be opened"));
    // The store falls back to memory: values can be set and read during the session, but no file
    // holds them.
    EXPECT_EQ(store().path(), ":memory:");
    EXPECT_EQ(store().getInt("package_ver", 5), 5);
    store().setInt("package_ver", 6);
    EXPECT_EQ(store().getInt("package_ver", 5), 6);
    // The file that stands in the way must be left as it was, neither replaced nor moved aside.
    EXPECT_EQ(readFile(folder / "blocked"), "not a folder");
}

TEST_F(UserDefaultTest, WithoutAnOpenTheStoreLivesInTheWritableFolder) {
    // Closes the store that SetUp opened, so that the first access below has to choose a location
    // by itself.
    store().reset();
    auto& files = engine::FileUtils::getInstance();
    files.setWritablePath(folder / "writable");
    // This first use opens the store, so the writable path has to be set before it.
    store().setBool("first_run", false);
    EXPECT_EQ(store().path(), folder / "writable/" + UserDefault::kFileName);
    EXPECT_TRUE(fs::exists(folder / "writable/" + UserDefault::kFileName));
    // FileUtils is shared as well, and the fixture does not reset it. Left alone, it would keep
    // pointing at this test's temporary folder.
    files.reset();
}

} // namespace

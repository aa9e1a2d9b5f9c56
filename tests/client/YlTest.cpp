/*
 * Checks the text, number and card helpers behind yl.h against fixed expected results. The
 * language tests write small JSON tables into a ClientEnvironment, add a search path and read them
 * back through the shared object client::yl(). That object and GlobalUserItem() outlive a single
 * test, so these tests call reset() and load() before their first lookup. Which table a lookup
 * reads depends on szLanguage at that moment. The last tests compare text widths and random draws
 * with the engine's own results.
 */
#include "client/plaza/models/yl.h"

#include "client/plaza/models/GlobalUserItem.h"

#include <gtest/gtest.h>

namespace {

TEST(Yl, FormatNumberThousands) {
    // The default form keeps two decimals. Passing true drops trailing zeros, so 999 has no point
    // and 1234.50 ends in one digit. The third argument replaces the comma, and a minus sign takes
    // no part in the grouping.
    EXPECT_EQ(client::formatNumberThousands(1234567.891), "1,234,567.89");
    EXPECT_EQ(client::formatNumberThousands(-1234), "-1,234.00");
    EXPECT_EQ(client::formatNumberThousands(999, true), "999");
    EXPECT_EQ(client::formatNumberThousands(1234.50, true), "1,234.5");
    EXPECT_EQ(client::formatNumberThousands(-1234567, true, " "), "-1 234 567");
    EXPECT_EQ(client::formatNumberThousands(0.5), "0.50");
}

TEST(Yl, EllipsisByConfig) {
    // With this config an "A" is 10 wide and a "网" 20. The 18 taken off the limit is three times
    // the last value, 6, one for each dot.
    const client::EllipsisConfig cfg{10, 20, 8, 6};
    // An empty text still comes back as the dots, while a text that fits is returned unchanged.
    EXPECT_EQ(client::EllipsisByConfig("", 100, cfg), "...");
    EXPECT_EQ(client::EllipsisByConfig("abc", 100, cfg), "abc");
    EXPECT_EQ(client::EllipsisByConfig("abc", 100, std::nullopt), "abc");
    // limit 100 - 18 = 82: "AAAAAAAAA" takes nine (running width 80 before the ninth), refuses the tenth.
    EXPECT_EQ(client::EllipsisByConfig("AAAAAAAAAAAA", 100, cfg), "AAAAAAAAA...");
    // Spaces add no width.
    EXPECT_EQ(client::EllipsisByConfig("A A A A A A A A A A A A", 100, cfg), "A A A A A A A A A ...");
    // The limit is 80 - 18 = 62. Three characters make 60, still below it, so a fourth is taken
    // and the width becomes 80; the fifth is refused. The check looks at the width before a
    // character, so the result may pass the limit by part of one.
    const std::string cut = client::EllipsisByConfig("网网网网网网网", 80, cfg);
    EXPECT_EQ(cut, "网网网网...");
}

TEST(Yl, CardTablesAndTitles) {
    auto& t = client::yl();
    // The tables belong to a shared object, so they are rebuilt here instead of relying on what an
    // earlier test left.
    t.reset();
    t.load();
    EXPECT_EQ(t.POKER_VALUE.at(0x4F), 15);
    EXPECT_EQ(t.POKER_COLOR.at(0x3D), 0x30);
    EXPECT_EQ(t.CARD_COLOR.at(0x21), 2);
    EXPECT_EQ(t.POKER_VALUE.size(), 55u);
    // A level's lower bound belongs to the new level: 1999 still has the old title and 2000 the
    // next. Values far past the bounds get a title too.
    EXPECT_EQ(client::getLevelDescribe(1999), "务农");
    EXPECT_EQ(client::getLevelDescribe(2000), "佃户");
    EXPECT_EQ(client::getLevelDescribe(1e9), "职业赌神");
    // The result takes the sign of the divisor, unlike the % of C++: -7 = 3 * -3 + 2 and 7 = -3 *
    // -3 - 2.
    EXPECT_EQ(client::mod(-7, 3), 2);
    EXPECT_EQ(client::mod(7, -3), -2);
    // Characters are counted, not UTF-8 bytes: "网" takes three bytes but adds one.
    EXPECT_EQ(client::stringCount("a网b"), 3u);
    EXPECT_EQ(client::stringCount(std::nullopt), 0u);
}

} // namespace

#include "engine/Clock.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Random.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <filesystem>
#include <functional>
#include <utility>

namespace {

TEST(YlLanguage, MissingKeysGiveTheEmptyTextAndALanguageChangeReloads) {
    testsupport::ClientEnvironment env;
    testsupport::writeFile(env.resources() + "client/res/language/resources_en.json",
                           R"({"hello":"Hello","n":5})");
    testsupport::writeFile(env.resources() + "client/res/language/resources_hi.json",
                           R"({"hello":"Namaste"})");
    engine::FileUtils::getInstance().addSearchPath(env.resources() + "client/res/");
    client::GlobalUserItem().reset();
    auto& t = client::yl();
    t.reset();
    t.load();
    EXPECT_EQ(t.getLanguage("hello"), "Hello");
    EXPECT_EQ(t.getLanguage("absent"), "");
    EXPECT_EQ(t.getLanguage("n"), ""); // not a text
    // Only the name changes, with no new load(): the lookup itself has to notice the change and
    // read the other table.
    client::GlobalUserItem().szLanguage = "resources_hi";
    EXPECT_EQ(t.getLanguage("hello"), "Namaste");
    client::GlobalUserItem().szLanguage = "resources_xx";
    // There is no table of this name. The empty result shows that the texts of the previous
    // language are not kept as a fallback.
    EXPECT_EQ(t.getLanguage("hello"), "");
    // A game's table lives in the writable folder under its number. Game 201 gets one here, after
    // load(), and game 211 has none, so its lookup gives the empty text.
    testsupport::writeFile(env.writable() + "download/201/res/language/resources_en.json",
                           R"({"dont_money":"No money"})");
    client::GlobalUserItem().szLanguage = "resources_en";
    EXPECT_EQ(t.getGameLanguage(201, "dont_money"), "No money");
    EXPECT_EQ(t.getGameLanguage(211, "dont_money"), "");
}

// A key written twice in a language table is named in an error line when the table loads.
TEST(YlLanguage, ARepeatedKeyIsReportedWhenTheTableLoads) {
    testsupport::ClientEnvironment env;
    testsupport::writeFile(env.resources() + "client/res/language/resources_en.json",
                           R"({"a":"one","b":"two","a":"three","nested":{"b":"x"}})");
    engine::FileUtils::getInstance().addSearchPath(env.resources() + "client/res/");
    client::GlobalUserItem().reset();
    auto& t = client::yl();
    t.reset();
    t.load();
    EXPECT_EQ(t.getLanguage("b"), "two");
    EXPECT_TRUE(env.logged("language table repeats the key \"a\": language/resources_en.json"));
    // The "b" inside "nested" belongs to another object, so it does not repeat the outer "b". Only
    // keys of the same object count.
    EXPECT_FALSE(env.logged("repeats the key \"b\""));
}

// Every language table the packages ship (the client's, and each game's once installed) loads without a
// repeated key.
TEST(YlLanguage, TheShippedTablesHaveNoRepeatedKey) {
    testsupport::ClientEnvironment env;
    testsupport::useStagedPackages();
    namespace fs = std::filesystem;
    auto& t = client::yl();
    // Tables are read on lookup, so each round starts from an empty state, picks the language by
    // the file's stem ("resources_en.json" gives "resources_en") and then makes one lookup. The
    // key "any" serves just to trigger the read; its result is ignored.
    auto check = [&](const fs::path& table, const std::function<void()>& load) {
        SCOPED_TRACE(table.string());
        // Without this an error line from an earlier table would be blamed on the current one.
        env.clearLines();
        t.reset();
        t.load();
        client::GlobalUserItem().szLanguage = table.stem().string();
        load();
        EXPECT_FALSE(env.logged("repeats the key"));
        // A table that fails to parse would report no repeated key either, so that failure is
        // ruled out separately.
        EXPECT_FALSE(env.logged("not a JSON object"));
    };
    size_t tables = 0;
    for (const auto& file : fs::directory_iterator(testsupport::packagesDir() + "client/res/language")) {
        check(file.path(), [&] { t.getLanguage("any"); });
        ++tables;
    }
    // An empty folder would let the loop above pass without checking anything.
    EXPECT_GT(tables, 0u);
    for (const auto& package : fs::directory_iterator(testsupport::packagesDir() + "download")) {
        const fs::path folder = package.path() / "res/language";
        if (!fs::is_directory(folder)) {
            continue;
        }
        // The folder name is the game's number. std::stoi throws on a name that does not start
        // with one, which fails the test.
        const int kind = std::stoi(package.path().filename().string());
        for (const auto& file : fs::directory_iterator(folder)) {
            // getGameLanguage reads from the writable folder, so the package's table is copied to
            // the place an installed game would have it.
            const fs::path installed = env.writable() + "download/" + std::to_string(kind) + "/res/language/" +
                                       file.path().filename().string();
            fs::create_directories(installed.parent_path());
            fs::copy_file(file.path(), installed, fs::copy_options::overwrite_existing);
            check(file.path(), [&] { t.getGameLanguage(kind, "any"); });
        }
    }
}

// The sample widths come from the engine's text metrics: wider glyphs measure wider, and a larger size
// scales every sample.
TEST(YlText, GetConfigMeasuresTheFourSamplesInTheFont) {
    testsupport::ClientEnvironment env;
    const auto small = client::getConfig("fonts/round_body.ttf", 20);
    const auto large = client::getConfig("fonts/round_body.ttf", 24);
    // The sample for digits is the width of a "2" laid out by a label of the same font and size.
    EXPECT_EQ(small.numSize,
              engine::Label::createWithTTF("2", "fonts/round_body.ttf", 20)->getContentSize().width);
    EXPECT_GT(small.upperEnSize, small.lowerEnSize);
    for (const auto& [a, b] : {std::pair{small.upperEnSize, large.upperEnSize},
                               {small.cnSize, large.cnSize},
                               {small.lowerEnSize, large.lowerEnSize},
                               {small.numSize, large.numSize}}) {
        EXPECT_GT(a, 0);
        EXPECT_GT(b, a);
    }
}

// getRand seeds the shared generator with the clock's seconds read backwards: two draws in the same
// second agree, and the value stays within its bounds.
TEST(YlText, GetRandSeedsWithTheReversedSecondsAndStaysInRange) {
    testsupport::ClientEnvironment env;
    engine::Clock::instance().setStartEpoch(1767225600);
    // The clock is not advanced between the two calls, so both seed with the same second and must
    // draw the same number.
    const long long first = client::getRand(1, 1000);
    EXPECT_EQ(client::getRand(1, 1000), first);
    // Reversing the digits gives 0065227671, and the leading zeros vanish in the number. Seeding
    // by hand and drawing once must repeat getRand's result, which fixes both the seed and the
    // single draw.
    engine::Random::getInstance().seed(65227671); // "1767225600" backwards
    EXPECT_EQ(engine::Random::getInstance().integer(1, 1000), first);
    // The bounds are inclusive: a range of one value, one that crosses zero and the smallest with
    // two values.
    for (const auto& [low, high] : {std::pair{5LL, 5LL}, {-3LL, 3LL}, {0LL, 1LL}}) {
        const long long v = client::getRand(low, high);
        EXPECT_GE(v, low);
        EXPECT_LE(v, high);
    }
}

} // namespace

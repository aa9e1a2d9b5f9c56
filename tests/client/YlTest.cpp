#include "client/plaza/models/yl.h"

#include "client/plaza/models/GlobalUserItem.h"

#include <gtest/gtest.h>

namespace {

TEST(Yl, FormatNumberThousands) {
    EXPECT_EQ(client::formatNumberThousands(1234567.891), "1,234,567.89");
    EXPECT_EQ(client::formatNumberThousands(-1234), "-1,234.00");
    EXPECT_EQ(client::formatNumberThousands(999, true), "999");
    EXPECT_EQ(client::formatNumberThousands(1234.50, true), "1,234.5");
    EXPECT_EQ(client::formatNumberThousands(-1234567, true, " "), "-1 234 567");
    EXPECT_EQ(client::formatNumberThousands(0.5), "0.50");
}

TEST(Yl, EllipsisByConfig) {
    const client::EllipsisConfig cfg{10, 20, 8, 6};
    EXPECT_EQ(client::EllipsisByConfig("", 100, cfg), "...");
    EXPECT_EQ(client::EllipsisByConfig("abc", 100, cfg), "abc");
    EXPECT_EQ(client::EllipsisByConfig("abc", 100, std::nullopt), "abc");
    // limit 100 - 18 = 82: "AAAAAAAAA" takes nine (running width 80 before the ninth), refuses the tenth.
    EXPECT_EQ(client::EllipsisByConfig("AAAAAAAAAAAA", 100, cfg), "AAAAAAAAA...");
    // Spaces add no width.
    EXPECT_EQ(client::EllipsisByConfig("A A A A A A A A A A A A", 100, cfg), "A A A A A A A A A ...");
    const std::string cut = client::EllipsisByConfig("网网网网网网网", 80, cfg);
    EXPECT_EQ(cut, "网网网网...");
}

TEST(Yl, CardTablesAndTitles) {
    auto& t = client::yl();
    t.reset();
    t.load();
    EXPECT_EQ(t.POKER_VALUE.at(0x4F), 15);
    EXPECT_EQ(t.POKER_COLOR.at(0x3D), 0x30);
    EXPECT_EQ(t.CARD_COLOR.at(0x21), 2);
    EXPECT_EQ(t.POKER_VALUE.size(), 55u);
    EXPECT_EQ(client::getLevelDescribe(1999), "务农");
    EXPECT_EQ(client::getLevelDescribe(2000), "佃户");
    EXPECT_EQ(client::getLevelDescribe(1e9), "职业赌神");
    EXPECT_EQ(client::mod(-7, 3), 2);
    EXPECT_EQ(client::mod(7, -3), -2);
    EXPECT_EQ(client::stringCount("a网b"), 3u);
    EXPECT_EQ(client::stringCount(std::nullopt), 0u);
}

} // namespace

#include "engine/FileUtils.h"
#include "tests/support/ClientEnvironment.h"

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
    client::GlobalUserItem().szLanguage = "resources_hi";
    EXPECT_EQ(t.getLanguage("hello"), "Namaste");
    client::GlobalUserItem().szLanguage = "resources_xx";
    EXPECT_EQ(t.getLanguage("hello"), "");
    testsupport::writeFile(env.writable() + "download/201/res/language/resources_en.json",
                           R"({"dont_money":"No money"})");
    client::GlobalUserItem().szLanguage = "resources_en";
    EXPECT_EQ(t.getGameLanguage(201, "dont_money"), "No money");
    EXPECT_EQ(t.getGameLanguage(211, "dont_money"), "");
}

} // namespace

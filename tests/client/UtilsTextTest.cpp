/*
 * Tests the client helpers that work on plain values: shortening text, writing times, URL
 * encoding, joining records and small table functions. Most tests run a table of inputs and
 * expected results, with the input added to the failure message. Only the record test needs a
 * client environment, because it reads the log.
 */
#include "client/external/Utils.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace utils = client::Utils;

// The budget counts bytes, but a character is kept or dropped whole, and the two dots are added on
// top only when something was cut. Of three characters of 3 bytes each, a budget of 7 keeps two,
// since the third would reach 9.
TEST(StringFormat, CutsWholeCharactersWithinTheByteBudget) {
    struct Case {
        std::string text;
        std::size_t maxBytes;
        std::string out;
    };
    // Some literals are split in two because a hex escape takes in all the hex digits that follow:
    // "\xBFab" would be read as one escape.
    const Case cases[] = {
        {"abcdef", 4, "abcd.."},
        {"abc", 3, "abc"},
        {"", 0, ""},
        {"网网网", 7, "网网.."},
        {"网网网", 9, "网网网"},
        {"\xDF\xBF"
         "ab",
         1, ".."}, // a two-byte character led by 223 goes whole
        {"\xDF\xBF"
         "ab",
         2, "\xDF\xBF.."},
        {"！x", 2, ".."}, // a three-byte character led by 239
        {"！xy", 3, "！.."},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 5, "\xF0\x9F\x98\x80.."},
        {"a\x80\x80"
         "bcd",
         3, "a\x80\x80.."}, // stray continuation bytes count one each
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utils::stringFormat(c.text, c.maxBytes), c.out) << c.text << " / " << c.maxBytes;
    }
}

// 3725 is 1 hour, 2 minutes and 5 seconds. Hours do not wrap at a day, so 90000 gives 25, and they
// grow to three digits from 100 on.
TEST(SecondsToTime, WritesHoursMinutesAndSecondsWithTwoDigits) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "00:00:00"},     {59, "00:00:59"},    {60, "00:01:00"},      {3725, "01:02:05"},
        {86399, "23:59:59"}, {90000, "25:00:00"}, {360001, "100:00:01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utils::secondsToTime(c.seconds), c.text) << c.seconds;
    }
}

TEST(UrlEncoding, EncodesEveryByteButLettersDigitsPointAndDash) {
    struct Case {
        std::string plain;
        std::string encoded;
    };
    const Case cases[] = {
        {"a b&c", "a+b%26c"},
        {"A.z-9_~", "A.z-9%5F%7E"},
        {"网", "%E7%BD%91"},
        {"x=1+2%", "x%3D1%2B2%25"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utils::urlEncode(c.plain), c.encoded) << c.plain;
    }
    // Decoding turns only percent escapes back. A plus sign stays a plus sign, and an escape with
    // wrong or missing digits is left as it stands.
    EXPECT_EQ(utils::urlDecode("a%20b"), "a b");
    EXPECT_EQ(utils::urlDecode("a+b"), "a+b");
    EXPECT_EQ(utils::urlDecode("%E7%BD%91"), "网");
    EXPECT_EQ(utils::urlDecode("%zz%4"), "%zz%4");
    EXPECT_EQ(utils::urlDecode("100%"), "100%");
    EXPECT_EQ(utils::urlDecode(utils::urlEncode("名字&x=1%")), "名字&x=1%");
}

TEST(DataParse, JoinsTheMembersWithDoubleAmpersands) {
    testsupport::ClientEnvironment env;
    const auto record = nlohmann::json::parse(R"({"orderId":"A1","amount":12.5,"ok":false,"n":3})");
    // The members come out sorted by name, as nlohmann's default object keeps them, not in the
    // order of the input. Strings are written without quotes.
    EXPECT_EQ(utils::dataParse(record), "amount=12.5&&n=3&&ok=false&&orderId=A1");
    EXPECT_EQ(utils::dataParse(nlohmann::json::object()), "");
    // An empty object gives an empty text, but a value that is not an object gives no text at all
    // and a line in the log.
    EXPECT_EQ(utils::dataParse(nlohmann::json::array({1, 2})), std::nullopt);
    EXPECT_TRUE(env.logged("data is not a table"));
}

TEST(TimeAndTableHelpers, SplitSecondsCountCharactersAndOrderNumberedKeys) {
    const auto t = utils::formatTime(3725);
    EXPECT_EQ(t.hours, 1);
    EXPECT_EQ(t.minutes, 2);
    EXPECT_EQ(t.seconds, 5);
    const auto m = utils::formatTime(125);
    EXPECT_EQ(m.hours, 0);
    EXPECT_EQ(m.minutes, 2);
    EXPECT_EQ(m.seconds, 5);
    EXPECT_EQ(utils::formatTime(59).seconds, 59);

    // Three characters, though the text takes five bytes in UTF-8.
    EXPECT_EQ(utils::length("a网b"), 3u);

    // Keys are ordered as numbers, so 2 comes before 10 where text order would put "10" first, and
    // the key that is not a number is left out.
    const auto pairs = utils::pairsByKeys(nlohmann::json::parse(R"({"10":"b","2":"a","x":"c"})"));
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first, 2);
    EXPECT_EQ(pairs[0].second, "a");
    EXPECT_EQ(pairs[1].first, 10);

    nlohmann::json target = {{"a", 1}, {"b", 2}};
    // Members already present are overwritten, new ones are added and the rest stay as they were.
    utils::copyToTable(target, {{"b", 3}, {"c", 4}});
    EXPECT_EQ(target, (nlohmann::json{{"a", 1}, {"b", 3}, {"c", 4}}));
}

} // namespace

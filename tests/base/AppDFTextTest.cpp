/*
 * Pins the results of the pure text and number helpers: URL coding, version and colour packing,
 * cutting text to a width, splitting, launch addresses and bit operations. No fixture, engine or
 * server is needed, as each case depends only on its arguments. Many of the expected values are
 * edge cases that differ from what the usual library function or C operator would give.
 */
#include "base/app/models/AppDF.h"
#include "base/app/models/bit.h"

#include <gtest/gtest.h>

namespace {

// A space becomes "+", and "_" and "~" are escaped while "." and "-" pass. Characters outside
// ASCII are escaped byte by byte in UTF-8. Decoding leaves an incomplete or non-hex escape as it
// stands.
TEST(AppDFText, UrlCoding) {
    struct Case {
        std::string in, encoded;
    };
    const Case cases[] = {
        {"a b", "a+b"},
        {"x&y", "x%26y"},
        {"snake_case", "snake%5Fcase"},
        {"v1.2-3", "v1.2-3"},
        {"~", "%7E"},
        {"₹", "%E2%82%B9"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::encodeURI(c.in), c.encoded) << c.in;
    }
    EXPECT_EQ(base::decodeURI("%41"), "A");
    EXPECT_EQ(base::decodeURI("%2f"), "/");
    EXPECT_EQ(base::decodeURI("100%"), "100%");
    EXPECT_EQ(base::decodeURI("%zz%4"), "%zz%4");
}

TEST(AppDFText, VersionPacking) {
    // One byte per part, highest first: 6 * 16777216 + 7 * 65536 + 0 * 256 + 1 = 101122049.
    EXPECT_EQ(base::VersionValue(6, 7, 0, 1), 101122049u);
    const auto v = base::ValuetoVersion(101122049);
    EXPECT_EQ(v.p, 6u);
    EXPECT_EQ(v.m, 7u);
    EXPECT_EQ(v.s, 0u);
    EXPECT_EQ(v.b, 1u);
    const auto none = base::ValuetoVersion(std::nullopt);
    EXPECT_EQ(none.p + none.m + none.s + none.b, 0u);
    EXPECT_EQ(base::VersionValue(std::nullopt, 1, std::nullopt, 2), 0x00010002u);
    // A missing colour part counts as 255, unlike a missing version part, which counts as 0. 300
    // is cut to its low byte, 44.
    EXPECT_EQ(base::ValueToColor(1, std::nullopt, 300), (1u << 16) | (255u << 8) | (300u & 0xFF));
}

TEST(AppDFText, WidthCutting) {
    EXPECT_EQ(base::stringEllipsis("abcdef", 10, 20, 50), "abc...");
    EXPECT_EQ(base::stringByEllipsis("abcdef", 10, 20, 50, "\n"), "abc\ndef");
    EXPECT_EQ(base::stringEllipsis("", 10, 20, 50), "...");
    EXPECT_EQ(base::stringByEllipsis("", 10, 20, 50, "\n"), "...");
    EXPECT_EQ(base::stringEllipsis("ab", 10, 20, 100), "ab");
    // Blanks take no width.
    EXPECT_EQ(base::stringEllipsis("a b c d", 10, 20, 50), "a b c...");
    // A cut inside wide characters never leaves a broken character behind.
    const std::string wide = "网网网网";
    const std::string cut = base::stringEllipsis(wide, 10, 20, 70);
    ASSERT_GE(cut.size(), 3u);
    const std::string kept = cut.substr(0, cut.size() - 3);
    // Each of these characters takes three bytes in UTF-8, so a remainder would mean a cut inside
    // one. The size is asserted first because size() - 3 would wrap on a shorter result.
    EXPECT_EQ(kept.size() % 3, 0u) << cut;
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
}

TEST(AppDFText, SplitAndNullString) {
    EXPECT_EQ(base::split("a,b,,c", ","), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(base::split("abc", ","), (std::vector<std::string>{"abc"}));
    EXPECT_TRUE(base::isNullString(std::nullopt));
    EXPECT_TRUE(base::isNullString(" \t\n"));
    EXPECT_FALSE(base::isNullString(" x "));
}

TEST(AppDFText, LaunchAddressReplacesAtMostTenDollars) {
    EXPECT_EQ(base::launchAddress("http:$$host:8081$"), "http://host:8081/");
    EXPECT_EQ(base::launchAddress(std::string(12, '$')), std::string(10, '/') + "$$");
}

// These differ from the C operators: a negative operand gives 0, and so does a right shift by 0.
// _lshift(3, 31) keeps only bit 31, as the other bit falls off the 32-bit end. d2b drops the
// fraction and holds larger values at 4294967295.
TEST(Bit, OperationsOnPlainNumbers) {
    using namespace base::bit;
    EXPECT_EQ(_and(300, 240), 32);
    EXPECT_EQ(_and(-1, 255), 0);
    EXPECT_EQ(_not(0), 4294967295.0);
    EXPECT_EQ(_lshift(3, 31), 2147483648.0);
    EXPECT_EQ(_rshift(8, 0), 0);
    EXPECT_EQ(_rshift(8, 32), 0);
    EXPECT_EQ(_rshift(8, 3), 1);
    EXPECT_EQ(_or(1, 2), 3);
    EXPECT_EQ(_xor(3, 1), 2);
    EXPECT_EQ(b2d(d2b(123456.75)), 123456);
    EXPECT_EQ(b2d(d2b(4294967296.0 * 2)), 4294967295.0);
}

} // namespace

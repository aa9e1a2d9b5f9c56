/*
 * Pins down how amounts become text: rounded or cut, grouped by a separator, signed, given Chinese
 * units or spelled in capital numerals. The ChangeScorePoint and ChangeSicScore functions depend
 * on the global pair Ratio and bili in appdf: with Ratio off the amount's own text is grouped,
 * with it on the amount is divided by bili and cut down to hundredths. RatioScope sets that pair
 * and has to live across the calls it governs. The tables pair an input with its exact text, so a
 * change in rounding or grouping shows at once.
 */
#include "client/external/ExternalFunScore.h"

#include "base/app/models/AppDF.h"
#include "client/plaza/models/GlobalUserItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

namespace fun = client::ExternalFun;

// The money ratio of appdf, put back after each test.
class RatioScope {
public:
    // The old values are copied in the initialisers, before the body overwrites them. Give the
    // object a name: a bare temporary would restore them at the end of its own statement.
    RatioScope(bool ratio, double bili)
        : ratio_(base::appdf().Ratio)
        , bili_(base::appdf().bili) {
        base::appdf().Ratio = ratio;
        base::appdf().bili = bili;
    }
    ~RatioScope() {
        base::appdf().Ratio = ratio_;
        base::appdf().bili = bili_;
    }

private:
    bool ratio_;
    double bili_;
};

TEST(ChangeScore, RoundsToTwoDecimalsAndWritesTheShortestNumber) {
    struct Case {
        double value;
        const char* text;
    };
    // 12.499 rounds to 12.50 and loses the last zero; -0.001 rounds to zero and is written without
    // a minus sign.
    const Case cases[] = {
        {1234.567, "1234.57"}, {10, "10"},         {12.5, "12.5"}, {12.499, "12.5"},
        {-3.999, "-4"},        {-0.001, "0"},      {0, "0"},       {1234567.891, "1234567.89"},
        {1e15, "1e+15"},       {0.1 + 0.2, "0.3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fun::ChangeScore(c.value), c.text) << c.value;
    }
    EXPECT_EQ(fun::ChangeScore(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(fun::ChangeScore(-std::numeric_limits<double>::infinity()), "-inf");

    client::GlobalUserItem().lUserScore = 1234.567;
    EXPECT_EQ(fun::ChangeScore(), "1234.57"); // the carried score when no value is given
    client::GlobalUserItem().reset();
}

struct PointCase {
    fun::Amount value;
    int decimals;
    const char* separator;
    bool intOnly;
    const char* text;
};

TEST(ChangeScorePoint, WithoutRatioGroupsTheNumbersOwnTextThenDropsCommas) {
    RatioScope scope(false, 1);
    // Commas in the input do not survive: "1,234,567" comes out grouped with blanks, and "1,2x",
    // which is no number, merely loses its comma. With a comma as separator the result ends up
    // ungrouped.
    const PointCase cases[] = {
        {1234567, 2, ",", false, "1234567"},
        {1234.5, 2, ",", false, "1234.5"},
        {999, 2, ",", false, "999"},
        {1234567, 1, " ", false, "1 234 567"},
        {-1234567, 1, " ", false, "-1 234 567"},
        {1234.25, 1, " ", false, "1 234.25"},
        {"1,234,567", 1, " ", false, "1 234 567"},
        {"-20", 2, ",", false, "-20"},
        {0.5, 1, " ", false, "0.5"},
        {"n/a", 1, " ", false, "n/a"},
        {"1,2x", 1, " ", false, "12x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fun::ChangeScorePoint(c.value, c.decimals, c.separator, c.intOnly), c.text)
            << c.value.text();
    }
    EXPECT_EQ(fun::ChangeScorePoint(1234567), "1 234 567");
}

TEST(ChangeScorePoint, WithRatioCutsDownToHundredthsAndGroupsFromAThousand) {
    {
        RatioScope scope(true, 1);
        // intOnly leaves out the decimals; otherwise decimals sets their count, so "1,000" with 1
        // gives 1 000.0. A negative amount stays ungrouped here, unlike in the mode without ratio.
        const PointCase cases[] = {
            {1234.567, 2, ",", false, "1234.56"},  // cut, not rounded; the grouping comma is removed
            {1234.567, 2, " ", false, "1 234.56"}, // other separators stay
            {999.999, 2, " ", false, "999.99"},    // below 1000: not grouped
            {0.29, 2, " ", false, "0.29"},         // 0.29 * 100 is not cut to 28 hundredths
            {1234.99, 0, " ", true, "1 234"},      {"1,000", 1, " ", false, "1 000.0"},
            {-1500, 2, " ", false, "-1500.00"}, // only amounts of 1000 or more are grouped
        };
        for (const auto& c : cases) {
            EXPECT_EQ(fun::ChangeScorePoint(c.value, c.decimals, c.separator, c.intOnly), c.text)
                << c.value.text();
        }
    }
    RatioScope scope(true, 100);
    EXPECT_EQ(fun::ChangeScorePoint(123456, 2, " "), "1 234.56");
    EXPECT_EQ(fun::ChangeScorePoint(99, 2, " "), "0.99");
}

TEST(ChangeSicScore, AlwaysGroupsAndKeepsTheSeparators) {
    {
        RatioScope scope(false, 1);
        EXPECT_EQ(fun::ChangeSicScore(1234567, 2), "1/234/567");
        EXPECT_EQ(fun::ChangeSicScore(1234.5, 2, ","), "1,234.5");
        // Reads the formatted text back as a number, which works with commas as separators but not
        // with the default slash.
        EXPECT_EQ(fun::ChangeSicScoreNumber(1234.5, 2, ","), 1234.5);
        EXPECT_EQ(fun::ChangeSicScoreNumber(1234567, 2), std::nullopt); // "1/234/567" is no number
    }
    RatioScope scope(true, 1);
    EXPECT_EQ(fun::ChangeSicScore(999.5, 2), "999.50");
    EXPECT_EQ(fun::ChangeSicScore(1234.567, 2, ","), "1,234.56");
}

TEST(ChangeScoreBank, SignsAndLabelsTheMovement) {
    RatioScope scope(false, 1);
    struct Case {
        fun::Amount value;
        const char* text;
        const char* label;
    };
    // A missing plus is added and one already there is not doubled. The sign picks the label, also
    // when the amount comes as text.
    const Case cases[] = {
        {"-1234.5", "-1,234.5", "取出："},
        {-1500, "-1,500", "取出："},
        {"+20", "+20", "存入："},
        {1500, "+1,500", "存入："},
    };
    for (const auto& c : cases) {
        const auto out = fun::ChangeScore_bank(c.value, 2, ",");
        EXPECT_EQ(out.text, c.text) << c.value.text();
        EXPECT_EQ(out.label, c.label) << c.value.text();
    }
}

TEST(FormatScore, RoundsFirstThenDropsTheDecimals) {
    struct Case {
        double value;
        const char* score;
        const char* thousands;
    };
    // 12.999 becomes 13.00 and then 13, while 12.5 stays 12.50 and loses its half.
    const Case cases[] = {
        {12345.678, "12345", "12,345"},
        {12.999, "13", "13"},
        {12.5, "12", "12"},
        {0.5, "0", "0"},
        {1234567.891, "1234567", "1,234,567"},
        {999.995, "1000", "1,000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fun::formatScore(c.value), c.score) << c.value;
        EXPECT_EQ(fun::numberThousands(c.value), c.thousands) << c.value;
    }
}

TEST(FormatScore, LargeAmountsInTenThousandsAndHundredMillions) {
    EXPECT_EQ(fun::formatScoreText(9999.5), "9999");
    EXPECT_EQ(fun::formatScoreText(12345), "1.23万");
    // The unit is chosen before rounding: 99999999 is below a hundred million, so 9999.9999 is
    // rounded to 10000.00 in the smaller unit.
    EXPECT_EQ(fun::formatScoreText(99999999), "10000.00万");
    EXPECT_EQ(fun::formatScoreText(250000000), "2.50亿");
}

TEST(Numerals, ChineseUnits) {
    EXPECT_EQ(fun::numberTrans(99), std::nullopt);
    EXPECT_EQ(fun::numberTrans(100), "1百");
    EXPECT_EQ(fun::numberTrans(1500), "1.5千");
    EXPECT_EQ(fun::numberTrans(25000), "2.5万");
    EXPECT_EQ(fun::numberTrans(30000000), "3千万");
    EXPECT_EQ(fun::numberTrans(250000000), "2.5亿");
}

TEST(Numerals, CapitalAmounts) {
    struct Case {
        const char* digits;
        const char* text;
    };
    // A run of zeros inside is written as one 零 and trailing ones are left out. In "1x" the x
    // takes the place of the ones without giving a digit, so the 1 counts as ten.
    const Case cases[] = {
        {"1005", "壹仟零伍"},       {"100000", "壹拾万"},    {"0", ""},
        {"123", "壹佰贰拾叁"},      {"10010", "壹万零壹拾"}, {"100000000", "壹亿"},
        {"20000001", "贰仟万零壹"}, {"1x", "壹拾"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fun::numberTransiform(c.digits), c.text) << c.digits;
    }
    // A numeric zero gets its own word, whereas the text "0" gives nothing, as in
    // numberTransiform.
    EXPECT_EQ(fun::numberTransiformEx(0.0), "零");
    EXPECT_EQ(fun::numberTransiformEx("0"), "");
    EXPECT_EQ(fun::numberTransiformEx(1005.0), "壹仟零伍");
    EXPECT_EQ(fun::cleanZero(""), "");
}

TEST(ReplaceAll, TakesThePatternLiterally) {
    EXPECT_EQ(fun::replaceAll("a.b.c", ".", "-"), "a-b-c");
    EXPECT_EQ(fun::replaceAll("(x)(x)", "(x)", "y"), "yy");
    // The first three letters become one a and the leftover a stays. An empty pattern, next,
    // leaves the text as it is.
    EXPECT_EQ(fun::replaceAll("aaaa", "aaa", "a"), "aa");
    EXPECT_EQ(fun::replaceAll("abc", "", "z"), "abc");
}

} // namespace

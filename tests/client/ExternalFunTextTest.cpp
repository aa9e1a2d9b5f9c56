/*
 * Runs the text helpers over tables of input and expected result, first as plain string functions
 * and then on live labels. Width is counted in columns by lead byte, so a wide character takes 2
 * and an ASCII one takes 1, and the tables include stray and incomplete UTF-8. The last test
 * passes names through transName, which cuts the text and lowers the font on the same label from
 * call to call, so its steps depend on their order. It also sets the global maxStrlen, which has
 * to be reset afterwards.
 */
#include "client/external/ExternalFunText.h"

#include <gtest/gtest.h>

namespace {

namespace fun = client::ExternalFun;

const std::string kWide = "网";                // three bytes
const std::string kTwoByte = "\xC3\xA9";       // é
const std::string kEmoji = "\xF0\x9F\x98\x80"; // four bytes

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

TEST(StringLen, CountsWideCharactersByTheirLeadByte) {
    struct Case {
        std::string text;
        std::size_t width;
    };
    // A byte above 0x80 takes a step of three bytes and two columns, and any other byte takes one
    // of each. For the emoji, F0 9F 98 counts 2 and the left-over 80 counts 1, which makes 3. The
    // é counts 2 although the step runs past its two bytes.
    const Case cases[] = {
        {"abc", 3}, {"网网", 4}, {"", 0}, {"a网b", 4}, {kTwoByte, 2}, {kEmoji, 3}, {"\x80", 1}, {"\x81", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fun::stringLen(c.text), c.width) << c.text;
    }
}

TEST(GetMaxStringLen, CutsBeforeTheFirstCharacterPastTheWidth) {
    struct Case {
        std::string text;
        std::size_t maxWidth;
        std::string prefix;
        // The 1-based byte position of the first character dropped, so in each cut row it is the
        // prefix's size plus one. It is empty when the whole text fits.
        std::optional<std::size_t> cutIndex;
    };
    // Seven wide characters in width 12: six fill 12 columns with 18 bytes and the seventh would
    // make 14, so the cut is at byte 19. Six alone fit exactly, and an exact fit is no cut.
    const Case cases[] = {
        {repeat(kWide, 7), 12, repeat(kWide, 6), 19},
        {repeat(kWide, 6), 12, repeat(kWide, 6), std::nullopt},
        {"abc", 5, "abc", std::nullopt},
        {"abc", 0, "", 1},
        {"ab" + kWide, 3, "ab", 3},
        {"ab" + kWide, 4, "ab" + kWide, std::nullopt},
        // The three-byte step would end inside the second é; the cut keeps whole characters.
        {kTwoByte + kTwoByte, 3, kTwoByte, 3},
        {kTwoByte + kTwoByte + kTwoByte, 2, kTwoByte, 3},
        // An emoji is a wide step and a narrow one (its last byte is 0x80); a cut between them drops it
        // whole.
        {kEmoji + "a", 2, "", 1},
        {"a" + kEmoji, 3, "a", 2},
    };
    for (const auto& c : cases) {
        const auto out = fun::getMaxStringLen(c.text, c.maxWidth);
        EXPECT_EQ(out.prefix, c.prefix) << c.text << " / " << c.maxWidth;
        EXPECT_EQ(out.cutIndex, c.cutIndex) << c.text << " / " << c.maxWidth;
    }
}

TEST(FilterSpecChars, KeepsLettersDigitsCjkAndFullWidthMarks) {
    struct Case {
        std::string text;
        std::optional<std::size_t> maxBytes;
        std::string kept;
        // Dropping a character does not by itself set this: in the rows below only the emoji and
        // the corner brackets do.
        bool special;
    };
    const Case cases[] = {
        {"Raj Kumar!", std::nullopt, "RajKumar", false},
        {"张三\r\n李四", std::nullopt, "张三李四", false},
        {"a" + kEmoji + "b", std::nullopt, "ab", true},
        {"（１２）。", std::nullopt, "（１２）。", false},
        {"「x」", std::nullopt, "x", true},         // corner brackets are not in the list
        {kTwoByte + "x", std::nullopt, "x", false}, // two-byte characters go without a mark
        {"—₹9", std::nullopt, "9", false},          // so do three-byte ones led by 224..226
        {"!x", std::nullopt, "x", false},           // a leading mark goes like any other
        {"abcdef", 3, "abc", false},
        {"\xE5\xBC", std::nullopt, "", false},   // an incomplete CJK character
        {"x\xEF\xBC", std::nullopt, "x", false}, // an incomplete sequence at the end
        {"", std::nullopt, "", false},
    };
    for (const auto& c : cases) {
        const auto out = fun::filter_spec_chars(c.text, c.maxBytes);
        EXPECT_EQ(out.text, c.kept) << c.text;
        EXPECT_EQ(out.hadSpecial, c.special) << c.text;
    }
}

TEST(CheckWordCount, CountsAsciiAlnumAndCommonCjk) {
    // The four letters and digits and the two CJK characters make 6. The exclamation mark, the
    // space, the é and the bracket add nothing, not even to the total.
    const auto count = fun::checkWordCount("ab12中文! " + kTwoByte + "「");
    EXPECT_EQ(count.alnumCount, 4u);
    EXPECT_EQ(count.cjkCount, 2u);
    EXPECT_EQ(count.total, 6u);
    EXPECT_EQ(fun::checkWordCount("").total, 0u);
}

TEST(Utf8, SplitsIntoCharactersAndFiltersByLeadByte) {
    EXPECT_EQ(fun::utf8StringSplit("a中" + kEmoji), (std::vector<std::string>{"a", "中", kEmoji}));
    // The literal is written in two pieces because a hex escape takes every hex digit after it,
    // and the a would become part of it. The stray continuation byte yields no element.
    EXPECT_EQ(fun::utf8StringSplit("\x80"
                                   "a"),
              (std::vector<std::string>{"a"}));
    EXPECT_EQ(fun::filterEmoji("a:中" + kTwoByte), "a中");
    EXPECT_FALSE(fun::isContainEmoji("a中"));
    EXPECT_TRUE(fun::isContainEmoji("a" + kEmoji));
}

} // namespace

#include "engine/Label.h"
#include "engine/Text.h"
#include "tests/support/ClientEnvironment.h"

namespace {

TEST(TransName, FitsTheNameAndLowersTheFontOnlyWhileItIsCut) {
    testsupport::ClientEnvironment env;
    auto label = engine::Label::createWithSystemFont("", "Arial", 20);
    struct Step {
        std::string name;
        std::string shown;
        float size;
    };
    // The rows run on one label, so each starts from the font the row before left. The third stays
    // at 18 rather than falling to 16, and the last goes back to 20 because its name fits.
    const Step steps[] = {
        {"Ramesh", "Ramesh", 20},
        {"Ramachandran", "Ramachandr..", 18},
        {"Ramachandran K", "Ramachandr..", 18}, // 2 below the first size, not below the last
        {"网网网网", "网网网..", 18},
        {"Ravi", "Ravi", 20},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(fun::transName(s.name, label), s.name);
        EXPECT_EQ(label->getString(), s.shown) << s.name;
        EXPECT_EQ(label->getFontSize(), s.size) << s.name;
    }

    auto text = engine::Text::create("", "Arial", 24);
    // Overrides the limit for every call until it is reset: seven letters stay, then the two dots,
    // and the font goes from 24 to 22.
    fun::maxStrlen = 7;
    EXPECT_EQ(fun::transName("Ramachandran", text), "Ramachandran");
    fun::maxStrlen.reset();
    EXPECT_EQ(text->getString(), "Ramacha..");
    EXPECT_EQ(text->getFontSize(), 22);

    // transName accepts a weak reference, and a node already destroyed gives nullopt instead of
    // the name.
    std::weak_ptr<engine::Node> gone;
    {
        auto shortLived = engine::Label::createWithSystemFont("", "Arial", 20);
        gone = shortLived;
    }
    EXPECT_EQ(fun::transName("Ramesh", gone), std::nullopt);
}

} // namespace

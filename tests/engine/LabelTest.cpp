/*
 * Measures text and checks label sizes, wrapping, font fallback, UTF-8 decoding and atlas cells.
 * Most label checks set a label's content size against what the shared TextMetrics instance
 * reports for the same text, font and size, so the two have to agree. Tests that need exact widths
 * use a monospaced face copied into the resources, where a width can be counted in characters.
 * That instance keeps state between calls, such as which missing fonts it has already reported, so
 * the order of measurements inside a test matters.
 */
#include "engine/Label.h"

#include "MediaFixture.h"
#include "engine/LabelAtlas.h"

#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <filesystem>

using namespace engine;

namespace {

// Read directly by referenceWidth, while the engine reads the copy made by monoFont, so both
// measure the same face. The font has to be installed on the machine: copy_file throws when its
// source does not exist.
constexpr const char* kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class LabelTest : public mediatest::MediaTest {
protected:
    TextMetrics& metrics() { return TextMetrics::getInstance(); }
    // A font file of the packages: DejaVu Sans Mono copied under the resources.
    std::string monoFont() {
        std::filesystem::create_directories(res / "fonts");
        // skip_existing lets one test call monoFont twice, as the fallback test does. Without it
        // the second copy_file would throw because the target is already there.
        std::filesystem::copy_file(kMono, res / "fonts/mono.ttf",
                                   std::filesystem::copy_options::skip_existing);
        // The path is relative to the resource root, and resolveFont turns it into res /
        // "fonts/mono.ttf".
        return "fonts/mono.ttf";
    }
};

// Reference advance of a text, read another way: FreeType scaled to the size, glyphs loaded without
// hinting, summing their linear advances (no kerning; the texts below have no kerned pairs in the
// monospaced face).
float referenceWidth(const char* font, const std::string& ascii, float size) {
    FT_Library lib;
    FT_Face face;
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    EXPECT_EQ(FT_New_Face(lib, font, 0, &face), 0);
    // FreeType takes the size in 26.6 fixed point, so 20 becomes 1280. At 72 dpi one point is one
    // pixel, which puts the result in the same unit as the engine's widths. The zero width means
    // "same as the height".
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72);
    double width = 0;
    // Each byte is taken as one code point, which holds for ASCII only. The unsigned type keeps a
    // byte from turning into a negative character code.
    for (unsigned char c : ascii) {
        FT_Load_Char(face, c, FT_LOAD_NO_HINTING);
        // linearHoriAdvance is the unrounded advance in 16.16 fixed point, so dividing by 65536
        // gives pixels. Summing in double keeps rounding well below the 0.01 the tests allow.
        width += static_cast<double>(face->glyph->linearHoriAdvance) / 65536.0;
    }
    // The face goes first because closing the library also destroys the faces it still owns.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return static_cast<float>(width);
}

TEST_F(LabelTest, TheSameTextMeasuresTheSameEveryTime) {
    // Latin letters, a currency sign, a dash and ideographs in one string, so that repeatability
    // is checked for more than plain ASCII.
    const std::string text = "Teen Patti ₹1,250 — 点击亮牌";
    const float first = metrics().measureWidth(text, "Arial", 24);
    EXPECT_GT(first, 0);
    EXPECT_EQ(metrics().measureWidth(text, "Arial", 24), first);
    metrics().reset(); // faces read again
    // Compared exactly, without a tolerance: reading the faces again must not shift the width by
    // even a rounding step, or labels made before and after a reset would differ in size.
    EXPECT_EQ(metrics().measureWidth(text, "Arial", 24), first);
    auto a = Label::createWithSystemFont(text, "Arial", 24);
    auto b = Label::createWithSystemFont(text, "Arial", 24);
    EXPECT_EQ(a->getContentSize(), b->getContentSize());
    EXPECT_EQ(a->getContentSize().width, first);
}

TEST_F(LabelTest, WidthsAreTheFontsAdvancesAndLineHeightIsTheFontsLineSpacing) {
    const std::string font = monoFont();
    EXPECT_NEAR(metrics().measureWidth("Hello, world", font, 20), referenceWidth(kMono, "Hello, world", 20),
                0.01);
    // Advances scale with the size; so does the line height.
    EXPECT_NEAR(metrics().measureWidth("Hello", font, 40), 2 * metrics().measureWidth("Hello", font, 20),
                0.01);
    EXPECT_NEAR(metrics().lineHeight(font, 40), 2 * metrics().lineHeight(font, 20), 0.01);
    EXPECT_GT(metrics().lineHeight(font, 20), 20.0f); // ascender + descender + gap exceed the em

    // Kerned pairs of the face close up ("AV" in DejaVu Sans).
    EXPECT_LT(metrics().measureWidth("AV", "Arial", 40),
              metrics().measureWidth("A", "Arial", 40) + metrics().measureWidth("V", "Arial", 40) - 1);

    // The widest line sets the width, here the four characters of "abcd", and each line adds one
    // line height. The width is checked against FreeType and not against measureWidth, so an error
    // shared by label and metrics would still show.
    auto label = Label::createWithTTF("ab\nabcd", font, 20);
    EXPECT_NEAR(label->getContentSize().width, referenceWidth(kMono, "abcd", 20), 0.01);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 2 * metrics().lineHeight(font, 20));
    EXPECT_EQ(label->getStringNumLines(), 2u);
}

TEST_F(LabelTest, MissingFontsAndSystemNamesMeasureWithDejaVuSans) {
    const std::string text = "Fallback 123";
    const float dejavu = metrics().measureWidth(text, TextMetrics::kFallbackFont, 22);
    // The capture has to start before the first use of the missing font, since that use is the one
    // that writes the log line.
    servicetest::LogCapture logs;
    EXPECT_EQ(metrics().measureWidth(text, "fonts/not_shipped.ttf", 22), dejavu);
    EXPECT_TRUE(logs.contains("not_shipped.ttf"));
    EXPECT_EQ(metrics().measureWidth(text, "Arial", 22), dejavu);
    EXPECT_EQ(metrics().measureWidth(text, "Helvetica", 22), dejavu);
    EXPECT_EQ(metrics().resolveFont("Arial"), TextMetrics::kFallbackFont);
    // A font file the packages hold is used as it is.
    EXPECT_NE(metrics().measureWidth(text, monoFont(), 22), dejavu);
    EXPECT_EQ(metrics().resolveFont(monoFont()), res / "fonts/mono.ttf");

    // A missing font is reported once, not at every measurement.
    logs.clear();
    // The text is a new one, so the silence comes from the font having been reported already and
    // not from a width remembered for the earlier text.
    metrics().measureWidth("again", "fonts/not_shipped.ttf", 22);
    EXPECT_FALSE(logs.contains("not_shipped.ttf"));
}

TEST_F(LabelTest, AFileThatIsNotAFontFallsBackToo) {
    // The file exists, so looking it up succeeds and the fallback has to be triggered by its
    // content. This is a different path from the missing file above.
    file("fonts/fake.ttf", "definitely not a font");
    EXPECT_EQ(metrics().measureWidth("abc", "fonts/fake.ttf", 18),
              metrics().measureWidth("abc", "Arial", 18));
}

TEST_F(LabelTest, WrapsAtTheWidthByWordOrByCharacter) {
    const std::string font = monoFont();
    const float w = metrics().measureWidth("a", font, 20); // monospaced: every character has this width
    const float lh = metrics().lineHeight(font, 20);

    // widthInChars is multiplied by the width of one character to give the wrap limit. An empty
    // list of lines means that only "more than one line" is checked, as for the ideographs.
    struct Case {
        const char* what;
        std::string text;
        float widthInChars;
        bool byCharacter;
        std::vector<std::string> lines;
    };
    // Half characters keep the limit away from rounding: at 4.5 four characters fit and a fifth
    // does not. At 9.5 "one two" takes 7 and adding " three" would need 13, so the line breaks
    // there. "three four" needs 10 and breaks as well. The "fits" case sits exactly on its limit
    // and must stay whole.
    const std::vector<Case> cases = {
        {"words", "one two three four", 9.5f, false, {"one two", "three", "four"}},
        {"spaces at a break are dropped", "one   two", 4.5f, false, {"one", "two"}},
        {"a long word breaks anywhere", "abcdefghij xy", 4.5f, false, {"abcd", "efgh", "ij", "xy"}},
        {"by character", "one two three", 5.5f, true, {"one t", "wo th", "ree"}},
        {"line breaks stay", "ab\n\ncd", 10, false, {"ab", "", "cd"}},
        {"a fitting text is one line", "fits", 4, false, {"fits"}},
        {"ideographs break anywhere", "点击亮牌点击", 3.5f, false, {}},
    };
    for (const auto& c : cases) {
        auto label = Label::createWithTTF(c.text, font, 20, Size{c.widthInChars * w, 0});
        // Set after creation, so the layout read next must follow the new mode and not one
        // computed earlier.
        label->setLineBreakWithoutSpace(c.byCharacter);
        const TextLayout& layout = label->getTextLayout();
        if (!c.lines.empty()) {
            EXPECT_EQ(layout.lines, c.lines) << c.what;
        } else {
            EXPECT_GT(layout.lines.size(), 1u) << c.what;
        }
        for (float lineWidth : layout.lineWidths) {
            EXPECT_LE(lineWidth, c.widthInChars * w + 0.01f) << c.what;
        }
        // The content width is the given width, not that of the longest line. The height was given
        // as 0, so it follows the number of lines; "ab\n\ncd" counts its empty line and is three
        // line heights tall.
        EXPECT_FLOAT_EQ(label->getContentSize().width, c.widthInChars * w) << c.what;
        EXPECT_FLOAT_EQ(label->getContentSize().height, static_cast<float>(layout.lines.size()) * lh)
            << c.what;
    }
}

TEST_F(LabelTest, GivenDimensionsAreTheSize) {
    auto label = Label::createWithSystemFont("a rather long text that wraps", "Arial", 20, Size{120, 300},
                                             TextHAlignment::Center, TextVAlignment::Center);
    EXPECT_EQ(label->getContentSize(), (Size{120, 300}));
    EXPECT_GT(label->getStringNumLines(), 1u);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::Center);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::Center);
    // Back to growing with the text: one line.
    label->setDimensions(0, 0);
    EXPECT_EQ(label->getStringNumLines(), 1u);
    EXPECT_FLOAT_EQ(label->getContentSize().width,
                    metrics().measureWidth("a rather long text that wraps", "Arial", 20));
}

TEST_F(LabelTest, AnOutlineAddsTwiceItsWidth) {
    auto plain = Label::createWithTTF("Outlined 42", "fonts/round_body.ttf", 24);
    auto outlined = Label::createWithTTF("Outlined 42", "fonts/round_body.ttf", 24);
    outlined->enableOutline(Color4B{0, 0, 0, 255}, 3);
    // An outline of 3 adds 3 on each side, so both width and height grow by 6. Disabling it must
    // bring back the exact plain size.
    EXPECT_FLOAT_EQ(outlined->getContentSize().width, plain->getContentSize().width + 6);
    EXPECT_FLOAT_EQ(outlined->getContentSize().height, plain->getContentSize().height + 6);
    EXPECT_EQ(outlined->getOutlineSize(), 3);
    outlined->disableOutline();
    EXPECT_EQ(outlined->getContentSize(), plain->getContentSize());
}

TEST_F(LabelTest, LabelPropertiesAndClone) {
    auto label = Label::createWithSystemFont("", "Arial", 30);
    // Empty text takes no height either, not one line height. An empty LabelAtlas differs and
    // keeps its item height.
    EXPECT_EQ(label->getContentSize(), (Size{0, 0})); // nothing to show
    EXPECT_EQ(label->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    EXPECT_TRUE(label->isSystemFont());
    label->setString("score");
    label->setTextColor(Color4B{250, 250, 250, 255});
    label->setOpacity(128);
    EXPECT_EQ(label->getString(), "score");
    EXPECT_GT(label->getContentSize().width, 0);
    label->setFontSize(60);
    // Going from 30 to 60 doubles the width, which shows that changing the font size measures the
    // text again.
    EXPECT_NEAR(label->getContentSize().width, 2 * metrics().measureWidth("score", "Arial", 30), 0.01);
    label->setTTFFont("fonts/round_body.ttf", 26);
    EXPECT_FALSE(label->isSystemFont());
    EXPECT_EQ(label->getFontName(), "fonts/round_body.ttf");
    EXPECT_EQ(label->getFontSize(), 26);

    // clone returns the base type, so the cast also proves that the copy is still a Label.
    auto copy = std::dynamic_pointer_cast<Label>(label->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getString(), "score");
    EXPECT_EQ(copy->getTextColor(), (Color4B{250, 250, 250, 255}));
    EXPECT_EQ(copy->getOpacity(), 128);
    EXPECT_EQ(copy->getContentSize(), label->getContentSize());
    EXPECT_EQ(copy->getFontName(), "fonts/round_body.ttf");
}

TEST(Utf8Test, InvalidSequencesBecomeReplacementMarks) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u32string expected;
    };
    // A cut-off but otherwise valid start gives one mark, so E2 82 becomes a single U+FFFD. Bytes
    // that cannot begin or continue a valid sequence give one each: ED A0 80 becomes three and F4
    // 90 80 80 four. Some literals are split because a hex escape would otherwise take in the
    // following "a" or "b" as another digit.
    const std::vector<Case> cases = {
        {"ascii", "ab", U"ab"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xB9\xF0\x9F\x82\xA1", U"é₹🂡"},
        {"stray continuation",
         "a\x80"
         "b",
         U"a\uFFFDb"},
        {"truncated at the end", "a\xE2\x82", U"a\uFFFD"},
        {"truncated before ascii",
         "\xE2\x82"
         "a",
         U"\uFFFDa"},
        {"overlong", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead", "\xFF", U"\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextMetrics::decodeUtf8(c.bytes), c.expected) << c.what;
    }
    EXPECT_EQ(TextMetrics::encodeUtf8(U"é₹🂡"), "\xC3\xA9\xE2\x82\xB9\xF0\x9F\x82\xA1");
}

TEST_F(LabelTest, InvalidUtf8MeasuresAsTheReplacementMark) {
    auto bad = Label::createWithSystemFont("x\xFFy", "Arial", 20);
    EXPECT_EQ(bad->getString(), "x\xFFy"); // kept as given
    // Width and layout lines use the decoded text with its mark, while getString returns the bytes
    // as they were set.
    EXPECT_FLOAT_EQ(bad->getContentSize().width, metrics().measureWidth("x\uFFFDy", "Arial", 20));
    EXPECT_EQ(bad->getTextLayout().lines.front(), "x\uFFFDy");
}

TEST_F(LabelTest, AtlasLabelSizeAndCells) {
    png("digits.png", 20 * 12, 20); // twelve cells: "/" "0" .. "9" ":"
    struct Case {
        std::string text;
        std::vector<int> cells;
    };
    // A cell is the character's code minus that of "/": "0" is 48 - 47 = 1 and ":" is 58 - 47 =
    // 11, the last of twelve. ";" would be 12 and "." would be -1, so both are blank. "é" is two
    // bytes but gives one cell, so cells count characters.
    const std::vector<Case> cases = {
        {"0123", {1, 2, 3, 4}},
        {"9/:", {10, 0, 11}},
        {"", {}},
        {"a.;",
         {LabelAtlas::kBlankCell, LabelAtlas::kBlankCell, LabelAtlas::kBlankCell}}, // past the map, below it
        {"é1", {LabelAtlas::kBlankCell, 2}},
    };
    auto label = LabelAtlas::create("", "digits.png", 20, 20, "/");
    ASSERT_TRUE(label->hasImage());
    EXPECT_EQ(label->getCellCount(), 12);
    EXPECT_EQ(label->getStartChar(), '/');
    for (const auto& c : cases) {
        label->setString(c.text);
        EXPECT_EQ(label->getCells(), c.cells) << c.text;
        // Blank cells still take their width: "é1" is 40 wide although only one digit shows.
        EXPECT_EQ(label->getContentSize(), (Size{20.0f * static_cast<float>(c.cells.size()), 20})) << c.text;
    }
}

TEST_F(LabelTest, AtlasLabelWithoutItsImageKeepsTheSizeRule) {
    servicetest::LogCapture logs;
    auto label = LabelAtlas::create("1234", "missing_digits.png", 18, 26, '0');
    EXPECT_FALSE(label->hasImage());
    EXPECT_TRUE(logs.contains("missing_digits.png"));
    // Four characters of 18 give 72. Size and cells come from the text and the given item size, so
    // they hold even when no image was found.
    EXPECT_EQ(label->getContentSize(), (Size{72, 26}));
    EXPECT_EQ(label->getCells(), (std::vector<int>{1, 2, 3, 4}));
    auto copy = std::dynamic_pointer_cast<LabelAtlas>(label->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getString(), "1234");
    EXPECT_EQ(copy->getContentSize(), (Size{72, 26}));
}

} // namespace

// The rich-text label: its mark-up, the character split, colours, and the wrapping layout (measured
// with images of known sizes).
#include "client/plaza/views/layer/other/RichLabel.h"

#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/PngImage.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

namespace {

using client::RichLabel;
using Run = RichLabel::Run;

// What one run should hold, in the order the cases below fill it in. A field left out or given as
// {} stays empty, and that is a demand too: the parsed run must not have that value.
struct Expected {
    std::optional<std::string> text = std::nullopt;
    std::optional<std::string> fontColor = std::nullopt;
    std::optional<float> fontSize = std::nullopt;
    std::optional<std::string> image = std::nullopt;
    std::optional<float> scale = std::nullopt;
    std::optional<std::string> fontName = std::nullopt;
};

void expectRuns(const std::string& markup, const std::vector<Expected>& expected) {
    SCOPED_TRACE(markup);
    const auto runs = RichLabel::parseString(markup);
    // Stops here on a different count, because the loop would otherwise index past the end of the
    // expected list. An assertion in a helper leaves only the helper, so the calls after it still
    // run.
    ASSERT_EQ(runs.size(), expected.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].text, expected[i].text);
        EXPECT_EQ(runs[i].fontColor, expected[i].fontColor);
        EXPECT_EQ(runs[i].fontSize, expected[i].fontSize);
        EXPECT_EQ(runs[i].image, expected[i].image);
        EXPECT_EQ(runs[i].scale, expected[i].scale);
        EXPECT_EQ(runs[i].fontName, expected[i].fontName);
    }
}

TEST(RichLabelMarkup, RunsTagsAndValues) {
    // Text without any tag is one run with no look of its own. The default font, size and colour
    // are not filled in by the parser; they are applied when the labels are made.
    expectRuns("Hello", {{"Hello"}});
    expectRuns("", {{""}});
    expectRuns("[fontColor=ff0000 fontSize=24]Hi[/fontColor]", {{"Hi", "ff0000", 24.0f}});
    expectRuns("[image=a.png scale=0.5][/image]", {{"", {}, {}, "a.png", 0.5f}});
    expectRuns("[fontSize=20]ab[/fontSize][fontColor=00ff00 fontName=fonts/x.ttf]c[/fontColor]",
               {{"ab", {}, 20.0f}, {"c", "00ff00", {}, {}, {}, "fonts/x.ttf"}});
    // A colour made of digits stays a text; a size that is not digits and points is not read.
    expectRuns("[fontColor=000000 fontSize=big]x[/fontColor]", {{"x", "000000"}});
    // Having only digits and points is not enough: 1.2.3 is no single number, so the size stays
    // empty, and the minus sign keeps -1 from being read as a scale. The text itself survives
    // both.
    expectRuns("[fontSize=1.2.3 scale=-1]x[/fontSize]", {{"x"}});
    // The first key names the run; keys that mean nothing are read and have no effect.
    expectRuns("[color=red fontSize=18]x[/color]", {{"x", {}, 18.0f}});
    // Brackets in the content are shown as they are; the tag found inside is not a run of its own.
    expectRuns("[fontSize=20]a[b=1]c[/b]d[/fontSize]", {{"a[b=1]c[/b]d", {}, 20.0f}});
    // Brackets inside a tag nest.
    expectRuns("[fontName=[x] fontSize=12]y[/fontName]", {{"y", {}, 12.0f, {}, {}, "[x]"}});
    // A tag without "=" gives no run.
    expectRuns("[hello]x[/hello]", {});
    // A tag without "=" is skipped alone and does not swallow the tag that follows it.
    expectRuns("[b][fontSize=9]y[/fontSize]", {{"y", {}, 9.0f}});
    // Only closing tags: the whole text is one run.
    expectRuns("[/b]abc", {{"[/b]abc"}});
    // Text after the last run is not shown; an unclosed run takes the rest.
    expectRuns("[fontSize=20]a[/fontSize]tail", {{"a", {}, 20.0f}});
    expectRuns("[fontSize=20]abc", {{"abc", {}, 20.0f}});
}

// The first byte decides how many bytes belong together, as in UTF-8: here 1, 2, 3 and 4 bytes in
// turn. Take care when editing these literals: a hex escape takes in every hex digit after it, so
// a letter from a to f directly behind one would become part of the escape.
TEST(RichLabelMarkup, CharactersFollowTheirFirstByte) {
    EXPECT_EQ(RichLabel::splitCharacters("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z"),
              (std::vector<std::string>{"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "z"}));
    // Bytes that start no sequence stand alone; a cut sequence keeps what is there.
    EXPECT_EQ(RichLabel::splitCharacters("\x80\xF8x\xE4\xB8"),
              (std::vector<std::string>{"\x80", "\xF8", "x", "\xE4\xB8"}));
    EXPECT_TRUE(RichLabel::splitCharacters("").empty());
}

// The value is read from its right end in pairs, blue first, then green, then red. "abc" gives
// blue 0xbc and green 0x0a and has nothing left for red, which keeps the fallback's 100. A pair
// that is not hexadecimal, like the "zz" in "zz0000", falls back for its own channel alone.
TEST(RichLabelMarkup, ColoursReadTheLastSixCharacters) {
    const engine::Color3B white{255, 255, 255};
    const engine::Color3B grey{100, 110, 120};
    struct Case {
        const char* value;
        engine::Color3B fallback;
        engine::Color3B expected;
    } cases[] = {
        {"000000", white, {0, 0, 0}},
        {"ff0000", white, {255, 0, 0}},
        {"#12ab34", white, {0x12, 0xab, 0x34}},
        {"0x00FF00", white, {0, 255, 0}},
        {"abc", grey, {100, 0x0a, 0xbc}},
        {"zz0000", grey, {100, 0, 0}},
        {"", grey, {100, 110, 120}},
        {"12", grey, {100, 110, 0x12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto got = RichLabel::parseColor(c.value, c.fallback);
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
    }
}

// Writes images of known sizes into the test's resource directory, so that layout results can be
// worked out by hand instead of depending on font metrics.
class RichLabelTest : public ::testing::Test {
protected:
    RichLabelTest() {
        for (auto [name, w, h] : {std::tuple{"w60.png", 60, 30}, std::tuple{"w150.png", 150, 50},
                                  std::tuple{"w40h20.png", 40, 20}, std::tuple{"w30h40.png", 30, 40}}) {
            // Four bytes per pixel, all zero: the layout depends on the size of an image, not on
            // what it shows. The cast comes first so that the product is computed as size_t.
            engine::writePngFile(env.resources() + name, w, h, std::vector<uint8_t>(size_t(w) * h * 4, 0));
        }
        // With the directory on the search path, the mark-up can name the images without a path.
        engine::FileUtils::getInstance().addSearchPath(env.resources());
    }
    static std::string images(std::initializer_list<const char*> files) {
        std::string text;
        for (const char* f : files) {
            text += std::string("[image=") + f + "][/image]";
        }
        return text;
    }
    // The width is the limit for a line, and 0 means no limit. The height is left at 0 because the
    // content determines it.
    static RichLabel::Ptr make(const std::string& text, float width) {
        RichLabel::Params p;
        p.text = text;
        p.dimensions = engine::Size{width, 0};
        return RichLabel::create(p);
    }
    // Although declared last, this member is constructed before the constructor's body runs, so
    // the body can already write into its directory.
    testsupport::ClientEnvironment env;
};

// A run's own values win over the parameters, and the parameters fill what the run leaves open:
// size 24 and red come from the tag, "Serif" from the parameters. The text behind the closing tag
// makes no labels, so only two items exist.
TEST_F(RichLabelTest, EachCharacterIsALabelInItsRunsLook) {
    RichLabel::Params p;
    p.text = "[fontColor=ff0000 fontSize=24]Hi[/fontColor]ignored";
    p.fontName = "Serif";
    auto label = RichLabel::create(p);
    ASSERT_EQ(label->_spriteArray.size(), 2u);
    EXPECT_EQ(label->_containLayer->getParent(), label.get());
    const char* letters[] = {"H", "i"};
    for (size_t i = 0; i < 2; ++i) {
        // The items are kept as a common base type, and the cast tells a text label from an image
        // sprite.
        auto l = std::dynamic_pointer_cast<engine::Label>(label->_spriteArray[i]);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->getParent(), label->_containLayer.get());
        EXPECT_EQ(l->getString(), letters[i]);
        EXPECT_EQ(l->getFontSize(), 24);
        EXPECT_EQ(l->getFontName(), "Serif");
        EXPECT_EQ(l->getTextColor().r, 255);
        EXPECT_EQ(l->getTextColor().g, 0);
        EXPECT_EQ(l->getTextColor().b, 0);
    }
    // Plain text takes the defaults.
    RichLabel::Params plainText;
    plainText.text = "ab";
    auto plain = RichLabel::create(plainText);
    auto first = std::dynamic_pointer_cast<engine::Label>(plain->_spriteArray[0]);
    EXPECT_EQ(first->getFontSize(), 30);
    EXPECT_EQ(first->getFontName(), "Arial");
    EXPECT_EQ(first->getTextColor().g, 255);
    EXPECT_EQ(plain->_labelStatus, 1);
    EXPECT_FALSE(plain->isRunningAmim());
}

TEST_F(RichLabelTest, WithoutATextNothingIsShownAndTheSizeIsZero) {
    auto label = RichLabel::create();
    EXPECT_TRUE(label->_spriteArray.empty());
    EXPECT_EQ(label->getLabelSize(), engine::Size(0, 0));
    EXPECT_EQ(label->_labelStatus, 0);
}

// The first run has neither a character nor an image. It is logged and passed over, and the run
// after it is still built.
TEST_F(RichLabelTest, ARunWithNothingToShowIsAMarkupError) {
    auto label = make("[fontSize=20][/fontSize]" + images({"w60.png"}), 0);
    EXPECT_TRUE(env.logged("not define"));
    ASSERT_EQ(label->_spriteArray.size(), 1u);
    auto image = std::dynamic_pointer_cast<engine::Sprite>(label->_spriteArray[0]);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getImageName(), "w60.png");
}

// Positions are the centres of the items, and y runs downwards from 0. The second image starts at
// 60 and is 150 wide, so its centre is at 60 + 75 = 135. The line is 50 high, which puts the
// centres at -25.
TEST_F(RichLabelTest, WidthZeroKeepsEverythingOnOneLine) {
    auto label = make(images({"w60.png", "w150.png", "w60.png", "w60.png"}), 0);
    const auto& items = label->_spriteArray;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]->getPosition(), engine::Vec2(30, -25));
    EXPECT_EQ(items[1]->getPosition(), engine::Vec2(135, -25));
    EXPECT_EQ(items[2]->getPosition(), engine::Vec2(240, -25));
    EXPECT_EQ(items[3]->getPosition(), engine::Vec2(300, -25));
    EXPECT_EQ(label->getLabelSize(), engine::Size(330, 50));
}

// Two images of 60 need 120, more than 100, so each gets its own line of height 30 with centres at
// -15, -45 and -75. The reported width is that of the widest line, 60, and not the limit.
TEST_F(RichLabelTest, ItemsThatDoNotFitGoToTheNextLine) {
    auto label = make(images({"w60.png", "w60.png", "w60.png"}), 100);
    const auto& items = label->_spriteArray;
    EXPECT_EQ(items[0]->getPosition(), engine::Vec2(30, -15));
    EXPECT_EQ(items[1]->getPosition(), engine::Vec2(30, -45));
    EXPECT_EQ(items[2]->getPosition(), engine::Vec2(30, -75));
    EXPECT_EQ(label->getLabelSize(), engine::Size(60, 90));
    // Exactly filling the width still fits.
    auto exact = make(images({"w60.png", "w40h20.png", "w60.png"}), 100);
    // 60 + 40 is exactly 100, so the second image stays on the first line with its centre at 60 +
    // 20 = 80, and the third one starts a new line.
    EXPECT_EQ(exact->_spriteArray[1]->getPosition(), engine::Vec2(80, -15));
    EXPECT_EQ(exact->_spriteArray[2]->getPosition(), engine::Vec2(30, -45));
}

// Too wide an item is neither cut nor shrunk. It takes a line of its own and the label grows to
// 150. As the first item it must not leave an empty line above: the next image lies at -(50 + 15)
// = -65, for a total height of 80.
TEST_F(RichLabelTest, AnItemWiderThanTheLineStandsAlone) {
    auto first = make(images({"w150.png", "w60.png"}), 100);
    EXPECT_EQ(first->_spriteArray[0]->getPosition(), engine::Vec2(75, -25));
    EXPECT_EQ(first->_spriteArray[1]->getPosition(), engine::Vec2(30, -65));
    EXPECT_EQ(first->getLabelSize(), engine::Size(150, 80));

    auto middle = make(images({"w60.png", "w150.png", "w40h20.png", "w40h20.png"}), 100);
    const auto& items = middle->_spriteArray;
    EXPECT_EQ(items[0]->getPosition(), engine::Vec2(30, -15));
    // The wide image closes the line before it and lets nothing follow on its own. The line
    // heights are 30, 50 and 20, so the centres are at -15, -(30 + 25) = -55 and -(80 + 10) = -90,
    // and the two small images share the last line.
    EXPECT_EQ(items[1]->getPosition(), engine::Vec2(75, -55));
    EXPECT_EQ(items[2]->getPosition(), engine::Vec2(20, -90));
    EXPECT_EQ(items[3]->getPosition(), engine::Vec2(60, -90));
    EXPECT_EQ(middle->getLabelSize(), engine::Size(150, 100));

    auto last = make(images({"w150.png"}), 100);
    // No empty line is added after a wide item that ends the content, or the height would be more
    // than 50.
    EXPECT_EQ(last->getLabelSize(), engine::Size(150, 50));
}

TEST_F(RichLabelTest, ALineIsAsHighAsItsTallestItemAndCentresItsItems) {
    auto label = make(images({"w40h20.png", "w30h40.png", "w40h20.png"}), 0);
    for (const auto& item : label->_spriteArray) {
        EXPECT_EQ(item->getPositionY(), -20);
    }
    EXPECT_EQ(label->getLabelSize(), engine::Size(110, 40));
    // A scaled image counts with its scaled size.
    auto scaled = make("[image=w60.png scale=0.5][/image][image=w60.png scale=2][/image]", 0);
    EXPECT_EQ(scaled->_spriteArray[0]->getPosition(), engine::Vec2(15, -30));
    EXPECT_EQ(scaled->_spriteArray[1]->getPosition(), engine::Vec2(90, -30));
    EXPECT_EQ(scaled->getLabelSize(), engine::Size(150, 60));
}

TEST_F(RichLabelTest, TheSameTextKeepsItsLabelsAndANewTextReplacesThem) {
    auto label = make("[fontSize=20]abc[/fontSize]", 0);
    // This is a copy of the list, not a reference. It keeps the old labels alive after the text
    // changes, so they can still be asked for their parent.
    const auto before = label->_spriteArray;
    label->setLabelString("[fontSize=20]abc[/fontSize]");
    // Compares pointers, so equal text must keep the very same objects and not build equal new
    // ones.
    EXPECT_EQ(label->_spriteArray, before);
    label->setLabelString("xy");
    ASSERT_EQ(label->_spriteArray.size(), 2u);
    // The layer's child count shows that the old labels were really taken off it and not merely
    // dropped from the list.
    EXPECT_EQ(label->_containLayer->getChildrenCount(), 2u);
    for (const auto& old : before) {
        EXPECT_EQ(old->getParent(), nullptr);
    }
}

TEST_F(RichLabelTest, NewDimensionsLayTheLabelOutAgain) {
    auto label = make(images({"w60.png", "w60.png", "w60.png"}), 0);
    EXPECT_EQ(label->getLabelSize(), engine::Size(180, 30));
    // At 130 two images fit (120) and the third moves down, without the items being set anew. The
    // container takes the given 130 by 90, while the label size reports the space really used, 120
    // by 60.
    label->setDimensions({130, 90});
    EXPECT_EQ(label->_containLayer->getContentSize(), engine::Size(130, 90));
    EXPECT_EQ(label->getLabelSize(), engine::Size(120, 60));
    EXPECT_EQ(label->_spriteArray[2]->getPosition(), engine::Vec2(30, -45));
}

// The widths of characters depend on the font, so the limit is derived from the label's measured
// one-line width instead of fixed numbers.
TEST_F(RichLabelTest, TextWrapsAtAnyCharacter) {
    auto label = make("[fontSize=20]abcdefghij[/fontSize]", 0);
    const float oneLine = label->getLabelSize().width;
    const float height = label->getLabelSize().height;
    // A width of 0 would make the new limit 0 as well, which means no wrapping at all.
    ASSERT_GT(oneLine, 0);
    label->setDimensions({oneLine / 2, 0});
    EXPECT_LE(label->getLabelSize().width, oneLine / 2);
    // Half of the one-line width cannot hold all the characters, so at least two lines are needed.
    EXPECT_GE(label->getLabelSize().height, 2 * height);
    // Characters keep their order: along a line x grows, each line lies below the one before.
    const auto& items = label->_spriteArray;
    for (size_t i = 1; i < items.size(); ++i) {
        const auto a = items[i - 1]->getPosition();
        const auto b = items[i]->getPosition();
        EXPECT_TRUE((b.y == a.y && b.x > a.x) || b.y < a.y) << i;
    }
}

} // namespace

/*
 * Checks how sprites get their picture, size and name from image files, sheet frames and
 * animations, and how the frame cache loads, replaces and drops frames. The tests write small
 * images and sheet descriptions, load them through the shared texture and frame caches, then read
 * back the sprite or frame. A description yields named frames over one texture, and sprites look
 * them up by name, so a sheet must be added before its sprites are made.
 */
#include "engine/Sprite.h"

#include "MediaFixture.h"
#include "engine/Actions.h"
#include "engine/Scale9Sprite.h"
#include "engine/SpriteSheet.h"

#include <gtest/gtest.h>

using namespace engine;
using mediatest::FrameSpec;

namespace {

// Adds a sample sheet to the media fixture. Its three frames cover an upright one, a rotated one
// with an offset, and one with loosely spaced text.
class SpriteTest : public mediatest::MediaTest {
protected:
    SpriteFrameCache& frames() { return SpriteFrameCache::getInstance(); }

    // A 256 x 128 sheet image with a description beside it that names it in its metadata.
    void writeCardSheet(const std::string& folder = "plist/") {
        png(folder + "cards.png", 256, 128);
        // The metadata names the image without its folder; the loader has to look beside the
        // description, which gives the texture key plist/cards.png used in the tests.
        file(folder + "cards.plist",
             mediatest::sheetPlist({{"card_a.png", "{{0,0},{40,60}}", false, "{0,0}", "{40,60}"},
                                    {"card_b.png", "{{40,0},{30,50}}", true, "{2,-3}", "{34,58}"},
                                    {"chip.png", "{ { 100 , 2 } , { 16 , 16 } }", false, "", ""}},
                                   "cards.png"));
    }
};

TEST_F(SpriteTest, SpriteFromAFileTakesTheImageSize) {
    png("img/logo.png", 120, 45);
    auto sprite = Sprite::create("img/logo.png");
    EXPECT_TRUE(sprite->hasImage());
    EXPECT_EQ(sprite->getContentSize(), (Size{120, 45}));
    EXPECT_EQ(sprite->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(sprite->getTextureRect(), (Rect{0, 0, 120, 45}));
    EXPECT_EQ(sprite->getImageName(), "img/logo.png");
    EXPECT_FALSE(sprite->isCascadeOpacityEnabled());
    EXPECT_FALSE(sprite->isCascadeColorEnabled());
}

// A failed load still returns a sprite object, of size 0 x 0, so callers get no null pointer. The
// wanted name must show up in the log, and in one line only.
TEST_F(SpriteTest, AMissingImageOrFrameGivesAnEmptySpriteAndOneLogLine) {
    struct Case {
        const char* what;
        std::function<Sprite::Ptr()> make;
    };
    const std::vector<Case> cases = {
        {"file",
         [] {
             return Sprite::create("nowhere.png");
         }},
        {"frame by #name",
         [] {
             // The leading # makes create look in the frame cache instead of among the files.
             return Sprite::create("#nowhere.png");
         }},
        {"frame by name",
         [] {
             return Sprite::createWithSpriteFrameName("nowhere.png");
         }},
        {"rectangle of a file",
         [] {
             return Sprite::create("nowhere.png", Rect{0, 0, 5, 5});
         }},
    };
    for (const auto& c : cases) {
        servicetest::LogCapture logs;
        auto sprite = c.make();
        ASSERT_TRUE(sprite) << c.what;
        EXPECT_FALSE(sprite->hasImage()) << c.what;
        EXPECT_EQ(sprite->getContentSize(), (Size{0, 0})) << c.what;
        EXPECT_EQ(logs.lines().size(), 1u) << c.what;
        EXPECT_TRUE(logs.contains("nowhere.png")) << c.what;
    }
}

TEST_F(SpriteTest, AFailedImageChangeKeepsTheSizeAndShowsNothing) {
    png("a.png", 10, 20);
    auto sprite = Sprite::create("a.png");
    // The failed change drops the old picture but keeps its 10 x 20 size, and the image name
    // becomes that of the image asked for.
    EXPECT_FALSE(sprite->setTexture("gone.png"));
    EXPECT_FALSE(sprite->hasImage());
    EXPECT_EQ(sprite->getContentSize(), (Size{10, 20}));
    EXPECT_EQ(sprite->getImageName(), "gone.png");
}

TEST_F(SpriteTest, SizeFollowsTheTextureAndTheTextureRect) {
    png("a.png", 10, 20);
    png("b.png", 64, 48);
    auto sprite = Sprite::create("a.png");
    ASSERT_TRUE(sprite->setTexture("b.png"));
    EXPECT_EQ(sprite->getContentSize(), (Size{64, 48}));
    sprite->setTextureRect(Rect{8, 0, 32, 48}); // show the left part only
    EXPECT_EQ(sprite->getContentSize(), (Size{32, 48}));
    EXPECT_EQ(sprite->getTextureRect(), (Rect{8, 0, 32, 48}));
    // Setting a texture drops the earlier rectangle's size: the sprite goes to the full 10 x 20 of
    // a.png instead of staying 32 x 48.
    sprite->setTexture(TextureCache::getInstance().addImage("a.png"));
    EXPECT_EQ(sprite->getContentSize(), (Size{10, 20}));

    auto part = Sprite::create("b.png", Rect{0, 0, 16, 8});
    EXPECT_EQ(part->getContentSize(), (Size{16, 8}));
}

TEST_F(SpriteTest, SheetFramesCarryRectanglesRotationOffsetsAndOriginalSizes) {
    writeCardSheet();
    ASSERT_TRUE(frames().addSpriteFrames("plist/cards.plist"));
    EXPECT_TRUE(frames().isSpriteFramesWithFileLoaded("plist/cards.plist"));

    // Expected values for the frames of writeCardSheet. A sprite takes the original size, not the
    // rectangle's, so card_b.png measures 34 x 58 although its rectangle is 30 x 50.
    struct Case {
        const char* name;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
    };
    const std::vector<Case> cases = {
        {"card_a.png", {0, 0, 40, 60}, false, {0, 0}, {40, 60}},
        {"card_b.png", {40, 0, 30, 50}, true, {2, -3}, {34, 58}},
        {"chip.png", {100, 2, 16, 16}, false, {0, 0}, {16, 16}}, // spaces allowed; sizes default to the rect
    };
    const TexturePtr texture = TextureCache::getInstance().getTextureForKey("plist/cards.png");
    ASSERT_TRUE(texture); // the metadata's image, found beside the description
    for (const auto& c : cases) {
        const auto frame = frames().getSpriteFrame(c.name);
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(frame->getRect(), c.rect) << c.name;
        EXPECT_EQ(frame->isRotated(), c.rotated) << c.name;
        EXPECT_EQ(frame->getOffset(), c.offset) << c.name;
        EXPECT_EQ(frame->getOriginalSize(), c.original) << c.name;
        EXPECT_EQ(frame->getTexture(), texture) << c.name;

        // A sprite of the frame, by name with and without "#", takes the original size.
        for (const std::string& name : {std::string(c.name), "#" + std::string(c.name)}) {
            // create needs the # to mean a frame, so it is added when missing;
            // createWithSpriteFrameName takes both spellings.
            auto sprite = Sprite::create(name.front() == '#' ? name : "#" + name);
            auto byName = Sprite::createWithSpriteFrameName(name);
            for (const auto& s : {sprite, byName}) {
                EXPECT_TRUE(s->hasImage()) << name;
                EXPECT_TRUE(s->isFrameImage()) << name;
                // The sprite holds the cached frame itself, and its image name below has no # even
                // when it was asked for with one.
                EXPECT_EQ(s->getSpriteFrame(), frame) << name;
                EXPECT_EQ(s->getContentSize(), c.original) << name;
                EXPECT_EQ(s->isTextureRectRotated(), c.rotated) << name;
                EXPECT_EQ(s->getImageName(), c.name) << name;
            }
        }
    }
    EXPECT_EQ(frames().getSpriteFrame("card_c.png"), nullptr);
}

TEST_F(SpriteTest, OtherKeyFormsOfSheetDescriptions) {
    png("other.png", 64, 64);
    // Three forms of a frame: x.png packs its values into texts, y.png gives each number its own
    // key, and bad.png has a rectangle whose size lacks a number. The metadata holds two image
    // names; only other.png was written, and realTextureFileName is the key that leads to it.
    file("sprite_keys.plist", R"(<?xml version="1.0"?><plist version="1.0"><dict><key>frames</key><dict>
        <key>x.png</key><dict><key>textureRect</key><string>{{1,2},{10,12}}</string>
            <key>textureRotated</key><true/><key>spriteOffset</key><string>{1,1}</string>
            <key>spriteSourceSize</key><string>{12,14}</string></dict>
        <key>y.png</key><dict><key>x</key><integer>20</integer><key>y</key><integer>4</integer>
            <key>width</key><integer>8</integer><key>height</key><real>6.5</real>
            <key>offsetX</key><real>0.5</real><key>offsetY</key><integer>-1</integer>
            <key>originalWidth</key><integer>9</integer><key>originalHeight</key><integer>-7</integer></dict>
        <key>bad.png</key><dict><key>frame</key><string>{{1,2},{3}}</string></dict>
        </dict><key>metadata</key><dict><key>realTextureFileName</key><string>other.png</string>
        <key>textureFileName</key><string>wrong.png</string></dict></dict></plist>)");
    servicetest::LogCapture logs;
    // One unreadable frame does not fail the sheet: the call returns true and the other two frames
    // load.
    ASSERT_TRUE(frames().addSpriteFrames("sprite_keys.plist"));
    EXPECT_TRUE(logs.contains("bad.png")); // the unreadable frame is skipped with a log line
    EXPECT_EQ(frames().getSpriteFrame("bad.png"), nullptr);

    const auto x = frames().getSpriteFrame("x.png");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->getRect(), (Rect{1, 2, 10, 12}));
    EXPECT_TRUE(x->isRotated());
    EXPECT_EQ(x->getOffset(), (Vec2{1, 1}));
    EXPECT_EQ(x->getOriginalSize(), (Size{12, 14}));
    EXPECT_EQ(x->getTexture()->getPath(), res / "other.png");

    const auto y = frames().getSpriteFrame("y.png");
    ASSERT_TRUE(y);
    EXPECT_EQ(y->getRect(), (Rect{20, 4, 8, 6.5f}));
    EXPECT_EQ(y->getOffset(), (Vec2{0.5f, -1}));
    // The description gives the height as -7; the sign is dropped, so the original size is 9 x 7.
    EXPECT_EQ(y->getOriginalSize(), (Size{9, 7}));
}

// The whole text must match: a missing or extra brace, a third number, letters or trailing
// characters give no value instead of a partly read one.
TEST(SheetTextTest, PointAndRectangleTexts) {
    EXPECT_EQ(parseSheetPoint("{3,-4.5}"), (Vec2{3, -4.5f}));
    EXPECT_EQ(parseSheetRect("{{1,2},{3,4}}"), (Rect{1, 2, 3, 4}));
    // Each text goes through both parsers, so an entry added here must be valid neither as a point
    // nor as a rectangle.
    for (const char* bad :
         {"", "{1}", "{1,2", "1,2", "{1,2,3}", "{a,b}", "{{1,2},{3,4}", "{1,2}x", "{{1,2},{3,4}}}"}) {
        EXPECT_FALSE(parseSheetPoint(bad).has_value()) << bad;
        EXPECT_FALSE(parseSheetRect(bad).has_value()) << bad;
    }
}

TEST_F(SpriteTest, TheImageOfASheetCanBeGivenOrDefaultsToTheDescriptionsName) {
    // The widths tell the images apart: 200 means given.png and 100 means plain.png.
    png("given.png", 200, 200);
    png("plain.png", 100, 100);
    file("plain.plist", mediatest::sheetPlist({mediatest::frameAt("p.png", "{{0,0},{10,10}}")}, ""));
    ASSERT_TRUE(frames().addSpriteFrames("plain.plist"));
    EXPECT_EQ(frames().getSpriteFrame("p.png")->getTexture()->getPixelsWide(), 100);

    // The metadata names elsewhere.png, which is never written, so the load can succeed only
    // through the image passed in.
    file("named.plist",
         mediatest::sheetPlist({mediatest::frameAt("n.png", "{{0,0},{10,10}}")}, "elsewhere.png"));
    ASSERT_TRUE(frames().addSpriteFrames("named.plist", "given.png"));
    EXPECT_EQ(frames().getSpriteFrame("n.png")->getTexture()->getPixelsWide(), 200);

    const auto texture = TextureCache::getInstance().addImage("plain.png");
    file("third.plist",
         mediatest::sheetPlist({mediatest::frameAt("t.png", "{{0,0},{10,10}}")}, "elsewhere.png"));
    ASSERT_TRUE(frames().addSpriteFrames("third.plist", texture));
    EXPECT_EQ(frames().getSpriteFrame("t.png")->getTexture(), texture);
}

// Covers a missing image, a missing frames dictionary, XML that is cut off and an absent file.
// Nothing is half added: lost.png is readable in its description, yet without its image it must
// not reach the cache, and the sheet does not count as loaded.
TEST_F(SpriteTest, ASheetWhoseImageOrDescriptionFailsAddsNothing) {
    file("noimage.plist",
         mediatest::sheetPlist({mediatest::frameAt("lost.png", "{{0,0},{10,10}}")}, "missing.png"));
    file("noframes.plist",
         R"(<?xml version="1.0"?><plist version="1.0"><dict><key>metadata</key><dict/></dict></plist>)");
    file("garbage.plist", "<plist><dict><key>frames</key>");
    // Gives garbage.plist an image under its own name, so that a missing image cannot be what
    // makes it fail.
    png("garbage.png", 4, 4);
    servicetest::LogCapture logs;
    EXPECT_FALSE(frames().addSpriteFrames("noimage.plist"));
    EXPECT_FALSE(frames().addSpriteFrames("noframes.plist"));
    EXPECT_FALSE(frames().addSpriteFrames("garbage.plist"));
    EXPECT_FALSE(frames().addSpriteFrames("absent.plist"));
    EXPECT_EQ(frames().getSpriteFrameCount(), 0u);
    EXPECT_FALSE(frames().isSpriteFramesWithFileLoaded("noimage.plist"));
    EXPECT_TRUE(logs.contains("absent.plist"));
}

// Results arrive through one callback per sheet, and no callback runs inside the starting call,
// not even for a file that is absent.
TEST_F(SpriteTest, AsyncSheetsAddTheirFramesInACompletionAndReportFailures) {
    writeCardSheet();
    file("plist/broken.plist",
         mediatest::sheetPlist({mediatest::frameAt("ghost.png", "{{0,0},{10,10}}")}, "nothere.png"));
    // The callbacks write here by reference, so the test has to wait for all three before it ends.
    std::map<std::string, bool> done;
    frames().addSpriteFramesAsync("plist/cards.plist", "plist/cards.png",
                                  [&](bool ok) { done["cards"] = ok; });
    frames().addSpriteFramesAsync("plist/broken.plist", [&](bool ok) { done["broken"] = ok; });
    frames().addSpriteFramesAsync("plist/absent.plist", [&](bool ok) { done["absent"] = ok; });
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(frames().getSpriteFrame("card_a.png"), nullptr); // added on the main thread, later

    ASSERT_TRUE(pumpUntil([&] { return done.size() == 3; }));
    // The clock still reads 0, so the completions ran without any game time passing.
    EXPECT_EQ(now(), 0.0);
    EXPECT_TRUE(done["cards"]);
    EXPECT_FALSE(done["broken"]);
    EXPECT_FALSE(done["absent"]);
    ASSERT_TRUE(frames().getSpriteFrame("card_b.png"));
    EXPECT_TRUE(frames().getSpriteFrame("card_b.png")->isRotated());
    EXPECT_EQ(frames().getSpriteFrame("ghost.png"), nullptr);
    EXPECT_TRUE(TextureCache::getInstance().getTextureForKey("plist/cards.png"));
}

// A frame counts as used while a sprite shows it or while it is retained. card_b.png has neither
// and goes in the first pass.
TEST_F(SpriteTest, RemoveUnusedFramesKeepsRetainedAndShownFrames) {
    writeCardSheet();
    ASSERT_TRUE(frames().addSpriteFrames("plist/cards.plist"));
    // Held in a variable, because this sprite is what keeps card_a.png in use.
    auto shown = Sprite::create("#card_a.png");
    frames().getSpriteFrame("chip.png")->retain();

    frames().removeUnusedSpriteFrames();
    EXPECT_TRUE(frames().getSpriteFrame("card_a.png"));
    EXPECT_TRUE(frames().getSpriteFrame("chip.png"));
    EXPECT_FALSE(frames().getSpriteFrame("card_b.png"));

    shown->setTexture(TexturePtr{}); // the sprite lets go of its frame
    // Undoes the retain above. With both holds gone, the second pass empties the cache, and the
    // sheet no longer counts as loaded.
    frames().releaseSpriteFrame("chip.png");
    frames().removeUnusedSpriteFrames();
    EXPECT_EQ(frames().getSpriteFrameCount(), 0u);
    EXPECT_FALSE(frames().isSpriteFramesWithFileLoaded("plist/cards.plist"));
}

// Ownership follows the latest load: both sheets define chip.png, the second takes it over, and
// removing the first then leaves it in place with the second sheet's 8 x 8 rectangle.
TEST_F(SpriteTest, RemovingASheetRemovesOnlyTheFramesItStillOwns) {
    writeCardSheet();
    png("other.png", 64, 64);
    file("other.plist", mediatest::sheetPlist({mediatest::frameAt("chip.png", "{{0,0},{8,8}}"),
                                               mediatest::frameAt("own.png", "{{8,0},{8,8}}")},
                                              "other.png"));
    ASSERT_TRUE(frames().addSpriteFrames("plist/cards.plist"));
    ASSERT_TRUE(frames().addSpriteFrames("other.plist")); // replaces "chip.png"
    // Added by hand under its own name, so it belongs to neither sheet and survives the removal
    // below.
    auto mine = SpriteFrame::createWithTexture(TextureCache::getInstance().addImage("other.png"));
    frames().addSpriteFrame(mine, "mine");

    frames().removeSpriteFramesFromFile("plist/cards.plist");
    EXPECT_FALSE(frames().getSpriteFrame("card_a.png"));
    EXPECT_FALSE(frames().getSpriteFrame("card_b.png"));
    ASSERT_TRUE(frames().getSpriteFrame("chip.png"));
    EXPECT_EQ(frames().getSpriteFrame("chip.png")->getRect(), (Rect{0, 0, 8, 8}));
    EXPECT_EQ(frames().getSpriteFrame("mine"), mine);

    frames().removeSpriteFrameByName("mine");
    EXPECT_FALSE(frames().getSpriteFrame("mine"));
}

TEST_F(SpriteTest, AnimateShowsFramesInTurnAndCanRestoreTheFirstPicture) {
    writeCardSheet();
    ASSERT_TRUE(frames().addSpriteFrames("plist/cards.plist"));
    png("still.png", 5, 5);
    auto scene = runScene();
    auto sprite = Sprite::create("still.png");
    scene->addChild(sprite);

    Animation animation;
    for (const char* name : {"card_a.png", "card_b.png", "chip.png"}) {
        animation.frames.push_back(frames().getSpriteFrame(name));
    }
    // Three frames of 0.1 s take 0.3 s. The loop below runs 20 steps of 0.05 s, one second in all,
    // so it also covers the end and the restore.
    animation.delayPerUnit = 0.1;
    animation.restoreOriginalFrame = true;
    sprite->runAction(Animate::create(animation));

    std::vector<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        director().step(0.05);
        // Notes a name only when it changes. A frame lasts about two steps but is listed once, so
        // the result does not depend on the exact step of a switch.
        if (seen.empty() || seen.back() != sprite->getImageName()) {
            seen.push_back(sprite->getImageName());
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"card_a.png", "card_b.png", "chip.png", "still.png"}));
    EXPECT_EQ(sprite->getContentSize(), (Size{5, 5}));
}

TEST_F(SpriteTest, FlipsGreyFlagAndCloneKeepTheLook) {
    png("a.png", 6, 7);
    auto sprite = Sprite::create("a.png");
    sprite->setFlippedX(true);
    sprite->setGray(true);
    sprite->setName("s");
    auto copy = std::dynamic_pointer_cast<Sprite>(sprite->clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_FALSE(copy->isFlippedY());
    EXPECT_TRUE(copy->isGray());
    // The texture is shared with the original, but the flags are the copy's own: clearing grey on
    // the original below leaves the copy grey.
    EXPECT_EQ(copy->getTexture(), sprite->getTexture());
    EXPECT_EQ(copy->getContentSize(), (Size{6, 7}));
    EXPECT_EQ(copy->getName(), "s");
    sprite->setGray(false);
    EXPECT_FALSE(sprite->isGray());
    EXPECT_TRUE(copy->isGray());
}

TEST_F(SpriteTest, NineSliceSpritesKeepTheirPreferredSizeAcrossImages) {
    png("bg.png", 30, 60);
    png("bg2.png", 90, 90);
    // The rectangle marks the middle part: x 10 and width 10 leave 10 at the right of 30, and y 10
    // and height 40 leave 10 at the top of 60.
    auto nine = Scale9Sprite::create("bg.png", Rect{10, 10, 10, 40});
    EXPECT_TRUE(nine->hasImage());
    EXPECT_EQ(nine->getContentSize(), (Size{30, 60}));
    EXPECT_EQ(nine->getCapInsets(), (Rect{10, 10, 10, 40}));

    nine->setPreferredSize(Size{300, 80});
    // The new image changes the original size to 90 x 90, while the preferred 300 x 80 and the
    // given insets stay.
    ASSERT_TRUE(nine->setTexture("bg2.png"));
    EXPECT_EQ(nine->getContentSize(), (Size{300, 80}));
    EXPECT_EQ(nine->getOriginalSize(), (Size{90, 90}));
    EXPECT_EQ(nine->getEffectiveCapInsets(), (Rect{10, 10, 10, 40}));

    auto plain = Scale9Sprite::create("bg2.png");
    EXPECT_EQ(plain->getEffectiveCapInsets(), (Rect{30, 30, 30, 30})); // no insets: the centre third
    plain->setContentSize(Size{200, 50});                              // same as a preferred size
    plain->setTexture("bg.png");
    EXPECT_EQ(plain->getContentSize(), (Size{200, 50}));
    plain->setInsetLeft(5);
    plain->setInsetBottom(20);
    // The sides not set keep a third of the current 30 x 60 image: 10 at the right and 20 at the
    // top. That leaves a width of 30 - 5 - 10 = 15 and a height of 60 - 20 - 20 = 20.
    EXPECT_EQ(plain->getCapInsets(), (Rect{5, 20, 15, 20}));

    auto missing = Scale9Sprite::create("none.png");
    EXPECT_FALSE(missing->hasImage());
    auto copy = std::dynamic_pointer_cast<Scale9Sprite>(nine->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getContentSize(), (Size{300, 80}));
    EXPECT_TRUE(copy->hasPreferredSize());
}

} // namespace

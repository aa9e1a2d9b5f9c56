/*
 * Checks how image files become shared textures, from reading a size out of raw header bytes to
 * caching, removal and background loading. The fixture tests write small files, request them by
 * name from the one cache instance, and compare pointers and the texture count to tell a cached
 * texture from a new one. Background loads deliver their result only while the director is
 * stepped, so those tests pump until the callback has run before they look at it.
 */
#include "MediaFixture.h"
#include "engine/ImageHeader.h"
#include "engine/Sprite.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class TextureCacheTest : public mediatest::MediaTest {
protected:
    // The cache is a singleton, so the exact texture counts below hold only when a test starts
    // with it empty.
    TextureCache& cache() { return TextureCache::getInstance(); }
};

// Copies by iterator over the string's full length, so zero bytes inside the headers survive.
std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(ImageHeaderTest, ReadsSizesOfPngAndJpegAndRejectsTheRest) {
    const auto png = engine::encodeSolidPng(37, 11, 1, 2, 3, 4);
    // APP1 block (as EXIF writes) and fill bytes before a progressive frame header.
    std::string jpeg = {'\xFF', '\xD8', '\xFF', '\xE1', 0,  6, 'E', 'x', 'i', 'f',  '\xFF', '\xFF', '\xC2',
                        0,      11,     8,      0,      50, 1, 44,  1,   1,   0x11, 0,      '\xFF', '\xD9'};
    // Twenty bytes take in the PNG signature, the chunk length and type and the width, but stop
    // just before the height.
    std::string truncatedPng(reinterpret_cast<const char*>(png.data()), 20);
    std::string jpegWithoutFrame = {'\xFF', '\xD8', '\xFF', '\xDA', 0, 2, '\xFF', '\xD9'};
    // This marker lies among the numbers used for frame headers. A reader that took it for one
    // would find 8, then 0, 9 and 0, 9, and report a 9 by 9 image.
    std::string dhtIsNotAFrame = {'\xFF', '\xD8', '\xFF', '\xC4', 0, 7, 8, 0, 9, 0, 9, '\xFF', '\xD9'};
    std::string zeroWidthJpeg = {'\xFF', '\xD8', '\xFF', '\xC0', 0, 11, 8, 0, 5, 0, 0, 1, 1, 0x11, 0};

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::optional<ImageHeader> expected;
    };
    // In the first JPEG the height bytes 0, 50 come before the width bytes 1, 44, so the width is
    // 1 * 256 + 44 = 300. Unequal sides make a swap of the two visible.
    const std::vector<Case> cases = {
        {"png", png, ImageHeader{ImageKind::Png, 37, 11}},
        {"jpeg after metadata and fill bytes", bytesOf(jpeg), ImageHeader{ImageKind::Jpeg, 300, 50}},
        {"truncated png", bytesOf(truncatedPng), std::nullopt},
        {"jpeg scan before any frame", bytesOf(jpegWithoutFrame), std::nullopt},
        {"jpeg with only a table marker", bytesOf(dhtIsNotAFrame), std::nullopt},
        {"jpeg of zero width", bytesOf(zeroWidthJpeg), std::nullopt},
        {"text", bytesOf("hello, not an image"), std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = readImageHeader(c.bytes);
        // Has to be fatal: if only one side held a value, the comparisons below would read an
        // empty optional.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (got) {
            EXPECT_EQ(got->kind, c.expected->kind) << c.what;
            EXPECT_EQ(got->width, c.expected->width) << c.what;
            EXPECT_EQ(got->height, c.expected->height) << c.what;
        }
    }
}

TEST_F(TextureCacheTest, LoadsThroughTheSearchPathsOncePerFile) {
    png("images/a.png", 64, 32);
    mediatest::writeJpegHeader(res / "images/b.jpg", 120, 90);
    // With this folder added, the one file can be found both as images/a.png and as a.png, which
    // the identity check below relies on.
    FileUtils::getInstance().addSearchPath(res / "images");

    const TexturePtr a = cache().addImage("images/a.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getPixelsWide(), 64);
    EXPECT_EQ(a->getPixelsHigh(), 32);
    EXPECT_EQ(a->getPath(), res / "images/a.png");
    // Another name of the same file is the same texture.
    EXPECT_EQ(cache().load("a.png"), a);
    EXPECT_EQ(cache().getTextureForKey("images/a.png"), a);

    const TexturePtr b = cache().addImage("b.jpg");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->getContentSize(), (Size{120, 90}));
    // Three names were loaded but only two files exist, so entries are counted per file and not
    // per name.
    EXPECT_EQ(cache().getTextureCount(), 2u);
}

TEST_F(TextureCacheTest, MissingOrBrokenImagesGiveNullWithALogLine) {
    // This file is found but cannot be read as an image, while nothing.png fails at the lookup.
    // Both must end in null, a log line naming the file, and no cache entry.
    file("broken.png", "not really a png");
    servicetest::LogCapture logs;
    EXPECT_EQ(cache().addImage("nothing.png"), nullptr);
    EXPECT_TRUE(logs.contains("nothing.png"));
    EXPECT_EQ(cache().addImage("broken.png"), nullptr);
    EXPECT_TRUE(logs.contains("broken.png"));
    EXPECT_EQ(cache().getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, RemoveUnusedKeepsTexturesOfNodesAndCachedFrames) {
    png("shown.png", 4, 4);
    png("framed.png", 8, 8);
    png("idle.png", 2, 2);
    auto sprite = Sprite::create("shown.png");
    SpriteFrameCache::getInstance().addSpriteFrame(
        SpriteFrame::createWithTexture(cache().addImage("framed.png")), "framed");
    // The returned pointer is dropped at once, so nothing in this test holds the texture apart
    // from the cache. The sprite and the cached frame above hold theirs.
    cache().addImage("idle.png");
    ASSERT_EQ(cache().getTextureCount(), 3u);

    cache().removeUnusedTextures();
    EXPECT_TRUE(cache().getTextureForKey("shown.png"));
    EXPECT_TRUE(cache().getTextureForKey("framed.png"));
    EXPECT_FALSE(cache().getTextureForKey("idle.png"));

    // Once the node and the frame are gone, so are their textures.
    sprite.reset();
    SpriteFrameCache::getInstance().removeSpriteFrameByName("framed");
    cache().removeUnusedTextures();
    EXPECT_EQ(cache().getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, RemoveByTextureOrKey) {
    png("a.png", 4, 4);
    png("b.png", 4, 4);
    const auto a = cache().addImage("a.png");
    cache().addImage("b.png");
    cache().removeTexture(a);
    cache().removeTextureForKey("b.png");
    EXPECT_EQ(cache().getTextureCount(), 0u);
    // A texture removed from the cache stays valid for its holders; loading again makes a new one.
    EXPECT_EQ(a->getPixelsWide(), 4);
    // The old texture is still held by a, so the new one cannot reuse its address and the
    // inequality really proves a second load.
    EXPECT_NE(cache().addImage("a.png"), a);
}

TEST_F(TextureCacheTest, AsyncLoadsReportOnTheMainThreadInALaterStep) {
    png("async.png", 30, 20);
    // The callbacks write here by reference, so the test has to wait for both reports before this
    // vector goes out of scope.
    std::vector<std::pair<std::string, TexturePtr>> reports;
    cache().loadAsync("async.png", [&](TexturePtr t) { reports.emplace_back("ok", t); });
    cache().loadAsync("missing.png", [&](TexturePtr t) { reports.emplace_back("missing", t); });
    EXPECT_TRUE(reports.empty()); // never synchronously

    ASSERT_TRUE(pumpUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(now(), 0.0); // waiting took no engine time
    // Goes by the tag and not by position, because the two loads may finish in either order.
    for (const auto& [what, texture] : reports) {
        if (what == "ok") {
            ASSERT_TRUE(texture);
            EXPECT_EQ(texture->getContentSize(), (Size{30, 20}));
            EXPECT_EQ(cache().getTextureForKey("async.png"), texture);
        } else {
            EXPECT_EQ(texture, nullptr);
        }
    }

    // A cached texture is also reported in a later completion phase, not at once.
    TexturePtr again;
    cache().loadAsync("async.png", [&](TexturePtr t) { again = t; });
    EXPECT_FALSE(again);
    ASSERT_TRUE(pumpUntil([&] { return again != nullptr; }));
    EXPECT_EQ(again, cache().getTextureForKey("async.png"));
}

TEST_F(TextureCacheTest, AnAsyncLoadOfABrokenFileReportsNull) {
    // Begins like a PNG signature, so a reader that looks at the first few bytes alone would be
    // fooled.
    file("broken.png", "\x89PNG but no header");
    bool called = false;
    // Starts as a real texture, so a null at the end can only have come from the callback.
    TexturePtr got = std::make_shared<Texture2D>("x", 1, 1);
    cache().loadAsync("broken.png", [&](TexturePtr t) {
        called = true;
        got = t;
    });
    ASSERT_TRUE(pumpUntil([&] { return called; }));
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(cache().getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, ResetDropsReportsOfLoadsInFlight) {
    png("late.png", 4, 4);
    bool called = false;
    cache().loadAsync("late.png", [&](TexturePtr) { called = true; });
    cache().reset();
    // The job has to be finished and the director stepped before the check. Otherwise a false flag
    // could just mean that the report had not arrived yet.
    waitForBackgroundJobs();
    director().stepUs(0);
    director().stepUs(0);
    EXPECT_FALSE(called);
    EXPECT_EQ(cache().getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, TexturesRecordTheDefaultPixelFormatOfTheirLoad) {
    png("a.png", 4, 4);
    png("b.png", 4, 4);
    EXPECT_EQ(cache().getDefaultPixelFormat(), PixelFormat::RGBA8888);
    cache().setDefaultPixelFormat(PixelFormat::RGBA4444);
    const auto a = cache().addImage("a.png");
    cache().setDefaultPixelFormat(PixelFormat::BGRA8888);
    const auto b = cache().addImage("b.png");
    // Read after the default has changed again: the texture keeps the format that was set when it
    // was loaded and does not follow the current default.
    EXPECT_EQ(a->getPixelFormat(), PixelFormat::RGBA4444);
    EXPECT_EQ(b->getPixelFormat(), PixelFormat::BGRA8888);
}

} // namespace

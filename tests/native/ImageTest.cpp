/*
 * Tests image resizing through its callback and QR pictures through their pixels. The fixture
 * registers a listener that collects (source, target) pairs, and its resize helper starts a job
 * and pumps completions until a pair arrives. Results are then loaded back from disk as RGBA and
 * compared by size and colour. An empty target in the report stands for failure. The QR test works
 * directly on the written file and compares it with a code made by libqrencode from the same text.
 */
#include "native/Image.h"

#include "TestSupport.h"
#include "native/Callbacks.h"

#include <gtest/gtest.h>
#include <qrencode.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <memory>

namespace fs = std::filesystem;
using native::test::pumpUntil;

namespace {

struct Picture {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> rgba;
    // Pixels lie row by row at four bytes each, so in a picture 100 wide, (2, 1) starts at byte
    // (100 + 2) * 4 = 408. Coordinates are not checked and must lie inside the picture.
    const uint8_t* at(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * w + x) * 4; }
};

std::optional<Picture> load(const fs::path& path) {
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels gives RGBA whatever the file holds, which the offsets in at() rely on.
    // The buffer belongs to stb and must go back through stbi_image_free.
    std::unique_ptr<uint8_t, void (*)(void*)> data(stbi_load(path.c_str(), &w, &h, &n, 4), &stbi_image_free);
    if (!data) {
        return std::nullopt;
    }
    Picture p{w, h, {}};
    p.rgba.assign(data.get(), data.get() + static_cast<size_t>(w) * h * 4);
    return p;
}

// Left half red, right half blue.
void writeTwoTone(const fs::path& path, int w, int h, bool jpeg = false) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = rgb.data() + (static_cast<size_t>(y) * w + x) * 3;
            p[0] = x < w / 2 ? 255 : 0;
            p[1] = 0;
            p[2] = x < w / 2 ? 0 : 255;
        }
    }
    const int ok = jpeg ? stbi_write_jpg(path.c_str(), w, h, 3, rgb.data(), 95)
                        : stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3);
    // A fatal assertion in a helper leaves only the helper; the calling test is marked as failed
    // but runs on.
    ASSERT_NE(ok, 0);
}

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Leftover completions run before the listener is registered, so a late result of an
        // earlier test cannot land in reports.
        engine::Completions::instance().run();
        native::clearCallbacks();
        native::registerCallback(native::kFaceResizeListener, std::function<void(std::string, std::string)>(
                                                                  [this](std::string from, std::string to) {
                                                                      reports.emplace_back(from, to);
                                                                  }));
    }
    // The registered lambda holds a pointer to this fixture, so it must be gone before the fixture
    // is destroyed.
    void TearDown() override { native::clearCallbacks(); }

    // Old reports are dropped first, so the pair returned belongs to this call. After a time-out
    // the test is marked as failed and a pair of empty strings comes back.
    std::pair<std::string, std::string> resize(const fs::path& src, const fs::path& dst, int size) {
        reports.clear();
        native::reSizeGivenFile(src.string(), dst.string(), native::kFaceResizeListener, size);
        EXPECT_TRUE(pumpUntil([&] { return !reports.empty(); }));
        return reports.empty() ? std::pair<std::string, std::string>{} : reports[0];
    }

    std::vector<std::pair<std::string, std::string>> reports;
    native::test::TempDir dir;
};

TEST_F(ImageTest, ImagesAreScaledToFitTheSquareKeepingTheirAspect) {
    struct Case {
        const char* name;
        int w, h;
        bool jpeg;
        int expectW, expectH;
    };
    // The scale is the smaller of 100/w and 100/h. For 200x100 that is 0.5, giving 100x50; for
    // 60x300 it is 1/3, giving 20x100; for 10x20 it is 5, giving 50x100.
    const Case cases[] = {
        {"wide png shrinks", 200, 100, false, 100, 50},
        {"tall jpeg shrinks", 60, 300, true, 20, 100},
        {"small png grows", 10, 20, false, 50, 100},
    };
    for (const auto& c : cases) {
        const fs::path src = dir / (std::string(c.name) + (c.jpeg ? ".jpg" : ".png"));
        writeTwoTone(src, c.w, c.h, c.jpeg);
        // The target's extension names no image format, so load() has to recognise the result by
        // its content. Each case overwrites the output of the one before.
        const fs::path dst = dir / "out.qv";
        const auto [from, to] = resize(src, dst, 100);
        EXPECT_EQ(from, src.string()) << c.name;
        EXPECT_EQ(to, dst.string()) << c.name;
        auto pic = load(dst);
        ASSERT_TRUE(pic) << c.name;
        EXPECT_EQ(pic->w, c.expectW) << c.name;
        EXPECT_EQ(pic->h, c.expectH) << c.name;
        // Samples sit an eighth of the width in from each side, at x = 12 and 87 for a width of
        // 100, well away from the middle where scaling blends red and blue. The loose limits leave
        // room for JPEG loss.
        const uint8_t* left = pic->at(pic->w / 8, pic->h / 2);
        const uint8_t* right = pic->at(pic->w - 1 - pic->w / 8, pic->h / 2);
        EXPECT_GT(left[0], 200) << c.name;
        EXPECT_LT(left[2], 60) << c.name;
        EXPECT_GT(right[2], 200) << c.name;
        EXPECT_LT(right[0], 60) << c.name;
    }
}

TEST_F(ImageTest, ResizingInPlaceReplacesTheFile) {
    const fs::path path = dir / "face" / "5_custom_9.qv";
    fs::create_directories(path.parent_path());
    writeTwoTone(path, 300, 300);
    // Source and target are the same path, so the source must be fully read before it is replaced.
    const auto [from, to] = resize(path, path, 100);
    EXPECT_EQ(to, path.string());
    auto pic = load(path);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->w, 100);
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(path.parent_path())) {
        ++files;
    }
    EXPECT_EQ(files, 1u); // no temporary left beside it
}

TEST_F(ImageTest, FailuresReportAnEmptyTargetAndLeaveItAlone) {
    // The target exists beforehand, so a failed resize that truncated or deleted it would show up.
    const fs::path dst = dir / "out.png";
    native::test::writeText(dst, "previous");
    native::test::writeText(dir / "not-an-image.png", "this is text");
    writeTwoTone(dir / "ok.png", 20, 20);
    struct Case {
        const char* name;
        fs::path src;
        int size;
    };
    const Case cases[] = {
        {"not an image", dir / "not-an-image.png", 100},
        {"missing source", dir / "missing.png", 100},
        {"zero size", dir / "ok.png", 0},
    };
    for (const auto& c : cases) {
        const auto [from, to] = resize(c.src, dst, c.size);
        EXPECT_EQ(from, c.src.string()) << c.name;
        EXPECT_EQ(to, "") << c.name;
        EXPECT_EQ(native::test::readText(dst), "previous") << c.name;
    }
}

TEST(QrCode, ThePictureHoldsTheCodeWithItsQuietZone) {
    native::test::TempDir dir;
    const fs::path path = dir / "qr.png";
    const std::string text = "https://example.invalid/invite?code=12345";
    // The last two numbers match the comparison below: level 1 is QR_ECLEVEL_M, and a margin of 2
    // adds 4 modules to the width.
    ASSERT_TRUE(native::writeQrPng(text, 300, 1, 2, path.string()));
    auto pic = load(path);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->w, 300);
    EXPECT_EQ(pic->h, 300);

    std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M),
                                                    &QRcode_free);
    ASSERT_TRUE(code);
    // Modules are drawn at a whole number of pixels and the rest is split around them. A 29-module
    // code gives 33 with the margin, a scale of 300 / 33 = 9, and an offset of 3 / 2 + 18 = 19
    // pixels to the first code module.
    const int modules = code->width + 4;
    const int scale = 300 / modules;
    const int offset = (300 - modules * scale) / 2 + 2 * scale;
    // Every module's centre pixel matches the code; the quiet zone is light.
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // libqrencode keeps the colour in the lowest bit of each byte and other information
            // about the module above it, hence the mask.
            const bool dark = code->data[y * code->width + x] & 1;
            const uint8_t v = pic->at(offset + x * scale + scale / 2, offset + y * scale + scale / 2)[0];
            ASSERT_EQ(v < 128, dark) << x << "," << y;
        }
    }
    EXPECT_GT(pic->at(offset - scale, offset + scale)[0], 128);
    EXPECT_FALSE(native::writeQrPng("", 300, 1, 2, path.string()));
    EXPECT_FALSE(native::writeQrPng(text, 300, 1, 2, (dir / "missing/qr.png").string()));
}

} // namespace

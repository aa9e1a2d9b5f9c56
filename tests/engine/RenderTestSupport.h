#pragma once

#include "MediaFixture.h"
#include "engine/PngImage.h"
#include "engine/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneDrawer.h"

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rendertest {

// Straight RGBA pictures made in tests, painted pixel by pixel (y down).
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Pixels(int w, int h, engine::Color4B fill = {0, 0, 0, 0})
        : width(w)
        , height(h)
        , rgba(static_cast<size_t>(w) * h * 4) {
        paint(0, 0, w, h, fill);
    }
    void set(int x, int y, engine::Color4B c) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
    engine::Color4B at(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void paint(int x, int y, int w, int h, engine::Color4B c) {
        for (int j = y; j < y + h; ++j) {
            for (int i = x; i < x + w; ++i) {
                set(i, j, c);
            }
        }
    }
    // A filled circle of diameter d with its bounding square's corner at (x, y).
    void disc(int x, int y, int d, engine::Color4B c) {
        const double r = d / 2.0;
        for (int j = 0; j < d; ++j) {
            for (int i = 0; i < d; ++i) {
                if ((i + 0.5 - r) * (i + 0.5 - r) + (j + 0.5 - r) * (j + 0.5 - r) <= r * r) {
                    set(x + i, y + j, c);
                }
            }
        }
    }
    // The picture turned a quarter clockwise (as sheets store turned frames).
    Pixels turnedClockwise() const {
        Pixels out(height, width);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                out.set(height - 1 - y, x, at(x, y));
            }
        }
        return out;
    }
    void write(const std::string& path) const {
        ASSERT_TRUE(engine::writePngFile(path, width, height, rgba)) << path;
    }
};

// Four coloured quarters in a white frame: red top left, green top right, blue bottom left, yellow
// bottom right, so that turns and flips show.
inline Pixels quarters(int w, int h) {
    Pixels p(w, h, {255, 255, 255, 255});
    p.paint(2, 2, w / 2 - 2, h / 2 - 2, {220, 40, 40, 255});
    p.paint(w / 2, 2, w - w / 2 - 2, h / 2 - 2, {40, 180, 60, 255});
    p.paint(2, h / 2, w / 2 - 2, h - h / 2 - 2, {40, 70, 220, 255});
    p.paint(w / 2, h / 2, w - w / 2 - 2, h - h / 2 - 2, {240, 210, 40, 255});
    return p;
}

// A sheet of the 40 x 30 quarters three times: upright at (0, 0), stored turned at (44, 0), and again
// upright at (80, trimmedY) as the trimmed part of a 52 x 40 frame offset by (4, -3); with its frames
// "upright.png", "turned.png" and "trimmed.png".
inline Pixels quarterSheet(int height, int trimmedY) {
    const Pixels upright = quarters(40, 30);
    const Pixels turned = upright.turnedClockwise();
    Pixels sheet(128, height);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            sheet.set(x, y, upright.at(x, y));
            sheet.set(80 + x, y + trimmedY, upright.at(x, y));
        }
    }
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 30; ++x) {
            sheet.set(44 + x, y, turned.at(x, y));
        }
    }
    return sheet;
}
inline std::vector<mediatest::FrameSpec> quarterSheetFrames(int trimmedY) {
    return {mediatest::frameAt("upright.png", "{{0,0},{40,30}}"),
            {"turned.png", "{{44,0},{40,30}}", true, "{0,0}", "{40,30}"},
            {"trimmed.png", "{{80," + std::to_string(trimmedY) + "},{40,30}}", false, "{4,-3}", "{52,40}"}};
}

// The canvas pixel at (x, y), straight alpha.
inline engine::Color4B pixelAt(const engine::render::Canvas& canvas, int x, int y) {
    const uint8_t* p = &canvas.pixels()[(static_cast<size_t>(y) * canvas.width() + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// A test that draws small scenes with the software renderer at a design size of its own.
class RenderTest : public mediatest::MediaTest {
protected:
    std::shared_ptr<engine::Scene> sceneOf(int width, int height) {
        director().setDesignResolutionSize({static_cast<float>(width), static_cast<float>(height)});
        auto scene = engine::Scene::create();
        director().runWithScene(scene);
        return scene;
    }

    // The running scene drawn at the design size (one pixel per unit).
    const engine::render::Canvas& draw() {
        const engine::Size size = director().getDesignResolutionSize();
        renderer_ = std::make_unique<engine::render::Renderer>();
        renderer_->renderFrame(static_cast<int>(size.width), static_cast<int>(size.height));
        return renderer_->canvas();
    }

    std::string imagePath(const std::string& name) { return res / name; }

    // Compares the picture with the reference picture of that name, checked by eye when it was made
    // (tests/engine/fixtures/render/). MORVANDEL_UPDATE_PICTURES=1 writes the references instead.
    // Glyph edges may differ a little between FreeType builds: a few pixels may be off, and the
    // average difference must stay small.
    void expectPicture(const engine::render::Canvas& canvas, const std::string& name) {
        const char* root = std::getenv("MORVANDEL_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        const std::filesystem::path reference =
            std::filesystem::path(root) / "tests/engine/fixtures/render" / (name + ".png");
        if (const char* update = std::getenv("MORVANDEL_UPDATE_PICTURES"); update && std::string(update) == "1") {
            std::filesystem::create_directories(reference.parent_path());
            ASSERT_TRUE(engine::render::writePng(canvas, reference.string()));
            return;
        }
        int w = 0, h = 0, n = 0;
        std::unique_ptr<stbi_uc, void (*)(void*)> ref(stbi_load(reference.c_str(), &w, &h, &n, 4), &stbi_image_free);
        ASSERT_TRUE(ref) << "no reference picture " << reference;
        ASSERT_EQ(w, canvas.width());
        ASSERT_EQ(h, canvas.height());
        const std::vector<uint8_t> got = canvas.straightPixels();
        size_t far = 0;
        double total = 0;
        for (size_t i = 0; i < got.size(); i += 4) {
            int d = 0;
            for (size_t c = 0; c < 4; ++c) {
                d = std::max(d, std::abs(static_cast<int>(got[i + c]) - static_cast<int>(ref.get()[i + c])));
            }
            total += d;
            far += d > 48 ? 1 : 0;
        }
        const size_t pixels = got.size() / 4;
        const bool ok = far * 1000 <= pixels * 3 && total / static_cast<double>(pixels) <= 1.5;
        if (!ok) {
            engine::render::writePng(canvas, (std::filesystem::current_path() / (name + ".actual.png")).string());
        }
        EXPECT_TRUE(ok) << name << ": " << far << " of " << pixels << " pixels differ, mean difference "
                        << total / static_cast<double>(pixels) << " (the picture drawn is " << name
                        << ".actual.png in the test's folder)";
    }

private:
    std::unique_ptr<engine::render::Renderer> renderer_;
};

} // namespace rendertest

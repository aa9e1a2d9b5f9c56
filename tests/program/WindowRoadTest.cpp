// The real program in its window: a guest logs on and the hall shows, with a picture of the window's
// content at each step. On the display when there is one (the test command starts Xvfb), else on
// SDL's dummy video driver.

#include "tests/program/ProgramFixture.h"

#include <stb_image.h>

#include <cstdlib>
#include <memory>

namespace {

using programtest::ProgramTest;

struct Picture {
    int width = 0;
    int height = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba{nullptr, &stbi_image_free};
    const stbi_uc* at(int x, int y) const { return rgba.get() + (static_cast<size_t>(y) * width + x) * 4; }
};

Picture readPicture(const std::string& path) {
    Picture p;
    int channels = 0;
    p.rgba.reset(stbi_load(path.c_str(), &p.width, &p.height, &channels, 4));
    return p;
}

TEST_F(ProgramTest, AGuestLogsOnInTheWindowAndTheScreensShow) {
    if (!std::getenv("DISPLAY")) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
    }
    const auto run = runScript(R"(wait btn_visitor 60
shot @OUT@/logon.png
dump @OUT@/logon.json
tap btn_visitor
wait btn_setting 30
shot @OUT@/hall.png
quit 0
)",
                               120, {"--window"});
    ASSERT_EQ(run.exitCode, 0) << run.log;

    const Picture logon = readPicture(out("logon.png"));
    const Picture hall = readPicture(out("hall.png"));
    ASSERT_TRUE(logon.rgba && hall.rgba);
    ASSERT_GT(logon.width, 0);
    ASSERT_EQ(logon.width, hall.width);
    ASSERT_EQ(logon.height, hall.height);

    // The guest button's placeholder (green, a white frame and its label) is where the layout put it:
    // inside its left edge the picture shows its green.
    const auto tree = readJson("logon.json");
    const auto* button = findShown(tree, "btn_visitor");
    ASSERT_NE(button, nullptr);
    const double kx = logon.width / 1334.0, ky = logon.height / 750.0;
    const int x = static_cast<int>((button->value("x", 0.0) - button->value("width", 0.0) * 0.4) * kx);
    const int y = static_cast<int>((750 - button->value("y", 0.0)) * ky);
    const stbi_uc* green = logon.at(x, y);
    EXPECT_NEAR(green[0], 0x3f, 12);
    EXPECT_NEAR(green[1], 0xa3, 12);
    EXPECT_NEAR(green[2], 0x4d, 12);

    // The hall is another picture altogether.
    size_t differ = 0;
    for (int py = 0; py < logon.height; py += 4) {
        for (int px = 0; px < logon.width; px += 4) {
            const stbi_uc* a = logon.at(px, py);
            const stbi_uc* b = hall.at(px, py);
            differ += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60 ? 1 : 0;
        }
    }
    EXPECT_GT(differ * 4, static_cast<size_t>((logon.width / 4) * (logon.height / 4)))
        << "a quarter of the picture should change from the logon screen to the hall";
}

} // namespace

// The time the software renderer takes to draw one frame at the design size (1334 x 750), against the
// 16.7 ms a frame has at 60 frames a second.
//
// - The hall: the real program, started in-process as morvandel starts it, against localplatform in
//   this process; an input script logs a guest on and waits for the hall (its notice popup open).
// - A full table: five seats of the shared seat layout with their players' texts, three cards each,
//   forty chips, the action buttons with titles, a turn timer and the pot, over a full-screen picture.
//
// Each is measured whole (walk + rasterise), and as its two halves: walking the tree into a draw list,
// and rasterising that list.

#include "base/DesktopProgram.h"
#include "base/Modules.h"
#include "base/logger.h"
#include "base/main.h"
#include "client/Modules.h"
#include "client/plaza/models/ClientFrame.h"
#include "engine/Button.h"
#include "engine/CSLoader.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/DrawNode.h"
#include "engine/Label.h"
#include "engine/ProgressTimer.h"
#include "engine/Scene.h"
#include "engine/ScriptRunner.h"
#include "engine/Sprite.h"
#include "engine/Text.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneDrawer.h"
#include "localplatform/Platform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

using namespace engine;

// Times the drawing of two scenes, a hall reached by running the program and a table assembled by
// hand. main builds both once and leaves them in two globals that the benchmarks read; a null
// scene makes its benchmarks skip with an error. The whole frame goes through the director and a
// renderer, while the two halves use SceneDrawer and DrawList directly. The scenes are released
// before the director is reset and the platform stopped.
constexpr int kWidth = 1334;
constexpr int kHeight = 750;

std::shared_ptr<Scene> hallScene;
std::shared_ptr<Scene> tableScene;

void drawWhole(benchmark::State& state, const std::shared_ptr<Scene>& scene) {
    if (!scene) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    Director::getInstance().replaceScene(scene);
    // A step of zero time gives the director one pass over the new scene before timing starts. The
    // loop itself has no step, so updates and actions stay out of the figures.
    Director::getInstance().stepUs(0);
    render::Renderer renderer;
    for (auto _ : state) {
        // Nothing in the scene changes between iterations, so each frame is invalidated first to
        // have it drawn anew.
        renderer.invalidate();
        benchmark::DoNotOptimize(renderer.renderFrame(kWidth, kHeight));
    }
    state.counters["commands"] = static_cast<double>(renderer.drawList().commands.size());
}

void walk(benchmark::State& state, const std::shared_ptr<Scene>& scene) {
    if (!scene) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    render::DrawList list;
    const render::SceneDrawer::Parent root{render::SceneDrawer::designToDevice(kWidth, kHeight)};
    for (auto _ : state) {
        // The list is reused, so without the clear each iteration would add another copy of the
        // tree's commands.
        list.clear();
        list.width = kWidth;
        list.height = kHeight;
        render::SceneDrawer(list).drawTree(*scene, root);
        benchmark::DoNotOptimize(list.commands.data());
    }
}

void rasterise(benchmark::State& state, const std::shared_ptr<Scene>& scene) {
    if (!scene) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    render::DrawList list;
    list.width = kWidth;
    list.height = kHeight;
    render::SceneDrawer(list).drawTree(*scene, {render::SceneDrawer::designToDevice(kWidth, kHeight)});
    render::Canvas canvas;
    for (auto _ : state) {
        list.execute(canvas);
        benchmark::DoNotOptimize(canvas.pixels().data());
    }
}

void BM_HallFrame(benchmark::State& state) {
    drawWhole(state, hallScene);
}
void BM_HallWalk(benchmark::State& state) {
    walk(state, hallScene);
}
void BM_HallRasterise(benchmark::State& state) {
    rasterise(state, hallScene);
}
void BM_TableFrame(benchmark::State& state) {
    drawWhole(state, tableScene);
}
void BM_TableWalk(benchmark::State& state) {
    walk(state, tableScene);
}
void BM_TableRasterise(benchmark::State& state) {
    rasterise(state, tableScene);
}
BENCHMARK(BM_HallFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HallWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HallRasterise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableRasterise)->Unit(benchmark::kMillisecond);

// The program as morvandel runs it, until the script has brought the hall up.
std::shared_ptr<Scene> startHall(const std::filesystem::path& folder, localplatform::Platform& platform) {
    localplatform::Config config;
    config.dataDir = folder / "platform";
    config.packagesRoot = MORVANDEL_PACKAGES_DIR;
    // The launch file is needed here: its path is handed to setUpDesktopProgram, so the platform
    // has to be started first.
    config.writeLaunchFile = true;
    platform.start(config);
    base::setUpDesktopProgram({platform.launchFilePath().string(), (folder / "client").string(), MORVANDEL_APP_DIR,
                               TargetPlatform::Linux});
    base::registerBaseModules();
    client::registerClientModules();
    base::runMain();

    ScriptRunner script;
    std::string error;
    // The script waits for the visitor button, taps it, takes the setting button as the sign that
    // the hall is there, then sleeps so that what opens afterwards can settle.
    if (!script.parse("wait btn_visitor 60\ntap btn_visitor\nwait btn_setting 30\nsleep 3\n", &error)) {
        std::cerr << error << "\n";
        return nullptr;
    }
    Director& director = Director::getInstance();
    // The callback holds script and director by reference, which works because both outlive the
    // loop. It ends the loop on failure as well as on success, so a failed script does not keep
    // the loop running.
    director.runLoop(120, [&] {
        script.onFrame();
        if (script.finished() || script.failed()) {
            director.end(0);
        }
    });
    if (!script.finished() || script.failed()) {
        std::cerr << "the hall did not come up\n";
        return nullptr;
    }
    // The returned pointer keeps the hall alive when a benchmark later replaces it as the running
    // scene.
    return director.getRunningScene();
}

std::shared_ptr<Label> text(const std::string& s, float size, Vec2 at, Color4B color = {255, 255, 255, 255}) {
    auto label = Label::createWithTTF(s, "fonts/round_body.ttf", size);
    label->setTextColor(color);
    label->setPosition(at);
    return label;
}

// A card face: white with a border, its rank and suit in two corners.
std::shared_ptr<Node> card(const std::string& rank, const std::string& suit, Vec2 at, float rotation) {
    auto face = LayerColor::create({250, 250, 245, 255}, 76, 104);
    face->setAnchorPoint({0.5f, 0.5f});
    face->setPosition(at);
    face->setRotation(rotation);
    auto edge = DrawNode::create();
    edge->drawRect({1, 1}, {75, 103}, {0.2f, 0.2f, 0.2f, 1});
    face->addChild(edge);
    const Color4B ink = suit == "♥" || suit == "♦" ? Color4B{200, 30, 30, 255} : Color4B{20, 20, 20, 255};
    face->addChild(text(rank + suit, 22, {22, 86}, ink));
    face->addChild(text(suit, 40, {38, 40}, ink));
    return face;
}

std::shared_ptr<Scene> buildTable() {
    auto scene = Scene::create();
    auto felt = Sprite::create("plaza/plazz/hall/hall_bg.png");
    felt->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(felt);
    auto table = DrawNode::create();
    std::vector<Vec2> oval;
    for (int i = 0; i < 64; ++i) {
        // 64 points in steps of 5.625 degrees around (667, 390): i = 0 gives (1187, 390) and i =
        // 16 gives (667, 640).
        const double a = i * 2 * 3.14159265 / 64;
        oval.push_back({static_cast<float>(667 + 520 * std::cos(a)), static_cast<float>(390 + 250 * std::sin(a))});
    }
    table->drawPolygon(oval, {0.05f, 0.35f, 0.18f, 1}, 6, {0.55f, 0.35f, 0.1f, 1});
    scene->addChild(table);

    const Vec2 seats[5] = {{667, 120}, {1160, 300}, {1000, 600}, {334, 600}, {174, 300}};
    const char* ranks[] = {"A", "K", "Q", "J", "10", "9", "8", "7", "6", "5", "4", "3", "2", "A", "K"};
    const char* suits[] = {"♠", "♥", "♦", "♣"};
    for (int s = 0; s < 5; ++s) {
        // A layout that gives no node leaves out the seat alone; its texts and cards are still
        // added, so the table is then drawn with less in it.
        if (auto seat = CSLoader::createNode("GamePublic/quindalo_sitrole.csb")) {
            seat->setPosition(seats[s]);
            scene->addChild(seat);
        }
        scene->addChild(text("Player " + std::to_string(s + 1), 22, {seats[s].x, seats[s].y - 90}));
        scene->addChild(text("₹" + std::to_string(1000 + 37 * s) + ".50", 20, {seats[s].x, seats[s].y - 115},
                             {255, 215, 90, 255}));
        for (int c = 0; c < 3; ++c) {
            // i runs from 0 to 14 and uses each of the 15 rank entries once; another seat would
            // need three more.
            const int i = s * 3 + c;
            // Cards lie 35% of the way from the seat to the table's middle: seat 0 at (667, 120)
            // has them at y 214.5 and x 633, 667 and 701, turned by -10, 0 and 10. The step of 34
            // is less than a card's width of 76, so they overlap.
            const Vec2 towards{(667 - seats[s].x) * 0.35f, (390 - seats[s].y) * 0.35f};
            scene->addChild(card(ranks[i], suits[i % 4], {seats[s].x + towards.x + (c - 1) * 34.0f, seats[s].y + towards.y},
                                 (c - 1) * 10.0f));
        }
    }
    for (int i = 0; i < 40; ++i) {
        auto chip = Sprite::create("public/goldnumJinbi.png");
        // Remainders scatter the chips without random numbers, so every run draws the same
        // picture: chip 10 sits at (710, 380) with rotation 290.
        chip->setPosition(560 + (i * 37) % 220, 330 + (i * 53) % 120);
        chip->setRotation(static_cast<float>((i * 29) % 360));
        scene->addChild(chip);
    }
    scene->addChild(text("Pot ₹12,500.00", 30, {667, 480}, {255, 230, 120, 255}));
    const char* actions[] = {"Pack", "Chaal", "Show", "Side show"};
    for (int i = 0; i < 4; ++i) {
        auto button = Button::create("Logon/btn_login.png");
        button->setTitleText(actions[i]);
        button->setTitleFontSize(30);
        button->setPosition(420 + i * 165.0f, 45);
        button->setScale(0.65f);
        scene->addChild(button);
    }
    auto timer = ProgressTimer::create(Sprite::create("GameRoleInfo/ptimer.png"));
    timer->setType(ProgressTimerType::Radial);
    timer->setPercentage(60);
    timer->setPosition(seats[0].x + 80, seats[0].y + 40);
    scene->addChild(timer);
    return scene;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::error_code ec;
    // The process id keeps runs at the same time apart; the removal below clears what an earlier
    // process with the same id may have left.
    const auto folder = std::filesystem::temp_directory_path() / ("morvandel-render-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    render::installRenderTexturePainter();
    {
        // The enclosing block ends the platform's life before the logger is reset and the folder
        // holding its data is removed.
        localplatform::Platform platform;
        hallScene = startHall(folder, platform);
        tableScene = buildTable();
        benchmark::RunSpecifiedBenchmarks();
        // Left alone, the globals would hold their nodes until the program's static objects are
        // destroyed, long after the director was reset and the platform had gone.
        hallScene.reset();
        tableScene.reset();
        Director::getInstance().reset();
        client::ClientFrame::reset();
        platform.stop();
    }
    base::Logger::instance().reset();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder, ec);
    return 0;
}

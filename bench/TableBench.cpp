// One frame of the Teen Patti table, against the 16.7 ms a frame has at 60 frames a second. The real
// program runs in-process as morvandel starts it, against localplatform in this process; an input script
// logs a guest on, installs the game and sits down at a table of five, whose bots then wait. With every
// card dealt, each measured frame has the chips of a bet from all five seats in flight.
//
// - TableStep: the engine's frame (completions, scheduler, the actions of the flying chips, input).
// - TableDraw: drawing that frame with the software renderer (walking the tree and rasterising).

#include "base/DesktopProgram.h"
#include "bench/TablePlatform.h"
#include "base/logger.h"
#include "base/main.h"
#include "base/morvandel/ProgramModules.h"
#include "client/plaza/models/ClientFrame.h"
#include "download/201/views/layer/GameViewLayer.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/ScriptRunner.h"
#include "engine/render/Renderer.h"
#include "localplatform/Platform.h"
#include "localplatform/game/GameServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

using namespace engine;
using namespace std::chrono_literals;

constexpr int kWidth = 1334;
constexpr int kHeight = 750;
constexpr int64_t kFrameUs = 16667;

std::shared_ptr<game201::GameViewLayer> table;

// The chips of a bet of 17 cells (three chips) from every seat, on their way to the pot.
void betFromEverySeat() {
    table->CleanAllJettons();
    const double cell = table->m_lCellScore.value_or(1);
    for (uint16_t seat = 1; seat <= 5; ++seat) {
        table->PlayerJetton(seat, 17 * cell, false);
    }
}

void setFrameCounters(benchmark::State& state) {
    state.counters["budget_ms"] = 1000.0 / 60.0;
    state.counters["chips"] = static_cast<double>(table->nodeChipPool->getChildrenCount());
}

void BM_TableStep(benchmark::State& state) {
    if (!table) {
        state.SkipWithError("no table");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        betFromEverySeat();
        Director::getInstance().stepUs(kFrameUs); // the chips start moving
        state.ResumeTiming();
        Director::getInstance().stepUs(kFrameUs);
    }
    setFrameCounters(state);
}

void BM_TableDraw(benchmark::State& state) {
    if (!table) {
        state.SkipWithError("no table");
        return;
    }
    betFromEverySeat();
    Director::getInstance().stepUs(kFrameUs);
    Director::getInstance().stepUs(kFrameUs * 5); // halfway
    render::Renderer renderer;
    for (auto _ : state) {
        renderer.invalidate();
        benchmark::DoNotOptimize(renderer.renderFrame(kWidth, kHeight));
    }
    setFrameCounters(state);
    state.counters["commands"] = static_cast<double>(renderer.drawList().commands.size());
}

BENCHMARK(BM_TableStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableDraw)->Unit(benchmark::kMillisecond);

// Every card of the five seats dealt and shown.
bool allDealt(const game201::GameViewLayer& view) {
    for (const auto& seat : view.userCard) {
        if (!seat.area || !seat.area->isVisible()) {
            return false;
        }
        for (const auto& card : seat.card) {
            if (!card || !card->isVisible() || card->getNumberOfRunningActions() > 0) {
                return false;
            }
        }
    }
    return true;
}

std::shared_ptr<game201::GameViewLayer> sitDown(const std::filesystem::path& folder,
                                                localplatform::Platform& platform) {
    localplatform::Config config;
    config.dataDir = folder / "platform";
    benchsupport::startTablePlatform(platform, config, benchsupport::stillTiming(), 5);
    base::setUpDesktopProgram({platform.launchFilePath().string(), (folder / "client").string(), MORVANDEL_APP_DIR,
                               TargetPlatform::Linux});
    morvandel::registerProgramModules();
    base::runMain();

    ScriptRunner script;
    std::string error;
    if (!script.parse("wait btn_visitor 60\ntap btn_visitor\nwhenever closebt\nwait btn_1 30\nwhenever btn_1\n"
                      "wait btn_enter 120\nwhenever btn_1 off\ntap btn_enter\nwait GameViewLayer 60\n",
                      &error)) {
        std::cerr << error << "\n";
        return nullptr;
    }
    Director& director = Director::getInstance();
    std::shared_ptr<game201::GameViewLayer> view;
    director.runLoop(180, [&] {
        if (!script.finished()) {
            script.onFrame();
        } else if (!view) {
            view = std::dynamic_pointer_cast<game201::GameViewLayer>(
                director.getRunningScene()->findDescendantByName("GameViewLayer"));
        } else if (allDealt(*view)) {
            director.end(0);
        }
        if (script.failed()) {
            director.end(3);
        }
    });
    if (!view || !allDealt(*view)) {
        std::cerr << "the table was not dealt\n";
        return nullptr;
    }
    return view;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::error_code ec;
    const auto folder =
        std::filesystem::temp_directory_path() / ("morvandel-table-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    {
        localplatform::Platform platform;
        table = sitDown(folder, platform);
        benchmark::RunSpecifiedBenchmarks();
        table.reset();
        Director::getInstance().reset();
        client::ClientFrame::reset();
        platform.stop();
    }
    base::Logger::instance().reset();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder, ec);
    return 0;
}

// Cost of the media work a screen does per frame or per update: re-measuring a label's text,
// wrapping a chat paragraph, and advancing many armatures in the action pass.

#include "engine/Armature.h"
#include "engine/ArmatureDataManager.h"
#include "engine/Clock.h"
#include "engine/Completions.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "engine/TextMetrics.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace engine;

// A score label whose text changes every update (search paths as a client has them: a handful).
void BM_LabelSetString(benchmark::State& state) {
    FileUtils::getInstance().reset();
    for (int i = 0; i < state.range(0); ++i) {
        FileUtils::getInstance().addSearchPath("/tmp/morvandel-bench-path-" + std::to_string(i) + "/");
    }
    auto label = Label::createWithTTF("0", "fonts/round_body.ttf", 26);
    long n = 0;
    for (auto _ : state) {
        label->setString("₹" + std::to_string(1000000 + (n++ % 1000)) + ".50");
        benchmark::DoNotOptimize(label->getContentSize());
    }
    FileUtils::getInstance().reset();
}
BENCHMARK(BM_LabelSetString)->Arg(1)->Arg(8);

// A 240-wide chat bubble of about 300 characters, wrapped by word.
void BM_WrapParagraph(benchmark::State& state) {
    std::string text;
    while (text.size() < 300) {
        text += "Teen Patti table chat with a few words ";
    }
    auto& metrics = TextMetrics::getInstance();
    for (auto _ : state) {
        benchmark::DoNotOptimize(metrics.layout(text, "Arial", 20, 240, LineWrap::Word));
    }
}
BENCHMARK(BM_WrapParagraph);

// One frame's action pass with many looping armatures.
void BM_ArmatureFrame(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "morvandel-bench-armature";
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(folder / "bench.ExportJson");
        out << R"({"armatures": [{"name": "B", "animations": [{"name": "loop", "frameCount": 24, "frameRate": 24, "loop": true}]}]})";
    }
    Clock::instance().reset();
    Completions::instance().clear();
    Director& director = Director::getInstance();
    director.reset();
    ArmatureDataManager::getInstance().reset();
    ArmatureDataManager::getInstance().addArmatureFileInfo((folder / "bench.ExportJson").string());
    auto scene = Scene::create();
    director.runWithScene(scene);
    for (int i = 0; i < state.range(0); ++i) {
        auto a = Armature::create("B");
        a->play("loop");
        scene->addChild(a);
    }
    director.step(Director::kFrameSeconds);
    for (auto _ : state) {
        director.step(Director::kFrameSeconds);
    }
    director.reset();
    ArmatureDataManager::getInstance().reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ArmatureFrame)->Arg(100);

} // namespace

BENCHMARK_MAIN();

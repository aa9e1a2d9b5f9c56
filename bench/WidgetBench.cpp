// Cost of the widget work screens do: loading a layout file, scrolling a long table (cells recycled
// and rebuilt), and delivering a tap to a screen full of buttons.

#include "engine/Button.h"
#include "engine/CSLoader.h"
#include "engine/Clock.h"
#include "engine/Completions.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/TableView.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace engine;

void resetEngine() {
    Clock::instance().reset();
    Completions::instance().clear();
    Director::getInstance().reset();
}

// A layout of `rows` panels, each with a text, a button and an image (images missing: logged once
// each, so the sink is silenced).
std::string layoutText(int rows) {
    std::string children;
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        children +=
            std::string(i ? "," : "") + R"({ "type": "Panel", "name": "row_)" + n +
            R"(", "size": ["100%", 60], "position": [0, )" + std::to_string(i * 60) +
            R"(], "children": [ { "type": "Text", "name": "label", "text": "Row )" + n +
            R"(", "fontSize": 24, "position": [100, 30] }, { "type": "Button", "name": "btn", "id": )" + n +
            R"(, "size": [120, 50], "position": [600, 30], "title": { "text": "Go" } } ] })";
    }
    return R"({ "root": { "type": "Layer", "name": "root", "children": [ )" + children + " ] } }";
}

void BM_LoadLayout(benchmark::State& state) {
    resetEngine();
    setLogSink([](LogLevel, std::string_view, const std::source_location&) {});
    const std::string text = layoutText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CSLoader::createNodeFromText(text, "bench.csb"));
    }
    resetLogSink();
    state.SetItemsProcessed(state.iterations() * state.range(0) * 3);
}
BENCHMARK(BM_LoadLayout)->Arg(10)->Arg(100);

// Scrolling a 10 000-row table one row per step: one cell recycled and one built each time.
void BM_TableScroll(benchmark::State& state) {
    resetEngine();
    auto scene = Scene::create();
    Director::getInstance().runWithScene(scene);
    TableView::DataSource source;
    source.numberOfCells = [](TableView*) {
        return 10000L;
    };
    source.cellSize = [](TableView*, long) {
        return Size{744, 60};
    };
    source.cellAtIndex = [](TableView* t, long) {
        auto cell = t->dequeueCell();
        return cell ? cell : TableViewCell::create();
    };
    auto table = TableView::create(source, {744, 480});
    scene->addChild(table);
    table->reloadData();
    const Vec2 top = table->getContentOffset();
    float y = top.y;
    for (auto _ : state) {
        y += 60;
        if (y > 0) {
            y = top.y;
        }
        table->setContentOffset({0, y});
    }
    Director::getInstance().reset();
}
BENCHMARK(BM_TableScroll);

// A tap on the topmost of `count` overlapping buttons, through the input phase of a step.
void BM_TapThroughButtons(benchmark::State& state) {
    resetEngine();
    auto scene = Scene::create();
    Director::getInstance().runWithScene(scene);
    for (int i = 0; i < state.range(0); ++i) {
        auto b = Button::create();
        b->setContentSize({100, 50});
        b->setPosition(200, 200);
        scene->addChild(b);
    }
    for (auto _ : state) {
        Director::getInstance().tap(200, 200);
        Director::getInstance().step(0);
    }
    Director::getInstance().reset();
}
BENCHMARK(BM_TapThroughButtons)->Arg(10)->Arg(200);

} // namespace

BENCHMARK_MAIN();

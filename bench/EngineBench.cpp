// Cost of one frame of the engine core over a busy scene, and of one touch through it.

#include "engine/Actions.h"
#include "engine/Clock.h"
#include "engine/Completions.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Scene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace engine;

// Builds one fixed scene through the engine's shared instances, then times either whole director
// steps or a touch's began and ended pair against it. Both benchmarks call the same builder before
// their timed loop and reset the director after it. That reset has to come while the scene holder
// is still alive, because scheduler entries and touch listeners keep raw pointers into it.
constexpr int kPanels = 20;
constexpr int kChildrenPerPanel = 49; // 20 panels + 980 children = 1,000 nodes
constexpr int kActions = 200;
constexpr int kEntries = 50;
constexpr int kTouchListeners = 100;

struct BusyScene {
    std::shared_ptr<Scene> scene;
    std::vector<std::shared_ptr<Node>> nodes;
    long counter = 0;
};

// 1,000 nodes in 20 panels, 200 of them moving forever, 50 scheduler entries, 100 touch listeners
// that hit-test their node (none claims, so every touch walks them all).
std::unique_ptr<BusyScene> buildScene() {
    // Clock, completions and director are shared by the whole process, and the library may call a
    // benchmark function several times, so each build first drops what an earlier one left.
    Clock::instance().reset();
    Completions::instance().clear();
    Director& director = Director::getInstance();
    director.reset();
    auto busy = std::make_unique<BusyScene>();
    busy->scene = Scene::create();
    for (int p = 0; p < kPanels; ++p) {
        auto panel = Node::create();
        // p / 5 divides as integers before the cast: panel 7 lands in column 2, row 1, at (520,
        // 180).
        panel->setPosition(static_cast<float>(p % 5) * 260, static_cast<float>(p / 5) * 180);
        panel->setContentSize({250, 170});
        busy->scene->addChild(panel, p % 3);
        busy->nodes.push_back(panel);
        for (int c = 0; c < kChildrenPerPanel; ++c) {
            auto child = Node::create();
            child->setPosition(static_cast<float>(c % 7) * 30, static_cast<float>(c / 7) * 20);
            child->setContentSize({28, 18});
            child->setAnchorPoint({0.5f, 0.5f});
            child->setRotation(static_cast<float>(c % 4) * 15);
            panel->addChild(child, c % 2 ? 1 : -1);
            busy->nodes.push_back(child);
        }
    }
    director.runWithScene(busy->scene);

    for (int i = 0; i < kActions; ++i) {
        // Panels sit at multiples of 50 in the list, so every fifth node takes in all 20 of them.
        // The two moves cancel out each second, so the scene does not drift however many steps are
        // run.
        busy->nodes[static_cast<size_t>(i * 5)]->runAction(RepeatForever::create(
            Sequence::create(MoveBy::create(0.5, {10, 0}), MoveBy::create(0.5, {-10, 0}))));
    }
    for (int i = 0; i < kEntries; ++i) {
        director.getScheduler().schedule([b = busy.get()](double) { ++b->counter; }, i % 2 ? 0.0 : 0.1);
    }
    for (int i = 0; i < kTouchListeners; ++i) {
        // The index runs 3, 13, up to 993 and is never a multiple of 50, so every listener sits on
        // a child, not on a panel.
        const auto& node = busy->nodes[static_cast<size_t>(i * 10 + 3)];
        auto l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [n = node.get()](const Touch& t) {
            // hitTest is evaluated first, so its cost is paid; && false then turns each answer
            // into a refusal.
            return n->hitTest(t.getLocation()) && false;
        };
        director.getEventDispatcher().addEventListenerWithSceneGraphPriority(l, node.get());
    }
    director.step(0); // first updates
    return busy;
}

void BM_DirectorStep(benchmark::State& state) {
    auto busy = buildScene();
    Director& director = Director::getInstance();
    for (auto _ : state) {
        director.step(Director::kFrameSeconds);
    }
    benchmark::DoNotOptimize(busy->counter);
    state.counters["nodes"] = static_cast<double>(busy->nodes.size() + 1);
    state.counters["actions"] = kActions;
    state.counters["entries"] = kEntries;
    director.reset();
}
BENCHMARK(BM_DirectorStep)->Unit(benchmark::kMicrosecond);

void BM_TouchDispatch(benchmark::State& state) {
    auto busy = buildScene();
    EventDispatcher& dispatcher = Director::getInstance().getEventDispatcher();
    for (auto _ : state) {
        dispatcher.dispatchTouchBegan({400, 300});
        dispatcher.dispatchTouchEnded({400, 300});
    }
    state.counters["listeners"] = kTouchListeners;
    Director::getInstance().reset();
}
BENCHMARK(BM_TouchDispatch)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

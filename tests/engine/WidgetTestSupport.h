#pragma once

#include "EngineFixture.h"
#include "ServiceTestSupport.h"
#include "TestImages.h"
#include "engine/ArmatureDataManager.h"
#include "engine/FileUtils.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextMetrics.h"
#include "engine/TextureCache.h"
#include "engine/Widget.h"

#include <array>
#include <string>
#include <vector>

namespace widgettest {

// Engine tests of widgets and layouts: a running scene, a temporary resource folder first in the
// search paths, fresh caches, and helpers for touches and for recording widget events.
class WidgetTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::FileUtils::getInstance().reset();
        engine::FileUtils::getInstance().setSearchPaths({folder.path()});
        engine::TextureCache::getInstance().reset();
        engine::SpriteFrameCache::getInstance().reset();
        engine::ArmatureDataManager::getInstance().reset();
        scene = runScene();
    }
    void TearDown() override {
        engine::TextureCache::getInstance().reset();
        engine::SpriteFrameCache::getInstance().reset();
        engine::ArmatureDataManager::getInstance().reset();
        engine::FileUtils::getInstance().reset();
        EngineTest::TearDown();
    }

    // A PNG of the size under the temporary folder.
    void writeImage(const std::string& name, int width, int height) {
        mediatest::writePng(folder / name, width, height);
    }
    void writeFile(const std::string& name, const std::string& content) {
        servicetest::writeFile(folder / name, content);
    }

    // Touch input, delivered in the input phase of one step.
    void down(float x, float y) {
        step([&] { director().touchDown(x, y); });
    }
    void move(float x, float y) {
        step([&] { director().touchMove(x, y); });
    }
    void up(float x, float y) {
        step([&] { director().touchUp(x, y); });
    }
    void tap(float x, float y) {
        step([&] { director().tap(x, y); });
    }
    template <class F>
    void step(F&& queue) {
        queue();
        director().step(engine::Director::kFrameSeconds);
    }

    // Records "name:began" (moved, ended, canceled) and "name:click" for the widget.
    void record(engine::Widget& widget, const std::string& name) {
        widget.addTouchEventListener([this, name](engine::Widget*, engine::Widget::TouchEventType type) {
            static constexpr std::array<const char*, 4> kNames{"began", "moved", "ended", "canceled"};
            events.push_back(name + ":" + kNames[static_cast<size_t>(type)]);
        });
        widget.addClickEventListener([this, name](engine::Widget*) { events.push_back(name + ":click"); });
    }
    std::vector<std::string> takeEvents() {
        auto out = std::move(events);
        events.clear();
        return out;
    }

    servicetest::TempFolder folder;
    std::shared_ptr<engine::Scene> scene;
};

} // namespace widgettest

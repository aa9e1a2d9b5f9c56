#pragma once

// The hall's feature screens on their own: a running scene, the staged client package, the product's
// module table and a fresh user state; taps at a node's centre and the toasts shown.

#include "GameListSupport.h"

#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/UserDefault.h"
#include "engine/Widget.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace plazatest {

using gamelisttest::toasted;
using gamelisttest::toasts;

class PlazaScreenTest : public ::testing::Test {
protected:
    PlazaScreenTest() {
        testsupport::useStagedPackages();
        engine::FileUtils::getInstance().insertSearchPathFront(env.writable());
        // The packages carry no sounds: these stand for them, so that what plays is recorded.
        for (const char* file : {"sound/Click.mp3", "sound/HallBG.mp3", "sound_res/backgroud.wav"}) {
            testsupport::writeFile(env.writable() + file, "ID3");
        }
        client::registerClientModules();
        client::yl().reset();
        client::yl().load();
        client::GlobalUserItem().reset();
        client::GlobalSwitch().reset();
        client::GlobalSwitch().onLoad();
        engine::AudioEngine::getInstance().reset();
        director.runWithScene(scene);
        director.step(0);
    }
    ~PlazaScreenTest() override {
        client::GlobalUserItem().reset();
        client::yl().reset();
        engine::AudioEngine::getInstance().reset();
    }

    // Adds the screen to the running scene and lets it enter.
    template <class T>
    std::shared_ptr<T> open(std::shared_ptr<T> screen) {
        EXPECT_TRUE(screen);
        if (screen) {
            scene->addChild(screen);
            director.step(0);
        }
        return screen;
    }

    static engine::Vec2 centreOf(const std::shared_ptr<engine::Node>& node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace({size.width / 2, size.height / 2});
    }
    void tap(const std::shared_ptr<engine::Node>& node) {
        ASSERT_TRUE(node);
        const auto at = centreOf(node);
        director.tap(at.x, at.y);
        director.step(0);
    }
    // Presses the node and gives its scale while held; then releases it inside.
    float pressedScale(const std::shared_ptr<engine::Node>& node) {
        const auto at = centreOf(node);
        director.touchDown(at.x, at.y);
        director.step(0);
        const float scale = node->getScale();
        director.touchUp(at.x, at.y);
        director.step(0);
        return scale;
    }

    static std::shared_ptr<engine::Node> child(const std::shared_ptr<engine::Node>& node,
                                               std::initializer_list<const char*> names) {
        return client::plaza::child(node, names);
    }
    static std::string text(const std::shared_ptr<engine::Node>& node) { return client::plaza::textOf(node); }

    // How often the click sound played.
    static int clicks() {
        int n = 0;
        for (const auto& call : engine::AudioEngine::getInstance().getCallLog()) {
            n += call.op == "playEffect" && call.path.find("sound/Click.mp3") != std::string::npos;
        }
        return n;
    }

    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
};

} // namespace plazatest

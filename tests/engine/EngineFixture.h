/*
 * Gives each engine test freshly reset process-wide objects and small helpers for building scenes
 * and nodes. SetUp() resets the clock, the completion queue and the director before a test builds
 * anything, and TearDown() resets the last two again. Life-cycle events of recorded nodes collect
 * as strings in one list, which tests compare with the order they expect.
 */
#pragma once

#include "engine/Clock.h"
#include "engine/Completions.h"
#include "engine/Director.h"
#include "engine/Guard.h"
#include "engine/Node.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace enginetest {

// A fresh director, clock and completion queue per test; callback faults fail the test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::instance().reset();
        engine::Completions::instance().clear();
        engine::Director::getInstance().reset();
        engine::setRethrowCallbackErrors(true);
    }
    void TearDown() override {
        // Runs while the fixture still exists, because callbacks set by record() hold a pointer to
        // it.
        engine::Director::getInstance().reset();
        engine::Completions::instance().clear();
        engine::setRethrowCallbackErrors(false);
    }

    engine::Director& director() { return engine::Director::getInstance(); }

    std::shared_ptr<engine::Scene> runScene(const std::string& name = "scene") {
        auto scene = engine::Scene::create();
        scene->setName(name);
        director().runWithScene(scene);
        return scene;
    }

    static std::shared_ptr<engine::Node> makeNode(const std::string& name, engine::Vec2 pos = {},
                                                  engine::Size size = {}) {
        auto n = engine::Node::create();
        n->setName(name);
        n->setPosition(pos);
        n->setContentSize(size);
        return n;
    }

    // Records "name.event" for every life-cycle event of the node.
    void record(const std::shared_ptr<engine::Node>& node) {
        // Copied so that the callback need not hold the node, which would then own itself through
        // its own callback.
        const std::string name = node->getName();
        node->setOnNodeEvent(
            [this, name](engine::NodeEvent e) { events.push_back(name + "." + engine::nodeEventName(e)); });
    }

    double now() const { return engine::Clock::instance().engineSeconds(); }

    std::vector<std::string> events;
};

} // namespace enginetest

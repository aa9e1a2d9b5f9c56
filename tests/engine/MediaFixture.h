#pragma once

#include "EngineFixture.h"
#include "ServiceTestSupport.h"
#include "TestImages.h"
#include "engine/ArmatureDataManager.h"
#include "engine/AudioEngine.h"
#include "engine/Completions.h"
#include "engine/FileUtils.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextMetrics.h"
#include "engine/TextureCache.h"
#include "engine/Workers.h"

#include <chrono>
#include <functional>

namespace mediatest {

// An engine test whose resources live in a fresh folder (the only search path), with empty media
// caches.
class MediaTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::FileUtils::getInstance().reset();
        engine::FileUtils::getInstance().setResourceRoot(res.path());
        engine::FileUtils::getInstance().setWritablePath(res.path());
        engine::FileUtils::getInstance().addSearchPath(res.path());
        resetCaches();
    }
    void TearDown() override {
        engine::waitForBackgroundJobs();
        resetCaches();
        engine::FileUtils::getInstance().reset();
        EngineTest::TearDown();
    }
    static void resetCaches() {
        engine::SpriteFrameCache::getInstance().reset();
        engine::TextureCache::getInstance().reset();
        engine::TextMetrics::getInstance().reset();
        engine::ArmatureDataManager::getInstance().reset();
        engine::AudioEngine::getInstance().reset();
    }

    std::string png(const std::string& name, int w, int h) { return writePng(res / name, w, h); }
    void file(const std::string& name, const std::string& content) {
        servicetest::writeFile(res / name, content);
    }

    // Runs completion phases (no engine time passes) until done() holds; waits on the wall clock for
    // worker threads in between. False when nothing came within the time-out.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            engine::Completions::instance().waitForWork(std::chrono::milliseconds(50));
            director().stepUs(0);
        }
        return true;
    }

    servicetest::TempFolder res;
};

} // namespace mediatest

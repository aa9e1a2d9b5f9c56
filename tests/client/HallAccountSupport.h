#pragma once

// The hall against localplatform (HallSupport.h) with its account, notice and settings screens made by
// the product's factories; the platform's clock stands at 2026-01-10 12:00 UTC and tests step it.

#include "GameListSupport.h"
#include "HallSupport.h"

#include "base/NumberText.h"
#include "client/plaza/views/layer/plaza/AccountScreens.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"

namespace hallaccount {

using gamelisttest::toasted;
using gamelisttest::toasts;
using halltest::journal;

class HallAccountTest : public halltest::HallTest {
public:
    static void SetUpTestSuite() { startPlatform(true); }

    void SetUp() override {
        platformNow = kPlatformStart;
        // The client's clock reads the platform's time: its signed requests carry it.
        engine::Clock::instance().setStartEpoch(kPlatformStart);
        HallTest::SetUp();
        client::registerAccountScreens();
        // The packages carry no sounds: these stand for the ones the screens play.
        for (const char* file : {"sound/Click.mp3", "sound/HallBG.mp3"}) {
            testsupport::writeFile(env.writable() + file, "ID3");
        }
        engine::FileUtils::getInstance().insertSearchPathFront(env.writable());
    }

    // The first child of the node that is a T.
    template <class T>
    static std::shared_ptr<T> childOf(const std::shared_ptr<engine::Node>& node) {
        if (!node) {
            return nullptr;
        }
        for (const auto& child : node->getChildren()) {
            if (auto t = std::dynamic_pointer_cast<T>(child)) {
                return t;
            }
        }
        return nullptr;
    }

    static std::shared_ptr<engine::Node> child(const std::shared_ptr<engine::Node>& node,
                                               std::initializer_list<const char*> names) {
        return client::plaza::child(node, names);
    }

    // Steps the platform's clock, and the client's reading of the date with it (engine time stays).
    static void advancePlatform(int64_t seconds) {
        platformNow += seconds;
        auto& clock = engine::Clock::instance();
        clock.setStartEpoch(clock.epochSeconds() - clock.engineTimeUs() / 1000000 + seconds);
    }

    // The carried score the platform keeps for the player.
    double storedScore() { return platform.accounts().wallet(userId()).score; }

    // Waits for every HTTP reply on its way to be delivered.
    void replies() { settle(); }
};

} // namespace hallaccount

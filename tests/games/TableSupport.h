#pragma once

// The Teen Patti table against localplatform started in-process: a player logged on to a room of kind
// 201, seated by the server, and the game's controller made for it as the hall makes its game page,
// on a running scene, with the game package's resources found as on a device that installed it. The
// hall is a recording one. Time is virtual: the client's timers run on stepped engine time while real
// I/O with the platform is waited for between steps.

#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/yl.h"
#include "download/201/header/CMD_Game.h"
#include "download/201/views/GameLayer.h"
#include "download/201/views/layer/GameViewLayer.h"
#include "engine/Button.h"
#include "engine/Completions.h"
#include "engine/Director.h"
#include "engine/LabelAtlas.h"
#include "engine/ProgressTimer.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Text.h"
#include "localplatform/game/GameServer.h"
#include "tests/client/GameListSupport.h"
#include "tests/client/GamePlatformFixture.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace tabletest {

using game201::GameLayer;
using game201::GameViewLayer;
using gamelisttest::toasted;
using namespace std::chrono_literals;

// A game command as the server received it.
struct Request {
    uint32_t userId = 0;
    uint16_t sub = 0;
    std::vector<uint8_t> body;
};

class TableTest : public roomtest::GamePlatformTest {
public:
protected:
    void SetUp() override {
        GamePlatformTest::SetUp();
        testsupport::useStagedPackages();
        // The hall has read the client's texts before the game's folder goes first in the search paths
        // (the game's own table has the same file name).
        client::yl().reset();
        client::yl().load();
        client::yl().getLanguage("");
        // The installed package: its folder in the writable path (its texts are read from there) and
        // first in the search paths, as the hall puts it while the game is current.
        namespace fs = std::filesystem;
        const fs::path installed = fs::path(env.writable()) / "download/201/res";
        fs::create_directories(installed);
        fs::copy(testsupport::packagesDir() + "download/201/res", installed,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        engine::FileUtils::getInstance().insertSearchPathFront(installed.string() + "/");
        client::GlobalSwitch().reset();
        client::GlobalSwitch().onLoad();
        director.runWithScene(scene);
        hall = std::make_shared<roomtest::FakeHall>();
    }

    void TearDown() override {
        for (size_t i = 0; i < platform.gameServerCount(); ++i) {
            if (auto* game = platform.game(i)) {
                game->observeGameRequests(nullptr);
            }
        }
        if (layer) {
            layer->removeFromParent();
            layer.reset();
        }
        GamePlatformTest::TearDown();
    }

    localplatform::GameServer& practice() { return room(101); }

    // Records what the player sends to the room.
    void recordRequests(localplatform::GameServer& server) {
        server.observeGameRequests([this](uint32_t userId, uint16_t sub, const std::vector<uint8_t>& body) {
            std::lock_guard lock(requestsMutex_);
            requests_.push_back({userId, sub, body});
        });
    }
    std::vector<Request> requests() {
        std::lock_guard lock(requestsMutex_);
        return requests_;
    }

    // Logs on a new player with the score, enters the room of that index and, once seated, makes the
    // table for it; waits until the view is built and the first scene is in.
    void sitDown(int roomIndex, double score = 1000, const std::string& name = "tp_player") {
        player = makePlayer(name, score);
        logOn(player);
        enter(roomIndex);
        ASSERT_TRUE(heard("onEnterTable"));
        makeTable();
    }

    // The controller and its view for the seated player, as the hall's game page makes them.
    void makeTable() {
        enterCodes.clear();
        layer = client::GameModel::create<GameLayer>(frame, std::weak_ptr<client::GameHall>(hall),
                                                     std::weak_ptr<client::HallScene>(), [this](int code) {
                                                         enterCodes.push_back(code);
                                                         if (code == 0) {
                                                             frame->SendGameOption();
                                                         }
                                                     },
                                                     201);
        scene->addChild(layer);
        frame->setViewFrame(std::weak_ptr<client::ViewFrame>(layer));
        ASSERT_TRUE(play([&] { return table()->isBuilt(); }));
        ASSERT_EQ(enterCodes, (std::vector<int>{1, 0})) << "the view built calls back with 1, then 0";
    }

    std::shared_ptr<GameViewLayer> table() const { return layer->view(); }

    // Steps engine time a frame at a time, waiting for real I/O in between, until the predicate holds.
    template <class Pred>
    bool play(Pred done, double maxSeconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        double played = 0;
        while (played <= maxSeconds && std::chrono::steady_clock::now() < deadline) {
            director.step(engine::Director::kFrameSeconds);
            played += engine::Director::kFrameSeconds;
            if (done()) {
                return true;
            }
            engine::Completions::instance().waitForWork(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Lets engine time run with real I/O flowing.
    void run(double seconds) {
        play([] { return false; }, seconds);
    }

    // The chair and the view seat of the local player.
    uint16_t myChair() const { return frame->GetChairID(); }
    static constexpr uint16_t kMySeat = 3;

    bool shown(const std::shared_ptr<engine::Node>& node) const { return node && node->isVisibleInTree(); }
    bool myTurn() const { return shown(table()->panel_bottom); }

    // The face-up cards of a seat, as card bytes (0 for a card that shows its back or is hidden).
    std::vector<std::string> faces(uint16_t seat) const {
        std::vector<std::string> out;
        for (const auto& card : table()->userCard[seat - 1].card) {
            if (card && card->isVisible() && card->beopen && card->FrontSpr) {
                out.push_back(card->FrontSpr->getImageName());
            } else {
                out.push_back("");
            }
        }
        return out;
    }

    std::string text(const std::shared_ptr<engine::Text>& label) const { return label ? label->getString() : ""; }

    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
    std::shared_ptr<roomtest::FakeHall> hall;
    localplatform::Account player;
    std::shared_ptr<GameLayer> layer;
    std::vector<int> enterCodes;

private:
    std::mutex requestsMutex_;
    std::vector<Request> requests_;
};

class TableSceneTest : public TableTest {};

} // namespace tabletest

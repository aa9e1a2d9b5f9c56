#pragma once

// The game connection against localplatform's game servers, started in-process on free loopback ports:
// players made in its store and logged on (user id, dynamic password and machine id in GlobalUserItem),
// the kinds' room lists pointing at the platform's game servers, and a connection whose view frame
// records its hooks.

#include "base/app/models/AppDF.h"
#include "client/plaza/models/GameFrameEngine.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "localplatform/Platform.h"
#include "tests/client/GameRoomSupport.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace roomtest {

using namespace std::chrono_literals;
using client::GlobalUserItem;

// The seeded rooms of kind 201, by their index in the kind's list: practice (1), bronze (2, entry 50),
// silver (3, cell 10, entry 500).
inline constexpr int kPracticeIndex = 1;
inline constexpr int kBronzeIndex = 2;
inline constexpr int kSilverIndex = 3;
inline constexpr uint16_t kBronzeServer = 102;
inline constexpr uint16_t kSilverServer = 103;
inline constexpr uint32_t kKindVersion = 101122049; // the seeded game list's client version of 201

// Tables that start a hand at once and whose bots wait: a hand stands still for the test.
inline localplatform::GameTiming stillTables() {
    localplatform::GameTiming t;
    t.turnTime = 60s;
    t.botDelay = 60s;
    t.resultPause = 60s;
    t.startCountdown = 1ms;
    return t;
}

class GamePlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        localplatform::Config config;
        config.dataDir = data_.path();
        config.writeLaunchFile = false;
        // The platform's clock stands where the client's virtual clock starts: signatures carry the
        // client's time and are refused far from the platform's.
        config.clock = [] {
            return engine::Clock::kVirtualStartEpoch;
        };
        platform.start(config);
        base::appdf().VALIDATE = platform.seed().validation();
        GlobalUserItem().reset();
        std::map<int, std::vector<client::GameServerItem>> kinds;
        for (size_t i = 0; i < platform.gameServerCount(); ++i) {
            if (const auto* game = platform.game(i)) {
                const auto& r = game->room();
                kinds[r.wKindID].push_back(
                    roomItem(r.wKindID, r.wSortID, r.wServerID, platform.gamePort(i), 0));
            }
        }
        for (auto& [kind, rooms] : kinds) {
            std::sort(rooms.begin(), rooms.end(),
                      [](const auto& a, const auto& b) { return a.wSortID < b.wSortID; });
            for (size_t i = 0; i < rooms.size(); ++i) {
                rooms[i]._nRoomIndex = static_cast<int>(i) + 1;
            }
            GlobalUserItem().roomlist.push_back({kind, rooms});
        }
        view = std::make_shared<RecordingView>();
        frame = makeFrame(view);
    }

    void TearDown() override {
        frame.reset();
        platform.stop();
        GlobalUserItem().reset();
    }

    std::shared_ptr<client::GameFrameEngine> makeFrame(std::weak_ptr<client::ViewFrame> viewFrame) {
        auto f = client::GameFrameEngine::create(std::move(viewFrame),
                                                 [this](int code, const nlohmann::json& data) {
                                                     reports.push_back({code, data});
                                                 });
        f->setKindInfo(201, kKindVersion);
        return f;
    }

    localplatform::Account makePlayer(const std::string& name, double score) {
        localplatform::AccountSpec spec;
        spec.account = name;
        spec.password = "secret-" + name;
        spec.nickname = name;
        spec.machineId = "machine-" + name;
        spec.score = score;
        auto account = platform.accounts().create(spec);
        account.dynamicPassword = platform.accounts().issueDynamicPassword(account.userId);
        return account;
    }

    void logOn(const localplatform::Account& account) {
        auto& user = GlobalUserItem();
        user.dwUserID = static_cast<uint32_t>(account.userId);
        user.szDynamicPass = account.dynamicPassword;
        user.szMachine = account.machineId;
        user.lUserScore = platform.accounts().wallet(account.userId).score;
    }

    localplatform::GameServer& room(uint16_t serverId) { return *platform.gameRoom(serverId); }

    size_t serverIndex(uint16_t serverId) {
        for (size_t i = 0; i < platform.gameServerCount(); ++i) {
            if (platform.game(i) && platform.game(i)->room().wServerID == serverId) {
                return i;
            }
        }
        ADD_FAILURE() << "no game server runs room " << serverId;
        return 0;
    }

    // Starts the room logon of the connection to the room of kind 201 at that index.
    void enter(int roomIndex, const std::shared_ptr<client::GameFrameEngine>& f = nullptr) {
        auto& user = GlobalUserItem();
        user.nCurGameKind = 201;
        user.nCurRoomIndex = roomIndex;
        (f ? f : frame)->onLogonRoom();
    }

    // Waits on real I/O until the view frame heard the line.
    bool heard(const std::string& line, int millis = 5000) {
        return env.pumpUntil([&] { return view->has(line); }, millis);
    }

    testsupport::ClientEnvironment env;
    localplatform::Platform platform;
    std::shared_ptr<RecordingView> view;
    std::shared_ptr<client::GameFrameEngine> frame;
    std::vector<Report> reports;

private:
    testsupport::TempFolder data_;
};

} // namespace roomtest

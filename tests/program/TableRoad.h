#pragma once

// A guest of the real program at a card table of one kind: the platform as seeded but with a larger
// guest grant, and the kind's rooms made quick tables of two (the guest and a bot). After the run, the
// guest's wallet in the platform's store is checked against what its hands settled.

#include "localplatform/game/GameServer.h"
#include "tests/program/ProgramFixture.h"
#include "tests/support/ClientEnvironment.h"

#include <fstream>

namespace programtest {

using namespace std::chrono_literals;

inline constexpr double kGrant = 20000; // what a new guest gets: enough for any room and three hands

class TableRoadTest : public ProgramTest {
protected:
    explicit TableRoadTest(uint16_t kind)
        : kind_(kind) {}

    void SetUp() override {
        // The platform as seeded, with a larger guest grant.
        auto seed = nlohmann::json::parse(
            std::ifstream(testsupport::sourceRoot() + "localplatform/seed/default.json"), nullptr, false,
            true);
        ASSERT_TRUE(seed.is_object());
        ASSERT_TRUE(patchGrant(seed));
        const std::string seedFile = out("seed.json");
        testsupport::writeFile(seedFile, seed.dump(1));
        config.seedFile = seedFile;
        ProgramTest::SetUp();
        // Quick tables of two, the guest and a bot: the next hand follows soon, and the bot takes a
        // little more than the bet button's one-second repeat guard, so that each tap of the guest counts.
        localplatform::GameTiming timing;
        timing.turnTime = 15s;
        timing.botDelay = 1100ms;
        timing.resultPause = 1s;
        timing.startCountdown = 1s;
        for (auto* room : rooms()) {
            room->setTiming(timing);
            room->setTablePlayers(2);
        }
    }

    static bool patchGrant(nlohmann::json& node) {
        if (node.is_object()) {
            if (node.contains("registerGrantGold")) {
                node["registerGrantGold"] = kGrant;
                return true;
            }
            for (auto& [key, value] : node.items()) {
                if (patchGrant(value)) {
                    return true;
                }
            }
        }
        if (node.is_array()) {
            for (auto& value : node) {
                if (patchGrant(value)) {
                    return true;
                }
            }
        }
        return false;
    }

    // The steps from the guest's first turn: a bet whenever it is its turn for three hands, then back to
    // the game list between hands (leaving asks nothing), dumped to @OUT@/list.json.
    static std::string threeHandsScript(const std::string& tile) {
        return "# bet whenever it is my turn, for three hands\n"
               "whenever btn_bet\n"
               "wait score_float 180\n"
               "sleep 4\n"
               "wait score_float 180\n"
               "sleep 4\n"
               "wait score_float 180\n"
               "whenever btn_bet off\n"
               "# between hands: leaving asks nothing\n"
               "tap btn_menu\n"
               "gone GameViewLayer 30\n"
               "wait " +
               tile +
               " 30\n"
               "dump @OUT@/list.json\n"
               "quit 0\n";
    }

    // The rooms of the kind.
    std::vector<localplatform::GameServer*> rooms() {
        std::vector<localplatform::GameServer*> out;
        for (size_t i = 0; i < platform.gameServerCount(); ++i) {
            if (auto* room = platform.game(i); room && room->room().wKindID == kind_) {
                out.push_back(room);
            }
        }
        return out;
    }

    // Every hand the guest played at the kind's rooms is booked in its wallet: at least `hands` of them,
    // all of one player, and the wallet is the grant plus what they settled.
    void expectWalletHoldsTheHands(size_t hands) {
        std::vector<localplatform::GameServer::Settlement> played;
        for (auto* room : rooms()) {
            for (const auto& s : room->settlements()) {
                played.push_back(s);
            }
        }
        ASSERT_GE(played.size(), hands);
        const uint32_t guest = played.front().userId;
        double settled = 0;
        for (const auto& s : played) {
            EXPECT_EQ(s.userId, guest) << "one player at the tables";
            settled += s.result;
        }
        EXPECT_DOUBLE_EQ(platform.accounts().wallet(guest).score, kGrant + settled);
    }

private:
    uint16_t kind_;
};

} // namespace programtest

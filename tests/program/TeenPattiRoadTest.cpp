// The real program at a Teen Patti table, tapped as a player would: a guest logs on, taps the Teen Patti
// tile until the game is installed, enters a room, bets whenever the bet button shows, plays three
// hands against the table's bots and leaves to the game list. The guest's wallet holds what the hands
// settled.

#include "tests/program/ProgramFixture.h"

#include "localplatform/game/GameServer.h"
#include "tests/support/ClientEnvironment.h"

#include <fstream>

namespace {

using programtest::ProgramTest;
using namespace std::chrono_literals;

constexpr double kGrant = 20000; // what a new guest gets: enough for any room and three hands

class TeenPattiRoadTest : public ProgramTest {
protected:
    void SetUp() override {
        // The platform as seeded, with a larger guest grant.
        auto seed = nlohmann::json::parse(std::ifstream(testsupport::sourceRoot() + "localplatform/seed/default.json"),
                                          nullptr, false, true);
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

    std::vector<localplatform::GameServer*> rooms() {
        std::vector<localplatform::GameServer*> out;
        for (size_t i = 0; i < platform.gameServerCount(); ++i) {
            if (auto* room = platform.game(i); room && room->room().wKindID == 201) {
                out.push_back(room);
            }
        }
        return out;
    }
};

TEST_F(TeenPattiRoadTest, AGuestPlaysThreeHandsAndLeavesToTheGameList) {
    const auto run = runScript(std::string(programtest::kGuestToTeenPattiRoom) + R"(# at the table, on my first turn
wait btn_bet 120
dump @OUT@/table.json
# bet whenever it is my turn, for three hands
whenever btn_bet
wait score_float 180
sleep 4
wait score_float 180
sleep 4
wait score_float 180
whenever btn_bet off
# between hands: leaving asks nothing
tap btn_menu
gone GameViewLayer 30
wait btn_1 30
dump @OUT@/list.json
quit 0
)",
                               300);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // Every hand the guest played is booked in its wallet.
    std::vector<localplatform::GameServer::Settlement> hands;
    for (auto* room : rooms()) {
        for (const auto& s : room->settlements()) {
            hands.push_back(s);
        }
    }
    ASSERT_GE(hands.size(), 3u);
    const uint32_t guest = hands.front().userId;
    double settled = 0;
    for (const auto& s : hands) {
        EXPECT_EQ(s.userId, guest) << "one player at the tables";
        settled += s.result;
    }
    EXPECT_DOUBLE_EQ(platform.accounts().wallet(guest).score, kGrant + settled);

    // At the table on the guest's turn: the seats, the guest's three cards and the pot.
    const auto table = readJson("table.json");
    const auto* view = findShown(table, "GameViewLayer");
    ASSERT_NE(view, nullptr);
    int seats = 0;
    for (int seat = 1; seat <= 5; ++seat) {
        seats += findShown(*view, "Panel" + std::to_string(seat)) ? 1 : 0;
    }
    EXPECT_GE(seats, 2) << "the guest and the bots";
    const auto* cards = findShown(*view, "area3");
    ASSERT_NE(cards, nullptr);
    for (int i = 1; i <= 3; ++i) {
        const auto* card = findShown(*cards, "card" + std::to_string(i));
        ASSERT_NE(card, nullptr) << i;
        const auto* side = findNode(*card, [](const nlohmann::json& n) {
            return n.value("visible", false) && n.value("image", "").rfind("poker_", 0) == 0;
        });
        EXPECT_NE(side, nullptr) << "card " << i << " shows its back or its face";
    }
    EXPECT_NE(findShown(*view, "btn_bet"), nullptr);
    const auto* pot = findShown(*view, "text_totalcount");
    ASSERT_NE(pot, nullptr);
    EXPECT_NE(pot->value("text", ""), "0");

    // Back at the game list.
    const auto list = readJson("list.json");
    EXPECT_NE(findShown(list, "btn_1"), nullptr);
    EXPECT_EQ(findShown(list, "GameViewLayer"), nullptr);
}

} // namespace

// One scripted hand at a localplatform table against its bots, played as a player taps: what the bottom
// panel offers at each turn, the commands that reach the server byte for byte, and the settlement.

#include "tests/games/TableSupport.h"

#include "base/NumberText.h"
#include "download/201/models/GameLogic.h"
#include "localplatform/game/Cards.h"

#include <cstring>

namespace {

using namespace tabletest;

std::vector<uint8_t> doubleBody(double value) {
    std::vector<uint8_t> body(sizeof value);
    std::memcpy(body.data(), &value, sizeof value);
    return body;
}

std::vector<uint8_t> wordBody(uint16_t value) {
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
}

class TableHandTest : public TableTest {
protected:
    std::vector<Request> mine() {
        std::vector<Request> out;
        for (auto& r : requests()) {
            if (r.userId == player.userId) {
                out.push_back(std::move(r));
            }
        }
        return out;
    }
};

TEST_F(TableHandTest, AScriptedHandAgainstBotsOffersWhatTheRulesAllowAndSendsWhatIsTapped) {
    auto& room = practice();
    room.setSeed(7);
    room.setTablePlayers(3);
    room.setTiming(quickBots());
    recordRequests(room);

    takeSeat(roomtest::kPracticeIndex, 1000, "tp_hand");
    // The countdown runs: the next hand gives me three aces, the bots two weak hands.
    const uint16_t me = myChair();
    ASSERT_LT(me, 5);
    std::array<localplatform::teenpatti::Hand, 5> hands{};
    const localplatform::teenpatti::Hand weak[] = {{0x02, 0x17, 0x39}, {0x23, 0x15, 0x38}, {0x04, 0x16, 0x2A},
                                                   {0x1B, 0x33, 0x07}};
    for (uint16_t c = 0, w = 0; c < 5; ++c) {
        hands[c] = c == me ? localplatform::teenpatti::Hand{0x31, 0x21, 0x11} : weak[w++];
    }
    room.scriptDeal(0, hands);
    makeTable();

    std::vector<Request> expected;
    int turns = 0;
    bool looked = false;
    while (turns < 12) {
        ASSERT_TRUE(play([&] { return myTurn() || layer->inGameEnd; }, 60)) << "the bots move";
        if (layer->inGameEnd) {
            break;
        }
        ++turns;
        SCOPED_TRACE("turn " + std::to_string(turns));
        // The repeat guard of a button is a second of engine time.
        run(1.1);
        const auto server = room.tableState(0);
        ASSERT_EQ(server.current, me);
        const uint8_t status = server.seats[me].playStatus;
        int active = 0;
        for (const auto& s : server.seats) {
            active += s.playStatus == tp201::PLAYER_PLAY || s.playStatus == tp201::PLAYER_LOOK ? 1 : 0;
        }
        // What the panel offers is what the server accepts.
        EXPECT_EQ(shown(table()->btn_see), status == tp201::PLAYER_PLAY);
        EXPECT_EQ(text(table()->btn_bet_text), base::numberToText(server.choices.first));
        EXPECT_EQ(table()->btn_show->getNormalImage().name,
                  active == 2 ? "image/btn_show1.png" : "image/btn_sideshow2.png");
        if (!looked && turns >= 2) {
            tap(table()->btn_see);
            expected.push_back({static_cast<uint32_t>(player.userId), tp201::SUB_C_PLAYER_LOOK_CARD, {}});
            ASSERT_TRUE(play([&] { return !faces(kMySeat)[2].empty(); }));
            looked = true;
            EXPECT_EQ(faces(kMySeat), (std::vector<std::string>{"poker_4_1.png", "poker_3_1.png", "poker_2_1.png"}));
            EXPECT_EQ(table()->userCard[kMySeat - 1].cardLab->getImageName(), "card_type_5.png") << "a trail";
            EXPECT_FALSE(shown(table()->btn_see));
            EXPECT_TRUE(myTurn());
            run(1.1);
        }
        if (looked && active == 2 && table()->btn_show->isEnabled()) {
            tap(table()->btn_show);
            expected.push_back({static_cast<uint32_t>(player.userId), tp201::SUB_C_PLAYER_COMPARE_CARD, wordBody(me)});
        } else {
            const double stake = std::stod(text(table()->btn_bet_text));
            tap(table()->btn_bet);
            expected.push_back({static_cast<uint32_t>(player.userId), tp201::SUB_C_PLAYER_BET, doubleBody(stake)});
        }
        ASSERT_TRUE(play([&] { return !myTurn(); })) << "the controls go once the server answers";
    }
    ASSERT_TRUE(play([&] { return layer->inGameEnd; }, 60));
    ASSERT_TRUE(play([&] { return !room.tableState(0).playing; }));
    EXPECT_TRUE(looked) << "the hand lasted until I saw my cards";

    const auto sent = mine();
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].sub, expected[i].sub) << i;
        EXPECT_EQ(sent[i].body, expected[i].body) << i;
    }

    // Three aces win: the wallet holds what the hand settled, and the table shows it.
    const double wallet = platform.accounts().wallet(player.userId).score;
    EXPECT_GT(wallet, 1000);
    EXPECT_EQ(layer->m_lUserCurScore, wallet);
    EXPECT_EQ(table()->userCard[kMySeat - 1].cardLab->getImageName(), "card_type_5.png");
    EXPECT_FALSE(myTurn());
    EXPECT_FALSE(shown(table()->btn_see));
    // The table clears 9 s after the end.
    run(9.5);
    EXPECT_TRUE(faces(kMySeat)[0].empty());
    EXPECT_EQ(table()->nodeChipPool->getChildrenCount(), 0u);
}

} // namespace

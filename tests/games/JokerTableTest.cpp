// The Joker table (kind 211) against localplatform's Joker rooms: the introduction panel of the first
// table on the device, the title, the first card dealt face up as the big joker, the hand-type label the
// server sends for a joker hand, a show's hands laid out last card first with the mask, the kind's own
// texts, and a hand played to its settlement against a bot.

#include "download/201/models/GameLogic.h"
#include "download/211/views/GameLayer.h"
#include "download/211/views/layer/GameViewLayer.h"
#include "engine/UserDefault.h"
#include "localplatform/game/Cards.h"
#include "tests/games/TableSupport.h"

namespace {

using namespace tabletest;
using localplatform::teenpatti::Hand;

constexpr uint8_t kJoker = 0x4F;
constexpr const char* kJokerFace = "poker_142_bk.png";

class JokerTableTest : public TableTest {
protected:
    JokerTableTest() { kind = 211; }

    std::shared_ptr<game211::GameViewLayer> joker() const {
        return std::dynamic_pointer_cast<game211::GameViewLayer>(table());
    }
    bool firstVisitStored() const {
        return engine::UserDefault::getInstance().getBool(game211::GameViewLayer::kFirstPlayKey, false);
    }
    // Leaves the table and builds it again for the same seat, as a second visit does.
    void rebuildTable() {
        layer->removeFromParent();
        makeTable();
    }
    // A card's picture as the table names it.
    static std::string faceOf(uint8_t card) {
        if (card == kJoker) {
            return kJokerFace;
        }
        return "poker_" + std::to_string((card >> 4) + 1) + "_" + std::to_string(card & 0x0F) + ".png";
    }
};

TEST_F(JokerTableTest, TheIntroductionPanelShowsOnTheFirstTableOfTheDeviceAndEitherButtonHidesIt) {
    practice().setTablePlayers(1);
    ASSERT_FALSE(firstVisitStored());
    sitDown(roomtest::kPracticeIndex, 1000);
    ASSERT_TRUE(joker()) << "the kind's own view";
    const auto top = joker()->m_scbNode->getChildByName("top_Panel");
    ASSERT_TRUE(top && top->getChildByName("img_gameName"));
    EXPECT_EQ(text(top->getChildByName("img_gameName")->getChildByName<engine::Text>("text_game")), "Joker");
    for (const char* button : {"btn_close", "btn_ok"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(shown(joker()->panel_first)) << "a device that has not seen it";
        EXPECT_TRUE(firstVisitStored()) << "stored as soon as the panel is set up";
        run(1); // the pop-in of its body
        tap(joker()->panel_first->getChildByName("img")->getChildByName(button));
        run(0.1);
        EXPECT_FALSE(shown(joker()->panel_first));
        // The next table on the device keeps it hidden.
        rebuildTable();
        EXPECT_FALSE(shown(joker()->panel_first));
        EXPECT_TRUE(firstVisitStored());
        // For the next button: a device that has not seen it yet.
        engine::UserDefault::getInstance().setBool(game211::GameViewLayer::kFirstPlayKey, false);
        rebuildTable();
    }
}

TEST_F(JokerTableTest, LeavingWithoutClosingThePanelStillCountsAsSeen) {
    practice().setTablePlayers(1);
    sitDown(roomtest::kPracticeIndex, 1000);
    ASSERT_TRUE(shown(joker()->panel_first));
    rebuildTable();
    EXPECT_FALSE(shown(joker()->panel_first));
}

TEST_F(JokerTableTest, TextsComeFromTheKindsOwnPackage) {
    practice().setTablePlayers(1);
    sitDown(roomtest::kPracticeIndex, 1000);
    // Only the Joker package is installed here.
    EXPECT_FALSE(std::filesystem::exists(env.writable() + "/download/201"));
    EXPECT_EQ(client::yl().getGameLanguage(211, "dont_money"), "Your balance is too low for this Joker bet.");
    EXPECT_EQ(client::yl().getGameLanguage(211, "no_such_text"), "");
}

// A hand at the Joker table against a bot: the first card flies face up as the big joker, See shows the
// hand and the type the server ranked it (the joker wild: a trail of sevens), and the hand settles in
// the wallet.
TEST_F(JokerTableTest, AHandAgainstABotDealsTheJokerFaceUpShowsTheServersTypeAndSettles) {
    auto& room = practice();
    room.setTablePlayers(2);
    room.setTiming(quickBots());
    takeSeat(roomtest::kPracticeIndex, 1000, "jk_hand");
    const uint16_t me = myChair();
    ASSERT_LT(me, 5);
    // Mine: seven, seven and the joker; the bot's: two, nine and the joker (a pair of nines).
    std::array<Hand, 5> hands{};
    const Hand others[] = {
        {0x02, 0x19, kJoker}, {0x23, 0x15, kJoker}, {0x04, 0x16, kJoker}, {0x1B, 0x33, kJoker}};
    for (uint16_t c = 0, o = 0; c < 5; ++c) {
        hands[c] = c == me ? Hand{0x07, 0x17, kJoker} : others[o++];
    }
    room.scriptDeal(0, hands);
    // A device that has seen the introduction panel: nothing lies over the table.
    engine::UserDefault::getInstance().setBool(game211::GameViewLayer::kFirstPlayKey, true);
    makeTable();
    ASSERT_FALSE(shown(joker()->panel_first));
    // Dealt: my first card face up as the big joker, the other two face down; no other seat shows a face.
    ASSERT_TRUE(play([&] { return shown(table()->btn_see); }, 30));
    EXPECT_EQ(faces(kMySeat), (std::vector<std::string>{kJokerFace, "", ""}));
    for (uint16_t seat = 1; seat <= 5; ++seat) {
        if (seat != kMySeat) {
            EXPECT_EQ(faces(seat), (std::vector<std::string>{"", "", ""})) << seat;
        }
    }
    layer->onLookCard();
    ASSERT_TRUE(play([&] { return !faces(kMySeat)[2].empty(); }));
    const auto sorted = game201::GameLogic::sortCard({0x07, 0x17, kJoker});
    EXPECT_EQ(faces(kMySeat),
              (std::vector<std::string>{faceOf(sorted[0]), faceOf(sorted[1]), faceOf(sorted[2])}));
    EXPECT_EQ(table()->userCard[kMySeat - 1].cardLab->getImageName(), "card_type_5.png")
        << "the server's type: a trail, not the pair the two sevens make alone";

    // Bet on every turn until the hand ends.
    for (int turns = 0; turns < 40 && !layer->inGameEnd; ++turns) {
        ASSERT_TRUE(play([&] { return myTurn() || layer->inGameEnd; }, 60));
        if (layer->inGameEnd) {
            break;
        }
        run(1.1); // the bet button's repeat guard
        tap(table()->btn_bet);
        ASSERT_TRUE(play([&] { return !myTurn() || layer->inGameEnd; }));
    }
    ASSERT_TRUE(play([&] { return layer->inGameEnd; }, 60));
    ASSERT_TRUE(play([&] { return !room.tableState(0).playing; }));
    double settled = 0;
    for (const auto& s : room.settlements()) {
        if (s.userId == player.userId) {
            settled += s.result;
        }
    }
    EXPECT_GT(settled, 0) << "a trail beats a pair";
    const double wallet = platform.accounts().wallet(player.userId).score;
    EXPECT_DOUBLE_EQ(wallet, 1000 + settled);
    EXPECT_EQ(layer->m_lUserCurScore, wallet);
}

// The VS heads lay each hand out as third, first and second card, the first slot masked; a zero byte
// leaves its slot face down and unmasked.
TEST_F(JokerTableTest, AShowLaysEachHandOutLastCardFirstAndMasksThatCard) {
    practice().setTablePlayers(1);
    sitDown(roomtest::kPracticeIndex, 1000);
    auto v = table();
    GameViewLayer::CompareRecord r;
    r.chairid = {3, 4};
    r.winside = 4;
    r.carddata = std::array<game201::GameLogic::CardList, 2>{game201::GameLogic::CardList{0x31, 0x38, kJoker},
                                                             game201::GameLogic::CardList{0x2D, 0x0A, 0}};
    v->toCompareCard(r);
    ASSERT_TRUE(v->left_head && v->right_head);
    struct Slot {
        const GameViewLayer::CompareHead* head;
        int slot;
        std::string face; // "" for a back
        bool masked;
    };
    const Slot slots[] = {
        {&*v->left_head, 0, kJokerFace, true},         {&*v->left_head, 1, "poker_4_1.png", false},
        {&*v->left_head, 2, "poker_4_8.png", false},   {&*v->right_head, 0, "", false},
        {&*v->right_head, 1, "poker_3_13.png", false}, {&*v->right_head, 2, "poker_1_10.png", false},
    };
    for (const auto& s : slots) {
        SCOPED_TRACE(std::to_string(s.head == &*v->left_head ? 1 : 2) + "/" + std::to_string(s.slot + 1));
        const auto& card = s.head->card[static_cast<size_t>(s.slot)];
        ASSERT_TRUE(card);
        EXPECT_EQ(card->beopen ? card->FrontSpr->getImageName() : "", s.face);
        EXPECT_EQ(card->MaskSpr != nullptr, s.masked);
    }
}

// The round counter a show outcome sets: its count of turns, 0 when the record has none.
struct ShowOutcome : game211::GameLayer {
    static std::optional<int> turns(const game211::GameLayer& layer, const game201::Record& record) {
        return (layer.*&ShowOutcome::showOutcomeTurns)(record);
    }
};

TEST_F(JokerTableTest, AShowOutcomeWithoutItsTurnsSetsRoundZero) {
    practice().setTablePlayers(1);
    sitDown(roomtest::kPracticeIndex, 1000);
    struct Case {
        const char* record;
        int turns;
    };
    const Case cases[] = {
        {R"({"wCurrentUser": 1, "cbGameTurns": 3})", 3},
        {R"({"wCurrentUser": 1, "cbGameTurns": 0})", 0},
        {R"({"wCurrentUser": 1})", 0},
        {R"({"wCurrentUser": 1, "cbGameTurns": "3"})", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShowOutcome::turns(static_cast<const game211::GameLayer&>(*layer),
                                     game201::Record::parse(c.record)),
                  c.turns)
            << c.record;
    }
}


// Back at a running hand the player has not seen: the re-deal shows the first card as the big joker
// face up, the other two face down.
TEST_F(JokerTableTest, AReturnToARunningBlindHandShowsTheJokerFaceUp) {
    localplatform::GameTiming patient;
    patient.turnTime = 60s;
    patient.botDelay = 60s;
    patient.resultPause = 60s;
    patient.startCountdown = 1500ms;
    practice().setTablePlayers(2);
    practice().setTiming(patient);
    engine::UserDefault::getInstance().setBool(game211::GameViewLayer::kFirstPlayKey, true);
    sitDown(roomtest::kPracticeIndex, 1000);
    ASSERT_TRUE(play([&] { return shown(table()->btn_see); }, 30));

    ASSERT_TRUE(practice().disconnect(player.userId));
    ASSERT_TRUE(play([&] { return !frame->isSocketServer(); }));
    layer->removeFromParent();
    view = std::make_shared<roomtest::RecordingView>();
    frame = makeFrame(view);
    enter(roomtest::kPracticeIndex);
    ASSERT_TRUE(heard("onEnterTable"));
    makeTable();
    ASSERT_TRUE(play([&] { return layer->gameStatus == tp201::GAME_STATUS_PLAY && !faces(kMySeat)[0].empty(); }));
    EXPECT_EQ(faces(kMySeat), (std::vector<std::string>{kJokerFace, "", ""}));
    EXPECT_EQ(practice().tableState(0).seats[myChair()].playStatus, tp201::PLAYER_PLAY) << "still blind";
}

} // namespace

// The table's controller against localplatform: the scenes of a table (free, waiting, a hand in play)
// and a return to a hand in play.

#include "tests/games/TableSupport.h"

#include "download/201/models/GameLogic.h"

namespace {

using namespace tabletest;

// A table where nobody moves but the test: hands start at once, bots and turns wait a minute.
localplatform::GameTiming patientTable(std::chrono::milliseconds countdown = 1ms) {
    localplatform::GameTiming t;
    t.turnTime = 60s;
    t.botDelay = 60s;
    t.resultPause = 60s;
    t.startCountdown = countdown;
    return t;
}

TEST_F(TableSceneTest, AFreeTableShowsItsLimitsAndAsksToWaitForOthers) {
    practice().setTablePlayers(1);
    practice().setTiming(patientTable());
    sitDown(roomtest::kPracticeIndex, 1000);
    ASSERT_TRUE(play([&] { return layer->gameStatus == tp201::GAME_STATUS_FREE && !layer->gameSceneData.empty(); }));
    auto v = table();
    EXPECT_TRUE(shown(v->wait_others));
    EXPECT_FALSE(shown(v->will_start_game));
    EXPECT_EQ(text(v->txt_CellScore), "₹1");
    EXPECT_EQ(text(v->txt_MaxBlinds), "4");
    EXPECT_EQ(text(v->txt_ChaalLimit), "₹128");
    EXPECT_EQ(text(v->txt_PotLimit), "₹1024");
    EXPECT_EQ(text(v->text_totalcount), "0");
    EXPECT_EQ(layer->m_maxRound, 20);
    EXPECT_EQ(layer->m_lUserCurScore, 1000);
    EXPECT_EQ(layer->m_cbPlayStatus, (std::array<uint8_t, 5>{}));
    // My seat shows me; the others are empty.
    EXPECT_TRUE(shown(v->nodePlayer[kMySeat - 1].panel));
    EXPECT_EQ(text(v->m_UserHead[kMySeat - 1].name), "tp_play..");
    EXPECT_EQ(text(v->m_UserHead[kMySeat - 1].txt_my_score), "1000");
    for (uint16_t seat : {1, 2, 4, 5}) {
        EXPECT_FALSE(shown(v->nodePlayer[seat - 1].panel)) << seat;
    }
    for (const auto& line : env.lines()) {
        if (line.find("not found") != std::string::npos || line.find("lacks") != std::string::npos ||
            line.find("missing") != std::string::npos || line.find("unknown key") != std::string::npos) {
            ADD_FAILURE() << line;
        }
    }
    // Leaving outside a hand goes at once: a forced stand-up, then the game list.
    layer->onQueryExitGame();
    EXPECT_FALSE(layer->exitQuery()) << "no question outside a hand";
    ASSERT_TRUE(play([&] { return hall->has("onChangeShowMode " + std::to_string(client::YL::SCENE_ROOMLIST)); }, 3));
    EXPECT_TRUE(hall->has("queryUserScoreInfo none silent"));
}

TEST_F(TableSceneTest, AWaitingTableCountsDownToTheNextHand) {
    practice().setTablePlayers(3);
    practice().setTiming(patientTable(30s));
    sitDown(roomtest::kPracticeIndex, 1000);
    ASSERT_TRUE(play([&] { return layer->gameStatus == tp201::GAME_STATUS_WAIT; }));
    auto v = table();
    ASSERT_TRUE(shown(v->will_start_game));
    const int first = std::stoi(v->startgame_atlas->getString());
    EXPECT_GE(first, 28);
    EXPECT_LE(first, 30);
    run(1);
    EXPECT_EQ(v->startgame_atlas->getString(), std::to_string(first - 1)) << "one a second of engine time";
    // The two others sit at their seats.
    int others = 0;
    for (uint16_t seat : {1, 2, 4, 5}) {
        others += shown(v->nodePlayer[seat - 1].panel) ? 1 : 0;
    }
    EXPECT_EQ(others, 2);
    layer->stopWaitToast();
    EXPECT_FALSE(shown(v->will_start_game));
    EXPECT_FALSE(shown(v->startgame_atlas));
}

// A distinct hand for every chair: chair k holds the hand at index k.
std::array<localplatform::teenpatti::Hand, 5> everyChairDealt() {
    return {{{0x31, 0x21, 0x11},   // three aces
             {0x3D, 0x2D, 0x07},   // a pair of kings
             {0x09, 0x1A, 0x2B},   // 9-10-J
             {0x02, 0x17, 0x39},   // 9 high
             {0x23, 0x15, 0x38}}}; // 8 high
}

std::string faceOf(uint8_t card) {
    return "poker_" + std::to_string((card >> 4) + 1) + "_" + std::to_string(card & 0x0F) + ".png";
}

TEST_F(TableSceneTest, AReturnToAHandInPlayRestoresSeatsStakesCardsAndTheTurn) {
    practice().setTablePlayers(3);
    practice().setTiming(patientTable(1500ms));
    const auto hands = everyChairDealt();
    practice().scriptDeal(0, hands);
    sitDown(roomtest::kPracticeIndex, 1000);
    // The countdown ends, the hand is dealt, and See is offered once the deal is done.
    ASSERT_TRUE(play([&] { return shown(table()->btn_see); }, 30));
    layer->onLookCard();
    ASSERT_TRUE(play([&] { return !faces(kMySeat)[0].empty(); }));
    const uint16_t chair = myChair();
    const auto before = practice().tableState(0);
    ASSERT_TRUE(before.playing);

    // The link breaks; the player comes back to the room and the server seats it at its chair again.
    ASSERT_TRUE(practice().disconnect(player.userId));
    ASSERT_TRUE(play([&] { return !frame->isSocketServer(); }));
    layer->removeFromParent();
    view = std::make_shared<roomtest::RecordingView>();
    frame = makeFrame(view);
    enter(roomtest::kPracticeIndex);
    ASSERT_TRUE(heard("onEnterTable"));
    makeTable();
    ASSERT_TRUE(play([&] { return layer->gameStatus == tp201::GAME_STATUS_PLAY && !faces(kMySeat)[2].empty(); }));
    EXPECT_EQ(myChair(), chair);

    auto v = table();
    const auto now = practice().tableState(0);
    int dealt = 0;
    for (uint16_t c = 0; c < 5; ++c) {
        SCOPED_TRACE("chair " + std::to_string(c));
        const uint16_t seat = layer->SwitchViewChairID(c);
        EXPECT_EQ(layer->m_cbPlayStatus[c], now.seats[c].playStatus);
        EXPECT_EQ(layer->m_lTableScore[c], now.seats[c].stake);
        const bool inHand = now.seats[c].playStatus >= tp201::PLAYER_PLAY;
        dealt += inHand ? 1 : 0;
        EXPECT_EQ(shown(v->nodePlayer[seat - 1].panel), now.seats[c].userId != 0);
        EXPECT_EQ(shown(v->userCard[seat - 1].area), inHand);
        EXPECT_EQ(shown(v->m_UserHead[seat - 1].score_bg), inHand) << "the stake badge";
        if (inHand) {
            EXPECT_EQ(v->m_UserHead[seat - 1].score_game->getString(), "1");
        }
    }
    EXPECT_EQ(dealt, 3);
    EXPECT_EQ(v->nodeChipPool->getChildrenCount(), 3u) << "each boot's chip, placed in the pot";
    // My cards face up, laid out highest first; the others' face down.
    const auto mine = game201::GameLogic::sortCard({hands[chair][0], hands[chair][1], hands[chair][2]});
    EXPECT_EQ(faces(kMySeat), (std::vector<std::string>{faceOf(mine[0]), faceOf(mine[1]), faceOf(mine[2])}));
    // The turn: the clock and its ring on the chair to act, the controls only when it is mine.
    ASSERT_NE(now.current, localplatform::teenpatti::kNoChair);
    EXPECT_EQ(layer->m_wCurrentUser, now.current);
    EXPECT_EQ(layer->GetClockChair(), now.current);
    EXPECT_TRUE(shown(v->m_TimeProgress[layer->SwitchViewChairID(static_cast<uint16_t>(now.current)) - 1]));
    run(1.5);
    EXPECT_EQ(myTurn(), now.current == chair);
    EXPECT_FALSE(shown(v->btn_see)) << "seen already";
    EXPECT_TRUE(shown(v->m_BankerFlag));
    EXPECT_EQ(v->bankerviewid, layer->SwitchViewChairID(static_cast<uint16_t>(now.dealer)));
    EXPECT_EQ(text(v->text_totalcount), "3");
}

} // namespace

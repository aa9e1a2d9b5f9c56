/*
 * Plays Teen Patti hands through the public commands of TeenPattiHand and checks both its state
 * and the messages it sends. The fixture builds a hand whose send callback stores each message; a
 * test deals fixed cards, issues bets, looks, shows, answers and packs in turn order, then reads
 * the stored bodies back through the client's own record tables. Commands follow the turn, which
 * runs down the chair numbers from the dealer, so the order of calls in a test matters. The last
 * test lets bots play whole hands and checks that their moves are legal and that no money appears
 * or vanishes.
 */
#include "localplatform/game/TeenPattiHand.h"

#include "client/header/Protocol.h"
#include "download/201/header/CMD_Game.h"
#include "download/211/header/CMD_Game.h"
#include "download/201/header/StakeRule.h"
#include "localplatform/game/Bot.h"
#include "localplatform/game/WireRecord.h"
#include "native/CmdData.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <random>

namespace {

using namespace localplatform::teenpatti;
using localplatform::WireRecord;
using Refusal = TeenPattiHand::Refusal;

// The four builders put the suit in the high four bits and the value in the low four: S(A) is 0x31
// and H(J) is 0x2B.
constexpr Card D(int v) {
    return static_cast<Card>(0x00 | v);
}
constexpr Card C(int v) {
    return static_cast<Card>(0x10 | v);
}
constexpr Card H(int v) {
    return static_cast<Card>(0x20 | v);
}
constexpr Card S(int v) {
    return static_cast<Card>(0x30 | v);
}
constexpr int A = 1, J = 11, Q = 12, K = 13;

const Hand kTrailAces{S(A), D(A), H(A)};
const Hand kPairKings{S(K), D(K), H(4)};
const Hand kSequence{C(9), D(10), H(J)};
const Hand kHighCard{C(2), D(7), S(9)};
// Both hold 9, 7 and 2 in different suits, so the tie tests also show that suits do not break a
// tie.
const Hand kHighCard2{H(2), C(7), D(9)}; // ties with kHighCard
const Hand kLowCard{S(3), H(5), C(8)};   // below both

struct Sent {
    int chair;
    uint16_t sub;
    std::vector<uint8_t> body;
};

// A hand at a table whose every message is recorded.
class HandTest : public ::testing::Test {
protected:
    // Replaces the hand but leaves sent alone, so a test that deals more than once clears it first
    // if it counts or reads messages. The callback captures the fixture, which owns the hand and
    // so outlives it.
    void make(Rules rules) {
        hand = std::make_unique<TeenPattiHand>(rules,
                                               [this](int chair, uint16_t sub, std::vector<uint8_t> body) {
                                                   sent.push_back({chair, sub, std::move(body)});
                                               });
    }

    // Deals the given chairs (score 1000 each unless given) with the given hands.
    void deal(const std::vector<std::pair<int, Hand>>& players, int dealer, double score = 1000,
              Rules rules = Rules::forCell(10, false)) {
        // A fresh hand for each deal means nothing carries over from the one before.
        make(rules);
        // Chairs that the caller does not list keep the zeroed seat and take no part.
        std::array<TeenPattiHand::Seat, kChairs> seats{};
        std::array<Hand, kChairs> cards{};
        for (const auto& [chair, h] : players) {
            seats[chair] = {true, true, score};
            cards[chair] = h;
        }
        hand->start(seats, dealer, cards);
    }

    // The last message of a kind that a chair received, read through its table.
    WireRecord last(int chair, uint16_t sub, std::span<const client::WireField> table) {
        // Searches from the newest message back, because the same kind is sent many times in a
        // hand.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (it->chair == chair && it->sub == sub) {
                auto p = native::CCmd_Data::fromBody(client::MDM_GF_GAME, sub, it->body);
                auto r = WireRecord::read(*p, table);
                // Bytes left over after the read mean the body is longer than the table describes,
                // which counts as a misfit just as a failed read does.
                EXPECT_TRUE(r && p->remaining() == 0) << "message " << sub << " does not fit its record";
                return r ? *r : WireRecord{};
            }
        }
        // Records a failure and goes on with an empty record; the ASSERT macros cannot be used in
        // a function that returns a value.
        ADD_FAILURE() << "chair " << chair << " got no message " << sub;
        return {};
    }
    int count(uint16_t sub) const {
        int n = 0;
        for (const auto& s : sent) {
            n += s.sub == sub ? 1 : 0;
        }
        return n;
    }
    // Adds up every chair, seated or not. One chair's gain is another's loss, so the sum must be 0
    // once a hand has ended.
    double sumOfResults() const {
        double sum = 0;
        for (int c = 0; c < kChairs; ++c) {
            sum += hand->result(c);
        }
        return sum;
    }

    std::unique_ptr<TeenPattiHand> hand;
    std::vector<Sent> sent;
};

TEST_F(HandTest, TheBootGoesInAndTheChairAfterTheDealerActsFirstInFallingOrder) {
    deal({{0, kTrailAces}, {2, kPairKings}, {4, kHighCard}}, 0);
    EXPECT_EQ(hand->pot(), 30);
    for (int c : {0, 2, 4}) {
        // A boot of one cell, 10, leaves 990 of 1000 for each of the three, and the three boots
        // make the pot of 30.
        EXPECT_EQ(hand->score(c), 990);
        EXPECT_EQ(hand->stake(c), 10);
        EXPECT_EQ(hand->status(c), tp201::PLAYER_PLAY);
    }
    EXPECT_EQ(hand->current(), 4) << "falling order from the dealer 0 wraps to 4";
    const auto start = last(2, tp201::SUB_S_GAME_START, tp201::CMD_S_GameStart);
    EXPECT_EQ(start.integer("wCurrentUser"), 4);
    EXPECT_EQ(start.integer("wBankerUser"), 0);
    EXPECT_EQ(start.integer("cbPlayStatus", 1), tp201::PLAYER_FREE);
    EXPECT_EQ(start.integer("cbPlayStatus", 2), tp201::PLAYER_PLAY);
    EXPECT_EQ(start.real("lPlayerRestScore", 4), 1000.0) << "the score before the boot";
    EXPECT_EQ(start.real("lMinScore"), 1.0);
    EXPECT_EQ(count(tp201::SUB_S_GAME_START), 3) << "one to each seated chair";

    // Turns go 4, 2, 0, 4: the round counter moves when the turn comes back.
    ASSERT_TRUE(hand->bet(4, 10).ok());
    EXPECT_EQ(hand->current(), 2);
    ASSERT_TRUE(hand->bet(2, 10).ok());
    ASSERT_TRUE(hand->bet(0, 10).ok());
    EXPECT_EQ(hand->current(), 4);
    EXPECT_EQ(hand->round(), 2);
    // The bet of chair 0 closed the first round, so the message about that bet already carries the
    // new round number.
    EXPECT_EQ(last(0, tp201::SUB_S_PLAYER_BET, tp201::CMD_S_AddScore).integer("cbGameTurns"), 2);
}

TEST_F(HandTest, StakesFollowThePreviousPlayerAndTheChaalLimit) {
    Rules rules = Rules::forCell(10, false);
    // A low limit brings the cap into play within a few bets, so one short run covers both the
    // doubling and the cap.
    rules.chaalLimit = 60;
    deal({{0, kTrailAces}, {1, kPairKings}}, 0, 1000, rules);
    ASSERT_EQ(hand->current(), 1);
    struct Step {
        const char* what;
        int chair;
        bool lookFirst;
        std::pair<double, double> choices;
        double bet;
    };
    // The rows are one continuous hand, each resting on the stake and the looks before it. After
    // the bet of 20 in row two, chair 1 looks and must pay 2 x 20 = 40; the higher choice would be
    // 80 but is cut to 60. In row five 2 x 40 = 80 is cut too, so both choices are 60. Chair 1
    // needs no second look there, as it stays seen.
    const Step steps[] = {
        {"no stake yet: one cell, or two", 1, false, {10, 20}, 20},
        {"blind after blind: the last stake", 0, false, {20, 40}, 20},
        {"seen after blind: twice the last", 1, true, {40, 60}, 40},
        {"blind after seen: half the last", 0, false, {20, 40}, 40},
        {"seen after blind, capped by the chaal limit", 1, false, {60, 60}, 60},
        {"seen after seen: the last", 0, true, {60, 60}, 60},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.lookFirst) {
            ASSERT_TRUE(hand->look(s.chair).ok());
        }
        ASSERT_EQ(hand->current(), s.chair);
        EXPECT_EQ(hand->stakeChoices(s.chair), s.choices);
        // Taken after the look and before the bet, so the difference below is the stake alone.
        const double before = hand->score(s.chair);
        ASSERT_TRUE(hand->bet(s.chair, static_cast<double>(s.bet)).ok());
        EXPECT_EQ(hand->score(s.chair), before - s.bet);
        EXPECT_EQ(hand->lastStake(), s.bet);
        // Read as chair 0 received it, also when chair 1 bet: the news of a bet goes to the other
        // chair as well.
        const auto msg = last(0, tp201::SUB_S_PLAYER_BET, tp201::CMD_S_AddScore);
        EXPECT_EQ(msg.integer("wAddScoreUser"), s.chair);
        EXPECT_EQ(msg.real("lAddScoreCount"), static_cast<double>(s.bet));
        EXPECT_EQ(msg.real("lPlayerTableScore"), static_cast<double>(hand->stake(s.chair)));
        EXPECT_EQ(msg.real("lAllTableScore"), static_cast<double>(hand->pot()));
    }
}

// The stake rule is the table client's own (download/201/header/StakeRule.h): a blind chair after a seen
// one stakes exactly half the last stake, also when that half carries .5.
TEST_F(HandTest, StakesFollowTheRuleTheTablesClientShares) {
    struct Case {
        const char* what;
        double last, minimum, limit;
        bool previousSeen, seen;
        double stake;
    };
    // The limits show at the edges: half of 10 is 5 and is raised to the minimum 10, while twice
    // 900 is 1800 and is cut to 1280. With no last stake the minimum applies even though the
    // previous player was seen.
    const Case cases[] = {
        {"no stake yet: the minimum", 0, 10, 1280, true, false, 10},
        {"both blind: the last", 40, 10, 1280, false, false, 40},
        {"both seen: the last", 40, 10, 1280, true, true, 40},
        {"blind after seen: half", 40, 10, 1280, true, false, 20},
        {"blind after seen: half of an odd stake", 7, 1, 128, true, false, 3.5},
        {"blind after seen: never below the minimum", 10, 10, 1280, true, false, 10},
        {"seen after blind: twice", 40, 10, 1280, false, true, 80},
        {"seen after blind: at most the chaal limit", 900, 10, 1280, false, true, 1280},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tp201::stakeOfBet(c.last, c.minimum, c.limit, c.previousSeen, c.seen), c.stake);
        // The same template with whole numbers: a last stake of 7 is 700 hundredths, and its half,
        // 350, is exact, where halving a plain 7 as an integer would lose the .5.
        EXPECT_EQ(tp201::stakeOfBet<int64_t>(std::llround(c.last * 100), std::llround(c.minimum * 100),
                                             std::llround(c.limit * 100), c.previousSeen, c.seen),
                  std::llround(c.stake * 100))
            << "in hundredths, as the server counts";
    }

    // At a table: a chaal limit of 7 caps a seen player's doubled stake at 7, and the blind player after
    // it is offered 3.5, which it may bet.
    Rules rules = Rules::forCell(1, false);
    rules.chaalLimit = 7;
    deal({{0, kTrailAces}, {1, kPairKings}}, 0, 100, rules);
    ASSERT_TRUE(hand->bet(1, 2).ok());
    ASSERT_TRUE(hand->look(0).ok());
    // Seen after a blind 2 gives 4; the higher choice would be 8 and is cut to the limit of 7.
    EXPECT_EQ(hand->stakeChoices(0), (std::pair<double, double>{4, 7}));
    ASSERT_TRUE(hand->bet(0, 7).ok());
    EXPECT_EQ(hand->stakeChoices(1), (std::pair<double, double>{3.5, 7}));
    ASSERT_TRUE(hand->bet(1, 3.5).ok());
    // The boot of 1, the blind 2 and the half stake 3.5 leave 93.5. Halves are exact in a double,
    // so plain equality works here.
    EXPECT_EQ(hand->score(1), 100 - 1 - 2 - 3.5);
    EXPECT_EQ(hand->pot(), 1 + 1 + 2 + 7 + 3.5);
    EXPECT_EQ(last(0, tp201::SUB_S_PLAYER_BET, tp201::CMD_S_AddScore).real("lAddScoreCount"), 3.5);
}

TEST_F(HandTest, RefusedCommandsChangeNothingAndTellOnlyTheSender) {
    deal({{0, kTrailAces}, {1, kPairKings}, {3, kHighCard}}, 0);
    ASSERT_EQ(hand->current(), 3);
    // The command is stored as a function so that it runs inside the loop, after the messages are
    // cleared and the pot is noted.
    struct Case {
        const char* what;
        std::function<TeenPattiHand::Result()> command;
        Refusal refusal;
        int chair;
        uint16_t sub;
    };
    // Chair 3 is to act and may stake 10 or 20, so 15 lies between the two choices and must still
    // be refused. NaN compares false with everything, so a check made only of less-than and
    // greater-than tests would let it through.
    const Case cases[] = {
        {"a bet out of turn", [&] { return hand->bet(1, 10); }, Refusal::NotYourTurn, 1,
         tp201::SUB_S_PLAYER_BET_FALURE},
        {"a stake the table does not offer", [&] { return hand->bet(3, 15); }, Refusal::BadAmount, 3,
         tp201::SUB_S_PLAYER_BET_FALURE},
        {"a stake that is not a number", [&] { return hand->bet(3, std::nan("")); }, Refusal::BadAmount, 3,
         tp201::SUB_S_PLAYER_BET_FALURE},
        {"a show with three players is a side show: blind", [&] { return hand->show(3); },
         Refusal::NotAllowed, 3, tp201::SUB_S_PLAYER_COMMPARE_FALURE},
        {"an answer nobody asked for", [&] { return hand->answer(0, true); }, Refusal::NotAllowed, 0,
         tp201::SUB_S_PLAYER_COMMPARE_FALURE},
        {"all in out of turn", [&] { return hand->allIn(0); }, Refusal::NotYourTurn, 0,
         tp201::SUB_S_PLAYER_ALL_BET_FALURE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        const double pot = hand->pot();
        const auto result = c.command();
        EXPECT_EQ(result.refusal, c.refusal);
        EXPECT_EQ(hand->pot(), pot);
        EXPECT_EQ(hand->current(), 3);
        // One message in all, to the chair that sent the command: the other players must not hear
        // of a refused one.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].chair, c.chair);
        EXPECT_EQ(sent[0].sub, c.sub);
        EXPECT_FALSE(last(c.chair, c.sub, tp201::CMD_S_Failed).text("szBuffer").empty());
    }
    EXPECT_EQ(hand->bet(2, 10).refusal, Refusal::NotInHand) << "an empty chair";
    // A blind player cannot ask for a side show: the previous player must be seen, and so must the asker.
    ASSERT_TRUE(hand->look(3).ok());
    sent.clear();
    EXPECT_EQ(hand->show(3).refusal, Refusal::NotAllowed) << "the previous player (0) is blind";
    EXPECT_FALSE(hand->look(3).ok()) << "a second look";
}

TEST_F(HandTest, AShowOfTwoPaysTheStakeAndTheBetterHandTakesThePot) {
    deal({{0, kPairKings}, {1, kTrailAces}}, 0);
    ASSERT_EQ(hand->current(), 1);
    ASSERT_TRUE(hand->bet(1, 10).ok());
    ASSERT_TRUE(hand->look(0).ok());
    ASSERT_EQ(hand->current(), 0);
    ASSERT_TRUE(hand->show(0).ok()) << "a seen player after a blind one pays twice the last stake";
    EXPECT_TRUE(hand->ended());
    // The boots are 10 and 10, then come the blind 10 of chair 1 and the 20 chair 0 pays for the
    // show. Chair 1 put in 20 of the 50 and wins 30; chair 0 put in 30 and loses it.
    EXPECT_EQ(hand->pot(), 10 + 10 + 10 + 20);
    EXPECT_EQ(hand->result(1), 30);
    EXPECT_EQ(hand->result(0), -30);
    EXPECT_EQ(sumOfResults(), 0);
    EXPECT_EQ(hand->status(0), tp201::PLAYER_COMPARE_FAIL);

    const auto cmp = last(1, tp201::SUB_S_PLAYER_COMMPARE_CARD, tp201::CMD_S_CompareCard);
    EXPECT_EQ(cmp.integer("wCompareUser", 0), 0) << "the asker first";
    EXPECT_EQ(cmp.integer("wCompareUser", 1), 1);
    EXPECT_EQ(cmp.integer("wWinUser"), 1);
    EXPECT_EQ(cmp.real("lCompareScore"), 20.0);
    EXPECT_EQ(cmp.integer("wCurrentUser"), kNoChair);
    // The six cells hold two hands of three cards, the asker's from index 0 and the other player's
    // from index 3.
    EXPECT_EQ(cmp.integer("cbHandCardData", 0), kPairKings[0]);
    EXPECT_EQ(cmp.integer("cbHandCardData", 3), kTrailAces[0]);

    const auto end = last(0, tp201::SUB_S_GAME_END, tp201::CMD_S_GameEnd);
    EXPECT_EQ(end.real("lPlayerScore"), 970.0) << "the receiver's own score";
    EXPECT_EQ(end.real("lGameScore", 1), 30.0);
    EXPECT_EQ(end.real("lGameScore", 0), -30.0);
    EXPECT_EQ(end.integer("cbCardType", 1), tp201::CT_BAO_ZI);
    EXPECT_EQ(end.integer("cbCardType", 0), tp201::CT_DOUBLE);
    EXPECT_EQ(end.integer("cbCardData", 3), kTrailAces[0]) << "row 1 holds chair 1's cards";
    EXPECT_EQ(last(1, tp201::SUB_S_GAME_END, tp201::CMD_S_GameEnd).real("lPlayerScore"), 1030.0);
}

TEST_F(HandTest, AShowThatTiesIsLostByTheAsker) {
    deal({{0, kHighCard}, {1, kHighCard2}}, 0);
    // Chair 1 asks as its very first move, so a show needs no earlier bet.
    ASSERT_TRUE(hand->show(1).ok());
    EXPECT_EQ(hand->status(1), tp201::PLAYER_COMPARE_FAIL);
    EXPECT_GT(hand->result(0), 0);
}

TEST_F(HandTest, ASideShowIsAskedOfThePreviousPlayerAndMayBeDeclinedOrAccepted) {
    // Turns 4, 2, 1; chair 1's previous player is 2.
    deal({{1, kTrailAces}, {2, kPairKings}, {4, kHighCard}}, 0);
    // A side show needs both players seen. All three look here, so each stake below follows the
    // rule for seen after seen and stays at 10.
    for (int c : {1, 2, 4}) {
        ASSERT_TRUE(hand->look(c).ok());
    }
    ASSERT_TRUE(hand->bet(4, 10).ok());
    ASSERT_TRUE(hand->bet(2, 10).ok());
    ASSERT_EQ(hand->current(), 1);
    EXPECT_EQ(hand->previousPlayer(1), 2);

    ASSERT_TRUE(hand->show(1).ok());
    // Read at chair 4, which is neither asker nor asked: the whole table learns of the request.
    const auto req = last(4, tp201::SUB_S_COMPARE_REQUEST, tp201::CMD_S_CompareRequest);
    EXPECT_EQ(req.integer("wCompareUser", 0), 1);
    EXPECT_EQ(req.integer("wCompareUser", 1), 2);
    EXPECT_EQ(req.real("lAddScoreCount"), 10.0) << "seen after seen: the last stake";
    EXPECT_EQ(hand->waitingFor(), 2);
    EXPECT_EQ(hand->bet(4, 10).refusal, Refusal::NotAllowed) << "nobody bets while the answer is due";
    EXPECT_EQ(hand->answer(4, true).refusal, Refusal::NotAllowed) << "only the asked chair answers";

    // Kept so the answer can be shown to change it; the test asks only that the value differs, not
    // by how much.
    const uint64_t serial = hand->turnSerial();
    ASSERT_TRUE(hand->answer(2, false).ok());
    EXPECT_NE(hand->turnSerial(), serial);
    const auto declined = last(4, tp201::SUB_S_COMPARE_RESULT, tp201::CMD_S_CompareResult);
    EXPECT_EQ(declined.integer("wCompareUser"), 2);
    EXPECT_EQ(declined.integer("wCurrentUser"), 4) << "the turn passes on from the asker";
    // Declining costs the asked player nothing: it stays in the hand as a seen player.
    EXPECT_EQ(hand->status(2), tp201::PLAYER_LOOK);

    // Plays on until the turn is back at chair 1, which may ask the same player again after a
    // refusal.
    ASSERT_TRUE(hand->bet(4, 10).ok());
    ASSERT_TRUE(hand->bet(2, 10).ok());
    ASSERT_TRUE(hand->show(1).ok());
    ASSERT_TRUE(hand->answer(2, true).ok());
    EXPECT_EQ(hand->status(2), tp201::PLAYER_COMPARE_FAIL);
    EXPECT_FALSE(hand->ended()) << "two players are left";
    const auto outcome = last(1, tp201::SUB_S_PLAYER_COMMPARE_CARD, tp201::CMD_S_CompareCard);
    EXPECT_EQ(outcome.integer("wWinUser"), 1);
    EXPECT_EQ(outcome.integer("wCurrentUser"), 4);
    EXPECT_EQ(outcome.real("lCompareScore"), 0.0) << "the asker paid with the request";
    EXPECT_EQ(outcome.integer("cbHandCardData", 3), kPairKings[0]) << "the asker sees both hands";
    const auto outsider = last(4, tp201::SUB_S_PLAYER_COMMPARE_CARD, tp201::CMD_S_CompareCard);
    // Covers both hands, three cards each. The outsider learns who won, but every card cell it
    // receives is 0.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(outsider.integer("cbHandCardData", i), 0) << "a side show stays between its two players";
    }
}

// Hands that tie: the player who asks for a side show must beat the other hand; a tie loses it.
TEST_F(HandTest, ASideShowThatTiesIsLostByTheAsker) {
    deal({{1, kHighCard}, {2, kHighCard2}, {4, kPairKings}}, 0);
    for (int c : {1, 2, 4}) {
        ASSERT_TRUE(hand->look(c).ok());
    }
    ASSERT_TRUE(hand->bet(4, 10).ok());
    ASSERT_TRUE(hand->bet(2, 10).ok());
    ASSERT_EQ(hand->current(), 1);
    // Only the hands of chairs 1 and 2 are compared, so the stronger pair at chair 4 has no effect
    // on the outcome.
    ASSERT_TRUE(hand->show(1).ok());
    ASSERT_TRUE(hand->answer(2, true).ok());
    EXPECT_EQ(hand->status(1), tp201::PLAYER_COMPARE_FAIL) << "the asker's equal hand loses";
    EXPECT_EQ(hand->status(2), tp201::PLAYER_LOOK);
    EXPECT_EQ(last(4, tp201::SUB_S_PLAYER_COMMPARE_CARD, tp201::CMD_S_CompareCard).integer("wWinUser"), 2);
    EXPECT_FALSE(hand->ended());
}

// The pot limit ends the hand with a show of every hand left; equal best hands share what they all
// staked, and the stakes above the others' go back to the chair that made them.
TEST_F(HandTest, ASplitPotAtTheLimitShowdownSharesThePotBetweenTheEqualHands) {
    struct Case {
        const char* what;
        int64_t cell;
        std::vector<std::pair<int, Hand>> players;
        std::map<int, double> results;
    };
    // In the first case the boots make 30 and the bets of 3, 1, 0 and 3 again bring the pot to 70.
    // Chair 3 has then staked 30, the others 20 each. The matched 3 x 20 = 60 is split 30 and 30,
    // and chair 3 gets its extra 10 back, so chairs 0 and 3 each gain 10 and chair 1 loses 20. In
    // the second case both get back what they matched, and any extra returns to its owner, so both
    // end at 0.
    const Case cases[] = {
        {"two equal hands and a weaker one",
         10,
         {{0, kHighCard}, {1, kLowCard}, {3, kHighCard2}},
         {{0, 10}, {1, -20}, {3, 10}}},
        {"two equal best hands take half each",
         10,
         {{0, kHighCard}, {2, kHighCard2}},
         {{0, 0}, {2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        Rules rules = Rules::forCell(c.cell, false);
        rules.potLimit = 70;
        deal(c.players, 0, 1000, rules);
        int guard = 0;
        // The cap on bets turns a limit that never triggers into a failed check after the loop and
        // not an endless run.
        while (!hand->ended() && guard++ < 20) {
            ASSERT_TRUE(hand->bet(hand->current(), hand->stakeChoices(hand->current()).first).ok());
        }
        ASSERT_TRUE(hand->ended());
        EXPECT_GE(hand->pot(), 70.0);
        for (const auto& [chair, result] : c.results) {
            EXPECT_EQ(hand->result(chair), result) << "chair " << chair;
        }
        EXPECT_EQ(sumOfResults(), 0);
    }

}

TEST_F(HandTest, PacksLeaveOneWinnerAndATimeOutPacksTheChairToAct) {
    deal({{0, kHighCard}, {2, kTrailAces}, {3, kPairKings}}, 0);
    ASSERT_EQ(hand->current(), 3);
    // Chair 0 leaves while chair 3 is to act, and the turn must stay where it is.
    ASSERT_TRUE(hand->pack(0).ok()) << "a pack needs no turn";
    EXPECT_EQ(hand->current(), 3);
    // With no side show pending, a time-out packs the chair to act. That leaves chair 2 alone, so
    // it wins without any cards being compared.
    hand->timeout();
    EXPECT_EQ(hand->status(3), tp201::PLAYER_GIVEUP);
    EXPECT_TRUE(hand->ended());
    EXPECT_EQ(hand->result(2), 20) << "the two boots of the others";
    EXPECT_EQ(sumOfResults(), 0);
    const auto up = last(2, tp201::SUB_S_PLAYER_GIVE_UP, tp201::CMD_S_GiveUp);
    EXPECT_EQ(up.integer("wGiveUpUser"), 3);
    EXPECT_EQ(up.integer("wCurrentUser"), kNoChair);
    EXPECT_FALSE(hand->pack(2).ok()) << "nothing after the end";
}

TEST_F(HandTest, AnUnansweredSideShowIsDeclinedWhenItsTimeRunsOut) {
    deal({{1, kTrailAces}, {2, kPairKings}, {4, kHighCard}}, 3);
    // Turns 2, 1, 4; chair 4's previous player is 1.
    for (int c : {1, 2, 4}) {
        ASSERT_TRUE(hand->look(c).ok());
    }
    ASSERT_TRUE(hand->bet(2, 10).ok());
    ASSERT_TRUE(hand->bet(1, 10).ok());
    ASSERT_TRUE(hand->show(4).ok());
    EXPECT_EQ(hand->waitingFor(), 1);
    // The same call that packs a chair on its turn only declines here: chair 1 is asked, not on
    // turn, and keeps its place in the hand.
    hand->timeout();
    EXPECT_FALSE(hand->pendingSideShow());
    EXPECT_EQ(hand->status(1), tp201::PLAYER_LOOK);
    EXPECT_EQ(last(2, tp201::SUB_S_COMPARE_RESULT, tp201::CMD_S_CompareResult).integer("wCompareUser"), 1);
}

TEST_F(HandTest, ABlindPlayerSeesItsCardsAfterTheLastBlindBet) {
    Rules rules = Rules::forCell(10, false);
    rules.maxBlinds = 2;
    deal({{0, kTrailAces}, {1, kPairKings}}, 0, 1000, rules);
    // No test code calls look. After two blind bets each the turn returns to chair 1, and the hand
    // itself turns its cards up for it.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(hand->bet(1, 10).ok());
        ASSERT_TRUE(hand->bet(0, 10).ok());
    }
    EXPECT_EQ(hand->status(1), tp201::PLAYER_LOOK) << "its turn came after two blind bets";
    const auto own = last(1, tp201::SUB_S_PLAYER_LOOK_CARD, tp201::CMD_S_LookCard);
    EXPECT_EQ(own.integer("wLookCardUser"), 1);
    EXPECT_EQ(own.integer("cbCardData", 0), kPairKings[0]);
    EXPECT_EQ(own.integer("cbCardType"), tp201::CT_DOUBLE);
    // The same kind of message goes to the other chair, with the cards and the type set to 0.
    const auto other = last(0, tp201::SUB_S_PLAYER_LOOK_CARD, tp201::CMD_S_LookCard);
    EXPECT_EQ(other.integer("cbCardData", 0), 0) << "the others do not see the cards";
    EXPECT_EQ(other.integer("cbCardType"), 0);
}

TEST_F(HandTest, TheRoundAfterTheLastAndAFullPotEndTheHandWithAShowOfEveryHand) {
    struct Case {
        const char* what;
        int maxRound;
        int64_t potLimit;
    };
    // Each case puts the other limit out of reach, so only the named one can end the hand. For the
    // pot limit, three boots of 10 and three bets of 10 reach 60 within the first round.
    for (const Case& c : {Case{"round limit", 2, 100000}, Case{"pot limit", 20, 60}}) {
        SCOPED_TRACE(c.what);
        sent.clear();
        Rules rules = Rules::forCell(10, false);
        rules.maxRound = c.maxRound;
        rules.potLimit = c.potLimit;
        deal({{0, kPairKings}, {1, kHighCard}, {2, kTrailAces}}, 0, 1000, rules);
        int guard = 0;
        while (!hand->ended() && guard++ < 20) {
            ASSERT_TRUE(
                hand->bet(hand->current(), static_cast<double>(hand->stakeChoices(hand->current()).first))
                    .ok());
        }
        ASSERT_TRUE(hand->ended());
        EXPECT_GT(hand->result(2), 0) << "the trail wins the show";
        EXPECT_LT(hand->result(0), 0);
        EXPECT_LT(hand->result(1), 0);
        EXPECT_EQ(sumOfResults(), 0);
        // The bet that reaches the limit already announces that nobody is to act next.
        EXPECT_EQ(last(0, tp201::SUB_S_PLAYER_BET, tp201::CMD_S_AddScore).integer("wCurrentUser"), kNoChair);
    }
}

TEST_F(HandTest, AChairAllInWinsOnlyWhatItMatched) {
    // Chair 4 has only 30: the boot and 20 more. Turns 4, 2, 0.
    make(Rules::forCell(10, false));
    // The seats are filled by hand because deal gives every chair the same score, and here chair 4
    // must be short.
    std::array<TeenPattiHand::Seat, kChairs> seats{};
    seats[0] = {true, true, 1000};
    seats[2] = {true, true, 1000};
    seats[4] = {true, true, 30};
    std::array<Hand, kChairs> cards{};
    cards[0] = kPairKings;
    cards[2] = kHighCard;
    cards[4] = kTrailAces;
    hand->start(seats, 0, cards);
    ASSERT_EQ(hand->current(), 4);
    ASSERT_TRUE(hand->allIn(4).ok());
    EXPECT_EQ(hand->status(4), tp201::PLAYER_ALLIN);
    EXPECT_EQ(hand->score(4), 0);
    EXPECT_EQ(last(0, tp201::SUB_S_PLAYER_ALLIN, tp201::CMD_S_AddScore).real("lAddScoreCount"), 20.0);
    // Two players still bet: 2 and 0 put 40 and 40 more in each.
    ASSERT_EQ(hand->current(), 2);
    // Chair 2 now has 50 in the pot. Chair 0, seen after a blind 40, must pay 80 for the show and
    // so comes to 90.
    ASSERT_TRUE(hand->bet(2, 40).ok());
    ASSERT_TRUE(hand->look(0).ok());
    ASSERT_EQ(hand->current(), 0);
    ASSERT_TRUE(hand->show(0).ok()) << "two active players: a show; chair 0 pays 80";
    ASSERT_TRUE(hand->ended()) << "one active player and one all in: every hand is shown";
    // Chair 4 matched 30 of each: it wins 3 x 30; the rest (2's 20 more and 0's 60 more) goes to the best
    // of the others, chair 0.
    EXPECT_EQ(hand->result(4), 60);
    // Chair 0 takes the 20 and 60 that lie above chair 4's share, which is less than the 90 it
    // staked: it beats chair 2 and still loses 10. The three results, 60, -10 and -50, add up to
    // 0.
    EXPECT_EQ(hand->result(0), 80 - 90);
    EXPECT_EQ(hand->result(2), -50);
    EXPECT_EQ(sumOfResults(), 0);
}

TEST_F(HandTest, TheJokerTableDealsTheJokerFirstAndRanksItWild) {
    // The joker stands in for the missing card: as a third seven here, and in the next hand as the
    // queen of the same suit as the ace and king.
    const Hand jokerPair{tp211::JOKER_CARD, S(7), D(7)}; // a trail of sevens
    const Hand jokerRun{tp211::JOKER_CARD, H(A), H(K)};  // a pure A-K-Q
    // The refused deal leaves a hand that never started; the next deal replaces it, so the rest of
    // the test is not affected.
    EXPECT_THROW(deal({{0, kTrailAces}, {1, kPairKings}}, 0, 1000, Rules::forCell(10, true)),
                 std::invalid_argument)
        << "the Joker table's hands hold the joker";
    deal({{0, jokerPair}, {1, jokerRun}}, 0, 1000, Rules::forCell(10, true));
    ASSERT_TRUE(hand->look(1).ok());
    EXPECT_EQ(last(1, tp201::SUB_S_PLAYER_LOOK_CARD, tp201::CMD_S_LookCard).integer("cbCardType"),
              tp201::CT_SHUN_JIN);
    ASSERT_TRUE(hand->show(1).ok());
    EXPECT_GT(hand->result(0), 0) << "the wild trail beats the wild pure sequence";
    EXPECT_EQ(last(0, tp201::SUB_S_GAME_END, tp201::CMD_S_GameEnd).integer("cbCardType", 0),
              tp201::CT_BAO_ZI);
}

TEST_F(HandTest, ThePlaySceneShowsOwnCardsOnlyOnceSeenAndAPendingSideShow) {
    deal({{1, kTrailAces}, {2, kPairKings}, {4, kHighCard}}, 0);
    auto scene = [&](int chair) {
        const auto body = hand->playScene(chair, 15, 9);
        // The size must match exactly, as the client reads the scene as one fixed record.
        EXPECT_EQ(body.size(), tp201::SIZE_CMD_S_StatusPlay);
        auto p = native::CCmd_Data::fromBody(client::MDM_GF_FRAME, client::SUB_GF_GAME_SCENE, body);
        return *WireRecord::read(*p, tp201::CMD_S_StatusPlay);
    };
    EXPECT_EQ(scene(1).integer("cbHandCardData", 0), 0) << "blind: no cards";
    for (int c : {1, 2, 4}) {
        ASSERT_TRUE(hand->look(c).ok());
    }
    ASSERT_TRUE(hand->bet(4, 20).ok());
    ASSERT_TRUE(hand->bet(2, 20).ok());
    ASSERT_TRUE(hand->show(1).ok());
    const auto s = scene(1);
    EXPECT_EQ(s.integer("cbHandCardData", 0), kTrailAces[0]);
    EXPECT_EQ(s.integer("wCompareUser", 0), 1);
    EXPECT_EQ(s.integer("wCompareUser", 1), 2);
    // While the answer is due, the current chair is still the asker, 1, although the hand waits
    // for chair 2.
    EXPECT_EQ(s.integer("wCurrentUser"), 1);
    EXPECT_EQ(s.integer("nTimeLeave"), 9);
    EXPECT_EQ(s.real("lAllTableScore"), static_cast<double>(hand->pot()));
    EXPECT_EQ(s.integer("cbPlayStatus", 2), tp201::PLAYER_LOOK);
    // The boot of 10 and the bet of 20.
    EXPECT_EQ(s.real("lPlayerBetScore", 4), 30.0);
    EXPECT_EQ(scene(4).integer("cbHandCardData", 0), kHighCard[0]);
}

// Bots playing against each other finish every hand with legal moves, and the money only moves.
TEST_F(HandTest, BotsFinishHandsWithLegalMoves) {
    // Fixed seeds, here for the bots and below for each deck, make a failing hand come out the
    // same on every run.
    std::mt19937_64 rng(2024);
    for (int round = 0; round < 40; ++round) {
        const bool joker = round % 2 == 1;
        std::mt19937_64 dealer(static_cast<uint64_t>(round));
        const auto deck = shuffledDeck(dealer);
        std::vector<std::pair<int, Hand>> players;
        for (int c = 0; c < kChairs; ++c) {
            // Each chair takes its own slice of the deck, so no card is dealt twice: chair 2 gets
            // cards 6, 7 and 8, or on a joker table the joker with cards 4 and 5.
            players.push_back({c, joker ? Hand{tp211::JOKER_CARD, deck[2 * c], deck[2 * c + 1]}
                                        : Hand{deck[3 * c], deck[3 * c + 1], deck[3 * c + 2]}});
        }
        sent.clear();
        // The dealer moves round the table and the scores grow from 200 to 6050, so the bots play
        // both short and deep stacks.
        deal(players, round % kChairs, 200 + 150 * round, Rules::forCell(10, joker));
        int moves = 0;
        // The cap stops a hand in which the bots keep making legal moves without end; the check
        // after the loop then fails.
        while (!hand->ended() && moves++ < 500) {
            // This is not always the chair on turn: during a side show it is the player who owes
            // the answer.
            const int chair = hand->waitingFor();
            const BotMove m = decideBot(*hand, chair, rng);
            TeenPattiHand::Result r;
            switch (m.kind) {
            case BotMove::Kind::Look:
                r = hand->look(chair);
                break;
            case BotMove::Kind::Bet:
                r = hand->bet(chair, m.amount);
                break;
            case BotMove::Kind::Pack:
                r = hand->pack(chair);
                break;
            case BotMove::Kind::Show:
                r = hand->show(chair);
                break;
            case BotMove::Kind::AllIn:
                r = hand->allIn(chair);
                break;
            case BotMove::Kind::Answer:
                r = hand->answer(chair, m.agree);
                break;
            case BotMove::Kind::None:
                FAIL() << "a bot the hand waits for has no move";
            }
            ASSERT_TRUE(r.ok()) << "hand " << round << ": " << r.reason;
        }
        ASSERT_TRUE(hand->ended()) << "hand " << round;
        EXPECT_EQ(sumOfResults(), 0) << "hand " << round;
        for (int c = 0; c < kChairs; ++c) {
            // No chair may go into debt, whatever mix of bets, shows and all-ins the bots chose.
            EXPECT_GE(hand->score(c), 0);
        }
    }
}

} // namespace

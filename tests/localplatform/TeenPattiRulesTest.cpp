/*
 * Table-driven tests for ranking three-card hands, for wild jokers, and for decks and deals. Hands
 * are built from one-byte cards by the suit helpers and turned into a rank by rankHand or
 * rankWildHand. That rank is then judged by its type or by compareRanks, which is expected to give
 * 1, 0 or -1. The wild tests build on the plain ones: a joker hand is held equal to an ordinary
 * hand, so the order of ordinary hands has to be right first. The tests share no state and can run
 * in any order.
 */
#include "localplatform/game/Cards.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace {

using namespace localplatform::teenpatti;

// Card bytes: suit nibble (0 diamonds, 1 clubs, 2 hearts, 3 spades), value nibble (1 ace .. 13 king).
constexpr Card D(int v) {
    // The value lands in the low nibble without a range check, so D(K) is 0x0D but D(14) would be
    // 0x0E, a byte the deal test below uses as a bad card.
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
// The ace has the lowest byte value yet ranks above the king in trails, colours, pairs and high
// cards, so card bytes cannot be compared directly to order hands.
constexpr int A = 1, J = 11, Q = 12, K = 13;

// The name is only streamed into the failure message, to tell which row of the table failed.
struct TypeCase {
    const char* name;
    Hand hand;
    HandType type;
};

TEST(TeenPattiRules, HandTypes) {
    // The ace may close a run at either end but not sit in its middle, hence the K-A-2 row.
    // Several rows are unsorted on purpose, because the type must not depend on the order in which
    // cards are held.
    const TypeCase cases[] = {
        {"A-K-Q mixed", {S(A), D(K), H(Q)}, HandType::Sequence},
        {"A-K-Q of hearts", {H(A), H(K), H(Q)}, HandType::PureSequence},
        {"A-2-3 mixed", {S(A), D(2), H(3)}, HandType::Sequence},
        {"A-2-3 of one suit", {C(3), C(A), C(2)}, HandType::PureSequence},
        {"K-A-2 is no sequence", {S(K), D(A), H(2)}, HandType::HighCard},
        {"2-3-5 mixed is a high card", {S(2), D(3), H(5)}, HandType::HighCard},
        {"2-3-5 of one suit is a colour", {S(2), S(3), S(5)}, HandType::Colour},
        {"pair of aces", {S(A), D(A), H(9)}, HandType::Pair},
        {"pair below the kicker", {S(4), D(4), H(K)}, HandType::Pair},
        {"three aces", {S(A), D(A), H(A)}, HandType::Trail},
        {"three twos", {S(2), C(2), H(2)}, HandType::Trail},
        {"J-Q-K in any order", {D(Q), C(K), H(J)}, HandType::Sequence},
        {"4-2-3", {D(4), C(2), D(3)}, HandType::Sequence},
        {"colour", {D(9), D(2), D(K)}, HandType::Colour},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rankHand(c.hand).type, c.type) << c.name;
    }
}

// Each hand beats the next one: the ordering of the types and the ties broken inside each type.
TEST(TeenPattiRules, RankingFromTheBestHandDown) {
    // Only neighbours are compared, so a new hand must be inserted at its exact place. A-2-3
    // stands second among the sequences, above K-Q-J, although a 3 is its highest card apart from
    // the ace. Pairs are ordered by the pair first and by the kicker after it: aces with a queen
    // beat kings with an ace.
    const std::pair<const char*, Hand> ladder[] = {
        {"three aces", {S(A), D(A), H(A)}},
        {"three kings", {S(K), D(K), H(K)}},
        {"three twos", {S(2), D(2), H(2)}},
        {"pure A-K-Q", {S(A), S(K), S(Q)}},
        {"pure A-2-3", {D(A), D(2), D(3)}},
        {"pure K-Q-J", {H(K), H(Q), H(J)}},
        {"pure 4-3-2", {C(4), C(3), C(2)}},
        {"A-K-Q", {S(A), D(K), H(Q)}},
        {"A-2-3", {S(A), D(2), H(3)}},
        {"K-Q-J", {S(K), D(Q), H(J)}},
        {"4-3-2", {S(4), D(3), H(2)}},
        {"colour A-K-J", {C(A), C(K), C(J)}},
        {"colour A-K-10", {D(A), D(K), D(10)}},
        {"colour A-Q-J", {H(A), H(Q), H(J)}},
        {"colour 5-3-2", {S(5), S(3), S(2)}},
        {"pair of aces, king", {S(A), D(A), H(K)}},
        {"pair of aces, queen", {C(A), H(A), D(Q)}},
        {"pair of kings, ace", {S(K), D(K), H(A)}},
        {"pair of twos, ace", {S(2), D(2), H(A)}},
        {"A-K-J", {S(A), D(K), H(J)}},
        {"A-K-10", {S(A), D(K), C(10)}},
        {"A-Q-J", {S(A), D(Q), H(J)}},
        {"K-Q-10", {S(K), D(Q), H(10)}},
        {"5-4-2", {S(5), D(4), H(2)}},
        {"5-3-2", {S(5), D(3), H(2)}},
    };
    // The bound i + 1 keeps the last step on the final two rows, so ladder[i + 1] stays inside the
    // array.
    for (size_t i = 0; i + 1 < std::size(ladder); ++i) {
        EXPECT_EQ(compareRanks(rankHand(ladder[i].second), rankHand(ladder[i + 1].second)), 1)
            << ladder[i].first << " over " << ladder[i + 1].first;
        // The swapped comparison must give exactly -1, which catches a compareRanks that answers 1
        // whichever side is stronger.
        EXPECT_EQ(compareRanks(rankHand(ladder[i + 1].second), rankHand(ladder[i].second)), -1)
            << ladder[i + 1].first << " under " << ladder[i].first;
    }
}

TEST(TeenPattiRules, SuitsNeverBreakATie) {
    // Both hands of a row hold the same three values in other suits, so a result other than 0
    // means that a suit or the order of the cards leaked into the rank.
    const std::pair<Hand, Hand> ties[] = {
        {{S(A), D(K), H(Q)}, {C(A), H(K), S(Q)}}, // sequences
        {{S(9), S(7), S(2)}, {D(9), D(7), D(2)}}, // colours
        {{S(8), D(8), H(3)}, {C(8), H(8), S(3)}}, // pairs with the same kicker
        {{S(K), D(9), H(4)}, {C(K), H(9), D(4)}}, // high cards
        {{S(A), D(2), H(3)}, {C(3), H(2), D(A)}}, // A-2-3 in any order
    };
    for (const auto& [a, b] : ties) {
        EXPECT_EQ(compareRanks(rankHand(a), rankHand(b)), 0);
    }
}

TEST(TeenPattiRules, AJokerIsWildAndTakesTheBestCard) {
    struct Case {
        const char* name;
        Hand hand;
        HandType type;
        Hand sameAs; // an ordinary hand of the same rank
    };
    // Where several cards would fit, the row pins the best one. Beside 2-3 of diamonds both the
    // ace and the 4 make a pure sequence, and the ace wins because A-2-3 ranks above 4-3-2. With a
    // mixed 2 and 9, a pair of nines with a 2 beats a pair of twos with a 9.
    const Case cases[] = {
        {"joker with a pair makes a trail", {S(7), D(7), kBigJoker}, HandType::Trail, {S(7), D(7), H(7)}},
        {"joker with A-K of a suit makes pure A-K-Q",
         {H(A), H(K), kBigJoker},
         HandType::PureSequence,
         {H(A), H(K), H(Q)}},
        {"joker with 2-3 of a suit makes pure A-2-3 before 4-3-2",
         {D(2), D(3), kBigJoker},
         HandType::PureSequence,
         {D(A), D(2), D(3)}},
        {"joker with 9-J of a suit makes pure J-10-9",
         {C(9), C(J), kBigJoker},
         HandType::PureSequence,
         {C(J), C(10), C(9)}},
        {"joker with mixed 5-7 makes 7-6-5", {S(5), D(7), kBigJoker}, HandType::Sequence, {S(7), D(6), H(5)}},
        {"joker with mixed A-2 makes A-2-3", {S(A), D(2), kBigJoker}, HandType::Sequence, {S(A), D(2), H(3)}},
        {"joker with far apart cards of a suit makes a colour",
         {S(2), S(9), kBigJoker},
         HandType::Colour,
         {S(A), S(9), S(2)}},
        {"joker with far apart mixed cards pairs the higher",
         {S(2), D(9), kBigJoker},
         HandType::Pair,
         {S(9), D(9), H(2)}},
        {"the small joker is wild too", {S(Q), D(Q), kSmallJoker}, HandType::Trail, {S(Q), D(Q), H(Q)}},
        {"the joker stands anywhere in a hand", {kBigJoker, S(7), D(7)}, HandType::Trail, {S(7), D(7), H(7)}},
    };
    for (const auto& c : cases) {
        const HandRank r = rankWildHand(c.hand);
        EXPECT_EQ(r.type, c.type) << c.name;
        // The type alone would miss a joker that took a weaker card, such as the 4 beside 2-3; the
        // comparison with sameAs also checks the values inside the type.
        EXPECT_EQ(compareRanks(r, rankHand(c.sameAs)), 0) << c.name;
    }
    // Without a joker a wild ranking is the plain one.
    const Hand plain{S(4), D(9), H(K)};
    // This compares the ranks with their own equality rather than with compareRanks, so the two
    // functions must return equal HandRank objects.
    EXPECT_EQ(rankWildHand(plain), rankHand(plain));
}

// A joker stands for a card the hand does not hold: beside an ace of a suit it cannot be that ace again,
// so an ace with a far lower card of its suit makes the colour A-K-x, not an impossible A-A-x.
TEST(TeenPattiRules, AJokerNeverStandsForACardTheHandHolds) {
    struct Case {
        const char* name;
        Hand joker;
        Hand sameAs; // the ordinary hand the joker hand ranks as
    };
    // The two cards of each row share a suit and are too far apart for a run, so a colour is the
    // best result. The joker then takes the highest value not yet held: the king beside an ace,
    // the ace beside a king.
    const Case cases[] = {
        {"ace and nine of spades", {S(A), S(9), kBigJoker}, {S(A), S(K), S(9)}},
        {"ace and four of diamonds", {D(4), D(A), kBigJoker}, {D(A), D(K), D(4)}},
        {"ace and jack of clubs", {C(A), C(J), kBigJoker}, {C(A), C(K), C(J)}},
        {"ace and five of hearts, small joker", {H(A), H(5), kSmallJoker}, {H(A), H(K), H(5)}},
        {"king and nine of hearts take the ace", {H(K), H(9), kBigJoker}, {H(A), H(K), H(9)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareRanks(rankWildHand(c.joker), rankHand(c.sameAs)), 0) << c.name;
    }
    // So the joker with A-9 of spades loses to the joker with K-10 of hearts (A-K-10 of hearts), and ties
    // the plain A-K-9 of spades' rank.
    struct Duel {
        Hand weaker, stronger;
    };
    // The first two duels are settled by the lowest card, since the jokers fill both hands up to
    // A-K: 9 loses to 10, and 4 loses to 5. The third is settled by type, A-K-J against a pure
    // run.
    const Duel duels[] = {
        {{S(A), S(9), kBigJoker}, {H(K), H(10), kBigJoker}},
        {{D(A), D(4), kBigJoker}, {C(K), C(5), kBigJoker}},
        {{C(A), C(J), kBigJoker}, {D(A), D(Q), kBigJoker}}, // A-K-Q of diamonds, a pure sequence
    };
    for (const auto& d : duels) {
        EXPECT_EQ(compareRanks(rankWildHand(d.weaker), rankWildHand(d.stronger)), -1);
    }
}

TEST(TeenPattiRules, DealsAndDecks) {
    const auto deck = orderedDeck();
    // The set drops duplicates, so a size of 52 shows that no card is repeated or left out; the
    // loop then shows that no joker is among them.
    EXPECT_EQ(std::set<Card>(deck.begin(), deck.end()).size(), 52u);
    for (Card c : deck) {
        EXPECT_TRUE(isOrdinary(c)) << int(c);
    }
    // Equal seeds need separate generators, so that the second shuffle starts from the same state
    // as the first.
    std::mt19937_64 a(7);
    std::mt19937_64 b(7);
    std::mt19937_64 other(8);
    const auto shuffled = shuffledDeck(a);
    EXPECT_EQ(shuffled, shuffledDeck(b)) << "the same seed deals the same deck";
    EXPECT_NE(shuffled, shuffledDeck(other));
    EXPECT_EQ(std::set<Card>(shuffled.begin(), shuffled.end()).size(), 52u);

    const Hand h1{S(A), D(K), H(Q)};
    const Hand h2{S(2), D(3), H(4)};
    const std::vector<Hand> good{h1, h2};
    EXPECT_TRUE(isValidDeal(good, false));
    // Each of these hands is fine by itself; the deal fails because the ace of spades is in both,
    // so duplicates are looked for across hands.
    const std::vector<Hand> twice{h1, {S(A), D(2), H(3)}};
    EXPECT_FALSE(isValidDeal(twice, false)) << "the ace of spades twice";
    // 0x0E is suit 0 with value 14, one past the king.
    const std::vector<Hand> badByte{{0x0E, D(2), H(3)}};
    EXPECT_FALSE(isValidDeal(badByte, false));
    // Byte 0 has value nibble 0, one below the ace, so a zeroed card does not pass as a diamond.
    const std::vector<Hand> noCard{{0, D(2), H(3)}};
    EXPECT_FALSE(isValidDeal(noCard, false));
    // The same joker byte appears in both hands and is still valid here, so the ban on duplicates
    // covers ordinary cards only.
    const std::vector<Hand> jokers{{S(A), D(K), kBigJoker}, {S(2), D(3), kBigJoker}};
    EXPECT_TRUE(isValidDeal(jokers, true)) << "every hand of the Joker table holds the joker last";
    EXPECT_FALSE(isValidDeal(jokers, false));
    EXPECT_FALSE(isValidDeal(good, true)) << "the Joker table's hands end with the joker";
    // Ranking accepts a joker in any place, but a deal accepts it only as the third card.
    for (const Hand& elsewhere : {Hand{kBigJoker, S(A), D(K)}, Hand{S(A), kBigJoker, D(K)}}) {
        EXPECT_FALSE(isValidDeal(std::vector<Hand>{elsewhere}, true));
    }
    // Plain ranking throws on a joker instead of giving it a rank, so hands that may hold one have
    // to go through rankWildHand.
    EXPECT_THROW(rankHand({kBigJoker, S(2), D(3)}), std::invalid_argument);
}

} // namespace

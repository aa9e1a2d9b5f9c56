// The table's card rules: the order a hand is laid out in, the hand types, and agreement with the game
// server's ranking over every three-card hand of the deck.

#include "download/201/models/GameLogic.h"

#include "localplatform/game/Cards.h"

#include <gtest/gtest.h>

namespace {

namespace GameLogic = game201::GameLogic;
using GameLogic::CardList;

// The four helpers build a card byte with the suit in the high four bits and the value in the low
// four: D(10) is 0x0A and S(A) is 0x31. The value is ORed in without a mask, so it has to stay
// below 16; D(16) would come out as 0x10, a club.
constexpr uint8_t D(int v) {
    return static_cast<uint8_t>(0x00 | v);
}
constexpr uint8_t C(int v) {
    return static_cast<uint8_t>(0x10 | v);
}
constexpr uint8_t H(int v) {
    return static_cast<uint8_t>(0x20 | v);
}
constexpr uint8_t S(int v) {
    return static_cast<uint8_t>(0x30 | v);
}
constexpr int A = 1, J = 11, Q = 12, K = 13;

TEST(GameLogic, CardBytesSplitIntoValueSuitAndLogicValue) {
    struct Case {
        int card, value, colour, logic;
    };
    // An ace is stored as 1 but counts 14, while the two jokers carry colour 4 and count what
    // their low bits say. S(A) and 0x4E therefore share the logic value 14, a tie that sorting has
    // to break by colour.
    const Case cases[] = {
        {S(A), 1, 3, 14}, {H(K), 13, 2, 13}, {D(2), 2, 0, 2}, {C(10), 10, 1, 10}, {0x4E, 14, 4, 14}, {0x4F, 15, 4, 15},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameLogic::getCardValue(c.card), c.value) << c.card;
        EXPECT_EQ(GameLogic::getCardColor(c.card), c.colour) << c.card;
        EXPECT_EQ(GameLogic::getCardLogicValue(c.card), c.logic) << c.card;
    }
    // The built-in % would give -1 here, because it takes the sign of the dividend.
    EXPECT_EQ(GameLogic::mod(-1, 16), 15) << "the remainder takes the divisor's sign";
}

TEST(GameLogic, SortingLaysTheHighestFirstAndLeavesTheInputAlone) {
    struct Case {
        const char* what;
        CardList in;
        CardList out;
    };
    // Order is by logic value downwards, then by colour downwards. In {D(K), S(A), H(K)} the ace
    // leads with 14, and of the two 13s the heart (2) goes before the diamond (0).
    const Case cases[] = {
        {"a small joker before an ace of equal logic value", {S(A), 0x4E}, {0x4E, S(A)}},
        {"kings by suit behind the ace", {D(K), S(A), H(K)}, {S(A), H(K), D(K)}},
        {"a missing card last", {0, H(A), D(5)}, {H(A), D(5), 0}},
        {"spades, hearts, clubs, diamonds of one value", {C(7), D(7), S(7), H(7)}, {S(7), H(7), C(7), D(7)}},
    };
    for (const auto& c : cases) {
        const CardList copy = c.in;
        EXPECT_EQ(GameLogic::sortCard(c.in), c.out) << c.what;
        EXPECT_EQ(c.in, copy) << c.what;
    }
}

TEST(GameLogic, HandTypes) {
    struct Case {
        const char* what;
        CardList hand;
        // Empty for a hand that does not hold exactly three cards.
        std::optional<int> type;
    };
    // The ace closes a sequence at either end but never sits in its middle, and 2-3-5 is special
    // only in mixed suits. Several hands are given unsorted, such as Q-A-K, so the type must not
    // depend on the order of the cards.
    const Case cases[] = {
        {"A-K-Q mixed", {S(A), D(K), H(Q)}, GameLogic::CT_SHUN_ZI},
        {"A-K-Q of hearts", {H(Q), H(A), H(K)}, GameLogic::CT_SHUN_JIN},
        {"A-2-3 mixed", {S(A), D(2), H(3)}, GameLogic::CT_SHUN_ZI},
        {"A-2-3 of one suit", {C(3), C(A), C(2)}, GameLogic::CT_SHUN_JIN},
        {"K-A-2 mixed is no sequence", {S(K), D(A), H(2)}, GameLogic::CT_SINGLE},
        {"2-3-5 mixed", {S(2), D(3), H(5)}, GameLogic::CT_SPECIAL},
        {"2-3-5 of one suit is a colour", {S(2), S(3), S(5)}, GameLogic::CT_JIN_HUA},
        {"a pair of aces", {S(A), D(A), H(9)}, GameLogic::CT_DOUBLE},
        {"three aces", {S(A), D(A), H(A)}, GameLogic::CT_BAO_ZI},
        {"J-10-9 mixed", {D(9), C(J), H(10)}, GameLogic::CT_SHUN_ZI},
        {"a colour", {D(9), D(2), D(K)}, GameLogic::CT_JIN_HUA},
        {"two cards", {S(A), D(A)}, std::nullopt},
        {"four cards", {S(A), D(A), H(A), C(A)}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameLogic::getCardType(c.hand), c.type) << c.what;
    }
}

// The table shows the types the server sends; both must name every hand alike.
TEST(GameLogic, EveryHandOfTheDeckHasTheServersType) {
    // With a < b < c each set of three is met once, which gives 52 * 51 * 50 / 6 = 22100 hands.
    const auto deck = localplatform::teenpatti::orderedDeck();
    int hands = 0;
    for (size_t a = 0; a < deck.size(); ++a) {
        for (size_t b = a + 1; b < deck.size(); ++b) {
            for (size_t c = b + 1; c < deck.size(); ++c) {
                const localplatform::teenpatti::Hand hand{deck[a], deck[b], deck[c]};
                // The enumerator is compared as a number, so the two sides must agree on the
                // values of the types and not just on the grouping. An empty client result fails
                // as well.
                const int server = static_cast<int>(localplatform::teenpatti::rankHand(hand).type);
                const auto client = GameLogic::getCardType({deck[a], deck[b], deck[c]});
                ASSERT_EQ(client, server) << int(deck[a]) << " " << int(deck[b]) << " " << int(deck[c]);
                ++hands;
            }
        }
    }
    // Without this count a short or empty deck would pass with few or no comparisons made.
    EXPECT_EQ(hands, 22100);
}

} // namespace

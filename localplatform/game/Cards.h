#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

// Teen Patti cards and hands. A card byte holds the suit in the high nibble (0 diamonds, 1 clubs,
// 2 hearts, 3 spades, 4 jokers) and the value in the low nibble (1 ace, 2-10, 11 jack, 12 queen, 13 king;
// 14 small joker, 15 big joker); 0 is no card.
namespace localplatform::teenpatti {

using Card = uint8_t;
using Hand = std::array<Card, 3>;

inline constexpr Card kNoCard = 0;
inline constexpr Card kSmallJoker = 0x4E;
inline constexpr Card kBigJoker = 0x4F;

constexpr int cardValue(Card c) {
    return c & 0x0F;
}
constexpr int cardSuit(Card c) {
    return c >> 4;
}
// The value for ranking: the ace counts 14, above the king.
constexpr int logicValue(Card c) {
    return cardValue(c) == 1 ? 14 : cardValue(c);
}
constexpr bool isJoker(Card c) {
    return c == kSmallJoker || c == kBigJoker;
}
// One of the 52 ordinary cards.
constexpr bool isOrdinary(Card c) {
    return cardSuit(c) <= 3 && cardValue(c) >= 1 && cardValue(c) <= 13;
}
constexpr bool isCard(Card c) {
    return isOrdinary(c) || isJoker(c);
}

// Hand types, in rising order; their numbers are the protocol's (CT_SINGLE .. CT_BAO_ZI).
enum class HandType : uint8_t {
    HighCard = 1,
    Pair = 2,
    Colour = 3,
    Sequence = 4,
    PureSequence = 5,
    Trail = 6,
};

// A hand's strength: its type, then keys compared in order (higher wins). Two hands with the same rank
// tie: suits never break a tie.
struct HandRank {
    HandType type = HandType::HighCard;
    std::array<int, 3> keys{};

    friend auto operator<=>(const HandRank&, const HandRank&) = default;
};

// The rank of three ordinary cards:
// - trail (three of a value): by the value, aces highest;
// - pure sequence and sequence (three consecutive values; A-K-Q and A-2-3 count, K-A-2 does not): A-K-Q
//   highest, then A-2-3, then K-Q-J down to 4-3-2;
// - colour (one suit) and high card: by the values, highest first;
// - pair: by the pair's value, then the third card.
// 2-3-5 of mixed suits is a high card (the lowest). Jokers are not allowed here.
HandRank rankHand(const Hand& hand);

// The rank of a hand whose jokers are wild: each joker stands for whichever card makes the best hand
// among the ordinary cards the hand does not hold. A hand without jokers ranks as rankHand.
HandRank rankWildHand(const Hand& hand);

// -1, 0 or 1 as a is weaker than, ties with or beats b.
int compareRanks(const HandRank& a, const HandRank& b);

// The 52 ordinary cards in a fixed order, and shuffled with the generator (Fisher-Yates).
std::vector<Card> orderedDeck();
std::vector<Card> shuffledDeck(std::mt19937_64& rng);

// Whether a list of hands can come from one deal: every card byte valid, no ordinary card twice, and a
// joker only where `jokers` allows it (as the last card of every hand when true, nowhere otherwise).
bool isValidDeal(std::span<const Hand> hands, bool jokers);

} // namespace localplatform::teenpatti

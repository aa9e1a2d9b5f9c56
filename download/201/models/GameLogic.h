#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The card rules of the Teen Patti table: a card byte's value and suit, the order in which the table
// lays a hand out, and the hand types whose numbers the game server also uses in its messages. The
// server decides hands and winners; the table uses these rules to sort the cards it shows and to split a
// card byte into the face a card sprite draws. The Joker table (kind 211) uses the same rules.
//
// A card byte holds the suit in its high nibble (0 diamonds, 1 clubs, 2 hearts, 3 spades, 4 jokers) and
// the value in its low nibble (1 ace, 2-10, 11 jack, 12 queen, 13 king; 14 small joker, 15 big joker);
// 0 is a card not shown.
namespace game201::GameLogic {

using CardList = std::vector<uint8_t>;

inline constexpr int CT_ERROR = 0;
inline constexpr int CT_SINGLE = 1;   // high card
inline constexpr int CT_DOUBLE = 2;   // pair
inline constexpr int CT_JIN_HUA = 3;  // colour: three cards of one suit
inline constexpr int CT_SHUN_ZI = 4;  // sequence
inline constexpr int CT_SHUN_JIN = 5; // pure sequence: a sequence of one suit
inline constexpr int CT_BAO_ZI = 6;   // trail: three cards of one value
inline constexpr int CT_SPECIAL = 1;  // 2-3-5 of mixed suits: the same number as a high card

inline constexpr int MASK_VALUE = 15;  // the value nibble
inline constexpr int MASK_COLOR = 240; // the suit nibble

// Card counts of the deck; nothing reads them.
inline constexpr int MAX_CARDCOUNT = 20;
inline constexpr int FULL_COUNT = 54;
inline constexpr int NORMAL_COUNT = 17;

// a - floor(a / b) * b: the remainder with the sign of b.
double mod(double a, double b);

// The value nibble: 1 (ace) to 13 (king), 14 and 15 the jokers.
int getCardValue(int card);
// The suit nibble: 0 diamonds to 3 spades, 4 jokers.
int getCardColor(int card);
// The value for ordering: the ace counts 14, above the king; the jokers stay 14 and 15.
int getCardLogicValue(int card);
// The same as getCardLogicValue; nothing calls it.
int getCompareCardValue(int card);

// A copy of the list.
CardList copyTab(const CardList& cards);

// A new list ordered by logic value, highest first, and cards of equal logic value by card byte, highest
// first (so spades before hearts, clubs and diamonds, a small joker before an ace, and 0 last). The input
// is left as it is.
CardList sortCard(const CardList& cards);

// The hand type (CT_SINGLE to CT_BAO_ZI) of exactly three cards; nothing for any other count. Nothing in
// the table calls it: the types it shows come from the server.
std::optional<int> getCardType(const CardList& cards);

} // namespace game201::GameLogic

#include "download/201/models/GameLogic.h"

#include "base/external/ExternalFun.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace game201::GameLogic {

double mod(double a, double b) {
    return base::mod(a, b);
}

int getCardValue(int card) {
    return static_cast<int>(mod(card, 16));
}

int getCardColor(int card) {
    return static_cast<int>(std::floor(card / 16.0));
}

int getCardLogicValue(int card) {
    const int value = getCardValue(card);
    return value == 1 ? 14 : value;
}

int getCompareCardValue(int card) {
    return getCardLogicValue(card);
}

CardList copyTab(const CardList& cards) {
    return cards;
}

CardList sortCard(const CardList& cards) {
    CardList sorted = cards;
    // Two passes of a stable exchange sort: neighbours change places only when the left one is strictly
    // smaller, first by card byte, then by logic value, so equal logic values keep the byte order.
    auto pass = [&sorted](auto key) {
        for (size_t end = sorted.size(); end > 1; --end) {
            for (size_t i = 0; i + 1 < end; ++i) {
                if (key(sorted[i]) < key(sorted[i + 1])) {
                    std::swap(sorted[i], sorted[i + 1]);
                }
            }
        }
    };
    pass([](uint8_t card) { return static_cast<int>(card); });
    pass([](uint8_t card) { return getCardLogicValue(card); });
    return sorted;
}

std::optional<int> getCardType(const CardList& cards) {
    if (cards.size() != 3) {
        return std::nullopt;
    }
    const CardList hand = sortCard(cards);
    const int first = getCardLogicValue(hand[0]);
    const int colour = getCardColor(hand[0]);
    const bool oneSuit = getCardColor(hand[1]) == colour && getCardColor(hand[2]) == colour;
    // The value of card i with i added to its byte equals the first card's: three falling values, or
    // A-K-Q with the ace counted first.
    bool sequence = true;
    for (int i = 0; i < 3; ++i) {
        if (getCardLogicValue(hand[static_cast<size_t>(i)] + i) != first) {
            sequence = false;
        }
    }
    if (!sequence) {
        bool has1 = false;
        bool has2 = false;
        bool has3 = false;
        for (uint8_t card : hand) {
            has1 = has1 || getCardValue(card) == 1;
            has2 = has2 || getCardValue(card) == 2;
            has3 = has3 || getCardValue(card) == 3;
        }
        sequence = has1 && has2 && has3;
    }
    if (oneSuit && sequence) {
        return CT_SHUN_JIN;
    }
    if (sequence) {
        return CT_SHUN_ZI;
    }
    if (oneSuit) {
        return CT_JIN_HUA;
    }
    const int a = getCardLogicValue(hand[0]);
    const int b = getCardLogicValue(hand[1]);
    const int c = getCardLogicValue(hand[2]);
    if (a == b || b == c || a == c) {
        return a == first && b == first && c == first ? CT_BAO_ZI : CT_DOUBLE;
    }
    bool has2 = false;
    bool has3 = false;
    bool has5 = false;
    for (uint8_t card : hand) {
        has2 = has2 || getCardValue(card) == 2;
        has3 = has3 || getCardValue(card) == 3;
        has5 = has5 || getCardValue(card) == 5;
    }
    if (has2 && has3 && has5) {
        return CT_SPECIAL;
    }
    return CT_SINGLE;
}

} // namespace game201::GameLogic

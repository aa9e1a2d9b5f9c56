/*
 * Ranks three-card hands and builds, shuffles and checks decks. A rank is a type followed by keys,
 * so comparing two ranks settles the type first and then the keys in order. Hands with jokers are
 * ranked by trying ordinary cards in their place and sending each full hand through rankHand.
 */
#include "localplatform/game/Cards.h"

#include "download/211/header/CMD_Game.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace localplatform::teenpatti {

HandRank rankHand(const Hand& hand) {
    for (Card c : hand) {
        if (!isOrdinary(c)) {
            throw std::invalid_argument("rankHand takes three ordinary cards");
        }
    }
    std::array<int, 3> v{logicValue(hand[0]), logicValue(hand[1]), logicValue(hand[2])};
    std::sort(v.begin(), v.end(), std::greater<>());
    const bool colour = cardSuit(hand[0]) == cardSuit(hand[1]) && cardSuit(hand[1]) == cardSuit(hand[2]);

    if (v[0] == v[1] && v[1] == v[2]) {
        return {HandType::Trail, {v[0], 0, 0}};
    }
    // Sequences rank by a single key: twice the top card, A-2-3 just below A-K-Q.
    int run = 0;
    // The keys keep sequences in order: A-K-Q gives 28, A-2-3 gives 27, K-Q-J gives 26, and 4-3-2
    // gives 8.
    if (v[0] == v[1] + 1 && v[1] == v[2] + 1) {
        run = v[0] * 2;
    } else if (v[0] == 14 && v[1] == 3 && v[2] == 2) {
        run = 27;
    }
    if (run != 0) {
        return {colour ? HandType::PureSequence : HandType::Sequence, {run, 0, 0}};
    }
    if (colour) {
        return {HandType::Colour, v};
    }
    // After the sort a pair fills the first two or the last two places: 9-9-4 gives keys 9, 4 and
    // K-9-9 gives 9, 13.
    if (v[0] == v[1]) {
        return {HandType::Pair, {v[0], v[2], 0}};
    }
    if (v[1] == v[2]) {
        return {HandType::Pair, {v[1], v[0], 0}};
    }
    return {HandType::HighCard, v};
}

namespace {

// Replaces the first joker from index from on with each candidate and recurses for the next one;
// only hands without jokers reach rankHand. With one joker and two different ordinary cards, 50
// candidates are tried. The joker is put back so the caller's loop sees its hand unchanged.
void bestWild(Hand& hand, size_t from, HandRank& best, bool& found) {
    for (size_t i = from; i < hand.size(); ++i) {
        if (isJoker(hand[i])) {
            const Card joker = hand[i];
            for (Card c : orderedDeck()) {
                // A joker stands for a card the hand does not hold (nor an earlier joker stands for).
                if (std::find(hand.begin(), hand.end(), c) != hand.end()) {
                    continue;
                }
                hand[i] = c;
                bestWild(hand, i + 1, best, found);
            }
            hand[i] = joker;
            return;
        }
    }
    const HandRank r = rankHand(hand);
    if (!found || r > best) {
        best = r;
        found = true;
    }
}

} // namespace

HandRank rankWildHand(const Hand& hand) {
    Hand work = hand;
    HandRank best;
    bool found = false;
    bestWild(work, 0, best, found);
    return best;
}

int compareRanks(const HandRank& a, const HandRank& b) {
    if (a == b) {
        return 0;
    }
    return a > b ? 1 : -1;
}

std::vector<Card> orderedDeck() {
    std::vector<Card> deck;
    deck.reserve(52);
    for (int suit = 0; suit < 4; ++suit) {
        for (int value = 1; value <= 13; ++value) {
            deck.push_back(static_cast<Card>(suit << 4 | value));
        }
    }
    return deck;
}

std::vector<Card> shuffledDeck(std::mt19937_64& rng) {
    std::vector<Card> deck = orderedDeck();
    // Position i swaps with one of 0 to i, itself included, so a card can stay in place.
    for (size_t i = deck.size() - 1; i > 0; --i) {
        const size_t j = static_cast<size_t>(rng() % (i + 1));
        std::swap(deck[i], deck[j]);
    }
    return deck;
}

bool isValidDeal(std::span<const Hand> hands, bool jokers) {
    // Shared by all hands, so a card repeated in another hand is found too.
    std::set<Card> seen;
    for (const auto& hand : hands) {
        for (size_t i = 0; i < hand.size(); ++i) {
            const Card c = hand[i];
            if (isJoker(c)) {
                if (!jokers || i != tp211::JOKER_SLOT) {
                    return false;
                }
                continue;
            }
            if (!isOrdinary(c) || (jokers && i == tp211::JOKER_SLOT) || !seen.insert(c).second) {
                return false;
            }
        }
    }
    return true;
}

} // namespace localplatform::teenpatti

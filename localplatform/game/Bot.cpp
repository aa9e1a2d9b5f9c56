/*
 * Chooses a move for a bot's chair from the state of a hand, which it only reads. The checks run
 * in a fixed order and the first that applies gives the move: an owed answer, a look, too little
 * money, a blind bet, and then the choices that weigh the cards. Chances are drawn from the
 * caller's generator, so an equal hand and generator state give an equal move.
 */
#include "localplatform/game/Bot.h"

#include "download/201/header/CMD_Game.h"

namespace localplatform::teenpatti {
namespace {

// A share of 100: true with the given chance.
bool chance(std::mt19937_64& rng, int percent) {
    return static_cast<int>(rng() % 100) < percent;
}

// 0 weak high card, 1 good high card (ace or king high), 2 pair or colour, 3 sequence or better.
int strength(const TeenPattiHand& hand, int chair) {
    const HandRank r = hand.rank(chair);
    switch (r.type) {
    case HandType::HighCard:
        return r.keys[0] >= 13 ? 1 : 0;
    case HandType::Pair:
    case HandType::Colour:
        return 2;
    default:
        return 3;
    }
}

} // namespace

BotMove decideBot(const TeenPattiHand& hand, int chair, std::mt19937_64& rng) {
    using Kind = BotMove::Kind;
    if (hand.ended() || hand.waitingFor() != chair) {
        return {};
    }
    if (auto pending = hand.pendingSideShow()) {
        const int s = strength(hand, chair);
        return {Kind::Answer, 0, s >= 2 || (s == 1 && chance(rng, 40))};
    }
    const bool blind = hand.status(chair) == tp201::PLAYER_PLAY;
    if (blind && (hand.blindBets(chair) >= 2 ? chance(rng, 60) : chance(rng, 25))) {
        return {Kind::Look};
    }
    const auto [single, twice] = hand.stakeChoices(chair);
    const double score = hand.score(chair);
    // Tested before any bet, so the single stake used below is covered; twice the stake needs its
    // own test.
    if (score < single) {
        return score > 0 ? BotMove{Kind::AllIn} : BotMove{Kind::Pack};
    }
    if (blind) {
        return {Kind::Bet, static_cast<double>(single)};
    }
    const int s = strength(hand, chair);
    const int players = hand.activeCount();
    if (s == 0 && chance(rng, players >= 3 ? 55 : 40)) {
        return {Kind::Pack};
    }
    // In round 2 a pair asks for the show while a high card bets on; from round 3 any hand left
    // asks.
    if (players == 2 && (s >= 2 || hand.round() >= 3) && hand.round() >= 2) {
        return {Kind::Show};
    }
    if (players >= 3 && s >= 2 && hand.status(hand.previousPlayer(chair)) == tp201::PLAYER_LOOK &&
        chance(rng, 30)) {
        return {Kind::Show}; // a side show
    }
    if (s == 3 && twice <= score && chance(rng, 50)) {
        return {Kind::Bet, static_cast<double>(twice)};
    }
    return {Kind::Bet, static_cast<double>(single)};
}

} // namespace localplatform::teenpatti

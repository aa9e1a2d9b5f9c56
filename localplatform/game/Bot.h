#pragma once

#include "localplatform/game/TeenPattiHand.h"

#include <random>

namespace localplatform::teenpatti {

// What a bot does when the hand waits for it.
struct BotMove {
    enum class Kind { None, Look, Bet, Pack, Show, AllIn, Answer };
    Kind kind = Kind::None;
    double amount = 0;  // Bet
    bool agree = false; // Answer
};

// A simple legal strategy for the chair the hand waits for (its turn, or the answer to a side show asked
// of it): a blind bot plays blind for a while and then looks; a seen bot weighs its hand: it packs weak
// hands now and then, bets its stake (twice it with a strong hand), asks for a show or a side show with a
// fair hand, and goes all in when it cannot pay its stake. It never uses what it has not seen: a blind
// bot decides without its cards. Every move it gives is one the hand accepts. None when the hand does
// not wait for this chair.
BotMove decideBot(const TeenPattiHand& hand, int chair, std::mt19937_64& rng);

} // namespace localplatform::teenpatti

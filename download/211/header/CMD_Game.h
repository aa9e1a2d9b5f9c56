#pragma once

// The Joker table (kind 211, Vire Ravod Adaze): the Teen Patti protocol of download/201/header/CMD_Game.h
// unchanged (the same message ids, records, statuses and constants), under the kind 211. What differs is
// the deal: every hand holds the big joker, a wild card that stands for the best card the hand does not
// hold. It travels as JOKER_CARD in every card field, as the last card of a hand (a show's hands are laid
// out last card first, with the mask on it), and cbCardType carries the type of the best hand it makes.

#include "download/201/header/CMD_Game.h"

#include <cstdint>

namespace tp211 {

using namespace tp201;

inline constexpr uint16_t KIND_ID = 211;

// The big joker (suit 4, value 15) and its place in every hand of this table.
inline constexpr uint8_t JOKER_CARD = 0x4F;
inline constexpr int JOKER_SLOT = 2;

} // namespace tp211

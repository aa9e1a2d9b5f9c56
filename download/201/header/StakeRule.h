#pragma once

// The stake rule of a Teen Patti table, one rule for the table's client and for the game server. A bet's
// stake follows the last stake of the hand and the "previous player" of the chair to act: the next chair
// in the hand after it in rising chair order (blind, seen or all in), the chair itself when there is none.
//
// With L the last stake (0 before the first bet) and M the hand's minimum stake (its minimum in cell
// scores times the cell score):
//   - no bet yet: M;
//   - the previous player and the chair both seen, or both not seen: L;
//   - a blind chair after a seen one: half of L, at least M;
//   - a seen chair after a blind or all-in one: twice L, at most the chaal limit.
// The bet buttons offer this stake and twice it, each at most the chaal limit.
//
// Amount is the number type of the side: the client's doubles, or the server's whole hundredths.

namespace tp201 {

template <class Amount>
constexpr Amount stakeOfBet(Amount lastStake, Amount minimumStake, Amount chaalLimit, bool previousSeen,
                            bool seen) {
    if (lastStake == Amount{0}) {
        return minimumStake;
    }
    if (previousSeen == seen) {
        return lastStake;
    }
    if (previousSeen) {
        const Amount half = lastStake / Amount{2};
        return half > minimumStake ? half : minimumStake;
    }
    const Amount twice = lastStake * Amount{2};
    return twice < chaalLimit ? twice : chaalLimit;
}

} // namespace tp201

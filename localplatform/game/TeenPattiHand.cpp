/*
 * Runs one hand of Teen Patti as a state machine over per-chair arrays of status, cards and money.
 * A hand starts once; each command then checks the state, moves money through `pay`, passes the
 * turn through `advance` and sends the result through the sink. Messages go out after the turn has
 * moved, so they name the next chair to act, and before `finish`, so the end message comes last.
 * `finish` splits the pot into layers by stake and reports results. Amounts are kept in whole
 * hundredths, while the limits in `Rules` are whole scores and are multiplied by 100 where they
 * are compared.
 */
#include "localplatform/game/TeenPattiHand.h"

#include "download/201/header/CMD_Game.h"
#include "download/201/header/StakeRule.h"
#include "localplatform/game/WireRecord.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace localplatform::teenpatti {
namespace {

std::vector<int64_t> handValues(const Hand& hand) {
    return {hand[0], hand[1], hand[2]};
}

// Three zeros fill the card fields wherever the receiver must not see a hand or the chair has
// none.
std::vector<int64_t> noCards() {
    return {0, 0, 0};
}

std::vector<int64_t> chairPair(int a, int b) {
    return {a, b};
}

} // namespace

// Rounds instead of truncating, because a decimal amount is rarely exact in binary: 0.29 * 100
// comes out just below 29 and would be cut to 28. NaN and infinity count as 0, so a dealt chair
// with such a score fails the boot check in `start`.
int64_t TeenPattiHand::cents(double amount) {
    return std::isfinite(amount) ? std::llround(amount * 100.0) : 0;
}

Rules Rules::forCell(int64_t cell, bool wildJoker) {
    Rules r;
    // A cell below 1 is raised to 1, which keeps the boot and both limits above zero and keeps the
    // division by the cell in `bet` and `show` defined. A cell of 5 gives a chaal limit of 640 and
    // a pot limit of 5120.
    r.cell = std::max<int64_t>(cell, 1);
    r.chaalLimit = r.cell * 128;
    r.potLimit = r.cell * 1024;
    r.maxBlinds = 4;
    r.maxRound = 20;
    r.wildJoker = wildJoker;
    return r;
}

TeenPattiHand::TeenPattiHand(Rules rules, Sink sink)
    : rules_(rules)
    , sink_(std::move(sink)) {}

// All checks come before the first change of state, so a call that throws for bad seats, cards or
// dealer leaves the object untouched and `start` can be called again. Only chairs marked dealt
// count for the deal check; the cards passed for other chairs are ignored.
void TeenPattiHand::start(const std::array<Seat, kChairs>& seats, int dealer,
                          const std::array<Hand, kChairs>& cards) {
    if (started_) {
        throw std::logic_error("a hand starts once");
    }
    std::vector<Hand> dealtHands;
    for (int c = 0; c < kChairs; ++c) {
        if (seats[c].dealt) {
            if (!seats[c].seated || cents(seats[c].score) < rules_.cell * 100) {
                throw std::invalid_argument("a dealt chair must be seated and able to pay the boot");
            }
            dealtHands.push_back(cards[c]);
        }
    }
    if (dealtHands.size() < 2) {
        throw std::invalid_argument("a hand needs two dealt chairs");
    }
    if (!isValidDeal(dealtHands, rules_.wildJoker)) {
        throw std::invalid_argument("the cards are not a valid deal");
    }
    if (dealer < 0 || dealer >= kChairs) {
        throw std::invalid_argument("the dealer is not a chair");
    }
    started_ = true;
    seats_ = seats;
    dealer_ = dealer;
    for (int c = 0; c < kChairs; ++c) {
        status_[c] = seats[c].dealt ? tp201::PLAYER_PLAY : tp201::PLAYER_FREE;
        cards_[c] = seats[c].dealt ? cards[c] : Hand{};
        // Undealt chairs keep their score here too, since the start and end messages report it to
        // anyone seated there.
        start_[c] = cents(seats[c].score);
        score_[c] = start_[c];
        if (seats[c].dealt) {
            // Ranks are worked out once, here, and every later comparison reads the stored value.
            // The wild-joker rule therefore matters only at this point.
            ranks_[c] = rules_.wildJoker ? rankWildHand(cards_[c]) : rankHand(cards_[c]);
        }
    }
    // The boot goes into the pot and the chairs' stakes but leaves `lastStake_` at 0, which is why
    // the first bettor's base stake is one cell.
    for (int c = 0; c < kChairs; ++c) {
        if (seats[c].dealt) {
            pay(c, rules_.cell * 100);
        }
    }
    // The search starts one below the dealer, so a dealt dealer acts last in the first round. The
    // dealer need not be dealt in.
    current_ = nextActive(dealer_);
    ++serial_;

    std::vector<int64_t> statuses;
    std::vector<double> rest;
    for (int c = 0; c < kChairs; ++c) {
        statuses.push_back(status_[c]);
        rest.push_back(seats[c].dealt ? money(start_[c]) : 0.0);
    }
    toAll(tp201::SUB_S_GAME_START, [&](int chair) {
        WireRecord r;
        r.setArray("cbPlayStatus", statuses)
            .setArray("lPlayerRestScore", rest)
            .set("wCurrentUser", current_)
            .set("wBankerUser", dealer_)
            .set("lMinScore", 1.0)
            .set("lUserMaxScore", money(start_[chair]));
        return r.body(tp201::CMD_S_GameStart);
    });
    // Has an effect here only when `maxBlinds` is 0 or less, since no chair has made a blind bet
    // yet.
    autoLook();
}

// --- Queries ---------------------------------------------------------------------------------------------

std::optional<std::pair<int, int>> TeenPattiHand::pendingSideShow() const {
    // `asker_` and `answerer_` are set and cleared together, so testing one of them is enough.
    if (asker_ == kNoChair) {
        return std::nullopt;
    }
    return std::make_pair(asker_, answerer_);
}

int TeenPattiHand::waitingFor() const {
    if (ended_ || !started_) {
        return kNoChair;
    }
    // While a side show is pending `current_` still names the asker, so the answering chair has to
    // be picked explicitly.
    return asker_ != kNoChair ? answerer_ : current_;
}

bool TeenPattiHand::active(int chair) const {
    return status_[chair] == tp201::PLAYER_PLAY || status_[chair] == tp201::PLAYER_LOOK;
}

// An all-in chair can still win but no longer acts: use `inHand` for claims on the pot and
// `active` for turns.
bool TeenPattiHand::inHand(int chair) const {
    return active(chair) || status_[chair] == tp201::PLAYER_ALLIN;
}

int TeenPattiHand::activeCount() const {
    int n = 0;
    for (int c = 0; c < kChairs; ++c) {
        n += active(c) ? 1 : 0;
    }
    return n;
}

HandRank TeenPattiHand::rank(int chair) const {
    return ranks_[chair];
}

uint8_t TeenPattiHand::cardType(int chair) const {
    return seats_[chair].dealt ? static_cast<uint8_t>(rank(chair).type) : tp201::CT_ERROR;
}

// Walks upward, against the turn order, so it finds whoever acted before this chair. All-in chairs
// count, and the chair itself is not tried in the loop. For chair 3 the order is 4, 0, 1, 2.
int TeenPattiHand::previousPlayer(int chair) const {
    for (int i = 1; i < kChairs; ++i) {
        const int k = (chair + i) % kChairs;
        if (inHand(k)) {
            return k;
        }
    }
    return chair;
}

// Walks downward and wraps: from chair 0 it tries 4, 3, 2, 1 and finally 0 itself. A sole active
// chair therefore gets itself back; `kNoChair` means that nobody is active.
int TeenPattiHand::nextActive(int chair) const {
    for (int i = 1; i <= kChairs; ++i) {
        const int k = (chair - i + kChairs) % kChairs;
        if (active(k)) {
            return k;
        }
    }
    return kNoChair;
}

// Only `PLAYER_LOOK` counts as seen, so a previous player who went all in is treated as blind even
// if it had looked. With a cell of 10 and a last stake of 1000 hundredths, a seen chair after a
// blind one has a base of 2000 and may bet 2000 or 4000. Near the limit of 128000 the two choices
// can become equal.
std::pair<int64_t, int64_t> TeenPattiHand::stakeCents(int chair) const {
    const int64_t limit = rules_.chaalLimit * 100;
    const bool prevSeen = status_[previousPlayer(chair)] == tp201::PLAYER_LOOK;
    const bool seen = status_[chair] == tp201::PLAYER_LOOK;
    const int64_t base = tp201::stakeOfBet<int64_t>(lastStake_, rules_.cell * 100, limit, prevSeen, seen);
    return {std::min(base, limit), std::min(base * 2, limit)};
}

std::pair<double, double> TeenPattiHand::stakeChoices(int chair) const {
    const auto [single, twice] = stakeCents(chair);
    return {money(single), money(twice)};
}

// --- Commands --------------------------------------------------------------------------------------------

TeenPattiHand::Result TeenPattiHand::refuse(int chair, uint16_t sub, Refusal why, std::string text) {
    if (sub != 0 && chair >= 0 && chair < kChairs && seats_[chair].seated) {
        WireRecord r;
        r.set("szBuffer", text);
        sink_(chair, sub, r.body(tp201::CMD_S_Failed));
    }
    return {why, std::move(text)};
}

TeenPattiHand::Result TeenPattiHand::bet(int chair, double amount) {
    constexpr uint16_t kFail = tp201::SUB_S_PLAYER_BET_FALURE;
    if (!started_ || ended_ || !active(chair)) {
        return refuse(chair, kFail, Refusal::NotInHand, "You are not playing this hand.");
    }
    if (asker_ != kNoChair) {
        return refuse(chair, kFail, Refusal::NotAllowed, "Wait for the side show to be answered.");
    }
    if (chair != current_) {
        return refuse(chair, kFail, Refusal::NotYourTurn, "It is not your turn.");
    }
    const auto [single, twice] = stakeCents(chair);
    // The table computes its stakes with the same rule in numbers: a choice within a hundredth is the
    // one meant.
    int64_t stake = 0;
    if (std::isfinite(amount)) {
        const double asked = amount * 100.0;
        // The stake booked is the computed one, not the amount sent, so client rounding never
        // enters the pot. With choices of 1000 and 2000, an amount of 10.004 becomes 1000.4 and is
        // taken as 1000, while 15.00 matches neither and is refused.
        if (std::fabs(asked - static_cast<double>(single)) <= 1.0) {
            stake = single;
        } else if (std::fabs(asked - static_cast<double>(twice)) <= 1.0) {
            stake = twice;
        }
    }
    if (stake == 0) {
        return refuse(chair, kFail, Refusal::BadAmount, "That stake is not allowed now.");
    }
    if (stake > score_[chair]) {
        return refuse(chair, kFail, Refusal::NotEnough, "Your score is too low for this stake.");
    }
    // Read before `advance` and `autoLook`, because the chair's blind state at the time of the bet
    // decides both the unit and the blind count.
    const bool blind = status_[chair] == tp201::PLAYER_PLAY;
    pay(chair, stake);
    lastStake_ = stake;
    // A seen chair pays double for the same unit, hence 200 against 100. With a cell of 10, a
    // stake of 2000 is 2 units from a blind chair and 1 unit from a seen one.
    unitCells_ = static_cast<double>(stake) / static_cast<double>((blind ? 100 : 200) * rules_.cell);
    if (blind) {
        ++blindBets_[chair];
    }
    const bool ends = advance(chair);
    sendAddScore(tp201::SUB_S_PLAYER_BET, chair, stake);
    if (ends) {
        finish();
    } else {
        autoLook();
    }
    return {};
}

// Stakes the whole remaining score, with no check against the chaal limit or the two stake
// choices. The amount becomes the last stake, but `stakeCents` still caps what later chairs may
// bet.
TeenPattiHand::Result TeenPattiHand::allIn(int chair) {
    constexpr uint16_t kFail = tp201::SUB_S_PLAYER_ALL_BET_FALURE;
    if (!started_ || ended_ || !active(chair)) {
        return refuse(chair, kFail, Refusal::NotInHand, "You are not playing this hand.");
    }
    if (asker_ != kNoChair) {
        return refuse(chair, kFail, Refusal::NotAllowed, "Wait for the side show to be answered.");
    }
    if (chair != current_) {
        return refuse(chair, kFail, Refusal::NotYourTurn, "It is not your turn.");
    }
    const int64_t amount = score_[chair];
    if (amount <= 0) {
        return refuse(chair, kFail, Refusal::NotEnough, "You have nothing left to bet.");
    }
    pay(chair, amount);
    lastStake_ = amount;
    // The status must change before `advance`, which counts the active chairs: when only one other
    // chair can still bet, the hand ends at once.
    status_[chair] = tp201::PLAYER_ALLIN;
    const bool ends = advance(chair);
    sendAddScore(tp201::SUB_S_PLAYER_ALLIN, chair, amount);
    if (ends) {
        finish();
    } else {
        autoLook();
    }
    return {};
}

// Allowed out of turn, and it does not pass the turn or change the serial. A chair that has
// already looked is refused, without a message.
TeenPattiHand::Result TeenPattiHand::look(int chair) {
    if (!started_ || ended_ || status_[chair] != tp201::PLAYER_PLAY) {
        return {Refusal::NotAllowed, ""};
    }
    status_[chair] = tp201::PLAYER_LOOK;
    looked_[chair] = true;
    sendLook(chair);
    return {};
}

// A chair may pack out of turn. The turn then stays where it is and the running timer stays valid,
// unless the pack leaves at most one active chair, which ends the hand.
TeenPattiHand::Result TeenPattiHand::pack(int chair) {
    if (!started_ || ended_ || !active(chair)) {
        return {Refusal::NotInHand, ""};
    }
    status_[chair] = tp201::PLAYER_GIVEUP;
    bool ends = false;
    if (asker_ != kNoChair && (chair == asker_ || chair == answerer_)) {
        // The side show is moot; the asker's turn is over.
        const int from = asker_;
        asker_ = answerer_ = kNoChair;
        // The turn passes from the asker even when the answering chair packed, because the asker's
        // turn was the one interrupted. Starting from the answerer would give the wrong next
        // chair.
        ends = advance(from);
    } else if (chair == current_) {
        ends = advance(chair);
    } else if (needsShowdown()) {
        ends = true;
        current_ = kNoChair;
        ++serial_;
    }
    toAll(tp201::SUB_S_PLAYER_GIVE_UP, [&](int) {
        WireRecord r;
        // The round is capped at 255, the largest value of an unsigned byte.
        r.set("wGiveUpUser", chair).set("wCurrentUser", current_).set("cbGameTurns", std::min(round_, 255));
        return r.body(tp201::CMD_S_GiveUp);
    });
    if (ends) {
        finish();
    } else {
        autoLook();
    }
    return {};
}

TeenPattiHand::Result TeenPattiHand::show(int chair) {
    constexpr uint16_t kFail = tp201::SUB_S_PLAYER_COMMPARE_FALURE;
    if (!started_ || ended_ || !active(chair)) {
        return refuse(chair, kFail, Refusal::NotInHand, "You are not playing this hand.");
    }
    if (asker_ != kNoChair) {
        return refuse(chair, kFail, Refusal::NotAllowed, "A side show is waiting for its answer.");
    }
    if (chair != current_) {
        return refuse(chair, kFail, Refusal::NotYourTurn, "It is not your turn.");
    }
    const int players = activeCount();
    // Counts active chairs only, so all-in chairs may remain besides the two who show. The loser
    // here drops out, and the winner still has to beat the all-in hands in `finish`.
    if (players == 2) {
        const int other = nextActive(chair);
        // A chair short of the stake may still show by paying what it has. With nothing left it
        // shows for free, and the last stake is left unchanged.
        const int64_t cost = std::min(stakeCents(chair).first, score_[chair]);
        pay(chair, cost);
        if (cost > 0) {
            lastStake_ = cost;
        }
        // A tie goes against the chair that asked for the show, since only a strictly better hand
        // wins.
        const int winner = compareRanks(rank(chair), rank(other)) > 0 ? chair : other;
        status_[winner == chair ? other : chair] = tp201::PLAYER_COMPARE_FAIL;
        acted_.insert(chair);
        current_ = kNoChair;
        ++serial_;
        toAll(tp201::SUB_S_PLAYER_COMMPARE_CARD, [&](int) {
            WireRecord r;
            std::vector<int64_t> hands = handValues(cards_[chair]);
            const auto second = handValues(cards_[other]);
            hands.insert(hands.end(), second.begin(), second.end());
            r.set("wCurrentUser", current_)
                .set("cbGameTurns", std::min(round_, 255))
                .setArray("wCompareUser", chairPair(chair, other))
                .set("lPlayerScore", money(score_[chair]))
                .set("lPlayerTableScore", money(stake_[chair]))
                .set("lAllTableScore", money(pot_))
                .set("wWinUser", winner)
                .setArray("cbHandCardData", hands)
                .set("lCompareScore", money(cost));
            return r.body(tp201::CMD_S_CompareCard);
        });
        finish();
        return {};
    }
    if (players < 2) {
        return refuse(chair, kFail, Refusal::NotAllowed, "Nobody is left to show against.");
    }
    if (status_[chair] != tp201::PLAYER_LOOK) {
        return refuse(chair, kFail, Refusal::NotAllowed, "See your cards before asking for a side show.");
    }
    const int previous = previousPlayer(chair);
    // An all-in previous player cannot be asked, because its status is no longer `PLAYER_LOOK`.
    if (previous == chair || status_[previous] != tp201::PLAYER_LOOK) {
        return refuse(chair, kFail, Refusal::NotAllowed, "A side show needs a previous player who has seen.");
    }
    const int64_t cost = stakeCents(chair).first;
    if (cost > score_[chair]) {
        return refuse(chair, kFail, Refusal::NotEnough, "Your score is too low for a side show.");
    }
    // The cost is paid on asking and stays in the pot whatever the answer. The turn has not passed
    // yet: `answer`, or a pack by either party, calls `advance` for the asker later.
    pay(chair, cost);
    lastStake_ = cost;
    unitCells_ = static_cast<double>(cost) / static_cast<double>(200 * rules_.cell);
    asker_ = chair;
    answerer_ = previous;
    ++serial_;
    toAll(tp201::SUB_S_COMPARE_REQUEST, [&](int) {
        WireRecord r;
        r.setArray("wCompareUser", chairPair(chair, previous))
            .set("lAddScoreCount", money(cost))
            .set("lPlayerTableScore", money(stake_[chair]))
            .set("lAllTableScore", money(pot_))
            .set("lPlayerScore", money(score_[chair]));
        return r.body(tp201::CMD_S_CompareRequest);
    });
    // The payment can fill the pot. The hand then ends without waiting for an answer, and `finish`
    // clears the pending side show.
    if (pot_ >= rules_.potLimit * 100) {
        finish();
    }
    return {};
}

TeenPattiHand::Result TeenPattiHand::answer(int chair, bool agree) {
    if (!started_ || ended_ || asker_ == kNoChair || chair != answerer_) {
        return refuse(chair, tp201::SUB_S_PLAYER_COMMPARE_FALURE, Refusal::NotAllowed,
                      "No side show waits for your answer.");
    }
    // The chairs are copied before the fields are cleared, since the messages below still need
    // them. Clearing has to come first because `autoLook` does nothing while a side show is
    // pending.
    const int asker = asker_;
    const int answerer = answerer_;
    asker_ = answerer_ = kNoChair;
    if (!agree) {
        const bool ends = advance(asker);
        toAll(tp201::SUB_S_COMPARE_RESULT, [&](int) {
            WireRecord r;
            r.set("wCurrentUser", current_).set("wCompareUser", answerer);
            return r.body(tp201::CMD_S_CompareResult);
        });
        if (ends) {
            finish();
        } else {
            autoLook();
        }
        return {};
    }
    const int winner = compareRanks(rank(asker), rank(answerer)) > 0 ? asker : answerer;
    // As in a show, a tie goes against the asker. The loser is marked before `advance`, so that it
    // is neither counted nor given the turn.
    status_[winner == asker ? answerer : asker] = tp201::PLAYER_COMPARE_FAIL;
    const bool ends = advance(asker);
    toAll(tp201::SUB_S_PLAYER_COMMPARE_CARD, [&](int receiver) {
        // A side show shows the two hands to the two players only.
        const bool party = receiver == asker || receiver == answerer;
        std::vector<int64_t> hands = party ? handValues(cards_[asker]) : noCards();
        const auto second = party ? handValues(cards_[answerer]) : noCards();
        hands.insert(hands.end(), second.begin(), second.end());
        WireRecord r;
        r.set("wCurrentUser", current_)
            .set("cbGameTurns", std::min(round_, 255))
            .setArray("wCompareUser", chairPair(asker, answerer))
            .set("lPlayerScore", money(score_[asker]))
            .set("lPlayerTableScore", money(stake_[asker]))
            .set("lAllTableScore", money(pot_))
            .set("wWinUser", winner)
            .setArray("cbHandCardData", hands)
            .set("lCompareScore", 0.0);
        return r.body(tp201::CMD_S_CompareCard);
    });
    if (ends) {
        finish();
    } else {
        autoLook();
    }
    return {};
}

TeenPattiHand::Result TeenPattiHand::openCards(int chair) {
    // There is no check for the end of the hand, so a chair that is still in and has seen its
    // cards may also open them to the table afterwards. Chairs that packed or lost a comparison
    // may not.
    if (!started_ || !inHand(chair) || !looked_[chair]) {
        return {Refusal::NotAllowed, ""};
    }
    toAll(tp201::SUB_S_PLAYER_OPEN_CARD, [&](int) {
        WireRecord r;
        r.set("wOpenUser", chair).setArray("cbCardData", handValues(cards_[chair]));
        return r.body(tp201::CMD_S_OpenCard);
    });
    return {};
}

// Toggles a flag that is only stored and reported, here and in `playScene`; no bet follows from it
// in this class. The reply goes to the chair itself alone.
TeenPattiHand::Result TeenPattiHand::followAll(int chair) {
    if (!started_ || ended_ || !active(chair)) {
        return {Refusal::NotInHand, ""};
    }
    follow_[chair] = !follow_[chair];
    WireRecord r;
    r.set("cbFollowStatus", follow_[chair] ? 1 : 0);
    sink_(chair, tp201::SUB_S_PLAYER_FOLLOW_END, r.body(tp201::CMD_S_FollowEnd));
    return {};
}

void TeenPattiHand::timeout() {
    if (!started_ || ended_) {
        return;
    }
    if (asker_ != kNoChair) {
        answer(answerer_, false);
    } else if (current_ != kNoChair) {
        pack(current_);
    }
}

// --- Steps -----------------------------------------------------------------------------------------------

void TeenPattiHand::toAll(uint16_t sub, const std::function<Body(int chair)>& body) {
    for (int c = 0; c < kChairs; ++c) {
        if (seats_[c].seated) {
            sink_(c, sub, body(c));
        }
    }
}

// The only place where money enters the pot. It keeps `pot_` equal to the sum of all `stake_`
// entries, which the layers in `finish` rely on. Callers make sure that the amount does not exceed
// the score.
void TeenPattiHand::pay(int chair, int64_t amount) {
    score_[chair] -= amount;
    stake_[chair] += amount;
    pot_ += amount;
}

// True once at most one chair can still bet, even when several all-in chairs are waiting for the
// show.
bool TeenPattiHand::needsShowdown() const {
    int inHandCount = 0;
    for (int c = 0; c < kChairs; ++c) {
        inHandCount += inHand(c) ? 1 : 0;
    }
    return inHandCount <= 1 || activeCount() <= 1;
}

bool TeenPattiHand::advance(int from) {
    acted_.insert(from);
    ++serial_;
    // Checked before looking for the next chair: past this point at least two chairs are active,
    // so `nextActive` cannot give `kNoChair`.
    if (needsShowdown() || pot_ >= rules_.potLimit * 100) {
        current_ = kNoChair;
        return true;
    }
    const int next = nextActive(from);
    // A round is over when the turn returns to a chair that has already acted in it. With chairs
    // 4, 2 and 1 playing from 4, the turn going from 1 back to 4 starts the next round. With a
    // `maxRound` of 20, reaching round 21 ends the hand before anyone acts in it.
    if (acted_.contains(next)) {
        ++round_;
        acted_.clear();
        if (round_ > rules_.maxRound) {
            current_ = kNoChair;
            return true;
        }
    }
    current_ = next;
    return false;
}

void TeenPattiHand::autoLook() {
    if (ended_ || current_ == kNoChair || asker_ != kNoChair) {
        return;
    }
    // Runs when a turn begins: with `maxBlinds` at 4, a chair that has bet blind four times sees
    // its cards at its next turn and then pays as a seen chair.
    if (status_[current_] == tp201::PLAYER_PLAY && blindBets_[current_] >= rules_.maxBlinds) {
        look(current_);
    }
}

void TeenPattiHand::sendLook(int chair) {
    const uint8_t type = cardType(chair);
    toAll(tp201::SUB_S_PLAYER_LOOK_CARD, [&](int receiver) {
        WireRecord r;
        r.set("wLookCardUser", chair)
            .setArray("cbCardData", receiver == chair ? handValues(cards_[chair]) : noCards())
            .set("cbCardType", receiver == chair ? type : 0);
        return r.body(tp201::CMD_S_LookCard);
    });
}

void TeenPattiHand::sendAddScore(uint16_t sub, int chair, int64_t amount) {
    toAll(sub, [&](int) {
        WireRecord r;
        r.set("wCurrentUser", current_)
            .set("wAddScoreUser", chair)
            .set("lAddScoreCount", money(amount))
            .set("cbGameTurns", std::min(round_, 255))
            .set("lMinScore", unitCells_)
            .set("lPlayerScore", money(score_[chair]))
            .set("lPlayerTableScore", money(stake_[chair]))
            .set("lAllTableScore", money(pot_));
        return r.body(tp201::CMD_S_AddScore);
    });
}

void TeenPattiHand::finish() {
    ended_ = true;
    current_ = kNoChair;
    asker_ = answerer_ = kNoChair;
    ++serial_;

    // The pot goes out in layers: each layer up to the next stake of a chair still in the hand goes to
    // the best hand among the chairs in the hand that staked that much (a chair all in for less cannot
    // win what it did not match). Stakes above every such chair go to the best hand left.
    std::vector<int> contenders;
    for (int i = 1; i <= kChairs; ++i) {
        // This order also decides who receives the odd hundredths when a layer is split.
        const int c = (dealer_ - i + kChairs) % kChairs; // turn order from the dealer
        if (inHand(c)) {
            contenders.push_back(c);
        }
    }
    std::vector<int64_t> levels;
    for (int c : contenders) {
        levels.push_back(stake_[c]);
    }
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());

    auto award = [&](int64_t amount, const std::vector<int>& eligible) {
        if (amount <= 0 || eligible.empty()) {
            return;
        }
        std::vector<int> best;
        for (int c : eligible) {
            if (best.empty() || compareRanks(rank(c), rank(best.front())) > 0) {
                best = {c};
            } else if (compareRanks(rank(c), rank(best.front())) == 0) {
                best.push_back(c);
            }
        }
        // Equal hands share the amount, and leftover hundredths go one each to the first winners:
        // 1001 between two chairs gives 501 and 500.
        const int64_t share = amount / static_cast<int64_t>(best.size());
        int64_t rest = amount - share * static_cast<int64_t>(best.size());
        for (int c : best) {
            score_[c] += share + (rest > 0 ? 1 : 0);
            rest -= rest > 0 ? 1 : 0;
        }
    };

    int64_t handed = 0;
    int64_t previous = 0;
    for (int64_t level : levels) {
        int64_t layer = 0;
        for (int c = 0; c < kChairs; ++c) {
            // Takes from each chair the part of its stake between the previous level and this one,
            // including chairs that have dropped out. With contenders at 100, 300 and 300 and a
            // packed chair at 50, the first layer is 350 for all three contenders and the second
            // is 400 for the two at 300.
            layer += std::min(stake_[c], level) - std::min(stake_[c], previous);
        }
        std::vector<int> eligible;
        for (int c : contenders) {
            if (stake_[c] >= level) {
                eligible.push_back(c);
            }
        }
        award(layer, eligible);
        handed += layer;
        previous = level;
    }
    // What remains are stakes of dropped chairs above the highest contender: if one packed after
    // staking 500 and the contenders reached 300, the last 200 are awarded here.
    award(pot_ - handed, contenders);

    std::vector<double> results;
    std::vector<int64_t> hands;
    std::vector<int64_t> types;
    for (int c = 0; c < kChairs; ++c) {
        // Must follow the awards, since `result` compares the final score with the score before
        // the boot.
        results.push_back(seats_[c].dealt ? result(c) : 0.0);
        const auto h = seats_[c].dealt ? handValues(cards_[c]) : noCards();
        hands.insert(hands.end(), h.begin(), h.end());
        types.push_back(cardType(c));
    }
    toAll(tp201::SUB_S_GAME_END, [&](int receiver) {
        WireRecord r;
        r.set("lPlayerScore", money(seats_[receiver].dealt ? score_[receiver] : start_[receiver]))
            .setArray("lGameScore", results)
            .setArray("cbCardData", hands)
            .setArray("cbCardType", types);
        return r.body(tp201::CMD_S_GameEnd);
    });
}

// A dealt chair keeps its cards, status and money when its player leaves; only the messages stop.
// The score argument is ignored for it, so the hand's own accounting is not disturbed.
void TeenPattiHand::setSeated(int chair, bool seated, double score) {
    seats_[chair].seated = seated;
    if (!seats_[chair].dealt) {
        seats_[chair].score = score;
        start_[chair] = cents(score);
        score_[chair] = start_[chair];
    }
}

// Only reads the state, so it can be built at any moment for a chair that needs the whole picture.
// Without a pending side show, both entries of `wCompareUser` are `kNoChair`.
std::vector<uint8_t> TeenPattiHand::playScene(int chair, int turnSeconds, int secondsLeft) const {
    std::vector<int64_t> statuses;
    std::vector<double> stakes;
    for (int c = 0; c < kChairs; ++c) {
        statuses.push_back(status_[c]);
        stakes.push_back(money(stake_[c]));
    }
    const bool pending = asker_ != kNoChair;
    WireRecord r;
    r.set("lPlayerScore", money(score_[chair]))
        .set("lCellScore", static_cast<double>(rules_.cell))
        .set("nCurrentRound", round_)
        .set("lChaalLimit", static_cast<double>(rules_.chaalLimit))
        .set("wBankerUser", dealer_)
        .set("wCurrentUser", pending ? asker_ : current_)
        .set("lMinScore", 1.0)
        .set("lAllTableScore", money(pot_))
        .set("cbFollowStatus", follow_[chair] ? 1 : 0)
        .set("nTotalTime", turnSeconds)
        .set("nTimeLeave", secondsLeft)
        .setArray("cbPlayStatus", statuses)
        .setArray("lPlayerBetScore", stakes)
        .setArray("cbHandCardData", looked_[chair] ? handValues(cards_[chair]) : noCards())
        .set("cbMaxBlinds", rules_.maxBlinds)
        .set("lPotLimit", static_cast<double>(rules_.potLimit))
        .set("nMaxRound", rules_.maxRound)
        .setArray("wCompareUser", pending ? chairPair(asker_, answerer_) : chairPair(kNoChair, kNoChair));
    return r.body(tp201::CMD_S_StatusPlay);
}

} // namespace localplatform::teenpatti

#pragma once

#include "localplatform/game/Cards.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace localplatform::teenpatti {

inline constexpr int kChairs = 5;
inline constexpr uint16_t kNoChair = 0xFFFF;

// The betting rules of one table.
struct Rules {
    int64_t cell = 1;         // boot of every dealt chair and the unit of the stakes
    int64_t chaalLimit = 128; // the largest stake of one bet
    int64_t potLimit = 1024;  // a pot this large ends the hand with a show of every hand left
    int maxBlinds = 4;        // blind bets a chair makes before its cards are opened for it
    int maxRound = 20;        // betting rounds; the round after the last ends the hand with a show
    bool wildJoker = false;   // the Joker table: the first card of every hand is a wild big joker

    // Limits as multiples of the cell score.
    static Rules forCell(int64_t cell, bool wildJoker);
};

// One hand of Teen Patti at a table of five chairs, without time and without a network: the table's
// server feeds it the players' commands and the time-outs, and it answers each with the game messages
// for every chair (through the sink, one body per receiving chair, since some messages show cards to
// one chair only). Turns go round in falling chair order; the "previous player" of a chair, whose stake
// sets the next one and with whom a side show is made, is the next chair in the hand in rising order.
//
// Stakes follow the table's stake rule, the same rule the table's client applies
// (download/201/header/StakeRule.h): with L the last stake (0 before the first), the base stake of a
// chair is the minimum (one cell) when L is 0; else L when the previous player and the chair are both
// seen or both not; half L (at least one cell) for a blind chair after a seen one; twice L (at most the
// chaal limit) for a seen chair after a blind or all-in one. A bet is the base or twice the base, each at
// most the chaal limit. A show costs the base stake, a side show too.
//
// Amounts are money with two decimals (half of an odd stake carries .5): the hand keeps them in whole
// hundredths and gives them as numbers.
class TeenPattiHand {
public:
    // A body for one chair: (chair, sub id, body).
    using Sink = std::function<void(int chair, uint16_t sub, std::vector<uint8_t> body)>;

    struct Seat {
        bool seated = false; // someone sits at the chair (it receives the messages)
        bool dealt = false;  // and plays this hand
        double score = 0;    // the score before the boot
    };

    enum class Refusal { None, NotYourTurn, NotInHand, BadAmount, NotEnough, NotAllowed };
    struct Result {
        Refusal refusal = Refusal::None;
        std::string reason; // the text sent with the refusal
        bool ok() const { return refusal == Refusal::None; }
    };

    TeenPattiHand(Rules rules, Sink sink);

    // Deals the hand: takes the boot from every dealt chair, sends SUB_S_GAME_START. The dealer is the
    // given chair; the chair after it in turn order acts first. Throws std::invalid_argument when fewer
    // than two chairs are dealt, a dealt chair cannot pay the boot, or the cards are not a valid deal.
    void start(const std::array<Seat, kChairs>& seats, int dealer, const std::array<Hand, kChairs>& cards);

    // The commands of a chair.
    Result bet(int chair, double amount);
    Result look(int chair);
    Result pack(int chair);
    Result show(int chair); // a show (two active chairs) or a side show (three or more)
    Result answer(int chair, bool agree);
    Result allIn(int chair);
    Result openCards(int chair);
    Result followAll(int chair);
    // The running turn or side-show answer ran out: the chair to act packs, a pending side show is
    // declined.
    void timeout();

    // --- State ---------------------------------------------------------------------------------------
    bool ended() const { return ended_; }
    int current() const { return current_; } // the chair to act, kNoChair when none
    int dealer() const { return dealer_; }
    // A pending side show: asker and answering chair.
    std::optional<std::pair<int, int>> pendingSideShow() const;
    // The chair whose move the running timer waits for: the answering chair of a pending side show, else
    // the chair to act; kNoChair when the hand has ended.
    int waitingFor() const;
    // Changes whenever the chair waited for changes (a new turn or a side-show answer): a timer armed for
    // one serial is stale once it differs.
    uint64_t turnSerial() const { return serial_; }

    uint8_t status(int chair) const { return status_[chair]; }
    bool active(int chair) const; // blind or seen
    bool inHand(int chair) const; // blind, seen or all in
    bool looked(int chair) const { return looked_[chair]; }
    int blindBets(int chair) const { return blindBets_[chair]; }
    double score(int chair) const { return money(score_[chair]); }
    double stake(int chair) const { return money(stake_[chair]); }
    double startScore(int chair) const { return money(start_[chair]); }
    const Hand& cards(int chair) const { return cards_[chair]; }
    HandRank rank(int chair) const;
    uint8_t cardType(int chair) const;
    double pot() const { return money(pot_); }
    double lastStake() const { return money(lastStake_); }
    int round() const { return round_; }
    const Rules& rules() const { return rules_; }
    int activeCount() const;
    // The next chair in the hand in rising order (blind, seen or all in); the chair itself when none.
    int previousPlayer(int chair) const;
    // The next active chair in turn order after the chair; kNoChair when none.
    int nextActive(int chair) const;
    // The stakes the chair may bet now: the base and twice the base, each at most the chaal limit.
    std::pair<double, double> stakeChoices(int chair) const;

    // After the end: what each chair won (above 0) or lost (below 0), and the final scores.
    double result(int chair) const { return money(score_[chair] - start_[chair]); }

    // Someone sat down at a chair, or left it, while the hand runs: the chair receives the hand's messages
    // from now on, or no more. A chair not dealt in takes the score it shows.
    void setSeated(int chair, bool seated, double score);

    // The play scene (CMD_S_StatusPlay) for a chair, with the seconds of a turn and those left of the
    // running one. Cards show only once that chair has seen them.
    std::vector<uint8_t> playScene(int chair, int turnSeconds, int secondsLeft) const;

    // Money and whole hundredths.
    static int64_t cents(double amount);
    static double money(int64_t hundredths) { return static_cast<double>(hundredths) / 100.0; }

private:
    using Body = std::vector<uint8_t>;

    std::pair<int64_t, int64_t> stakeCents(int chair) const;

    void toAll(uint16_t sub, const std::function<Body(int chair)>& body);
    Result refuse(int chair, uint16_t sub, Refusal why, std::string text);
    void pay(int chair, int64_t amount);
    // The turn passes from `from`: the round counter moves, the next chair is current; the hand ends when
    // nobody is left to bet against. Gives true when the hand ended.
    bool advance(int from);
    bool needsShowdown() const;
    void autoLook();
    void sendLook(int chair);
    void finish();
    void sendAddScore(uint16_t sub, int chair, int64_t amount);

    Rules rules_;
    Sink sink_;
    std::array<Seat, kChairs> seats_{};
    std::array<Hand, kChairs> cards_{};
    std::array<HandRank, kChairs> ranks_{};
    std::array<uint8_t, kChairs> status_{};
    std::array<bool, kChairs> looked_{};
    std::array<int, kChairs> blindBets_{};
    std::array<int64_t, kChairs> start_{}; // hundredths, as all amounts below
    std::array<int64_t, kChairs> score_{};
    std::array<int64_t, kChairs> stake_{};
    std::array<bool, kChairs> follow_{};
    std::set<int> acted_;
    int64_t pot_ = 0;
    int64_t lastStake_ = 0;
    double unitCells_ = 1; // the stake unit in cell scores, after the last stake
    int round_ = 1;
    int dealer_ = kNoChair;
    int current_ = kNoChair;
    int asker_ = kNoChair;
    int answerer_ = kNoChair;
    bool started_ = false;
    bool ended_ = false;
    uint64_t serial_ = 0;
};

} // namespace localplatform::teenpatti

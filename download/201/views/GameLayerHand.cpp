// The hand flow of the Teen Patti controller: how each game message changes the table's state and view,
// in the order of a hand; the betting rules that decide what the bottom panel offers; and the commands
// the player sends.

#include "base/NumberText.h"
#include "base/app/views/layer/other/Toast.h"
#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "client/external/ExternalFunNetData.h"
#include "client/plaza/models/JsonFields.h"
#include "client/external/ExternalFunSound.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "download/201/header/CMD_Game.h"
#include "download/201/header/StakeRule.h"
#include "download/201/views/GameLayer.h"
#include "download/201/views/layer/GameViewLayer.h"
#include "engine/Armature.h"
#include "engine/Button.h"
#include "engine/Sprite.h"

#include <algorithm>
#include <cmath>

namespace game201 {

using base::print;
using client::INVALID_CHAIR;
namespace Sound = client::ExternalFun;

namespace {

// A missing node is passed over, so callers need to check only the view and not every control they
// show or hide.
void setShown(const std::shared_ptr<engine::Node>& node, bool shown) {
    if (node) {
        node->setVisible(shown);
    }
}

// The body of a sent record, pushed in wire order.
native::CmdDataPtr recordPacket(std::span<const client::WireField> table) {
    // The descriptor gives the packet its layout and the caller then pushes the values itself, in
    // the order of the table's fields.
    return client::ExternalFun::create_netdata(client::descriptorOf(table));
}

} // namespace

// The range check comes first, so an invalid chair answers false before the array is read. An
// all-in chair is not active either: it stays in the hand but drops out of getPlayingCount.
bool GameLayer::isActive(uint16_t chair) const {
    return isChair(chair) &&
           (m_cbPlayStatus[chair] == tp201::PLAYER_PLAY || m_cbPlayStatus[chair] == tp201::PLAYER_LOOK);
}

// Without the range check, a record that names no chair could match a player who has no chair, as
// both may hold the same invalid value.
bool GameLayer::isMine(uint16_t chair) const {
    return isChair(chair) && chair == GetMeChairID();
}

// An empty result makes onSubCompareCard keep the round counter it has. The count comes as a
// double and is cut to a whole number.
std::optional<int> GameLayer::showOutcomeTurns(const Record& record) const {
    if (const auto turns = number(record, "cbGameTurns")) {
        return static_cast<int>(*turns);
    }
    return std::nullopt;
}

// --- Dispatch -----------------------------------------------------------------------------------------

void GameLayer::onEventGameMessage(uint16_t sub, const native::CmdDataPtr& packet) {
    auto v = view();
    // A missing packet and a record that cannot be read both come out as an empty optional, so the
    // case skips its handler and the table's state stays as it was.
    auto read = [&](std::span<const client::WireField> table) -> std::optional<Record> {
        return packet ? readRecord(table, *packet) : std::nullopt;
    };
    switch (sub) {
    case tp201::SUB_S_WAIT_START:
        if (packet) {
            onSubWaitStart(*packet);
        }
        break;
    case tp201::SUB_S_GAME_START:
        if (auto record = read(tp201::CMD_S_GameStart)) {
            if (v) {
                setShown(v->wait_others, false);
                setShown(v->wait_nex_game, false);
            }
            gameStatus = tp201::GAME_STATUS_PLAY;
            onSubGameStart(*record);
            // The hand has begun, so a countdown still running from onSubWaitStart must not go on
            // over it.
            stopWaitToast();
        }
        break;
    case tp201::SUB_S_PLAYER_BET:
        Sound::playSoundEffect("genzhu");
        if (auto record = read(tp201::CMD_S_AddScore)) {
            onSubAddScore(*record, false);
        }
        break;
    case tp201::SUB_S_PLAYER_ALLIN:
        Sound::playSoundEffect("quanya");
        Sound::playSoundEffect("quanyabg");
        // onSubGameEnd reads this flag to start the background music again, and clears it there.
        isPlayquanya = true;
        if (auto record = read(tp201::CMD_S_AddScore)) {
            onSubAddScore(*record, true);
        }
        break;
    case tp201::SUB_S_PLAYER_LOOK_CARD:
        if (auto record = read(tp201::CMD_S_LookCard)) {
            onSubLookCard(*record);
        }
        break;
    case tp201::SUB_S_PLAYER_COMMPARE_CARD:
        if (auto record = read(tp201::CMD_S_CompareCard)) {
            onSubCompareCard(*record);
        }
        break;
    case tp201::SUB_S_COMPARE_REQUEST:
        if (auto record = read(tp201::CMD_S_CompareRequest)) {
            onSubCompareRequest(*record);
        }
        break;
    case tp201::SUB_S_COMPARE_RESULT:
        if (auto record = read(tp201::CMD_S_CompareResult)) {
            onSubCompareResult(*record);
        }
        break;
    case tp201::SUB_S_PLAYER_GIVE_UP:
        Sound::playSoundEffect("giveup");
        if (auto record = read(tp201::CMD_S_GiveUp)) {
            onSubGiveUp(*record);
        }
        break;
    case tp201::SUB_S_PLAYER_OPEN_CARD:
        if (auto record = read(tp201::CMD_S_OpenCard)) {
            onSubOpenCard(*record);
        }
        break;
    case tp201::SUB_S_GAME_END:
        gameStatus = tp201::SUB_S_GAME_END;
        if (auto record = read(tp201::CMD_S_GameEnd)) {
            onSubGameEnd(*record);
        }
        break;
    case tp201::SUB_S_PLAYER_BET_FALURE:
    case tp201::SUB_S_PLAYER_COMMPARE_FALURE:
    case tp201::SUB_S_PLAYER_ALL_BET_FALURE:
        if (auto record = read(tp201::CMD_S_Failed)) {
            onSubFailure(*record);
        }
        break;
    case tp201::SUB_S_PLAYER_FOLLOW_END:
        if (packet) {
            onSubFollowAll(*packet);
        }
        break;
    default:
        print{"Teen Patti: unknown game message", sub};
        break;
    }
    // Each case leaves by break so that this line is reached even after an unreadable record or an
    // unknown message. A return inside the switch would skip it, and the base's paced queue would
    // not be told to go on.
    onExecuteQueue();
}

// --- Waiting and the hand's start ----------------------------------------------------------------------

void GameLayer::onSubWaitStart(native::CCmd_Data& packet) {
    // Read without a record: the score, the count of players and the countdown's seconds.
    const double score = packet.readdouble();
    // The overrun is tested here and again after the last read, so a packet that ends after the
    // score still updates the score and merely starts no countdown. The finite test keeps NaN and
    // infinity out of the comparison in addScore.
    const bool hasScore = !packet.overrun() && std::isfinite(score);
    const int count = packet.readbyte();
    const uint32_t seconds = packet.readdword();
    const bool hasCountdown = !packet.overrun();
    if (hasScore) {
        m_lUserCurScore = score;
    }
    gameStatus = tp201::GAME_STATUS_FREE;
    auto v = view();
    if (v) {
        v->OnResetView();
    }
    // A single player has nobody to play against, so the countdown needs at least two.
    if (hasCountdown && count > 1) {
        showWaitToast(static_cast<int>(seconds));
    }
    m_cbPlayStatus.fill(tp201::PLAYER_FREE);
    if (v) {
        setShown(v->wait_nex_game, false);
        setShown(v->wait_others, false);
        for (auto& head : v->m_UserHead) {
            setShown(head.wait_seat, false);
        }
    }
}

// The order of the steps matters. The reset comes before any field is filled, the chair statuses
// before the opening stakes and the deal, which both skip chairs below PLAYER_PLAY, and the turn
// clock last, when the current chair is known and inGameEnd is false.
void GameLayer::onSubGameStart(const Record& record) {
    auto v = view();
    // 1.
    OnResetGameEngine();
    // 2.
    for (uint16_t k = 0; k < kChairs; ++k) {
        m_cbPlayStatus[k] = static_cast<uint8_t>(numberAt(record, "cbPlayStatus", k).value_or(0));
        m_cbPlayUid[k] = k;
    }
    // 3.
    for (uint16_t k = 0; k < kChairs && v; ++k) {
        // The score before the opening stake is stored first, because onSubGameStartBet subtracts
        // the stake from this very field. View seats count from 1, hence the minus one.
        if (m_cbPlayStatus[k] >= tp201::PLAYER_PLAY) {
            if (const auto rest = numberAt(record, "lPlayerRestScore", k)) {
                v->m_UserHead[seatOf(k) - 1].curscore = *rest;
            }
        }
    }
    // 4.
    m_wCurrentUser = chairOf(record, "wCurrentUser");
    Sound::playSoundEffect("beganGame");
    // 5.
    targetAllInPlayer = INVALID_CHAIR;
    mycarddata.clear();
    followAllStatus = false;
    // Must be cleared before onStartBet, as the turn clock does not run while the hand counts as
    // ended. It also tells the delayed clearing set up by onSubGameEnd that a new hand has begun
    // and the table must be left alone.
    inGameEnd = false;
    m_wBankerUser = chairOf(record, "wBankerUser");
    m_wCurrentUser = chairOf(record, "wCurrentUser");
    min_gold = number(record, "lMinScore");
    m_lUserMaxScore = number(record, "lUserMaxScore").value_or(client::GlobalUserItem().lUserScore);
    round_count = 1;
    if (v) {
        v->setRoundCount(std::to_string(round_count) + "/" + std::to_string(m_maxRound));
        v->SetBanker(seatOf(m_wBankerUser));
    }
    // 6.
    onSubGameStartBet(record);
    // 7.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The controls come back through the callback handed to the deal, while the turn clock below
    // starts without waiting for it. The weak pointer keeps a pending deal from holding the
    // controller alive, and a callback that comes too late does nothing.
    sendCard(true, [weak] {
        if (auto node = weak.lock()) {
            static_cast<GameLayer&>(*node).updateControl();
        }
    });
    // 8.
    onStartBet();
}

// Puts the opening stake of one cell score on the table for each chair in the hand, working from
// the statuses and m_lCellScore alone. With three chairs in and a cell score of 10, the table
// total is 30 and each chair's own total is 10.
void GameLayer::onSubGameStartBet(const Record& /*record*/) {
    auto v = view();
    m_lAllTableScore = 0;
    if (v) {
        v->CleanAllJettons();
    }
    for (uint16_t k = 0; k < kChairs; ++k) {
        if (m_cbPlayStatus[k] < tp201::PLAYER_PLAY) {
            continue;
        }
        m_lAllTableScore += m_lCellScore;
        m_lTableScore[k] = m_lCellScore;
        m_lTableUidScore[k] = m_lCellScore;
        if (!v) {
            continue;
        }
        const uint16_t seat = seatOf(k);
        v->SetUserTableScore(seat, m_lCellScore);
        v->PlayerJetton(seat, m_lCellScore, false);
        // Relies on onSubGameStart having just stored the score before the stake: 1000 with a cell
        // score of 10 is shown as 990.
        v->OnUpdateUserScore(seat, v->m_UserHead[seat - 1].curscore - m_lCellScore);
        setShown(v->m_UserHead[seat - 1].wait_seat, false);
    }
    if (v) {
        v->SetAllTableScore(m_lAllTableScore);
    }
}

void GameLayer::onStartBet() {
    startTurnClock(m_wCurrentUser, tp201::IDI_USER_ADD_SCORE);
}

// Deals in rounds, one card to each chair in the hand and then the next, with order counting the
// cards over the whole deal. With chairs 0, 2 and 3 in, their first cards are numbers 1 to 3 and
// the second card of chair 0 is number 4. Index 3 marks a hand's last card. Without a view nothing
// is dealt and the callback is dropped.
void GameLayer::sendCard(bool flight, std::function<void()> callback) {
    auto v = view();
    if (!v) {
        return;
    }
    int order = 0;
    for (int index = 1; index <= 3; ++index) {
        for (uint16_t k = 0; k < kChairs; ++k) {
            if (m_cbPlayStatus[k] < tp201::PLAYER_PLAY) {
                continue;
            }
            ++order;
            v->SendCard(seatOf(k), index, flight, index == 3, order, callback);
        }
    }
}

// --- Bets ---------------------------------------------------------------------------------------------

void GameLayer::refreshRoundinfo(std::optional<double> turns) {
    if (auto v = view()) {
        v->setRoundCount(std::to_string(round_count) + "/" + std::to_string(m_maxRound));
    }
    // The turns are taken apart from round_count, since onSubAddScore caps that counter at
    // m_maxRound and it could not show that the limit has been passed.
    const std::optional<int> value = turns ? std::optional<int>(static_cast<int>(*turns)) : std::nullopt;
    // The notice appears once, on passing the last round. With m_maxRound 20, a count of 21 after
    // 20 shows it, and a second message with 21 finds the same value in lastround and stays
    // silent.
    if (value && *value == m_maxRound + 1 && lastround != value) {
        base::showToast(this, client::yl().getGameLanguage(kind_, "auto_compareCard"));
    }
    // An absent count is stored too, so the next message is then compared with nothing.
    lastround = value;
}

void GameLayer::onSubAddScore(const Record& record, bool allIn) {
    auto v = view();
    const uint16_t bettor = chairOf(record, "wAddScoreUser");
    if (!isChair(bettor)) {
        print{"Teen Patti: a bet without a bettor"};
        return;
    }
    const uint16_t seat = seatOf(bettor);
    // 1.
    m_wCurrentUser = chairOf(record, "wCurrentUser");
    // Kept beyond this message, because getMyBet works out the next stake from it.
    lAddScoreCount = number(record, "lAddScoreCount").value_or(0);
    // The counter shown stops at the limit: a count of 21 with m_maxRound 20 reads 20/20. The
    // uncapped count goes to refreshRoundinfo further down.
    round_count = std::min(static_cast<int>(number(record, "cbGameTurns").value_or(0)), m_maxRound);
    // 2.
    if (!allIn) {
        const auto minimum = number(record, "lMinScore");
        // A bet counts as a raise when its lMinScore is above the hand's min_gold: 2 against 1
        // shows tip_add, while equal values, or either one missing, show tip_follow.
        const bool raise = min_gold && minimum && *min_gold < *minimum;
        if (v) {
            v->runAddTimesAnimate(seat, raise ? "tip_add" : "tip_follow");
        }
    } else {
        // Remembered until the hand ends, so that onSubCompareCard announces a later show with the
        // all-in sound and tip.
        targetAllInPlayer = bettor;
        followAllStatus = false;
        // Takes the bettor out of getPlayingCount, while getLastPlayer still stops at the chair.
        // It must be set before updateControl below, which decides the Show button from both.
        m_cbPlayStatus[bettor] = tp201::PLAYER_ALLIN;
        if (v) {
            v->runAddTimesAnimate(seat, "tip_all");
            v->showAllInArmature();
        }
    }
    // 3.
    const auto score = number(record, "lPlayerScore");
    if (v) {
        if (score) {
            v->OnUpdateUserScore(seat, *score);
        }
        v->PlayerJetton(seat, lAddScoreCount, false);
    }
    if (isMine(bettor)) {
        // addScore checks stakes against this value. A record without a score leaves 0, and any
        // positive stake is then refused on this side.
        m_lUserCurScore = score.value_or(0);
    }
    // 4.
    m_lTableScore[bettor] = number(record, "lPlayerTableScore").value_or(m_lTableScore[bettor]);
    m_lTableUidScore[bettor] = m_lTableScore[bettor];
    // The record carries totals and not increments, so they replace the old values, and a missing
    // field keeps the last known one.
    m_lAllTableScore = number(record, "lAllTableScore").value_or(m_lAllTableScore);
    if (v) {
        v->SetUserTableScore(seat, m_lTableScore[bettor]);
        v->SetAllTableScore(m_lAllTableScore);
    }
    // 5.
    refreshRoundinfo(number(record, "cbGameTurns"));
    // 6.
    if (isChair(m_wCurrentUser)) {
        // The panel is worked out from the chair and status set above. When the record names no
        // valid next chair, neither the panel nor the clock is touched.
        updateControl();
        startTurnClock(m_wCurrentUser, tp201::IDI_USER_ADD_SCORE);
    }
}

// --- Looks and shows ------------------------------------------------------------------------------------

void GameLayer::onSubLookCard(const Record& record) {
    auto v = view();
    const uint16_t looker = chairOf(record, "wLookCardUser");
    if (!isChair(looker)) {
        return;
    }
    const uint16_t seat = seatOf(looker);
    // 1.
    m_cbPlayStatus[looker] = tp201::PLAYER_LOOK;
    if (v) {
        v->runAddTimesAnimate(seat, "tip_lookcard");
    }
    // 2.
    const auto cards = cardsOf(record, "cbCardData");
    // The hand counts as revealed only if the field is there and at least one card is not 0, so a
    // look that brings no faces falls through to the plain seen mark below.
    const bool holdsCards = record.contains("cbCardData") &&
                            std::any_of(cards.begin(), cards.end(), [](uint8_t c) { return c != 0; });
    if (isMine(looker) && holdsCards) {
        // Sorted once and used for both the stored hand and the view, so the two keep the same
        // order.
        mycarddata = GameLogic::sortCard(cards);
        if (v) {
            v->SetUserCard(seat, mycarddata);
            v->SetUserCardType(seat, shownCardType(number(record, "cbCardType")));
        }
        // My status is now seen, which takes away the look button, may open the side show and
        // changes the stake getMyBet gives.
        updateControl();
        return;
    }
    // 3.
    if (v) {
        v->SetLookCard(seat);
    }
    // Another player's look can make the neighbour found by getLastPlayer a seen one and so open
    // my side show. Only that button depends on it, so the rest of the panel is left alone.
    if (isChair(GetMeChairID())) {
        setShowButton();
    }
}

// The asker pays when asking, so scores and table totals change here and not with the answer. The
// panel is hidden while the answer is open and the clock moves to the answering chair, but
// m_wCurrentUser stays as it was.
void GameLayer::onSubCompareRequest(const Record& record) {
    auto v = view();
    // 1.
    const uint16_t asker = chairAt(record, "wCompareUser", 0);
    const uint16_t answering = chairAt(record, "wCompareUser", 1);
    // Kept so that onSubGiveUp can take the question away if this chair packs before it answers.
    commpare_player = answering;
    if (!isChair(asker) || !isChair(answering)) {
        return;
    }
    // 2.
    if (v) {
        v->runAddTimesAnimate(seatOf(asker), "tip_sideshow");
        // The controls for answering appear only for the player who was asked.
        if (isMine(answering)) {
            setShown(v->img_operate, true);
        }
    }
    // 3.
    lAddScoreCount = number(record, "lAddScoreCount").value_or(lAddScoreCount);
    m_lTableScore[asker] = number(record, "lPlayerTableScore").value_or(m_lTableScore[asker]);
    m_lAllTableScore = number(record, "lAllTableScore").value_or(m_lAllTableScore);
    if (v) {
        const uint16_t seat = seatOf(asker);
        v->PlayerJetton(seat, lAddScoreCount, false);
        v->SetUserTableScore(seat, m_lTableScore[asker]);
        if (const auto score = number(record, "lPlayerScore")) {
            v->OnUpdateUserScore(seat, *score);
        }
        v->SetAllTableScore(m_lAllTableScore);
        // 4.
        setShown(v->panel_bottom, false);
    }
    // 5.
    startTurnClock(answering, tp201::IDI_USER_COMPARE_CARD);
}

// Handles the refusal of a side show: the question goes away and the turn resumes with a fresh
// clock. A show that does take place comes through onSubCompareCard instead.
void GameLayer::onSubCompareResult(const Record& record) {
    auto v = view();
    // 1.
    KillGameClock();
    m_wCurrentUser = chairOf(record, "wCurrentUser");
    // 2.
    if (isMine(m_wCurrentUser)) {
        // Needs the current chair from step 1. For the other players the panel simply stays
        // hidden, as onSubCompareRequest left it.
        updateControl();
    }
    // 3.
    if (v) {
        setShown(v->img_operate, false);
    }
    startTurnClock(m_wCurrentUser, tp201::IDI_USER_ADD_SCORE);
    if (v) {
        v->runAddTimesAnimate(seatOf(chairOf(record, "wCompareUser")), "tip_declined");
    }
}

// Carries out a show between two chairs, the first being the one whose score and table total the
// record updates. State and statuses change at once, while the next turn waits until the
// comparison has had its time on screen.
void GameLayer::onSubCompareCard(const Record& record) {
    auto v = view();
    const uint16_t first = chairAt(record, "wCompareUser", 0);
    const uint16_t second = chairAt(record, "wCompareUser", 1);
    if (!isChair(first) || !isChair(second)) {
        print{"Teen Patti: a show without its two chairs"};
        return;
    }
    // 1.
    if (getPlayingCount().first <= 2) {
        // The count is taken before step 7 marks the loser, so two active chairs still read as 2
        // here. One of them is about to drop out, and the panel goes away for the show.
        KillGameClock();
        if (v) {
            setShown(v->panel_bottom, false);
        }
    }
    // 2.
    m_wCurrentUser = chairOf(record, "wCurrentUser");
    if (const auto turns = showOutcomeTurns(record)) {
        // The capped counter is only stored here and reaches the view in step 6.
        round_count = std::min(*turns, m_maxRound);
    }
    // 3.
    if (isMine(first)) {
        m_lUserCurScore = number(record, "lPlayerScore").value_or(0);
    }
    // Both hands of the show are settled by it, so neither player may still look.
    if ((isMine(first) || isMine(second)) && v) {
        setShown(v->btn_see, false);
    }
    const uint16_t firstSeat = seatOf(first);
    const uint16_t secondSeat = seatOf(second);
    // 4.
    if (v) {
        if (const auto score = number(record, "lPlayerScore")) {
            v->OnUpdateUserScore(firstSeat, *score);
        }
        if (targetAllInPlayer != INVALID_CHAIR) {
            Sound::playSoundEffect("quanya");
            v->runAddTimesAnimate(firstSeat, "tip_all");
        } else {
            v->runAddTimesAnimate(firstSeat, "tip_compare");
        }
    }
    // 5.
    m_lTableScore[first] = number(record, "lPlayerTableScore").value_or(0);
    m_lAllTableScore = number(record, "lAllTableScore").value_or(m_lAllTableScore);
    if (v) {
        v->SetUserTableScore(firstSeat, m_lTableScore[first]);
        v->SetAllTableScore(m_lAllTableScore);
    }
    // 6.
    KillGameClock();
    if (v) {
        v->setRoundCount(std::to_string(round_count) + "/" + std::to_string(m_maxRound));
    }
    // 7.
    const bool firstWins = chairOf(record, "wWinUser") == first;
    // Anything in wWinUser other than the first chair makes the second one the winner.
    const uint16_t winner = firstWins ? first : second;
    const uint16_t loser = firstWins ? second : first;
    // This status ends the loser's part in the hand: isActive and getLastPlayer both pass the
    // chair over from now on, and the delayed step below counts on that.
    m_cbPlayStatus[loser] = tp201::PLAYER_COMPARE_FAIL;
    if (v) {
        v->SetUserCompareFail(seatOf(loser));
    }
    // 8.
    if (const auto paid = number(record, "lCompareScore"); paid && *paid != 0) {
        // Only a real payment replaces the last stake. With 0 or no value, lAddScoreCount keeps
        // what getMyBet needs for the next bet.
        lAddScoreCount = *paid;
        if (v) {
            v->PlayerJetton(firstSeat, *paid, false);
        }
    }
    // 9.
    if (v) {
        GameViewLayer::CompareRecord compare;
        // These are view seats, as is winside, while the users beside them are looked up by chair.
        compare.chairid = {firstSeat, secondSeat};
        compare.faceidList = {GetTableUserItem(first), GetTableUserItem(second)};
        compare.winside = seatOf(winner);
        // The hands are filled in only when the server sent them. Otherwise carddata stays empty
        // and the view can tell that there is nothing to reveal.
        if (record.contains("cbHandCardData")) {
            compare.carddata = std::array<GameLogic::CardList, 2>{cardsAt(record, "cbHandCardData", 0),
                                                                  cardsAt(record, "cbHandCardData", 1)};
        }
        v->toCompareCard(compare);
        if (compareWatcher) {
            compareWatcher(compare);
        }
    }
    // 10.
    const auto turns = number(record, "cbGameTurns");
    // The delayed step runs after the record's lifetime, so turns is copied into it, and the weak
    // pointer covers a controller that is gone by then.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    base::performWithDelay(
        shared_from_this(),
        [weak, turns] {
            const auto node = weak.lock();
            if (!node) {
                return;
            }
            auto& layer = static_cast<GameLayer&>(*node);
            // Checked when the delay ends and not when it is set. If the show left one active
            // chair, or the hand's end has freed them all meanwhile, no new turn starts. The
            // current chair is read at that moment too, so a change made during the wait counts.
            if (layer.getPlayingCount().first >= 2) {
                layer.startTurnClock(layer.m_wCurrentUser, tp201::IDI_USER_ADD_SCORE);
                layer.refreshRoundinfo(turns);
                layer.updateControl();
            }
        },
        kShowFollowUp);
}

void GameLayer::onSubGiveUp(const Record& record) {
    auto v = view();
    const uint16_t packer = chairOf(record, "wGiveUpUser");
    const uint16_t current = chairOf(record, "wCurrentUser");
    // 1.
    startTurnClock(current, tp201::IDI_USER_ADD_SCORE);
    // The clock above gets the chair as sent, but the stored turn changes only for a valid one.
    if (isChair(current)) {
        m_wCurrentUser = current;
    }
    if (!isChair(packer)) {
        return;
    }
    // 2.
    if (v) {
        v->SetUserGiveUp(seatOf(packer));
        v->runAddTimesAnimate(seatOf(packer), "tip_giveup");
    }
    // 3.
    if (m_cbPlayStatus[packer] != tp201::PLAYER_FREE) {
        // A chair that was not in the hand stays free. Marked as packed, it would get a result in
        // onSubGameEnd, which skips only free chairs.
        m_cbPlayStatus[packer] = tp201::PLAYER_GIVEUP;
    }
    if (const auto turns = number(record, "cbGameTurns")) {
        round_count = static_cast<int>(*turns);
    }
    // 4.
    if (isMine(packer)) {
        if (v) {
            setShown(v->btn_see, false);
            setShown(v->panel_bottom, false);
            if (v->armatureTouch) {
                v->armatureTouch->setEnabled(false);
            }
            setShown(v->blackLayer, false);
            // A comparison still on screen keeps the choosing layer; otherwise my pack removes it
            // with the other controls.
            if (!v->inCompareCard) {
                v->removeChooseLayer();
            }
        }
    } else if (isMine(m_wCurrentUser)) {
        updateControl();
    }
    // 5.
    refreshRoundinfo(number(record, "cbGameTurns"));
    // 6.
    if (getPlayingCount().first < 2) {
        // With fewer than two active chairs there is no next turn, so the clock started in step 1
        // is stopped again. The count depends on the status set in step 3.
        KillGameClock();
        if (v) {
            setShown(v->panel_bottom, false);
            setShown(v->btn_see, false);
        }
    }
    // 7.
    if (commpare_player == packer && v) {
        // The asked player has packed, so the side show question no longer has anyone to answer
        // it.
        setShown(v->img_operate, false);
    }
}

// Changes only what the view shows; statuses and the stored hand stay as they are. The sound is
// kept for other players' cards.
void GameLayer::onSubOpenCard(const Record& record) {
    const uint16_t opener = chairOf(record, "wOpenUser");
    auto v = view();
    if (!isChair(opener) || !v) {
        return;
    }
    const uint16_t seat = seatOf(opener);
    v->SetUserCard(seat, cardsOf(record, "cbCardData"));
    if (seat != tp201::MY_VIEWID) {
        Sound::playSoundEffect("allopencard");
    }
}

// --- The hand's end ---------------------------------------------------------------------------------------

void GameLayer::onSubGameEnd(const Record& record) {
    auto v = view();
    // 1.
    KillGameClock();
    // Only this copy is cleared, because the next step still needs m_lTableScore for the winners'
    // amounts.
    m_lTableUidScore.fill(0);
    // Blocks new turn clocks until the next hand starts, and lets the delayed clearing below do
    // its work.
    inGameEnd = true;
    targetAllInPlayer = INVALID_CHAIR;
    if (v) {
        setShown(v->panel_bottom, false);
        setShown(v->btn_see, false);
    }
    if (const auto score = number(record, "lPlayerScore")) {
        m_lUserCurScore = *score;
    }
    // 2.
    std::array<double, kChairs> change{};
    for (size_t k = 0; k < kChairs; ++k) {
        const double result = numberAt(record, "lGameScore", k).value_or(0);
        // A winner's change also includes the stake lying on the table: a result of 200 with 50
        // staked gives 250. A loser's result of -50 stays -50.
        change[k] = result > 0 ? result + m_lTableScore[k] : result;
    }
    // 3.
    std::vector<SeatResult> results;
    for (uint16_t k = 0; k < kChairs && v; ++k) {
        // Chairs outside the hand have no cards to show. The statuses are read here and for packed
        // hands below, which is why they are freed only in step 8.
        if (m_cbPlayStatus[k] == tp201::PLAYER_FREE) {
            continue;
        }
        const uint16_t seat = seatOf(k);
        const auto cards = GameLogic::sortCard(cardsAt(record, "cbCardData", k));
        v->SetUserCard(seat, cards);
        int type = 0;
        // A packed hand is shown without a type, and its result keeps 0.
        if (m_cbPlayStatus[k] != tp201::PLAYER_GIVEUP) {
            type = static_cast<int>(numberAt(record, "cbCardType", k).value_or(0));
            v->SetUserCardType(seat, type);
        }
        results.push_back({seat, GetTableUserItem(k), cards, type, change[k]});
    }
    if (resultWatcher) {
        // Without a view the list is empty, as the loop above does not run.
        resultWatcher(results);
    }
    // 4.
    std::vector<GameViewLayer::Winner> winners;
    double totalWins = 0;
    for (uint16_t k = 0; k < kChairs; ++k) {
        const uint16_t seat = seatOf(k);
        if (change[k] > 0) {
            // The rate stays 0 until the sum over all winners is known.
            winners.push_back({seat, change[k], 0});
            totalWins += change[k];
        } else if (change[k] < 0 && v) {
            v->convertUserToGray(seat);
        }
        if (v) {
            v->SetUserTableScore(seat, std::nullopt);
        }
    }
    // 5.
    for (auto& w : winners) {
        // Each winner's share of the total: changes of 300 and 100 give 0.75 and 0.25. The list
        // holds only positive changes, so the divisor is above 0 whenever this loop runs.
        // WinTheChip needs the shares, so it comes afterwards.
        w.rate = w.winscore / totalWins;
    }
    if (v) {
        // 6.
        v->WinTheChip(winners);
        // 7.
        for (uint16_t k = 0; k < kChairs; ++k) {
            v->gameEndScoreChange(seatOf(k), change[k]);
        }
    }
    // 8.
    m_cbPlayStatus.fill(tp201::PLAYER_FREE);
    // 9.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The handle is kept while the clearing is pending and dropped when it runs.
    gameEndAction = base::performWithDelay(
        shared_from_this(),
        [weak] {
            const auto node = weak.lock();
            if (!node) {
                return;
            }
            auto& layer = static_cast<GameLayer&>(*node);
            layer.gameEndAction = nullptr;
            // Still set only if no new hand has begun within the delay. onSubGameStart clears it,
            // so a table already in play is not wiped and its clock not stopped.
            if (layer.inGameEnd) {
                if (auto view = layer.view()) {
                    view->OnResetView();
                }
                layer.KillGameClock();
            }
        },
        kEndReset);
    // 10.
    if (isPlayquanya) {
        isPlayquanya = false;
        Sound::playBackgroudAudio(GameViewLayer::kMusic);
    }
    if (v && v->allinArmature) {
        v->allinArmature->removeFromParent();
        v->allinArmature = nullptr;
    }
}

// Refreshing the controls brings back a panel that a command hid when it was sent, such as
// onAllin, if it is still my turn. The server's text is shown only when it has any.
void GameLayer::onSubFailure(const Record& record) {
    updateControl();
    const auto text = client::json::text(record, "szBuffer");
    if (text && !text->empty()) {
        base::showToast(this, *text);
    }
}

void GameLayer::onSubFollowAll(native::CCmd_Data& packet) {
    const int flag = packet.readbyte();
    // Only a flag of 1 that was really read switches it on; a short packet switches it off.
    followAllStatus = !packet.overrun() && flag == 1;
    updateControl();
}

// --- Betting rules --------------------------------------------------------------------------------------

std::pair<int, std::optional<int>> GameLayer::getPlayingCount() const {
    const uint16_t me = GetMeChairID();
    int count = 0;
    std::optional<int> other;
    for (uint16_t k = 0; k < kChairs; ++k) {
        if (!isActive(k)) {
            continue;
        }
        ++count;
        if (k != me) {
            // Overwritten at each further match, so the highest chair remains. With me on chair 0
            // and chairs 0, 2 and 3 active, the result is 3 and 4, the second being chair 3 plus
            // one.
            other = k + 1;
        }
    }
    return {count, other};
}

std::pair<uint8_t, uint16_t> GameLayer::getLastPlayer(std::optional<uint16_t> start) const {
    const uint16_t from = start.value_or(GetMeChairID());
    if (!isChair(from)) {
        return {tp201::PLAYER_FREE, INVALID_CHAIR};
    }
    for (int i = 1; i < kChairs; ++i) {
        // Wraps past the last chair. From chair 3, with only chairs 0 and 2 also in the hand, it
        // tries 4, then 0, and returns chair 0.
        const uint16_t k = static_cast<uint16_t>((from + i) % kChairs);
        const uint8_t status = m_cbPlayStatus[k];
        if (status != tp201::PLAYER_FREE && status != tp201::PLAYER_GIVEUP &&
            status != tp201::PLAYER_COMPARE_FAIL) {
            return {status, k};
        }
    }
    // Nobody else is left in the hand, so the caller gets the start chair and must not take the
    // answer for an opponent.
    return {m_cbPlayStatus[from], from};
}

std::optional<double> GameLayer::getMyBet() const {
    const uint16_t me = GetMeChairID();
    if (!isChair(me)) {
        return std::nullopt;
    }
    // min_gold counts in cell scores: 2 with a cell score of 10 makes a minimum of 20. Without it
    // the minimum is 0.
    const double minimum = min_gold.value_or(0) * m_lCellScore;
    // Only a seen neighbour counts; a blind or all-in one gives false. Both flags go to
    // stakeOfBet, which forms the stake from them, the last bet, the minimum and the limit.
    const bool previousSeen = getLastPlayer().first == tp201::PLAYER_LOOK;
    const bool seen = m_cbPlayStatus[me] == tp201::PLAYER_LOOK;
    return tp201::stakeOfBet(lAddScoreCount, minimum, lChaalLimit, previousSeen, seen);
}

void GameLayer::setShowButton() {
    auto v = view();
    const uint16_t me = GetMeChairID();
    if (!v || !isChair(me)) {
        return;
    }
    // Two active chairs: a show, open to a blind player too. More: a side show, only when I and the
    // previous player in the hand have both seen.
    if (getPlayingCount().first == 2) {
        v->changeShowBtnState(0, true);
    } else {
        v->changeShowBtnState(1, m_cbPlayStatus[me] == tp201::PLAYER_LOOK &&
                                     getLastPlayer().first == tp201::PLAYER_LOOK);
    }
}

// Works out the whole panel anew from m_wCurrentUser and my status and sends nothing, so it may be
// called at any time. Callers that change either value must do so first.
void GameLayer::updateControl() {
    auto v = view();
    if (!v) {
        return;
    }
    const uint16_t me = GetMeChairID();
    // 1.
    if (!isChair(me) || m_wCurrentUser != me) {
        // A blind player may look at the cards out of turn as well, so this button does not depend
        // on whose turn it is.
        setShown(v->btn_see, isChair(me) && m_cbPlayStatus[me] == tp201::PLAYER_PLAY);
        setShown(v->panel_bottom, false);
        return;
    }
    const uint8_t mine = m_cbPlayStatus[me];
    // 2.
    if (mine != tp201::PLAYER_PLAY && mine != tp201::PLAYER_LOOK) {
        setShown(v->panel_bottom, false);
        return;
    }
    // 3.
    setShown(v->panel_bottom, true);
    setShown(v->btn_see, mine == tp201::PLAYER_PLAY);
    // 4.
    setShowButton();
    // 5.
    v->changeAddOrSubBtnState(1, mine != tp201::PLAYER_LOOK);
}

// --- Commands -------------------------------------------------------------------------------------------

void GameLayer::addScore(std::optional<double> amount) {
    // Sends the stake but changes no score or total here; that happens in onSubAddScore when the
    // server reports the bet.
    const uint16_t me = GetMeChairID();
    if (!isChair(me) || m_wCurrentUser != me || !amount) {
        return;
    }
    // A stake equal to the whole score is still allowed: 500 passes with 500 and is refused with
    // 499.
    if (m_lUserCurScore < *amount) {
        base::showToast(this, client::yl().getGameLanguage(kind_, "dont_money"));
        return;
    }
    auto packet = recordPacket(tp201::CMD_C_AddScore);
    packet->pushdouble(*amount);
    SendData(tp201::SUB_C_PLAYER_BET, packet);
}

void GameLayer::onLookCard() {
    if (!isChair(GetMeChairID())) {
        return;
    }
    // Sending does not make me seen. The status changes only when onSubLookCard brings the answer,
    // so until then the controls are those of a blind player.
    updateControl();
    SendData(tp201::SUB_C_PLAYER_LOOK_CARD, nullptr);
}

// The panel goes away at once so that no second command follows, while my status stays unchanged
// until onSubGiveUp.
void GameLayer::onGiveUp() {
    if (auto v = view()) {
        setShown(v->panel_bottom, false);
    }
    SendData(tp201::SUB_C_PLAYER_GIVE_UP, nullptr);
}

// The chosen chair only has to be a valid one; the packet carries my own chair. All checks come
// before anything is sent, so a call that fails one leaves just a log line.
void GameLayer::OnCompareChoose(std::optional<uint16_t> chair) {
    const uint16_t me = GetMeChairID();
    if (!chair || !isChair(*chair)) {
        print{"Teen Patti: show asked without another chair"};
        return;
    }
    if (!isChair(me) || m_wCurrentUser != me) {
        print{"Teen Patti: show asked out of turn"};
        return;
    }
    const auto user = GetTableUserItem(me);
    if (!user || user->dwUserID == client::INVALID_USERID) {
        print{"Teen Patti: show asked without a seated user"};
        return;
    }
    if (m_cbPlayStatus[me] != tp201::PLAYER_LOOK && m_cbPlayStatus[me] != tp201::PLAYER_PLAY) {
        print{"Teen Patti: show asked while not blind or seen"};
        return;
    }
    updateControl();
    auto packet = recordPacket(tp201::CMD_C_CompareCard);
    packet->pushword(me);
    SendData(tp201::SUB_C_PLAYER_COMPARE_CARD, packet);
}

void GameLayer::OnCompareResult(int answer) {
    auto packet = recordPacket(tp201::CMD_C_CompareResult);
    packet->pushword(GetMeChairID());
    // The answer travels as one byte, so it must lie between 0 and 255 to arrive unchanged.
    packet->pushbyte(static_cast<uint8_t>(answer));
    SendData(tp201::SUB_C_PLAYER_COMPARE_RESULT, packet);
}

void GameLayer::onAllin() {
    if (auto v = view()) {
        setShown(v->panel_bottom, false);
    }
    SendData(tp201::SUB_C_PLAYER_ALLIN, nullptr);
}

// Only asks for the change. followAllStatus is set in onSubFollowAll, from the server's flag.
void GameLayer::followAll() {
    if (!isChair(GetMeChairID())) {
        return;
    }
    updateControl();
    SendData(tp201::SUB_C_FOLLOW_END, nullptr);
}

void GameLayer::onShowCard() {
    SendData(tp201::SUB_C_OPEN_CARD, nullptr);
}

void GameLayer::onAutoCompareCard() {
    const uint16_t me = GetMeChairID();
    if (!isChair(me)) {
        return;
    }
    for (int i = 1; i < kChairs; ++i) {
        // Searches downwards, against the direction of getLastPlayer: from chair 1 it tries 0, 4,
        // 3 and 2. Adding kChairs keeps the remainder from going negative. The first chair with
        // status 1 is sent, and without one nothing is sent.
        const uint16_t k = static_cast<uint16_t>((me - i + kChairs) % kChairs);
        if (m_cbPlayStatus[k] == 1) {
            auto packet = recordPacket(tp201::CMD_C_ChairOnly);
            packet->pushword(k);
            SendData(tp201::SUB_C_COMPARE_CARD, packet);
            return;
        }
    }
}

void GameLayer::OnFlushCardFinish() {
    auto v = view();
    if (v && isChair(m_wLostUser)) {
        for (auto& card : v->userCard[seatOf(m_wLostUser) - 1].card) {
            if (card) {
                // The old face is emptied first, so the broken card replaces it and does not lie
                // on top of it.
                card->FronFace->removeAllChildren();
                card->FronFace->addChild(engine::Sprite::create("card_break.png"));
                card->open(false);
            }
        }
    }
    const uint16_t me = GetMeChairID();
    // With more than one active chair the hand goes on with a new turn. Otherwise the end of the
    // effect is reported, and only by a player whose status is 1 or who is the loser.
    if (getPlayingCount().first > 1) {
        updateControl();
        startTurnClock(m_wCurrentUser, tp201::IDI_USER_ADD_SCORE);
    } else if ((isChair(me) && m_cbPlayStatus[me] == 1) || (isChair(me) && me == m_wLostUser)) {
        SendData(tp201::SUB_C_FINISH_FLASH, nullptr);
    }
}

} // namespace game201

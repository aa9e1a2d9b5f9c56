// The Teen Patti controller: construction, the table's state, the game scene, the turn clock and its
// ring, the countdown to the next hand, background and foreground, the frame hooks and the small
// operations. The handling of each game message and the betting rules are in GameLayerHand.cpp.

#include "download/201/views/GameLayer.h"

#include "base/app/views/layer/other/Toast.h"
#include "base/external/ExternalFun.h"
#include "base/NumberText.h"
#include "base/logger.h"
#include "client/header/CMD_GameServer.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/views/HallScene.h"
#include "download/201/header/CMD_Game.h"
#include "download/201/views/layer/GameViewLayer.h"
#include "engine/Actions.h"
#include "engine/LabelAtlas.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "engine/Text.h"

#include <cmath>

namespace game201 {

using base::print;
using client::GlobalUserItem;
using client::INVALID_CHAIR;

namespace {

std::string numberText(double value) {
    return base::numberToText(value);
}

} // namespace

// The hall goes in twice, as the GameHall the base model wants and as the HallScene this class
// uses. Both are weak, so the table does not keep the hall alive.
GameLayer::Ptr GameLayer::create(std::shared_ptr<client::GameFrameEngine> gameFrame,
                                 std::shared_ptr<client::HallScene> hall, EnterCallback enterCallback, int kind) {
    std::weak_ptr<client::GameHall> asHall = hall;
    std::weak_ptr<client::HallScene> asScene = hall;
    return client::GameModel::create<GameLayer>(std::move(gameFrame), asHall, asScene, std::move(enterCallback),
                                                kind);
}

GameLayer::GameLayer(std::shared_ptr<client::GameFrameEngine> gameFrame, std::weak_ptr<client::GameHall> scene,
                     std::weak_ptr<client::HallScene> hallScene, EnterCallback enterCallback, int kind)
    : GameModel(std::move(gameFrame), std::move(scene))
    , _sceneCallback(std::move(enterCallback))
    , hallScene_(std::move(hallScene))
    , kind_(kind) {
    setName("GameLayer");
}

// Works only once a shared pointer owns the object, so it cannot be used in the constructor.
std::shared_ptr<GameLayer> GameLayer::selfPtr() {
    return std::static_pointer_cast<GameLayer>(shared_from_this());
}

// Gives null while _gameView is empty or of another class, which is why callers test the result
// before using it.
std::shared_ptr<GameViewLayer> GameLayer::view() const {
    return std::dynamic_pointer_cast<GameViewLayer>(_gameView);
}

// --- Construction and reset -----------------------------------------------------------------------------

void GameLayer::OnInitGameEngine() {
    // Also sets what OnResetGameEngine leaves alone between hands: the round limit, the highest
    // score, the sleep time and the key table.
    GameModel::OnInitGameEngine();
    m_wCurrentUser = INVALID_CHAIR;
    m_wBankerUser = INVALID_CHAIR;
    m_cbPlayStatus.fill(tp201::PLAYER_FREE);
    m_lTableScore.fill(0);
    m_lTableUidScore.fill(0);
    m_cbPlayUid.fill(std::nullopt);
    m_maxRound = 0;
    m_lUserMaxScore = 0;
    lAddScoreCount = 0;
    m_bLookCard.fill(false);
    m_wLostUser = INVALID_CHAIR;
    m_wWinnerUser = INVALID_CHAIR;
    m_lAllTableScore = 0;
    _sleepTime = static_cast<long long>(base::currentTime() / 1000);
    chUserAESKey.fill(0);
}

std::shared_ptr<engine::Node> GameLayer::CreateView() {
    auto view = GameViewLayer::create(selfPtr());
    addChild(view);
    view->loadResource();
    return view;
}

void GameLayer::OnResetGameEngine() {
    GameModel::OnResetGameEngine();
    // Stopped before anything is cleared, so that the pending end of the last hand cannot act on
    // the emptied table.
    if (gameEndAction) {
        stopAction(gameEndAction);
        gameEndAction = nullptr;
    }
    KillGameClock();
    if (auto v = view()) {
        v->OnResetView();
    }
    m_wCurrentUser = INVALID_CHAIR;
    m_wBankerUser = INVALID_CHAIR;
    m_cbPlayStatus.fill(tp201::PLAYER_FREE);
    m_lTableScore.fill(0);
    m_lTableUidScore.fill(0);
    m_cbPlayUid.fill(std::nullopt);
    m_bLookCard.fill(false);
    m_wLostUser = INVALID_CHAIR;
    m_wWinnerUser = INVALID_CHAIR;
    commpare_player = INVALID_CHAIR;
    m_lAllTableScore = 0;
    lAddScoreCount = 0;
}

// --- The game scene ---------------------------------------------------------------------------------------

void GameLayer::onEventGameScene(int status, const native::CmdDataPtr& packet) {
    // Seats are filled and the old queue and marks cleared before the record is read, because the
    // scene handlers draw on top of that state. The status picks the field description: free and
    // wait share one, play has its own, and for another status the packet stays unread.
    auto v = view();
    for (uint16_t chair = 0; chair < kChairs; ++chair) {
        if (auto user = GetTableUserItem(chair); user && v) {
            v->OnUpdateUser(seatOf(chair), user);
        }
    }
    onClearQueue();
    if (v) {
        v->resetnodePlayer();
    }
    m_cbPlayStatus.fill(tp201::PLAYER_FREE);
    gameStatus = status;
    // Without a packet, or with a refused record, the table keeps the new gameStatus and free
    // statuses for all chairs.
    if (!packet) {
        return;
    }
    switch (status) {
    case tp201::GAME_STATUS_FREE:
        if (v) {
            v->showWaitOthers();
        }
        if (auto record = readRecord(tp201::CMD_S_StatusFree, *packet)) {
            onGameSceneFree(*record);
        }
        break;
    case tp201::GAME_STATUS_WAIT:
        if (auto record = readRecord(tp201::CMD_S_StatusFree, *packet)) {
            // An absent nTimeLeave reads as 0, which hides the countdown.
            showWaitToast(static_cast<int>(number(*record, "nTimeLeave").value_or(0)));
            onGameSceneFree(*record);
        }
        break;
    case tp201::GAME_STATUS_PLAY:
        if (auto record = readRecord(tp201::CMD_S_StatusPlay, *packet)) {
            onGameScenePlaying(*record);
        }
        break;
    default:
        break;
    }
}

// Passes the values on as optionals, so an absent one reaches the view as absent, while the
// members of the same name fall back to 0.
void GameLayer::showTableInfo(const Record& record) {
    if (auto v = view()) {
        v->SetCellScore(number(record, "lCellScore"));
        v->SetMaxBlinds(number(record, "cbMaxBlinds"));
        v->SetChaalLimit(number(record, "lChaalLimit"));
        v->SetPotLimit(number(record, "lPotLimit"));
    }
}

// Needs round_count set beforehand, as both scene handlers do, because the label joins the two:
// round 3 of 20 shows as 3/20.
void GameLayer::setMaxRound(const Record& record) {
    m_maxRound = static_cast<int>(number(record, "nMaxRound").value_or(kDefaultMaxRound));
    if (auto v = view()) {
        v->setRoundCount(std::to_string(round_count) + "/" + std::to_string(m_maxRound));
    }
}

void GameLayer::clearEmptySeats() {
    auto v = view();
    for (uint16_t chair = 0; chair < kChairs && v; ++chair) {
        if (!GetTableUserItem(chair)) {
            v->OnUpdateUser(seatOf(chair), nullptr);
        }
    }
}

void GameLayer::onGameSceneFree(const Record& record) {
    // Kept for the whole stay in this scene: turnLength reads nTotalTime from it for later clocks.
    gameSceneData = record;
    m_lCellScore = number(record, "lCellScore").value_or(0);
    lChaalLimit = number(record, "lChaalLimit").value_or(0);
    // If the body ends before lPlayerScore, the score stored for the user stands in.
    m_lUserCurScore = number(record, "lPlayerScore").value_or(GlobalUserItem().lUserScore);
    m_lUserMaxScore = m_lUserCurScore;
    round_count = 0;
    showTableInfo(record);
    setMaxRound(record);
    m_lAllTableScore = 0;
    if (auto v = view()) {
        v->SetAllTableScore(m_lAllTableScore);
    }
    clearEmptySeats();
}

// Rebuilds a hand in progress from one record. The plain members are taken first because later
// steps read them: the clock needs the current chair, and the seats need the banker, the statuses,
// the stakes and the hand. Steps that draw are skipped without a view, while the state is still
// taken over.
void GameLayer::onGameScenePlaying(const Record& source) {
    auto v = view();
    // 1.
    gameSceneData = source;
    // A reference, not a copy: the shortened times written below land in gameSceneData and reach
    // later turns through turnLength.
    Record& record = gameSceneData;
    m_lUserCurScore = number(record, "lPlayerScore").value_or(GlobalUserItem().lUserScore);
    m_lUserMaxScore = m_lUserCurScore;
    m_lCellScore = number(record, "lCellScore").value_or(0);
    round_count = static_cast<int>(number(record, "nCurrentRound").value_or(0));
    lChaalLimit = number(record, "lChaalLimit").value_or(0);
    m_wBankerUser = chairOf(record, "wBankerUser");
    m_wCurrentUser = chairOf(record, "wCurrentUser");
    min_gold = number(record, "lMinScore");
    m_lAllTableScore = number(record, "lAllTableScore").value_or(0);
    // Comparing the optional with 1.0 makes an absent field count as false.
    followAllStatus = number(record, "cbFollowStatus") == 1.0;
    // 2. The reconnection took about a second: every later clock is that much shorter.
    std::optional<double> left;
    // For example, a total of 15 with 9 left becomes 14 with 8 left; turnLength then gives 14 for
    // the following turns. If nTimeLeave is absent, left stays empty and the clock starts full.
    if (const auto total = number(record, "nTotalTime")) {
        record["nTotalTime"] = *total - 1;
    }
    if (const auto leave = number(record, "nTimeLeave")) {
        left = *leave - 1;
        record["nTimeLeave"] = *left;
    }
    // 3.
    SetGameClock(m_wCurrentUser, tp201::IDI_USER_ADD_SCORE, number(record, "nTotalTime"), left);
    // 4.
    if (v) {
        v->SetAllTableScore(m_lAllTableScore);
    }
    // 5.
    for (size_t k = 0; k < kChairs; ++k) {
        m_cbPlayStatus[k] = static_cast<uint8_t>(numberAt(record, "cbPlayStatus", k).value_or(0));
        m_bLookCard[k] = m_cbPlayStatus[k] == tp201::PLAYER_LOOK;
        m_lTableScore[k] = numberAt(record, "lPlayerBetScore", k).value_or(0);
    }
    // 6.
    card_list = cardsOf(record, "cbHandCardData");
    // The pot as sent is already on show. From here the member is counted up again from the stakes
    // of the chairs that have a user.
    m_lAllTableScore = 0;
    // 7.
    showTableInfo(record);
    setMaxRound(record);
    // 8.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The callback may run after the table is gone, so it holds the layer weakly.
    sendCard(false, [weak] {
        if (auto node = weak.lock()) {
            static_cast<GameLayer&>(*node).updateControl();
        }
    });
    // 9.
    const uint16_t me = GetMeChairID();
    for (uint16_t chair = 0; chair < kChairs && v; ++chair) {
        const uint16_t seat = seatOf(chair);
        if (!GetTableUserItem(chair)) {
            v->OnUpdateUser(seat, nullptr);
            continue;
        }
        const uint8_t status = m_cbPlayStatus[chair];
        // Statuses below PLAYER_PLAY take no part in the hand: such a chair shows no cards, stake
        // or banker mark.
        const bool inHand = status >= tp201::PLAYER_PLAY;
        if (chair == m_wBankerUser && inHand) {
            v->SetBanker(seat);
        }
        auto& cards = v->userCard[seat - 1];
        if (cards.area) {
            cards.area->setVisible(inHand);
        }
        const double stake = m_lTableScore[chair];
        if (inHand) {
            // The stake already lies on the table, so the head shows the score without it: 500
            // with a stake of 30 shows 470.
            v->OnUpdateUserScore(seat, v->m_UserHead[seat - 1].curscore - stake);
            v->SetUserTableScore(seat, stake);
            v->PlayerJetton(seat, stake, true);
        }
        // The record carries only one hand, the user's own, and it is laid open only from
        // PLAYER_LOOK up; a blind player's cards stay hidden.
        if (chair == me && status >= tp201::PLAYER_LOOK) {
            v->SetUserCard(seat, card_list);
        }
        if (m_bLookCard[chair]) {
            v->SetLookCard(seat);
        }
        m_lAllTableScore += stake;
        if (status == tp201::PLAYER_GIVEUP) {
            v->SetUserGiveUp(seat);
        } else if (status == tp201::PLAYER_LOOK) {
            v->SetLookCard(seat);
        } else if (status == tp201::PLAYER_COMPARE_FAIL) {
            v->SetUserCompareFail(seat);
        }
    }
    if (!v) {
        return;
    }
    // 10.
    const bool watching = !isChair(me) || m_cbPlayStatus[me] < tp201::PLAYER_PLAY;
    // An own chair outside the table counts as watching too. That test has to come first, because
    // m_cbPlayStatus has no entry for such a chair.
    if (v->wait_nex_game) {
        v->wait_nex_game->setVisible(watching);
        if (watching) {
            v->waitNextGame();
        }
    }
    // 11.
    for (uint16_t chair = 0; chair < kChairs; ++chair) {
        if (!GetTableUserItem(chair)) {
            continue;
        }
        const uint16_t seat = seatOf(chair);
        auto& head = v->m_UserHead[seat - 1];
        // Unlike the check above, which concerns the user alone, this one marks and greys every
        // seated user who is not in the hand.
        const bool waiting = m_cbPlayStatus[chair] < tp201::PLAYER_PLAY;
        if (head.wait_seat) {
            head.wait_seat->setVisible(waiting);
        }
        if (waiting) {
            v->convertUserToGray(seat);
        }
    }
    // 12.
    const uint16_t asker = chairAt(record, "wCompareUser", 0);
    const uint16_t answering = chairAt(record, "wCompareUser", 1);
    // Entry 0 of wCompareUser asks for the comparison and entry 1 has to answer it. The answering
    // chair is stored even when it is INVALID_CHAIR, which clears an older one.
    commpare_player = answering;
    if (asker != INVALID_CHAIR && answering != INVALID_CHAIR) {
        // Only the chair that must answer sees the panel. Its visibility has to be set before
        // SetGameClock, which writes the seconds only into a visible panel.
        if (v->img_operate) {
            v->img_operate->setVisible(answering == me);
        }
        if (v->panel_bottom) {
            v->panel_bottom->setVisible(false);
        }
        // Replaces the clock of step 3, which ran for the current chair, with one for the chair
        // that answers; the total and the time left are the same.
        SetGameClock(answering, tp201::IDI_USER_COMPARE_CARD, number(record, "nTotalTime"), left);
    } else if (v->img_operate) {
        v->img_operate->setVisible(false);
    }
}

// --- The countdown to the next hand ------------------------------------------------------------------

void GameLayer::showWaitToast(int seconds) {
    auto v = view();
    if (!v) {
        return;
    }
    // Counts down by calling itself: 3 shows 3, then 2, then 1, one step apart, and the call with
    // 0 hides the label.
    if (seconds >= 1) {
        if (v->will_start_game) {
            v->will_start_game->setVisible(true);
        }
        if (v->startgame_atlas) {
            v->startgame_atlas->setVisible(true);
            v->startgame_atlas->setString(std::to_string(seconds));
        }
        std::weak_ptr<engine::Node> weak = weak_from_this();
        // The handle lets stopWaitToast cancel the next step.
        will_start_game_act = base::performWithDelay(
            shared_from_this(),
            [weak, seconds] {
                if (auto node = weak.lock()) {
                    static_cast<GameLayer&>(*node).showWaitToast(seconds - 1);
                }
            },
            kCountdownStep);
        return;
    }
    // The delayed step that led here has run, so its handle is dropped without being stopped.
    will_start_game_act = nullptr;
    if (v->will_start_game) {
        v->will_start_game->setVisible(false);
    }
    if (v->startgame_atlas) {
        v->startgame_atlas->setVisible(false);
    }
}

void GameLayer::stopWaitToast() {
    // Cancelled as well as hidden; a step still pending would show the countdown again.
    if (will_start_game_act) {
        stopAction(will_start_game_act);
        will_start_game_act = nullptr;
    }
    if (auto v = view()) {
        if (v->will_start_game) {
            v->will_start_game->setVisible(false);
        }
        if (v->startgame_atlas) {
            v->startgame_atlas->setVisible(false);
        }
    }
}

// --- The turn clock ------------------------------------------------------------------------------------

double GameLayer::turnLength() const {
    // Without a scene record, or without nTotalTime in it, the length is 0, and SetGameClock then
    // starts no clock.
    return number(gameSceneData, "nTotalTime").value_or(0);
}

void GameLayer::startTurnClock(uint16_t chair, int clockId) {
    SetGameClock(chair, clockId, turnLength(), std::nullopt);
}

void GameLayer::SetGameClock(std::optional<uint16_t> chair, std::optional<int> clockId,
                             std::optional<double> total) {
    SetGameClock(chair, clockId, total, std::nullopt);
}

// Ends the running clock, remembers the new one, then starts the base timer and the ring. The base
// clock has to be set before the ring is drawn, because GetClockViewID names the seat of the clock
// that runs.
void GameLayer::SetGameClock(std::optional<uint16_t> chair, std::optional<int> clockId,
                             std::optional<double> total, std::optional<double> left) {
    // 1.
    KillGameClock();
    // 2.
    if (!total || *total <= 0) {
        // An absent or zero total is thus a way to stop the clock. Leaving here also keeps the
        // division by the total below from meeting 0.
        return;
    }
    // 3.
    _clockData = ClockData{chair.value_or(INVALID_CHAIR), clockId.value_or(client::INVALID_ITEM), *total, left};
    // 4.
    if (inGameEnd) {
        // At the end of a hand the clock is remembered in _clockData but neither timer nor ring
        // starts.
        return;
    }
    // 5.
    safeChangeRoom = true;
    // 6.
    const double t = left.value_or(*total);
    // The share of the turn still left, in percent: 8 of 14 seconds give about 57, and a clock
    // without a left time starts at 100.
    const double p = t / *total * 100;
    // 7.
    GameModel::SetGameClock(chair, clockId, t);
    // The base timer already runs here, so without a view only the text and the ring are missing.
    auto v = view();
    if (!v) {
        return;
    }
    // 8.
    if (clockId == tp201::IDI_USER_COMPARE_CARD && chair && *chair == GetMeChairID() && v->img_operate &&
        v->img_operate->isVisible() && v->txt_time) {
        v->txt_time->setString(numberText(std::ceil(t)) + "s");
    }
    // 9.
    showRing(GetClockViewID(), p, t);
}

void GameLayer::showRing(uint16_t seat, double p, double t) {
    auto v = view();
    // Seats count from 1 while the ring array counts from 0, so seat 0 must not get past this
    // test. With no time left no ring appears.
    if (!v || seat < 1 || seat > kChairs || p <= 0) {
        return;
    }
    auto ring = v->m_TimeProgress[seat - 1];
    if (!ring) {
        return;
    }
    // Set before the actions start, because ProgressTo moves on from the percentage the ring has.
    ring->setPercentage(static_cast<float>(p));
    ring->setVisible(true);
    // The first colour fits the share left, so a clock resumed late does not start green: 57 is
    // green, 40 yellow, 20 orange and 10 red.
    if (p > 50) {
        ring->setColor(kRingGreen);
    } else if (p > 100.0 / 3) {
        ring->setColor(kRingYellow);
    } else if (p > 100.0 / 6) {
        ring->setColor(kRingOrange);
    } else {
        ring->setColor(kRingRed);
    }
    // Each phase runs down to the next mark while tinting towards its colour, and phases already
    // passed are left out. A full clock of 12 seconds takes 6 to reach 50, then 2 each to reach
    // 34, 17 and 0.
    std::vector<std::shared_ptr<engine::FiniteTimeAction>> phases;
    if (p > 50) {
        const double d = t / 2 * (p - 50) / 50;
        phases.push_back(engine::Spawn::create(engine::ProgressTo::create(d, 50), engine::TintTo::create(d, kRingYellow)));
    }
    if (p > 100.0 / 3) {
        phases.push_back(
            engine::Spawn::create(engine::ProgressTo::create(t / 6, 34), engine::TintTo::create(t / 6, kRingOrange)));
    }
    if (p > 100.0 / 6) {
        phases.push_back(
            engine::Spawn::create(engine::ProgressTo::create(t / 6, 17), engine::TintTo::create(t / 6, kRingRed)));
    }
    phases.push_back(engine::ProgressTo::create(t / 6, 0));
    ring->runAction(engine::Sequence::create(std::move(phases)));
}

// The ring is looked up while the base still holds the clock, so the base call comes last. Its
// actions are stopped as well as hidden, or the old sequence would go on moving the ring under the
// next clock.
void GameLayer::KillGameClock(bool keepView) {
    if (auto v = view()) {
        const uint16_t seat = GetClockViewID();
        if (seat >= 1 && seat <= kChairs) {
            if (auto ring = v->m_TimeProgress[seat - 1]) {
                ring->stopAllActions();
                ring->setVisible(false);
            }
        }
    }
    GameModel::KillGameClock(keepView);
}

bool GameLayer::OnEventGameClockInfo(uint16_t /*chair*/, double secondsLeft, int clockId) {
    // This is the only clock that can give true, and only at exactly 0 seconds; the others give
    // false throughout.
    if (clockId == tp201::IDI_DISABLE) {
        return secondsLeft == 0;
    }
    if (clockId == tp201::IDI_USER_COMPARE_CARD) {
        if (auto v = view(); v && v->img_operate && v->img_operate->isVisible() && v->txt_time) {
            // Rounded up, so 4.2 seconds show as 5 and 0 appears only when the time is used up.
            v->txt_time->setString(numberText(std::ceil(secondsLeft)) + "s");
        }
    }
    return false;
}

// --- Background and foreground ----------------------------------------------------------------------------

void GameLayer::applicationDidEnterBackground() {
    // Whole seconds, from a clock in milliseconds; the return to the foreground subtracts this
    // value.
    _sleepTime = static_cast<long long>(base::currentTime() / 1000);
}

void GameLayer::applicationWillEnterForeground() {
    const long long away = static_cast<long long>(base::currentTime() / 1000) - _sleepTime;
    auto v = view();
    const uint16_t seat = GetClockViewID();
    if (!_clockData || !v || seat < 1 || seat > kChairs || !v->m_TimeProgress[seat - 1]) {
        return;
    }
    // The time left is read off the ring. With 60 percent of a 20 second clock, 12 seconds were
    // left; after 4 seconds away the clock restarts with 8, and the ring resumes at 40 percent.
    const double left = v->m_TimeProgress[seat - 1]->getPercentage() / 100.0 * _clockData->total;
    // After an absence longer than the time left, the clock is not restarted here.
    if (static_cast<double>(away) <= left) {
        const ClockData clock = *_clockData;
        SetGameClock(clock.chair, clock.clockId, clock.total, left - static_cast<double>(away));
    }
}

// --- Frame hooks ------------------------------------------------------------------------------------------

void GameLayer::onUserChat(int itemIndex, uint32_t senderUserId, uint16_t senderChair) {
    auto v = view();
    if (!v) {
        return;
    }
    const uint16_t seat = seatOf(senderChair);
    // The higher limit has to be tested first, since an index of 201 passes both tests. Indexes
    // from 101 to 200 are chat lines, and those up to 100 show nothing.
    if (itemIndex > 200) {
        v->onShowEmoji(seat, itemIndex);
    } else if (itemIndex > 100) {
        v->onShowChat(seat, itemIndex, senderUserId);
    }
}

void GameLayer::onUserExpression(uint16_t senderChair, uint16_t targetChair, int itemIndex) {
    if (auto v = view()) {
        v->onShowBiaoQing(seatOf(senderChair), seatOf(targetChair), itemIndex);
    }
}

void GameLayer::onSystemMessage(int type, const std::string& text) {
    // Messages of other types are not shown.
    if (type == client::SYSTEM_MESSAGE_TOAST) {
        base::showToast(this, text);
    }
}

void GameLayer::onEnterTable() {
    // The callback stays set afterwards, so a later entry runs it again.
    if (_sceneCallback) {
        _sceneCallback(0);
    }
    dismissPopWait();
    if (_gameFrame) {
        _gameFrame->startHearbeat();
    }
}

// --- Small operations -------------------------------------------------------------------------------------

void GameLayer::onSendEmoji(int itemIndex) {
    if (_gameFrame) {
        _gameFrame->sendChat(itemIndex);
    }
}

// The receiver is named by user id and the chair is not used. Note that sendBrowChat takes the
// prop index first, the reverse of the order here.
void GameLayer::onSendBiaoQing(uint32_t userId, uint16_t /*chair*/, int propIndex) {
    if (_gameFrame) {
        _gameFrame->sendBrowChat(propIndex, userId);
    }
}

// Without a hall scene both pointers of the pair are null, so a caller has to test them.
std::pair<std::shared_ptr<client::BroadcastLayer>, std::shared_ptr<engine::Node>>
GameLayer::createLaba(const std::shared_ptr<engine::Node>& parent) {
    if (auto hall = getHallScene()) {
        return hall->createLaba(parent);
    }
    return {};
}

// Counts seated users, whether or not they take part in the hand.
int GameLayer::getTablePlayerCount() const {
    int count = 0;
    for (uint16_t chair = 0; chair < kChairs; ++chair) {
        count += GetTableUserItem(chair) ? 1 : 0;
    }
    return count;
}

void GameLayer::onStartGame(bool ready) {
    // Cleared before the ready message goes out, so that a hand started in answer to it finds an
    // empty table and is not wiped afterwards.
    OnResetGameEngine();
    if (ready) {
        SendUserReady();
    }
}

void GameLayer::onChangeDesk() {
    if (_gameFrame) {
        _gameFrame->QueryChangeDesk();
    }
}

namespace {

// The chair at the own table of the user with that id.
std::optional<uint16_t> chairOfUser(const GameLayer& layer, std::optional<double> userId) {
    if (!userId) {
        return std::nullopt;
    }
    for (uint16_t chair = 0; chair < GameLayer::kChairs; ++chair) {
        // The id comes from the record as a double, which holds every 32-bit id exactly, so plain
        // equality is enough.
        if (auto user = layer.GetTableUserItem(chair); user && user->dwUserID == *userId) {
            return chair;
        }
    }
    return std::nullopt;
}

} // namespace

void GameLayer::OnUpdateUserScore(const Record& record) {
    const auto chair = chairOfUser(*this, number(record, "player_id"));
    const auto gold = number(record, "player_gold");
    // Changes nothing unless the record names a user seated here and carries an amount; a player
    // who has left is passed over.
    if (auto v = view(); v && chair && gold) {
        v->OnUpdateUserScore(seatOf(*chair), *gold);
    }
}

void GameLayer::onSubGameSettle(const Record& record) {
    // Works as OnUpdateUserScore does but under other keys, playerid and beforegold, so one record
    // cannot stand in for the other.
    const auto chair = chairOfUser(*this, number(record, "playerid"));
    const auto gold = number(record, "beforegold");
    if (auto v = view(); v && chair && gold) {
        v->OnUpdateUserScore(seatOf(*chair), *gold);
    }
}

std::vector<int> GameLayer::getAesKey() const {
    // The key table written as "n,n,...," and read back; this edition has no native cipher to pass it
    // through, so the text comes back as it went.
    std::string text;
    for (uint8_t byte : chUserAESKey) {
        text += std::to_string(byte) + ",";
    }
    std::vector<int> out;
    int value = 0;
    // Digits build up the number until a comma ends it: "17," goes through 1 to 17 and then stores
    // 17. The comma written after the last byte matters, because without it that byte would never
    // be stored.
    for (char c : text) {
        if (c == ',') {
            out.push_back(value);
            value = 0;
        } else {
            value = value * 10 + (c - '0');
        }
    }
    return out;
}

} // namespace game201

/*
 * Runs the client side of one game table: it translates chairs to view seats, ticks the turn
 * clock, passes user changes to the view, queues game messages and leaves the room. Requests go
 * out through the game frame, display goes to the view hooks and page changes go to the hall,
 * which is held weakly and may be gone at any call. construct() has to run before the view hooks
 * can answer. Delayed steps and the clock hold the model weakly too, so they do nothing once it is
 * destroyed.
 */
#include "client/gamemodel/GameModel.h"

#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "client/app/views/layer/other/QueryDialog.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"

#include <cmath>

namespace client {

namespace {

// The remainder with the sign of the divisor (n > 0).
int floorMod(int a, int n) {
    // C++ gives the remainder the sign of the dividend: -1 % 4 is -1, which becomes 3 here.
    const int r = a % n;
    return r < 0 ? r + n : r;
}

// The leave question above everything of the controller.
constexpr int kQueryDialogZOrder = YL::MAX_INT;

} // namespace

GameModel::GameModel(std::shared_ptr<GameFrameEngine> gameFrame, std::weak_ptr<GameHall> scene)
    : _scene(std::move(scene))
    , _gameFrame(std::move(gameFrame)) {
    setContentSize(engine::Director::getInstance().getVisibleSize());
}

// The scheduler entry holds only a weak reference, so it would not stop by itself when the model
// goes.
GameModel::~GameModel() {
    stopClockEntry();
}

// The clock and queue are reset before CreateView. On a first call _gameView is empty until
// CreateView returns, so whatever CreateView triggers finds no view hooks.
void GameModel::construct() {
    _gameKind = getGameKind();
    OnInitGameEngine();
    commandQueue.clear();
    isExecute = false;
    _gameView = CreateView();
    GlobalUserItem().bAutoConnect = true;
}

std::shared_ptr<GameModel> GameModel::self() {
    return std::static_pointer_cast<GameModel>(shared_from_this());
}

// Null both when there is no view and when the view does not implement GameModelView, so callers
// have to test the result.
GameModelView* GameModel::viewHooks() const {
    return dynamic_cast<GameModelView*>(_gameView.get());
}

// --- Base operations ---------------------------------------------------------------------------------------

void GameModel::OnInitGameEngine() {
    stopClockEntry();
    _ClockID = INVALID_ITEM;
    _ClockTime = 0;
    _ClockChair = INVALID_CHAIR;
    _ClockViewChair = INVALID_CHAIR;
}

void GameModel::OnResetGameEngine() {
    KillGameClock();
}

// --- Clock ------------------------------------------------------------------------------------------------

void GameModel::SetGameClock(std::optional<uint16_t> chair, std::optional<int> clockId,
                             std::optional<double> seconds) {
    // Only the chair and the id are required. Without seconds the clock is set but does not count:
    // OnClockUpdata returns early and the view shows 0.
    if (!chair || !clockId) {
        return;
    }
    // A running entry is reused, so setting a new clock replaces the values but not the tick
    // rhythm, and its first tick may come sooner than a full interval.
    if (_ClockFun == 0) {
        std::weak_ptr<engine::Node> weak = weak_from_this();
        _ClockFun = engine::Director::getInstance().getScheduler().schedule(
            [weak](double) {
                if (const auto node = weak.lock()) {
                    static_cast<GameModel*>(node.get())->OnClockUpdata();
                }
            },
            kClockInterval);
    }
    _ClockChair = *chair;
    _ClockID = *clockId;
    _ClockTime = seconds;
    _ClockViewChair = SwitchViewChairID(*chair);
    if (auto* view = viewHooks()) {
        view->OnUpdataClockView(_ClockViewChair, _ClockTime.value_or(0));
    }
}

void GameModel::OnClockUpdata() {
    if (_ClockID == INVALID_ITEM || !_ClockTime) {
        return;
    }
    *_ClockTime -= 1;
    // The event hook hears the time after the decrement. A clock of 2 seconds reports 1 and goes
    // on, then reports 0 and ends, unless the hook ends it earlier by returning true.
    const double left = *_ClockTime;
    if (OnEventGameClockInfo(_ClockChair, left, _ClockID) || left < 1) {
        // The view is left out here because the update below tells it anyway; by then the fields
        // are reset, so it gets INVALID_CHAIR and 0.
        KillGameClock(true);
    }
    if (auto* view = viewHooks()) {
        view->OnUpdataClockView(_ClockViewChair, _ClockTime.value_or(0));
    }
}

void GameModel::KillGameClock(bool keepView) {
    _ClockID = INVALID_ITEM;
    _ClockTime = 0;
    _ClockChair = INVALID_CHAIR;
    _ClockViewChair = INVALID_CHAIR;
    stopClockEntry();
    if (!keepView) {
        if (auto* view = viewHooks()) {
            view->OnUpdataClockView(INVALID_CHAIR, 0);
        }
    }
}

void GameModel::stopClockEntry() {
    if (_ClockFun != 0) {
        engine::Director::getInstance().getScheduler().unschedule(_ClockFun);
        _ClockFun = 0;
    }
}

// --- Seats ------------------------------------------------------------------------------------------------

uint16_t GameModel::GetMeChairID() const {
    return _gameFrame ? _gameFrame->GetChairID() : INVALID_CHAIR;
}

uint16_t GameModel::GetMeTableID() const {
    return _gameFrame ? _gameFrame->GetTableID() : INVALID_TABLE;
}

UserItemPtr GameModel::GetMeUserItem() const {
    return _gameFrame ? _gameFrame->GetMeUserItem() : nullptr;
}

UserItemPtr GameModel::GetTableUserItem(uint16_t chair) const {
    return _gameFrame ? _gameFrame->getTableUserItem(GetMeTableID(), chair) : nullptr;
}

uint16_t GameModel::SwitchViewChairID(uint16_t chair) const {
    const int n = _gameFrame ? _gameFrame->GetChairCount() : 0;
    if (chair == INVALID_CHAIR || n <= 0 || chair >= n) {
        return INVALID_CHAIR;
    }
    const int me = GetMeChairID();
    // Turns the table so that the own chair lands on a fixed view seat, counted from 1. With n = 4
    // and own chair 1, chair 1 gives (1 + 6 - 1) % 4 + 1 = 3 and chair 3 gives 8 % 4 + 1 = 1. With
    // n = 3 the own seat is 2. An own chair number beyond the seats can make the sum negative, and
    // floorMod still keeps the result within 1 to n.
    return static_cast<uint16_t>(floorMod(chair + (3 * n) / 2 - me, n) + 1);
}

uint16_t GameModel::SwitchViewViewId(int viewSeat) const {
    const int n = _gameFrame ? _gameFrame->GetChairCount() : 0;
    if (viewSeat == INVALID_CHAIR || n <= 0 || viewSeat > n) {
        return INVALID_CHAIR;
    }
    const int me = GetMeChairID();
    const int myView = SwitchViewChairID(static_cast<uint16_t>(me));
    // The inverse of SwitchViewChairID, from view seats counted from 1 to chairs counted from 0.
    // With n = 4, own chair 1 and own view 3, view seat 1 gives (1 - 3 + 1 + 4) % 4 = 3.
    return static_cast<uint16_t>(floorMod(viewSeat - myView + me + n, n));
}

bool GameModel::IsValidViewID(int viewSeat) const {
    const int n = _gameFrame ? _gameFrame->GetChairCount() : 0;
    return viewSeat >= 1 && viewSeat <= n;
}

// --- User events ------------------------------------------------------------------------------------------

void GameModel::onEventUserEnter(uint16_t table, uint16_t chair, const UserItemPtr& user) {
    // Users of other tables are ignored, and so is everyone while the own table is unknown.
    auto* view = viewHooks();
    const uint16_t own = GetMeTableID();
    if (!view || own == INVALID_TABLE || table != own) {
        return;
    }
    if (const uint16_t seat = SwitchViewChairID(chair); seat != INVALID_CHAIR) {
        view->OnUpdateUser(seat, user);
    }
}

void GameModel::onEventUserScore(const UserItemPtr& user) {
    auto* view = viewHooks();
    const uint16_t own = GetMeTableID();
    if (!view || own == INVALID_TABLE || !user || user->wTableID != own) {
        return;
    }
    if (const uint16_t seat = SwitchViewChairID(user->wChairID); seat != INVALID_CHAIR) {
        view->OnUpdateUserScore(seat, user->lScore);
    }
}

void GameModel::onEventUserStatus(const UserItemPtr& user, const UserSeatStatus& now,
                                  const UserSeatStatus& old) {
    auto* view = viewHooks();
    const uint16_t own = GetMeTableID();
    if (!view || own == INVALID_TABLE || !user) {
        return;
    }
    // A user who left our table empties the old seat, as the new status no longer names it. The
    // test reads the status stored in the user item, not the one in now.
    if (old.wTableID == own && (user->cbUserStatus == US_FREE || user->cbUserStatus == US_NULL)) {
        if (const uint16_t seat = SwitchViewChairID(old.wChairID); seat != INVALID_CHAIR) {
            view->OnUpdateUser(seat, nullptr);
        }
    }
    // Fills a seat when someone sits down or arrives from another table. A change between seated
    // states at the same table, such as becoming ready, touches neither branch.
    if (now.wTableID == own &&
        ((now.cbUserStatus > US_FREE && old.cbUserStatus < US_SIT) || now.wTableID != old.wTableID)) {
        if (const uint16_t seat = SwitchViewChairID(now.wChairID); seat != INVALID_CHAIR) {
            view->OnUpdateUser(seat, user);
        }
    }
}

// --- Sending ----------------------------------------------------------------------------------------------

bool GameModel::SendUserReady(const native::CmdDataPtr& packet) {
    return _gameFrame ? _gameFrame->SendUserReady(packet) : false;
}

bool GameModel::SendData(uint16_t sub, const native::CmdDataPtr& packet) {
    if (!_gameFrame) {
        return false;
    }
    // A null packet becomes an empty body. The command numbers are written into the caller's own
    // packet, replacing what it held.
    const auto out = packet ? packet : native::CCmd_Data::create(0);
    out->setcmdinfo(MDM_GF_GAME, sub);
    return _gameFrame->sendSocketData(out);
}

// --- Game-message queue ------------------------------------------------------------------------------------

bool GameModel::onCreateCommand(uint16_t sub, const native::CmdDataPtr& packet) {
    if (!packet) {
        return true;
    }
    // Handled at once, so such a message overtakes those still waiting in the queue.
    if (noDelayQueue.contains(sub)) {
        onEventGameMessage(sub, packet);
        return true;
    }
    // The received packet lives only during its callback: keep a copy of the body.
    const auto body = packet->body();
    auto copy = native::CCmd_Data::fromBody(packet->getmain(), packet->getsub(),
                                            std::vector<uint8_t>(body.begin(), body.end()));
    copy->resetread();
    commandQueue.push_back({sub, std::move(copy)});
    // isExecute turns true only when a step runs, so messages arriving within the first delay each
    // schedule a step of their own.
    if (!isExecute) {
        onExecuteQueue();
    }
    return true;
}

// Schedules one step that hands over one message; the step does not schedule the next. isExecute
// then stays true and new messages only queue up, until onExecuteQueue is called again. A step
// that finds the queue empty sets it to false, and the next message starts a step by itself.
void GameModel::onExecuteQueue() {
    std::weak_ptr<engine::Node> weak = weak_from_this();
    base::performWithDelay(
        shared_from_this(),
        [weak] {
            const auto node = weak.lock();
            if (!node) {
                return;
            }
            auto& model = static_cast<GameModel&>(*node);
            if (model.commandQueue.empty()) {
                model.isExecute = false;
                return;
            }
            model.isExecute = true;
            // Taken out of the queue before the handler runs, since the handler may add messages
            // or clear the queue.
            QueuedMessage message = std::move(model.commandQueue.front());
            model.commandQueue.pop_front();
            model.onEventGameMessage(message.sub, message.dataBuffer);
        },
        _delayQueueTime);
}

// This also forgets the immediate messages, so setNoDelayQueue must be called again or those take
// the delayed way too.
void GameModel::onClearQueue() {
    commandQueue.clear();
    noDelayQueue.clear();
    isExecute = false;
}

void GameModel::setNoDelayQueue(std::vector<uint16_t> subs) {
    noDelayQueue = std::set<uint16_t>(subs.begin(), subs.end());
}

// --- Leaving ----------------------------------------------------------------------------------------------

bool GameModel::onKeyBack() {
    onQueryExitGame();
    return true;
}

// Leaves without asking when forced or when the view says no game is running. Without view hooks
// the question is still asked.
void GameModel::onQueryExitGame(bool force) {
    const auto* view = viewHooks();
    if (force || (view && !view->isInGaming())) {
        onExitTable();
        return;
    }
    if (_queryDialog) {
        return;
    }
    // The model holds the dialog, so a strong capture would form a cycle and keep both alive.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto dialog =
        QueryDialog::create(yl().getLanguage(kLeaveQuestionKey), [weak](bool confirmed, std::optional<int>) {
            const auto node = weak.lock();
            if (!node) {
                return;
            }
            auto& model = static_cast<GameModel&>(*node);
            // Cleared for either answer, so that after a refusal the next back key can ask again.
            model._queryDialog.reset();
            if (confirmed) {
                model.onExitTable();
            }
        });
    dialog->setCanTouchOutside(false);
    addChild(dialog, kQueryDialogZOrder);
    _queryDialog = dialog;
}

// A seated user stands up first, and the room closes after kLeaveDelay without waiting for an
// answer. Any other user only goes one page back in the hall.
void GameModel::onExitTable() {
    if (leaving_) {
        // The server's answer to our own forced stand-up: the room closes on the pending step.
        return;
    }
    stopAllActions();
    KillGameClock();
    const auto me = GetMeUserItem();
    if (me && me->cbUserStatus > US_FREE) {
        // Must be set before StandUp, whose answer can lead back into this method.
        leaving_ = true;
        showPopWait();
        if (_gameFrame) {
            _gameFrame->StandUp(true);
        }
        std::weak_ptr<engine::Node> weak = weak_from_this();
        base::performWithDelay(
            shared_from_this(),
            [weak] {
                const auto node = weak.lock();
                if (!node) {
                    return;
                }
                auto& model = static_cast<GameModel&>(*node);
                model.dismissPopWait();
                if (const auto hall = model._scene.lock()) {
                    hall->queryUserScoreInfo(nullptr, true);
                }
                model.onExitRoom();
            },
            kLeaveDelay);
        return;
    }
    dismissPopWait();
    if (const auto hall = _scene.lock()) {
        hall->onKeyBack();
    }
}

bool GameModel::onExitRoom() {
    const auto keep = self(); // the hall's page switch may drop the last other holder
    if (_gameFrame) {
        // The connection closes before the page switch, because that switch may release the model.
        _gameFrame->onCloseSocket();
    }
    stopAllActions();
    KillGameClock();
    dismissPopWait();
    if (const auto hall = _scene.lock()) {
        hall->onChangeShowMode(YL::SCENE_ROOMLIST);
    }
    return true;
}

// Despite the name, it sends no stand-up request and does not itself touch the clock, queue or
// connection.
void GameModel::standUpAndQuit() {
    if (const auto hall = _scene.lock()) {
        hall->onKeyBack();
    }
}

// --- The hall ---------------------------------------------------------------------------------------------

void GameModel::showPopWait() {
    if (const auto hall = _scene.lock()) {
        hall->showPopWait();
    }
}

void GameModel::dismissPopWait() {
    if (const auto hall = _scene.lock()) {
        hall->dismissPopWait();
    }
}

void GameModel::PlaySound(const std::string& path) {
    // The setting is read for each sound, so a change applies from the next one.
    if (GlobalUserItem().bSoundAble) {
        engine::AudioEngine::getInstance().playEffect(path);
    }
}

} // namespace client

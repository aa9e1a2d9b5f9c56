#pragma once

#include "client/gamemodel/GameHall.h"
#include "client/plaza/models/GameFrameEngine.h"
#include "client/plaza/models/ViewFrame.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "native/CmdData.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace client {

// The hooks of a game's table view that the game model calls. A view that is not one of these gets no
// call at all from the model's user events.
class GameModelView {
public:
    virtual ~GameModelView() = default;
    // True while the own player takes part in a running hand; leaving then asks first. A view that does
    // not say always asks.
    virtual bool isInGaming() const { return true; }
    // Shows the record at a view seat; no record clears the seat.
    virtual void OnUpdateUser(uint16_t /*viewSeat*/, const UserItemPtr& /*user*/) {}
    // Shows a seat's score.
    virtual void OnUpdateUserScore(uint16_t /*viewSeat*/, double /*score*/) {}
    // The clock changed; a stopped clock is told as (INVALID_CHAIR, 0).
    virtual void OnUpdataClockView(uint16_t /*viewSeat*/, double /*secondsLeft*/) {}
};

// The base of every card game's controller: a layer node that is the game connection's view frame
// while the game page shows. It maps the server's chairs to the view's seats, runs the game clock (a
// 1 s scheduler entry), passes game messages to the game one at a time through a paced queue (each
// taken 0.02 s after the previous step, as an action of this node), updates the view's seats on the
// connection's user events, and runs the leave flow back to the hall. A game derives from it and is
// made with GameModel::create<Game>(...), which runs the construction steps that call the game's
// overrides (OnInitGameEngine, CreateView).
class GameModel : public engine::Layer, public ViewFrame {
public:
    using Ptr = std::shared_ptr<GameModel>;

    // The pause before each queued game message, in seconds.
    static constexpr double kDelayQueueTime = 0.02;
    // The clock's tick, and the wait between the forced stand-up and closing the room, in seconds.
    static constexpr double kClockInterval = 1.0;
    static constexpr double kLeaveDelay = 1.0;
    // The language key of the leave question.
    static constexpr const char* kLeaveQuestionKey = "game_tips_8";

    // A waiting game message: its sub id and a copy of its body.
    struct QueuedMessage {
        uint16_t sub = 0;
        native::CmdDataPtr dataBuffer;
    };

    // Makes the controller of type T (deriving from GameModel) with its constructor's arguments, then
    // runs the base's construction: the clock state (OnInitGameEngine), an empty idle queue, the view
    // (CreateView) and bAutoConnect of GlobalUserItem.
    template <class T, class... Args>
    static std::shared_ptr<T> create(Args&&... args) {
        auto model = std::make_shared<T>(std::forward<Args>(args)...);
        model->construct();
        return model;
    }

    // The game connection and the hall scene; the hall is not kept alive by the model.
    GameModel(std::shared_ptr<GameFrameEngine> gameFrame, std::weak_ptr<GameHall> scene);
    ~GameModel() override;

    // --- Operations a game overrides ---------------------------------------------------------------------
    // The stopped clock state. A game calls the base, then sets its own state (no view yet).
    virtual void OnInitGameEngine();
    // Stops the clock (the view is told). A game calls the base, then resets its state and view.
    void OnResetGameEngine() override;
    // Starts the clock for the chair with the id and seconds; nothing without a chair or an id.
    virtual void SetGameClock(std::optional<uint16_t> chair, std::optional<int> clockId,
                              std::optional<double> seconds);
    // Stops the clock; the view is told unless keepView is true.
    virtual void KillGameClock(bool keepView = false);
    virtual std::optional<bool> IsLookonMode() const { return std::nullopt; }
    virtual std::optional<int> getGameKind() const { return std::nullopt; }
    // Builds the game's view, adds it to the controller and gives it; the base makes none.
    virtual std::shared_ptr<engine::Node> CreateView() { return nullptr; }
    // The game scene; a game reads it, redraws and calls onClearQueue().
    void onEventGameScene(int /*gameStatus*/, const native::CmdDataPtr& /*packet*/) override {}
    // One game message; a game handles it and calls onExecuteQueue() at its end.
    void onEventGameMessage(uint16_t /*sub*/, const native::CmdDataPtr& /*packet*/) override {}
    // A tick of the clock; true stops it.
    virtual bool OnEventGameClockInfo(uint16_t /*chair*/, double /*secondsLeft*/, int /*clockId*/) {
        return false;
    }
    virtual bool onCancellApply() { return false; }
    virtual bool onCancelResult() { return false; }
    virtual int onGetSitUserNum() { return 0; }
    virtual UserItemPtr getUserInfoByChairID(uint16_t /*chair*/) { return nullptr; }

    // --- Leaving ----------------------------------------------------------------------------------------
    // Leaves at once when forced or when the view says no hand of the player runs; otherwise asks first
    // with the client's question dialog (the language text "game_tips_8", no closing by a touch
    // outside), one question at a time; confirming leaves.
    virtual void onQueryExitGame(bool force = false);
    // Stops the actions and the clock. Seated: the wait, a forced stand-up, and 1 s later the wait
    // dismissed, the hall's silent score query and onExitRoom. Not seated: the wait dismissed and the
    // hall's back step.
    void onExitTable() override;
    bool answersExitTable() const override { return true; }
    // Closes the game connection, stops the actions and the clock, dismisses the wait and shows the
    // hall's game list (SCENE_ROOMLIST). Gives true.
    bool onExitRoom() override;
    // The back key: onQueryExitGame(); gives true.
    bool onKeyBack() override;
    // The hall's back step.
    void standUpAndQuit();

    // --- Seats ------------------------------------------------------------------------------------------
    uint16_t GetMeChairID() const;
    uint16_t GetMeTableID() const;
    UserItemPtr GetMeUserItem() const;
    // The record at that chair of the own table, or none.
    UserItemPtr GetTableUserItem(uint16_t chair) const;
    // The view seat (1 to the chair count) of a server chair; INVALID_CHAIR for INVALID_CHAIR or a chair
    // not below the chair count. The own chair shows at (floor(3n / 2) mod n) + 1, seat 3 of five.
    uint16_t SwitchViewChairID(uint16_t chair) const;
    // The chair of a view seat; INVALID_CHAIR for INVALID_CHAIR or a seat above the chair count.
    uint16_t SwitchViewViewId(int viewSeat) const;
    bool IsValidViewID(int viewSeat) const;

    // --- Clock -----------------------------------------------------------------------------------------
    uint16_t GetClockViewID() const { return _ClockViewChair; }
    int GetClockID() const { return _ClockID; }
    uint16_t GetClockChair() const { return _ClockChair; }
    std::optional<double> GetClockTime() const { return _ClockTime; }
    bool isClockRunning() const { return _ClockFun != 0; }

    // --- User events of the connection ------------------------------------------------------------------
    void onEventUserEnter(uint16_t table, uint16_t chair, const UserItemPtr& user) override;
    void onEventUserScore(const UserItemPtr& user) override;
    void onEventUserStatus(const UserItemPtr& user, const UserSeatStatus& now,
                           const UserSeatStatus& old) override;

    // --- Sending ----------------------------------------------------------------------------------------
    bool SendUserReady(const native::CmdDataPtr& packet = nullptr);
    // Sets (MDM_GF_GAME, sub) on the packet and sends it; false without a connection.
    bool SendData(uint16_t sub, const native::CmdDataPtr& packet);

    // --- Game-message queue -----------------------------------------------------------------------------
    // The connection's game-message hook: copies the message into the queue (or hands a no-delay sub id
    // on at once) and starts a step when the queue is idle. Gives true.
    bool onCreateCommand(uint16_t sub, const native::CmdDataPtr& packet) override;
    // 0.02 s later: the next message to onEventGameMessage, or the queue marked idle when empty.
    void onExecuteQueue();
    // Drops every waiting message and the no-delay list; the queue is idle.
    void onClearQueue();
    void setNoDelayQueue(std::vector<uint16_t> subs);
    size_t queueSize() const { return commandQueue.size(); }
    bool isQueueExecuting() const { return isExecute; }

    // --- The hall ---------------------------------------------------------------------------------------
    void showPopWait();
    void dismissPopWait();
    // Plays a sound effect when effects are on (bSoundAble of GlobalUserItem).
    void PlaySound(const std::string& path);
    void setSearchPath() {}
    void reSetSearchPath() {}

    const std::shared_ptr<GameFrameEngine>& gameFrame() const { return _gameFrame; }
    std::shared_ptr<GameHall> scene() const { return _scene.lock(); }
    const std::shared_ptr<engine::Node>& gameView() const { return _gameView; }
    // The open leave question, or none.
    const std::shared_ptr<engine::Node>& exitQuery() const { return _queryDialog; }

protected:
    // The view's hooks, when the view has them.
    GameModelView* viewHooks() const;
    // One tick of the clock.
    void OnClockUpdata();

    std::weak_ptr<GameHall> _scene;
    std::shared_ptr<GameFrameEngine> _gameFrame;
    std::shared_ptr<engine::Node> _gameView;
    std::optional<int> _gameKind; // what getGameKind gave at construction
    double _delayQueueTime = kDelayQueueTime;

    engine::ScheduleHandle _ClockFun = 0;
    int _ClockID = INVALID_ITEM;
    std::optional<double> _ClockTime = 0;
    uint16_t _ClockChair = INVALID_CHAIR;
    uint16_t _ClockViewChair = INVALID_CHAIR;

    std::deque<QueuedMessage> commandQueue;
    std::set<uint16_t> noDelayQueue;
    bool isExecute = false;

    std::shared_ptr<engine::Node> _queryDialog;

private:
    void construct();
    void stopClockEntry();
    std::shared_ptr<GameModel> self();

    // The forced stand-up is sent and the room closes shortly: the server's stand-up echo must not
    // start the leave a second time.
    bool leaving_ = false;
};

// The base of a game's table layout: the table node with its seat positions, and how many tables show.
class GameRoomLayerModel {
public:
    virtual ~GameRoomLayerModel() = default;
    // The table node and the seat positions; none and none here.
    virtual std::pair<std::shared_ptr<engine::Node>, std::optional<std::vector<engine::Vec2>>>
    getTableParam() {
        return {nullptr, std::nullopt};
    }
    virtual int getShowCount() { return 3; }
};

} // namespace client

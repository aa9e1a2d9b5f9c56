#pragma once

#include "client/gamemodel/GameModel.h"
#include "client/plaza/views/ScreenModules.h"
#include "download/201/models/GameLogic.h"
#include "download/201/models/GameMessages.h"
#include "download/201/views/layer/GameViewLayer.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Action;
}

namespace client {
class BroadcastLayer;
}

namespace game201 {

class GameViewLayer;

// The controller of one Teen Patti table. The hall makes it once the server has seated the player and
// shows it as its game page; it builds and owns the table view, is the game connection's view frame,
// takes the game scene at once and the game messages one at a time through the paced queue of its base,
// keeps the hand's state per chair, runs the turn clock with its coloured ring on the view, applies the
// table's betting rules to what the bottom panel offers, sends the player's commands, relays the
// table's chat and expression echoes to the view, and leaves the table on request.
//
// The Joker table (kind 211) is this controller with a few differences, made with its own kind.
class GameLayer : public client::GameModel, public client::HallScreen {
public:
    using Ptr = std::shared_ptr<GameLayer>;
    using EnterCallback = std::function<void(int code)>;

    static constexpr int kChairs = 5;
    // Timings of the hand, in seconds.
    static constexpr double kShowFollowUp = 4;   // after a show outcome, the next turn
    static constexpr double kEndReset = 9;       // after a hand's end, the table cleared
    static constexpr double kCountdownStep = 1;  // one step of the countdown to the next hand
    static constexpr int kDefaultMaxRound = 20;  // most rounds when a scene gives none

    // The ring's colours, from a full turn down.
    static constexpr engine::Color3B kRingGreen{0, 250, 0};
    static constexpr engine::Color3B kRingYellow{255, 255, 0};
    static constexpr engine::Color3B kRingOrange{255, 185, 15};
    static constexpr engine::Color3B kRingRed{255, 0, 0};

    // Makes the controller of the table of that kind (201, or 211 for the Joker table) and its view.
    static Ptr create(std::shared_ptr<client::GameFrameEngine> gameFrame,
                      std::shared_ptr<client::HallScene> hall, EnterCallback enterCallback, int kind = 201);

    GameLayer(std::shared_ptr<client::GameFrameEngine> gameFrame, std::weak_ptr<client::GameHall> scene,
              std::weak_ptr<client::HallScene> hallScene, EnterCallback enterCallback, int kind);

    // --- Base operations ------------------------------------------------------------------------------
    void OnInitGameEngine() override;
    void OnResetGameEngine() override;
    // The turn clock: chair, clock id, the turn's length and the seconds left (the whole turn when
    // none). Nothing without a length above 0, and nothing (beyond the stop) while the hand has ended.
    void SetGameClock(std::optional<uint16_t> chair, std::optional<int> clockId,
                      std::optional<double> total) override;
    void SetGameClock(std::optional<uint16_t> chair, std::optional<int> clockId, std::optional<double> total,
                      std::optional<double> left);
    void KillGameClock(bool keepView = false) override;
    std::shared_ptr<engine::Node> CreateView() override;
    void onEventGameScene(int gameStatus, const native::CmdDataPtr& packet) override;
    void onEventGameMessage(uint16_t sub, const native::CmdDataPtr& packet) override;
    bool OnEventGameClockInfo(uint16_t chair, double secondsLeft, int clockId) override;
    std::optional<int> getGameKind() const override { return kind_; }

    // --- Hooks of the connection and the hall ---------------------------------------------------------
    void onUserChat(int itemIndex, uint32_t senderUserId, uint16_t senderChair) override;
    void onUserExpression(uint16_t senderChair, uint16_t targetChair, int itemIndex) override;
    void onSystemMessage(int type, const std::string& text) override;
    void onEnterTable() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    bool onKeyBack() override { return GameModel::onKeyBack(); }

    // --- Betting operations the view's controls call ---------------------------------------------------
    void addScore(std::optional<double> amount);
    void onLookCard();
    void onGiveUp();
    void OnCompareChoose(std::optional<uint16_t> chair);
    void OnCompareResult(int answer);
    // The stake of one bet now; nothing without an own chair.
    std::optional<double> getMyBet() const;
    // The number of active (blind or seen) chairs, and the highest other active chair as chair + 1.
    std::pair<int, std::optional<int>> getPlayingCount() const;
    // From the chair (mine by default), the next chair in the hand in rising order that is blind, seen or
    // all in, as (status, chair); the start chair itself when no other qualifies.
    std::pair<uint8_t, uint16_t> getLastPlayer(std::optional<uint16_t> start = std::nullopt) const;
    // Shows the controls for the current state of the hand.
    void updateControl();
    // Operations no control of this edition reaches.
    void onAllin();
    void followAll();
    void onShowCard();
    void onAutoCompareCard();
    void OnFlushCardFinish();
    void onStartGame(bool ready);
    void onChangeDesk();

    // --- Small operations ----------------------------------------------------------------------------
    void onSendEmoji(int itemIndex);
    void onSendBiaoQing(uint32_t userId, uint16_t chair, int propIndex);
    std::pair<std::shared_ptr<client::BroadcastLayer>, std::shared_ptr<engine::Node>>
    createLaba(const std::shared_ptr<engine::Node>& parent);
    std::shared_ptr<client::HallScene> getHallScene() const { return hallScene_.lock(); }
    int getTablePlayerCount() const;
    // The countdown to the next hand: n, n - 1, ... 1, a second each, then nothing.
    void showWaitToast(int seconds);
    void stopWaitToast();
    // Nothing calls these two.
    void OnUpdateUserScore(const Record& record);
    void onSubGameSettle(const Record& record);
    std::vector<int> getAesKey() const;

    // The enter callback, as long as the controller holds it.
    const EnterCallback& sceneCallback() const { return _sceneCallback; }
    std::shared_ptr<GameViewLayer> view() const;
    int kind() const { return kind_; }

    // --- State of the table (per-chair arrays: entry k for chair k) ------------------------------------
    int gameStatus = 0;
    std::array<uint8_t, kChairs> m_cbPlayStatus{};
    std::array<double, kChairs> m_lTableScore{};
    std::array<double, kChairs> m_lTableUidScore{};
    std::array<std::optional<uint16_t>, kChairs> m_cbPlayUid{};
    std::array<bool, kChairs> m_bLookCard{};
    uint16_t m_wCurrentUser = client::INVALID_CHAIR;
    uint16_t m_wBankerUser = client::INVALID_CHAIR;
    uint16_t m_wLostUser = client::INVALID_CHAIR;
    uint16_t m_wWinnerUser = client::INVALID_CHAIR;
    double lAddScoreCount = 0;
    double m_lAllTableScore = 0;
    std::optional<double> min_gold; // the hand's minimum stake in cell scores
    double m_lCellScore = 0;
    double lChaalLimit = 0;
    double m_lUserCurScore = 0;
    double m_lUserMaxScore = 0;
    int round_count = 0;
    int m_maxRound = 0;
    std::optional<int> lastround;
    Record gameSceneData;
    bool inGameEnd = false;
    uint16_t targetAllInPlayer = client::INVALID_CHAIR;
    bool isPlayquanya = false;
    bool followAllStatus = false;
    uint16_t commpare_player = client::INVALID_CHAIR;
    bool safeChangeRoom = false;
    struct ClockData {
        uint16_t chair = client::INVALID_CHAIR;
        int clockId = client::INVALID_ITEM;
        double total = 0;
        std::optional<double> left;
    };
    std::optional<ClockData> _clockData;
    long long _sleepTime = 0;
    GameLogic::CardList card_list;
    GameLogic::CardList mycarddata;
    std::shared_ptr<engine::Action> gameEndAction;
    std::shared_ptr<engine::Action> will_start_game_act;
    std::array<uint8_t, 16> chUserAESKey{};

    // Watchers of the table's show outcomes and hand results, for a tool that also shows them on the
    // package's VS overlay and result board (the script's overlay command); none at a player's table.
    struct SeatResult {
        uint16_t seat = 0;            // view seat
        client::UserItemPtr user;     // none when the chair's user is gone
        GameLogic::CardList cards;    // as the table shows them, highest first
        int handType = 0;             // 0 for a hand that was packed
        double change = 0;            // the seat's score change
    };
    std::function<void(const GameViewLayer::CompareRecord&)> compareWatcher;
    std::function<void(const std::vector<SeatResult>&)> resultWatcher;

protected:
    // Hooks of the Joker table.
    // The round counter a show outcome sets from its cbGameTurns.
    virtual std::optional<int> showOutcomeTurns(const Record& record) const;

private:
    void onGameSceneFree(const Record& record);
    void onGameScenePlaying(const Record& record);
    void showTableInfo(const Record& record);
    void setMaxRound(const Record& record);
    void clearEmptySeats();

    void onSubWaitStart(native::CCmd_Data& packet);
    void onSubGameStart(const Record& record);
    void onSubGameStartBet(const Record& record);
    void onStartBet();
    void sendCard(bool flight, std::function<void()> callback);
    void onSubAddScore(const Record& record, bool allIn);
    void refreshRoundinfo(std::optional<double> turns);
    void onSubLookCard(const Record& record);
    void onSubCompareRequest(const Record& record);
    void onSubCompareResult(const Record& record);
    void onSubCompareCard(const Record& record);
    void onSubGiveUp(const Record& record);
    void onSubOpenCard(const Record& record);
    void onSubGameEnd(const Record& record);
    void onSubFailure(const Record& record);
    void onSubFollowAll(native::CCmd_Data& packet);

    // Step 4 of updateControl: the mode and the enabling of the Show / Side show button.
    void setShowButton();
    // The turn clock of the chair for a whole turn.
    void startTurnClock(uint16_t chair, int clockId);
    double turnLength() const;
    bool isActive(uint16_t chair) const;
    bool isMine(uint16_t chair) const;
    bool isChair(uint16_t chair) const { return chair < kChairs; }
    uint16_t seatOf(uint16_t chair) const { return SwitchViewChairID(chair); }
    void showRing(uint16_t seat, double percent, double seconds);
    std::shared_ptr<GameLayer> selfPtr();

    EnterCallback _sceneCallback;
    std::weak_ptr<client::HallScene> hallScene_;
    int kind_ = 201;
};

// Registers the table's modules under the package's names: the controller with the hall's game-layer
// factory, and the modules the controller and its view load. They count as present once the package is
// installed in the writable folder.
void registerTableModules();

} // namespace game201

#pragma once

#include "client/plaza/models/BaseFrame.h"
#include "client/plaza/models/ClientUserItem.h"
#include "client/plaza/models/GameServerItem.h"
#include "client/plaza/models/ViewFrame.h"
#include "engine/Scheduler.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace client {

// The connection to the game server of one room. On connect it sends the room logon; the server
// answers with the logon result, the room configuration, the users and the table states, and seats the
// player itself. The connection keeps the room's picture (users, own seat, seat map, table states),
// hands frame and game messages to the view frame's hooks (ViewFrame) and sends the room and frame
// requests. Every chair, table, count and status read from the wire is checked against the room's
// configuration; a message that does not decode closes the link through the error step (-1 with the
// abnormal-network text). Main thread only.
class GameFrameEngine : public BaseFrame {
public:
    // One table's state; index 1-based in the map (table id + 1).
    struct TableStatus {
        uint8_t cbTableLock = 0;
        uint8_t cbPlayStatus = 0;
        int32_t lCellScore = 0;
        bool operator==(const TableStatus&) const = default;
    };
    // User id to record.
    using UserList = std::map<uint32_t, UserItemPtr>;
    // Table index (table id + 1) to chair index (chair id + 1) to the user id seated there.
    using SeatMap = std::map<int, std::map<int, uint32_t>>;

    // Texts of the owner's callback.
    static constexpr const char* kTextNoRoom = "Failed to get room information!";
    static constexpr const char* kTextVersion = "Incorrect version information";
    static constexpr const char* kTextNoOwnRecord = "Failed to obtain own information!";
    static constexpr const char* kTextBadUser = "User information is incorrect, please log in again!";
    // Owner's callback code: connected again while a reconnection runs.
    static constexpr int kCodeReconnected = 6;
    // Codes of a refused room logon that the view frame may take itself.
    static constexpr int kRefusedLocked = 100;
    static constexpr int kRefusedNoScore = 101;
    // Fixed words of the room logon.
    static constexpr uint16_t kLogonFlags = 17;
    static constexpr uint16_t kListLimit = 255;
    // Rule bits of the bank inside a room.
    static constexpr uint32_t kRuleRoomBankTake = 0x10000;
    static constexpr uint32_t kRuleGameBankTake = 0x20000;
    static constexpr uint32_t kRuleRoomBankSave = 0x40000;
    static constexpr uint32_t kRuleGameBankSave = 0x80000;
    // The nickname of a user known only by a status message.
    static constexpr const char* kPlaceholderName = "gamePlayer";
    // The watchdog's period, in seconds.
    static constexpr double kOffLineCheckSeconds = 0.1;

    // A new connection; it becomes the one getInstance gives.
    static std::shared_ptr<GameFrameEngine> create(std::weak_ptr<ViewFrame> viewFrame, CallBack callBack);
    GameFrameEngine(std::weak_ptr<ViewFrame> viewFrame, CallBack callBack);
    ~GameFrameEngine() override;

    // The last connection made (g_gameframe), or none once it is gone.
    static GameFrameEngine* getInstance();

    // --- Room logon ------------------------------------------------------------------------------------
    // Stores the game kind and its client version (the game list's, as a number).
    GameFrameEngine& setKindInfo(int kindId, uint32_t kindVersion);
    // Empties the room picture.
    void onInitData();
    // Connects to the current room (nCurGameKind / nCurRoomIndex of GlobalUserItem); without one
    // reports (-1, kTextNoRoom).
    void onLogonRoom();
    // Closes and connects to the room of the last entry again, marking the reconnection; without one
    // reports (-1, kTextNoRoom).
    void reconnectToGameScoket();
    void setEnterAntiCheatRoom(bool on) { bEnterAntiCheatRoom = on; }
    // Run once when a logon finishes at a table; while set, user-status and table-status messages are
    // ignored.
    void setReGameScoketCallback(std::function<void()> fn) { reGameScoketCallback = std::move(fn); }

    // --- Configuration ---------------------------------------------------------------------------------
    int GetTableCount() const { return _wTableCount; }
    int GetChairCount() const { return _wChairCount; }
    int GetServerType() const { return _wServerType; }
    uint32_t GetServerRule() const { return _dwServerRule; }
    bool OnRoomAllowBankTake() const { return (_dwServerRule & kRuleRoomBankTake) != 0; }
    bool OnGameAllowBankTake() const { return (_dwServerRule & kRuleGameBankTake) != 0; }
    bool OnRoomAllowBankSave() const { return (_dwServerRule & kRuleRoomBankSave) != 0; }
    bool OnGameAllowBankSave() const { return (_dwServerRule & kRuleGameBankSave) != 0; }
    bool IsAllowAvertCheatMode() const;
    // True unless the room is a score or an educational room.
    bool IsAllowPlazzScoreChange() const;
    bool OnGameAllowBankTransfer() const { return false; }

    // --- Heartbeat and watchdog ------------------------------------------------------------------------
    // Switched off in this edition: does nothing.
    void startHearbeat() {}
    // Records the time (monotonic ms) of the last heartbeat reply.
    void updateHearbeatTime();
    std::optional<double> lastHearbeatTime() const { return _lastHearbeat; }
    // A watchdog every 0.1 s: once the user is in a game (bEnterGame), the room is known, no
    // reconnection runs and the socket is gone, it stops and, still in a game, shows the hall's wait,
    // marks the loss (isGameOffLine, isAbnormal) and asks the hall to reconnect. Nothing starts it.
    void offLineCheck();
    bool isOffLineCheckRunning() const { return _offLineCheck != 0; }

    // --- Room picture ----------------------------------------------------------------------------------
    // The own record (dwUserID of GlobalUserItem), or none.
    UserItemPtr GetMeUserItem() const;
    // Own table and chair, 0-based; INVALID_TABLE / INVALID_CHAIR when not seated.
    uint16_t GetTableID() const { return _wTableID; }
    uint16_t GetChairID() const { return _wChairID; }
    // The record seated at (table, chair), both 0-based, or none.
    UserItemPtr getTableUserItem(uint16_t tableId, uint16_t chairId) const;
    // The state of the table at the 1-based index; none for an index below 1 or an unknown table.
    std::optional<TableStatus> getTableInfo(int tableIndex) const;
    int GetGameStatus() const { return _cbGameStatus; }
    void SetGameStatus(int status) { _cbGameStatus = status; }
    int GetAllowLookon() const { return _cbAllowLookon; }
    // Takes the user out of the list; the seat map stays as it is.
    void onRemoveUser(uint32_t userId);
    // Forwards to the view frame's OnResetGameEngine.
    void OnResetGameEngine();

    const UserList& userList() const { return _UserList; }
    const SeatMap& tableUserList() const { return _tableUserList; }
    const std::map<int, TableStatus>& tableStatus() const { return _tableStatus; }
    int kindId() const { return _kindID; }
    uint32_t kindVersion() const { return _kindVersion; }
    const std::optional<GameServerItem>& roomInfo() const { return _roomInfo; }
    bool isDelayEnter() const { return _delayEnter; }
    bool isChangeDesk() const { return bChangeDesk; }
    bool isEnterAntiCheatRoom() const { return bEnterAntiCheatRoom; }
    // The seat the last SitDown asked for.
    std::optional<std::pair<uint16_t, uint16_t>> requestedSeat() const { return _requestedSeat; }

    // --- Requests (each gives the result of the send step) ---------------------------------------------
    // Sits down at (table, chair); the table password travels only when one is given.
    bool SitDown(uint16_t tableId, uint16_t chairId,
                 const std::optional<std::string>& password = std::nullopt);
    // Asks for the record of the user at a seat.
    bool QueryUserInfo(uint16_t tableId, uint16_t chairId);
    // Asks for another table; marks the table change first.
    bool QueryChangeDesk();
    // Stands up from the own seat; forced also during a running hand.
    bool StandUp(bool force);
    // The frame's ready message with the game's packet as its body, or empty.
    bool SendUserReady(const native::CmdDataPtr& packet = nullptr);
    // The game option: look-on 0, the frame version and the kind's client version.
    bool SendGameOption();
    // A chat phrase (its item index) to the table.
    bool sendChat(int itemIndex);
    // An expression thrown at a user (INVALID_USERID: none).
    bool sendBrowChat(int itemIndex, uint32_t targetUserId = INVALID_USERID);

    // --- BaseFrame -------------------------------------------------------------------------------------
    void onConnectCompeleted() override;
    void onSocketEvent(uint16_t main, uint16_t sub, const native::CmdDataPtr& packet) override;

protected:
    // Message handlers by area.
    void onSocketLogonEvent(uint16_t sub, const native::CmdDataPtr& packet);
    void onSocketConfigEvent(uint16_t sub, const native::CmdDataPtr& packet);
    void onSocketUserEvent(uint16_t sub, const native::CmdDataPtr& packet);
    void onSocketStatusEvent(uint16_t sub, const native::CmdDataPtr& packet);
    void onSocketFrameEvent(uint16_t sub, const native::CmdDataPtr& packet);
    void onSocketGameEvent(uint16_t sub, const native::CmdDataPtr& packet);

    void onSocketLogonFailure(const native::CmdDataPtr& packet);
    void onSocketLogonFinish();
    void onSocketUserEnter(const native::CmdDataPtr& packet);
    void onSocketUserScore(const native::CmdDataPtr& packet);
    void onSocketUserStatus(const native::CmdDataPtr& packet);
    void onSocketReQuestFailure(const native::CmdDataPtr& packet);
    void onSocketSystemMessage(const native::CmdDataPtr& packet);
    void onSocketActionMessage(const native::CmdDataPtr& packet);
    void onSocketUserChat(const native::CmdDataPtr& packet);
    void onSocketUserExpression(const native::CmdDataPtr& packet);
    // Enters the user id at (table, chair) of the seat map, or clears that seat for none.
    void onUpDataTableUser(uint16_t tableId, uint16_t chairId, const UserItemPtr& user);

    // The room logon packet.
    native::CmdDataPtr makeLogonPacket() const;

private:
    SeatLimits seatLimits() const { return {_wTableCount, _wChairCount}; }
    bool tableValid(uint16_t tableId) const;
    bool chairValid(uint16_t chairId) const;
    // A message that does not decode: one log line with its ids, then the error step.
    void malformed(const native::CmdDataPtr& packet, const char* what);
    // Calls the owner's callback.
    void notify(int code, const nlohmann::json& data);
    bool sendRequest(uint16_t main, uint16_t sub, const native::CmdDataPtr& packet);
    void stopOffLineCheck();
    void offLineTick();

    int _kindID = 0;
    uint32_t _kindVersion = 0;
    std::optional<GameServerItem> _roomInfo;

    uint16_t _wTableCount = 0;
    uint16_t _wChairCount = 0;
    uint16_t _wServerType = 0;
    uint32_t _dwServerRule = 0;
    UserList _UserList;
    SeatMap _tableUserList;
    std::map<int, TableStatus> _tableStatus;
    bool _delayEnter = false;
    uint16_t _wTableID = INVALID_TABLE;
    uint16_t _wChairID = INVALID_CHAIR;
    int _cbGameStatus = 0;
    int _cbAllowLookon = 0;
    bool bChangeDesk = false;
    bool bEnterAntiCheatRoom = false;

    std::function<void()> reGameScoketCallback;
    std::optional<std::pair<uint16_t, uint16_t>> _requestedSeat;
    std::optional<double> _lastHearbeat;
    engine::ScheduleHandle _offLineCheck = 0;
};

} // namespace client

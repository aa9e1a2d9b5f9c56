/*
 * Runs the connection to a game room, from opening the socket to routing the server's messages and
 * sending the player's requests. The kind must be set before connecting, because the logon packet
 * sent on connection carries it. Each new connection first clears the room state, which the
 * configuration and user messages then fill again; requests such as standing up read their seat
 * from it. A scheduled check watches for a lost socket and asks the hall to reconnect. Results
 * reach the owner through a callback and the view frame through a weak reference.
 */
#include "client/plaza/models/GameFrameEngine.h"

#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "client/external/ExternalFunNetData.h"
#include "client/gamemodel/GameHall.h"
#include "client/header/CMD_GameServer.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "engine/Director.h"
#include "engine/Node.h"

#include <nlohmann/json.hpp>

namespace client {

namespace {

// A plain pointer that owns nothing. It names the most recently constructed engine and is null
// when that one is gone.
GameFrameEngine* g_gameframe = nullptr;

} // namespace

std::shared_ptr<GameFrameEngine> GameFrameEngine::create(std::weak_ptr<ViewFrame> viewFrame,
                                                         CallBack callBack) {
    return std::make_shared<GameFrameEngine>(std::move(viewFrame), std::move(callBack));
}

GameFrameEngine::GameFrameEngine(std::weak_ptr<ViewFrame> viewFrame, CallBack callBack)
    : BaseFrame(std::move(viewFrame), std::move(callBack)) {
    g_gameframe = this;
}

// The scheduled check holds a raw pointer to this object, so it must be removed here. The global
// pointer is cleared only if it still names this engine; a newer one may have replaced it, and
// clearing it then would lose the live connection.
GameFrameEngine::~GameFrameEngine() {
    stopOffLineCheck();
    if (g_gameframe == this) {
        g_gameframe = nullptr;
    }
}

GameFrameEngine* GameFrameEngine::getInstance() {
    return g_gameframe;
}

// --- Room logon ---------------------------------------------------------------------------------------

GameFrameEngine& GameFrameEngine::setKindInfo(int kindId, uint32_t kindVersion) {
    // Returns the engine itself so that calls can be chained. The version is used twice later, in
    // the logon packet and in the game options.
    _kindID = kindId;
    _kindVersion = kindVersion;
    return *this;
}

// Puts the room state back to "nothing known". Zero table and chair counts make tableValid and
// chairValid accept any number until the configuration arrives, and the INVALID values mean the
// user has no seat. Kind, version and room info are kept, because reconnecting needs them.
void GameFrameEngine::onInitData() {
    _wTableCount = 0;
    _wChairCount = 0;
    _wServerType = 0;
    _dwServerRule = 0;
    _UserList.clear();
    _tableUserList.clear();
    _tableStatus.clear();
    _delayEnter = false;
    _wTableID = INVALID_TABLE;
    _wChairID = INVALID_CHAIR;
    _cbGameStatus = 0;
    _cbAllowLookon = 0;
    bChangeDesk = false;
    bEnterAntiCheatRoom = false;
}

void GameFrameEngine::onLogonRoom() {
    auto& user = GlobalUserItem();
    // The room found here is kept in the engine, so a later reconnect uses the same address even
    // if the user's current room selection has changed.
    _roomInfo = user.GetRoomInfo(user.nCurRoomIndex, user.nCurGameKind);
    if (!_roomInfo) {
        base::print{"GameFrameEngine onLogonRoom: no room", user.nCurGameKind, user.nCurRoomIndex};
        notify(-1, kTextNoRoom);
        return;
    }
    base::printf("GameFrameEngine onLogonRoom kind==>%d room==>%d server==>%d", user.nCurGameKind,
                 user.nCurRoomIndex, _roomInfo->wServerID);
    onCreateSocket(_roomInfo->szServerAddr, _roomInfo->wServerPort);
}

void GameFrameEngine::reconnectToGameScoket() {
    auto& user = GlobalUserItem();
    // Without an earlier room there is no address to return to, so the offline flag is cleared
    // again and the owner is told.
    if (!_roomInfo) {
        user.isGameOffLine = false;
        notify(-1, kTextNoRoom);
        return;
    }
    // The flag must be set before connecting: onConnectCompeleted reads it to tell a reconnect
    // from a first logon. The old socket is closed before the new one is opened.
    user.isGameOffLine = true;
    onCloseSocket();
    onCreateSocket(_roomInfo->szServerAddr, _roomInfo->wServerPort);
}

native::CmdDataPtr GameFrameEngine::makeLogonPacket() const {
    const auto& user = GlobalUserItem();
    // The order of pushes is the wire layout and must match the server's record; moving one line
    // shifts each field after it.
    auto packet = native::CCmd_Data::create(SIZE_CMD_GR_LogonMobile);
    packet->setcmdinfo(MDM_GR_LOGON, SUB_GR_LOGON_MOBILE);
    packet->pushword(_kindID);
    packet->pushdword(_kindVersion);
    packet->pushbyte(DEVICE_TYPE);
    packet->pushword(kLogonFlags);
    packet->pushword(kListLimit);
    packet->pushdword(user.dwUserID ? std::optional<int64_t>(*user.dwUserID) : std::nullopt);
    packet->pushstring(user.szDynamicPass, LEN_PASSWORD);
    packet->pushstring(user.szRoomPasswd, LEN_PASSWORD);
    packet->pushstring(user.szMachine, LEN_MACHINE_ID);
    return packet;
}

void GameFrameEngine::onConnectCompeleted() {
    if (_socket) {
        _socket->setdelaytime(0);
        _socket->setwaittime(0.02);
    }
    // The owner hears of the reconnect before onInitData runs, so its callback can still see the
    // table, chair and user list of the lost connection. The logon goes out only after the reset,
    // so the replies fill clean state.
    if (GlobalUserItem().isGameOffLine) {
        notify(kCodeReconnected, nullptr);
    }
    onInitData();
    // A failed send has been reported by the send step already.
    sendSocketData(makeLogonPacket());
}

// --- Configuration --------------------------------------------------------------------------------------

bool GameFrameEngine::IsAllowAvertCheatMode() const {
    // The rule is a set of bits; it is 0 until the configuration arrives, so the answer is false
    // before that.
    return (_dwServerRule & SR_ALLOW_AVERT_CHEAT_MODE) != 0;
}

bool GameFrameEngine::IsAllowPlazzScoreChange() const {
    // Depends on the server type from the configuration message, so ask only after that message
    // has arrived.
    return _wServerType != GAME_GENRE_SCORE && _wServerType != GAME_GENRE_EDUCATE;
}

// --- Heartbeat and watchdog ------------------------------------------------------------------------------

void GameFrameEngine::updateHearbeatTime() {
    _lastHearbeat = base::currentTime();
}

void GameFrameEngine::offLineCheck() {
    // Removing the previous entry first keeps a single check running however often this is called.
    stopOffLineCheck();
    // The destructor removes the entry, so it never outlives this connection.
    GameFrameEngine* self = this;
    _offLineCheck = engine::Director::getInstance().getScheduler().schedule(
        [self](double) { self->offLineTick(); }, kOffLineCheckSeconds);
}

void GameFrameEngine::stopOffLineCheck() {
    // Zero stands for "no entry", which makes repeated calls harmless.
    if (_offLineCheck != 0) {
        engine::Director::getInstance().getScheduler().unschedule(_offLineCheck);
        _offLineCheck = 0;
    }
}

void GameFrameEngine::offLineTick() {
    auto& user = GlobalUserItem();
    // Acts only when a game was entered, a room is known, no reconnect is already under way and
    // the socket is gone. Otherwise the check stays scheduled and looks again at the next tick.
    if (!(user.bEnterGame && _roomInfo && !user.isGameOffLine && !_socket)) {
        return;
    }
    // The check ends once a loss is seen, so the same loss does not start several reconnects.
    // Watching again takes a new call to offLineCheck.
    stopOffLineCheck();
    if (!user.bEnterGame) {
        return;
    }
    // The hall that hosts the view frame: the nearest ancestor node that is a hall.
    const auto view = getViewFrame();
    // The view frame type need not be a node itself, hence the runtime cast. The walk starts at
    // its parent and stops at the first hall, so the frame itself is not considered.
    auto* node = dynamic_cast<engine::Node*>(view.get());
    GameHall* hall = nullptr;
    for (engine::Node* up = node ? node->getParent() : nullptr; up && !hall; up = up->getParent()) {
        hall = dynamic_cast<GameHall*>(up);
    }
    if (!hall) {
        return;
    }
    base::print{"GameFrameEngine offLineCheck: the game server is lost"};
    hall->showPopWait();
    // Both flags are set before the reconnect starts. The first marks it as under way; the second
    // is read in onSocketLogonFinish, where a user who comes back without a table is sent a step
    // back.
    user.isGameOffLine = true;
    user.isAbnormal = true;
    hall->reconnectToGameScoket(0);
}

// --- Routing ----------------------------------------------------------------------------------------------

void GameFrameEngine::onSocketEvent(uint16_t main, uint16_t sub, const native::CmdDataPtr& packet) {
    if (!packet) {
        return;
    }
    // Starts reading at the beginning of the body, whatever an earlier reader of the same packet
    // consumed.
    packet->resetread();
    switch (main) {
    case MDM_GR_LOGON:
        onSocketLogonEvent(sub, packet);
        break;
    case MDM_GR_CONFIG:
        onSocketConfigEvent(sub, packet);
        break;
    case MDM_GR_USER:
        onSocketUserEvent(sub, packet);
        break;
    case MDM_GR_STATUS:
        onSocketStatusEvent(sub, packet);
        break;
    case MDM_GF_FRAME:
        onSocketFrameEvent(sub, packet);
        break;
    case MDM_GF_GAME:
        onSocketGameEvent(sub, packet);
        break;
    case MDM_GR_INSURE:
        // Locking the weak reference keeps the view alive during the call; without a view the
        // message is dropped.
        if (const auto view = getViewFrame()) {
            view->onSocketInsureEvent(sub, packet);
        }
        break;
    default:
        base::printf("GameFrameEngine: message ignored main==>%d sub==>%d", main, sub);
        break;
    }
}

void GameFrameEngine::malformed(const native::CmdDataPtr& packet, const char* what) {
    // Logs first, then treats the message like a socket error. Callers must return right
    // afterwards and leave the packet unread.
    base::printf("GameFrameEngine: malformed message (%s) main==>%d sub==>%d, link closed", what,
                 packet->getmain(), packet->getsub());
    onSocketError();
}

void GameFrameEngine::notify(int code, const nlohmann::json& data) {
    // Does nothing when no callback is set.
    if (_callBack) {
        // A copy: the owner may replace its callback from inside it.
        const CallBack callBack = _callBack;
        callBack(code, data);
    }
}

bool GameFrameEngine::tableValid(uint16_t tableId) const {
    // Same rule as seatInRange, but against the engine's own count. With 20 tables, 19 passes and
    // 20 fails; with a count of 0 both pass.
    return tableId == INVALID_TABLE || _wTableCount == 0 || tableId < _wTableCount;
}

bool GameFrameEngine::chairValid(uint16_t chairId) const {
    return chairId == INVALID_CHAIR || _wChairCount == 0 || chairId < _wChairCount;
}

// --- Logon replies
// ------------------------------------------------------------------------------------------

void GameFrameEngine::onSocketLogonEvent(uint16_t sub, const native::CmdDataPtr& packet) {
    switch (sub) {
    case SUB_GR_LOGON_SUCCESS: {
        // The length is checked before decoding, so a short body closes the link instead of
        // producing a partial record.
        if (packet->getlen() < SIZE_CMD_GR_LogonSuccess) {
            malformed(packet, "logon success");
            return;
        }
        // Built from the field table on the first use and shared by later logons.
        static const NetDataDescriptor descriptor = descriptorOf(CMD_GR_LogonSuccess);
        const auto record = ExternalFun::read_netdata(descriptor, *packet);
        GlobalUserItem().dwUserRight = record.at("dwUserRight").get<uint32_t>();
        base::print{"GameFrameEngine: room logon success"};
        return;
    }
    case SUB_GR_LOGON_FAILURE:
        onSocketLogonFailure(packet);
        return;
    case SUB_GR_UPDATE_NOTIFY:
        base::print{"GameFrameEngine: the room asks for another version"};
        notify(-1, kTextVersion);
        return;
    case SUB_GR_LOGON_FINISH:
        onSocketLogonFinish();
        return;
    default:
        base::printf("GameFrameEngine: logon message ignored sub==>%d", sub);
        return;
    }
}

void GameFrameEngine::onSocketLogonFailure(const native::CmdDataPtr& packet) {
    // The size covers the fixed part; the reads below take code, kind, server and then the text,
    // and must stay in that order.
    if (packet->getlen() < SIZE_CMD_GR_LogonFailure) {
        malformed(packet, "logon failure");
        return;
    }
    const int32_t code = packet->readint();
    const uint32_t lockKind = packet->readdword();
    const uint32_t lockServer = packet->readdword();
    auto& user = GlobalUserItem();
    // The user is still seated in another room. The lock is stored, and if that room is known it
    // becomes the current one, so the view frame can lead the user back to it.
    if (code == kRefusedLocked && getViewFrame()) {
        user.dwLockKindID = lockKind;
        user.dwLockServerID = lockServer;
        // Ids above 65535 cannot name a room, so they are not looked up: a server id of 65536
        // gives no room and the refusal is handled as an ordinary one.
        const auto room = lockServer <= 0xFFFF && lockKind <= 0xFFFF
                              ? user.GetGameRoomInfo(static_cast<int>(lockServer), static_cast<int>(lockKind))
                              : std::nullopt;
        if (room) {
            user.nCurGameKind = static_cast<int>(lockKind);
            // A room without an index keeps the previous room index, while the kind has already
            // been switched.
            if (room->_nRoomIndex) {
                user.nCurRoomIndex = *room->_nRoomIndex;
            }
            base::printf("GameFrameEngine: the user plays in room %d of kind %d", lockServer, lockKind);
            // When the view frame takes over, the method ends without closing the socket or
            // notifying the owner. If it declines, the normal refusal path below follows.
            if (const auto view = getViewFrame(); view && view->onLockReGameScoket()) {
                return;
            }
        }
    }
    const std::string text = packet->readstring();
    // The view frame gets the first chance to handle a lack of score. If it returns true, nothing
    // more happens here.
    if (code == kRefusedNoScore) {
        if (const auto view = getViewFrame(); view && view->onLogonRoomGoldFail(text)) {
            return;
        }
    }
    base::printf("GameFrameEngine: room logon refused code==>%d", code);
    // Closed before the owner is told, so a callback that starts a new logon does not have its
    // fresh socket closed afterwards.
    onCloseSocket();
    notify(code, text);
}

void GameFrameEngine::onSocketLogonFinish() {
    // While entry is delayed, the end of the logon has no effect here; onInitData clears the flag
    // on each connection.
    if (_delayEnter) {
        return;
    }
    // The user's own record must have arrived before the logon ends, because the steps below
    // depend on the user's seat.
    if (!GetMeUserItem()) {
        notify(-1, kTextNoOwnRecord);
        return;
    }
    auto& user = GlobalUserItem();
    if (_wTableID != INVALID_TABLE) {
        if (reGameScoketCallback) {
            // Moved out and cleared before the call, so it runs once and may install a new
            // callback from inside. This path skips both onEnterTable and onEventUserEnterRoom.
            const auto callback = std::move(reGameScoketCallback);
            reGameScoketCallback = nullptr;
            callback();
            return;
        }
        user.isAbnormal = false;
        if (const auto view = getViewFrame()) {
            view->onEnterTable();
        }
    } else if (user.isAbnormal) {
        if (const auto view = getViewFrame()) {
            // Cleared before the call, so onKeyBack already sees the loss as handled, and set
            // again only when the view could not step back.
            user.isAbnormal = false;
            if (!view->onKeyBack()) {
                user.isAbnormal = true; // the view frame has no back step
            }
        }
    }
    if (const auto view = getViewFrame()) {
        view->onEventUserEnterRoom();
    }
}

// --- Configuration
// ------------------------------------------------------------------------------------------

void GameFrameEngine::onSocketConfigEvent(uint16_t sub, const native::CmdDataPtr& packet) {
    if (sub == SUB_GR_CONFIG_SERVER) {
        if (packet->getlen() < SIZE_CMD_GR_ConfigServer) {
            malformed(packet, "configuration");
            return;
        }
        const uint16_t tables = packet->readword();
        const uint16_t chairs = packet->readword();
        const uint16_t type = packet->readword();
        const uint32_t rule = packet->readdword();
        // Table and chair numbers equal to the INVALID values mean "none", so they cannot serve as
        // counts, and a room needs at least one chair. The members are assigned only after this
        // test, so a refused message leaves the old configuration in place.
        if (tables == INVALID_TABLE || chairs == 0 || chairs == INVALID_CHAIR) {
            malformed(packet, "room size");
            return;
        }
        _wTableCount = tables;
        _wChairCount = chairs;
        _wServerType = type;
        _dwServerRule = rule;
        auto& user = GlobalUserItem();
        // The rule is kept twice: in the engine for its own queries, and in the shared user data
        // for code outside this connection.
        user.dwServerRule = rule;
        bEnterAntiCheatRoom = user.isAntiCheat();
        base::printf("GameFrameEngine: room of %d tables of %d chairs, type %d, rule %d", tables, chairs,
                     type, rule);
        return;
    }
    if (sub != SUB_GR_CONFIG_FINISH) {
        base::printf("GameFrameEngine: configuration message ignored sub==>%d", sub);
    }
}

// --- Requests
// -----------------------------------------------------------------------------------------------

bool GameFrameEngine::sendRequest(uint16_t main, uint16_t sub, const native::CmdDataPtr& packet) {
    // Stamps the command on the packet just before sending, so the request methods build only the
    // body. The result tells whether the send step accepted it, not whether the server agreed.
    packet->setcmdinfo(main, sub);
    return sendSocketData(packet);
}

bool GameFrameEngine::SitDown(uint16_t tableId, uint16_t chairId,
                              const std::optional<std::string>& password) {
    auto packet = native::CCmd_Data::create(SIZE_CMD_GR_UserSitDown);
    packet->pushword(tableId);
    packet->pushword(chairId);
    // Without a password the field is not pushed at all, whereas an empty password still is.
    if (password) {
        packet->pushstring(*password, LEN_PASSWORD);
    }
    // The wanted seat is noted before sending, and stays noted even if the send fails. It is only
    // a wish: _wTableID and _wChairID are not touched here.
    _requestedSeat = std::make_pair(tableId, chairId);
    if (const auto& enter = GlobalUserItem().m_tabEnterGame) {
        enter->nSitTable = tableId;
        enter->nSitChair = chairId;
    }
    return sendRequest(MDM_GR_USER, SUB_GR_USER_SITDOWN, packet);
}

bool GameFrameEngine::QueryUserInfo(uint16_t tableId, uint16_t chairId) {
    auto packet = native::CCmd_Data::create(SIZE_CMD_GR_ChairUserInfoReq);
    packet->pushword(tableId);
    packet->pushword(chairId);
    return sendRequest(MDM_GR_USER, SUB_GR_USER_CHAIR_INFO_REQ, packet);
}

bool GameFrameEngine::QueryChangeDesk() {
    // Set before sending, so the flag is already in place when the answer comes. A new connection
    // clears it.
    bChangeDesk = true;
    return sendRequest(MDM_GR_USER, SUB_GR_USER_CHAIR_REQ, native::CCmd_Data::create(0));
}

bool GameFrameEngine::StandUp(bool force) {
    auto packet = native::CCmd_Data::create(SIZE_CMD_GR_UserStandUp);
    // Names the seat held now, so it must be called before that seat is reset. Force is sent as 1
    // or 0.
    packet->pushword(_wTableID);
    packet->pushword(_wChairID);
    packet->pushbyte(force ? 1 : 0);
    return sendRequest(MDM_GR_USER, SUB_GR_USER_STANDUP, packet);
}

bool GameFrameEngine::SendUserReady(const native::CmdDataPtr& packet) {
    // A game may supply its own ready body; with a null packet an empty one is sent.
    return sendRequest(MDM_GF_FRAME, SUB_GF_USER_READY, packet ? packet : native::CCmd_Data::create(0));
}

bool GameFrameEngine::SendGameOption() {
    auto packet = native::CCmd_Data::create(SIZE_CMD_GF_GameOption);
    // The leading byte is fixed at 0, followed by the frame version and the game version given to
    // setKindInfo.
    packet->pushbyte(0);
    packet->pushdword(FRAME_VERSION);
    packet->pushdword(_kindVersion);
    return sendRequest(MDM_GF_FRAME, SUB_GF_GAME_OPTION, packet);
}

bool GameFrameEngine::sendChat(int itemIndex) {
    auto packet = native::CCmd_Data::create(SIZE_CMD_GF_C_UserChat);
    packet->pushword(itemIndex);
    return sendRequest(MDM_GF_FRAME, SUB_GF_USER_CHAT, packet);
}

bool GameFrameEngine::sendBrowChat(int itemIndex, uint32_t targetUserId) {
    auto packet = native::CCmd_Data::create(SIZE_CMD_GF_C_UserExpression);
    // The item index comes before the target user, which is what sets this body apart from the
    // plain chat above.
    packet->pushword(itemIndex);
    packet->pushdword(targetUserId);
    return sendRequest(MDM_GF_FRAME, SUB_GF_USER_EXPRESSION, packet);
}

} // namespace client

// The room picture of the game connection: users, seats and table states, and the frame and game
// messages with the view frame's hooks.

#include "base/logger.h"
#include "client/external/ExternalFunNetData.h"
#include "client/header/CMD_GameServer.h"
#include "client/plaza/models/GameFrameEngine.h"
#include "client/plaza/models/GlobalUserItem.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace client {

namespace {

bool isOwnUser(uint32_t userId) {
    // Until dwUserID of GlobalUserItem has a value this is false for every id, so no message is
    // taken for the player's own by accident.
    const auto& own = GlobalUserItem().dwUserID;
    return own && *own == userId;
}

// A seat read from the wire: the table and chair are each inside the room (or their sentinel), and a
// user at a table has a chair.
bool seatSound(uint16_t tableId, uint16_t chairId, const SeatLimits& limits) {
    // The range check alone lets a real table go with the chair sentinel. That pair is refused
    // here because the seat map would otherwise file the user under a chair that does not exist.
    // INVALID_TABLE with a chair passes, since a user without a table is not entered in the map.
    return seatInRange(tableId, chairId, limits) && !(tableId != INVALID_TABLE && chairId == INVALID_CHAIR);
}

} // namespace

// --- Room picture ------------------------------------------------------------------------------------------

UserItemPtr GameFrameEngine::GetMeUserItem() const {
    const auto& own = GlobalUserItem().dwUserID;
    if (!own) {
        return nullptr;
    }
    // The own record lives in the same list as everyone else's. A null result therefore also means
    // that the server has not sent it yet, and the enter and status handlers branch on that.
    const auto it = _UserList.find(*own);
    return it == _UserList.end() ? nullptr : it->second;
}

UserItemPtr GameFrameEngine::getTableUserItem(uint16_t tableId, uint16_t chairId) const {
    // Ids are 0-based and the map keys 1-based, so table 4, chair 0 is looked up as row 5, seat 1.
    // Using find rather than the index operator keeps a lookup from creating empty rows.
    const auto row = _tableUserList.find(tableId + 1);
    if (row == _tableUserList.end()) {
        return nullptr;
    }
    const auto seat = row->second.find(chairId + 1);
    if (seat == row->second.end()) {
        return nullptr;
    }
    // The map holds only user ids, and a seat can outlast its user because onRemoveUser drops just
    // the record. Such a seat reads as empty here.
    const auto user = _UserList.find(seat->second);
    return user == _UserList.end() ? nullptr : user->second;
}

std::optional<GameFrameEngine::TableStatus> GameFrameEngine::getTableInfo(int tableIndex) const {
    if (tableIndex <= 0) {
        return std::nullopt;
    }
    const auto it = _tableStatus.find(tableIndex);
    return it == _tableStatus.end() ? std::nullopt : std::optional<TableStatus>(it->second);
}

void GameFrameEngine::onRemoveUser(uint32_t userId) {
    _UserList.erase(userId);
}

void GameFrameEngine::OnResetGameEngine() {
    if (const auto view = getViewFrame()) {
        view->OnResetGameEngine();
    }
}

// Callers filter out INVALID_TABLE first; nothing in here checks the seat. Entering a user
// overwrites whoever was at that seat.
void GameFrameEngine::onUpDataTableUser(uint16_t tableId, uint16_t chairId, const UserItemPtr& user) {
    // The index operator creates the row when it is missing, even when a seat is only being
    // cleared. An empty row therefore says nothing about the table, and readers must look for the
    // seat itself.
    auto& row = _tableUserList[tableId + 1];
    if (user) {
        row[chairId + 1] = user->dwUserID;
    } else {
        row.erase(chairId + 1);
    }
}

// --- Users ----------------------------------------------------------------------------------------------

void GameFrameEngine::onSocketUserEvent(uint16_t sub, const native::CmdDataPtr& packet) {
    switch (sub) {
    case SUB_GR_USER_WAIT_DISTRIBUTE:
        base::print{"GameFrameEngine: waiting for a table"};
        return;
    case SUB_GR_USER_ENTER:
        onSocketUserEnter(packet);
        return;
    case SUB_GR_USER_SCORE:
        onSocketUserScore(packet);
        return;
    case SUB_GR_USER_STATUS:
        // The message is dropped before it is read, so the records, the seat map and the view
        // frame all stay as they were.
        if (reGameScoketCallback) {
            return;
        }
        onSocketUserStatus(packet);
        return;
    case SUB_GR_REQUEST_FAILURE:
        onSocketReQuestFailure(packet);
        return;
    case SUB_GR_USER_HALL_SCORE: {
        if (packet->getlen() < SIZE_CMD_GR_UserHallScore) {
            malformed(packet, "hall score");
            return;
        }
        const uint32_t userId = packet->readdword();
        const double score = packet->readdouble();
        // The score goes to the owner's callback only, with the message id as the code. The user
        // list and the view frame are not touched.
        notify(SUB_GR_USER_HALL_SCORE, {{"dwUserID", userId}, {"lUserScore", score}});
        return;
    }
    case SUB_GR_USER_HEARBEAT:
        updateHearbeatTime();
        return;
    default:
        base::printf("GameFrameEngine: user message ignored sub==>%d", sub);
        return;
    }
}

// Takes a full user record in one of three ways: it brings the own record, adds another user, or
// completes a user already listed, such as the placeholder made by onSocketUserStatus. The record
// is checked as a whole before anything is stored.
void GameFrameEngine::onSocketUserEnter(const native::CmdDataPtr& packet) {
    const auto record = readUserRecord(*packet, seatLimits());
    if (!record || !seatSound(record->wTableID, record->wChairID, seatLimits())) {
        malformed(packet, "user record");
        return;
    }
    const bool own = isOwnUser(record->dwUserID);
    const bool haveOwn = GetMeUserItem() != nullptr;
    if (!haveOwn && !own) {
        // Other users count only once the own record is there.
        return;
    }
    // A second copy of the own record is ignored. From then on the own seat and status change
    // through onSocketUserStatus alone.
    if (haveOwn && own) {
        return;
    }
    UserItemPtr user;
    // A known user is overwritten in place instead of being replaced by a new object, so whoever
    // already holds the shared pointer sees the completed record.
    if (const auto it = _UserList.find(record->dwUserID); it != _UserList.end()) {
        user = it->second;
        *user = *record;
    } else {
        user = std::make_shared<ClientUserItem>(*record);
        _UserList[record->dwUserID] = user;
    }
    // The own seat is kept twice, in the record and in these two fields, and both must change
    // together because the score, chat and expression handlers test _wTableID.
    if (own) {
        _wTableID = user->wTableID;
        _wChairID = user->wChairID;
    }
    const uint16_t table = user->wTableID;
    const uint16_t chair = user->wChairID;
    // A looker-on stays in the user list but gets no seat in the map, as the chair belongs to the
    // player sitting there. The seat is entered before the hook runs, so the view frame can
    // already find the user through getTableUserItem.
    if (table != INVALID_TABLE && user->cbUserStatus != US_LOOKON) {
        onUpDataTableUser(table, chair, user);
        if (const auto view = getViewFrame()) {
            view->onEventUserEnter(table, chair, user);
        }
    }
    // The wait begun by onSocketUserStatus, when a status came before the own record, ends here.
    if (own && _delayEnter) {
        _delayEnter = false;
    }
}

void GameFrameEngine::onSocketUserScore(const native::CmdDataPtr& packet) {
    if (packet->getlen() < SIZE_CMD_GR_UserScore) {
        malformed(packet, "user score");
        return;
    }
    const uint32_t userId = packet->readdword();
    const auto it = _UserList.find(userId);
    // A score for a user who is not listed is dropped without closing the link; only a message
    // that is too short or holds a bad number counts as malformed.
    if (it == _UserList.end()) {
        return;
    }
    const UserItemPtr user = it->second;
    const double score = packet->readdouble();
    // The test comes before the first write, so an infinite or NaN score leaves the old score and
    // the old counts in place.
    if (!std::isfinite(score)) {
        malformed(packet, "user score");
        return;
    }
    user->lScore = score;
    user->dwWinCount = packet->readdword();
    user->dwLostCount = packet->readdword();
    user->dwDrawCount = packet->readdword();
    user->dwFleeCount = packet->readdword();
    // The hall's score follows the room's only where both are the same money. In a score or
    // educational room the record changes and lUserScore stays.
    if (isOwnUser(userId) && IsAllowPlazzScoreChange()) {
        GlobalUserItem().lUserScore = user->lScore;
    }
    // The view frame hears of scores only while the player sits at a table; otherwise the record
    // is updated silently.
    if (_wTableID != INVALID_TABLE) {
        if (const auto view = getViewFrame()) {
            view->onEventUserScore(user);
        }
    }
}

// Moves a user between seats and states. The order is fixed: check the message, settle the cases
// without a record, save the old state, update record and seat map, then call the hooks, which
// therefore see the new picture and receive the old state as an argument.
void GameFrameEngine::onSocketUserStatus(const native::CmdDataPtr& packet) {
    if (packet->getlen() < SIZE_CMD_GR_UserStatus) {
        malformed(packet, "user status");
        return;
    }
    const uint32_t userId = packet->readdword();
    // Braces evaluate their items from left to right, so the three reads follow the wire order of
    // table, chair, status. With a call in parentheses that order would not be guaranteed.
    const UserSeatStatus now{packet->readword(), packet->readword(), packet->readbyte()};
    // US_OFFLINE is the highest status accepted. The later comparisons with US_FREE and US_SIT
    // rely on the status values being ordered.
    if (now.cbUserStatus > US_OFFLINE || !seatSound(now.wTableID, now.wChairID, seatLimits())) {
        malformed(packet, "user status");
        return;
    }
    if (now.cbUserStatus == US_LOOKON) {
        return;
    }
    // Without the own record no status can be applied. If the message names a table, the user at
    // that seat is asked for and the status itself is not stored. If it names none, there is no
    // seat to ask about, so the link is closed first and the owner told afterwards.
    if (!GetMeUserItem()) {
        if (now.wTableID != INVALID_TABLE) {
            _delayEnter = true;
            QueryUserInfo(now.wTableID, now.wChairID);
            return;
        }
        base::printf("GameFrameEngine: status of user %d before the own record", userId);
        onCloseSocket();
        notify(-1, kTextBadUser);
        return;
    }
    const auto found = _UserList.find(userId);
    if (found == _UserList.end()) {
        if (now.wTableID != INVALID_TABLE) {
            auto placeholder = std::make_shared<ClientUserItem>();
            placeholder->szNickName = kPlaceholderName;
            placeholder->dwUserID = userId;
            placeholder->cbUserStatus = now.cbUserStatus;
            placeholder->wTableID = now.wTableID;
            placeholder->wChairID = now.wChairID;
            _UserList[userId] = placeholder;
            onUpDataTableUser(now.wTableID, now.wChairID, placeholder);
            QueryUserInfo(now.wTableID, now.wChairID);
        }
        return;
    }
    // This copy of the pointer keeps the record alive for the hooks, even if the entry leaves the
    // list meanwhile.
    const UserItemPtr user = found->second;
    // The old state has to be copied before the next lines, because they write into the same
    // record and every decision below compares old with new.
    const UserSeatStatus old{user->wTableID, user->wChairID, user->cbUserStatus};
    user->wTableID = now.wTableID;
    user->wChairID = now.wChairID;
    user->cbUserStatus = now.cbUserStatus;

    // The old seat is cleared only on a real move. A user going from table 2, chair 0 to table 2,
    // chair 3 loses row 3, seat 1 and then gains row 3, seat 4; a mere status change leaves the
    // seat as it is.
    if (old.wTableID != INVALID_TABLE && (old.wTableID != now.wTableID || old.wChairID != now.wChairID)) {
        onUpDataTableUser(old.wTableID, old.wChairID, nullptr);
    }
    if (now.wTableID != INVALID_TABLE) {
        onUpDataTableUser(now.wTableID, now.wChairID, user);
    }

    if (!isOwnUser(userId)) {
        if (old.wTableID != INVALID_TABLE || now.wTableID != INVALID_TABLE) {
            if (const auto view = getViewFrame()) {
                view->onEventUserStatus(user, now, old);
            }
        }
        // Another user who left the room is erased only after the hook, which still finds the
        // record in the list. The own record is not erased on this path.
        if (now.cbUserStatus == US_NULL) {
            _UserList.erase(userId);
        }
        return;
    }

    _wTableID = now.wTableID;
    _wChairID = now.wChairID;
    // From here on the own user's change is sorted by old and new status. The first matching case
    // wins, so leaving the room is tested ahead of standing up, and sitting down ahead of moving.
    if (now.cbUserStatus == US_NULL) {
        base::print{"GameFrameEngine: the own user left the room"};
        if (const auto view = getViewFrame()) {
            view->onExitRoom();
        }
    } else if (now.cbUserStatus == US_FREE && old.cbUserStatus > US_FREE) {
        base::print{"GameFrameEngine: the own user stood up"};
        const auto view = getViewFrame();
        if (view && view->answersExitTable()) {
            // Standing up has three outcomes. In an anti-cheat room, or during a table change, the
            // player is expected at another table, so the game is only reset; otherwise the view
            // frame leaves the table. The table-change mark is used up here.
            if (bEnterAntiCheatRoom) {
                OnResetGameEngine();
            } else if (!bChangeDesk) {
                view->onExitTable();
            } else {
                bChangeDesk = false;
                OnResetGameEngine();
            }
        }
    } else if (now.cbUserStatus > US_FREE && old.cbUserStatus < US_SIT) {
        base::print{"GameFrameEngine: the own user sat down", now.wTableID, now.wChairID};
        bChangeDesk = false;
        if (const auto view = getViewFrame()) {
            view->onEnterTable();
        }
        // The frame is fetched again because onEnterTable may have changed or ended it, and the
        // status must go to the one that is current now.
        if (const auto view = getViewFrame()) {
            view->onEventUserStatus(user, now, old);
        }
    } else if (now.wTableID != INVALID_TABLE && bChangeDesk) {
        base::print{"GameFrameEngine: the own user moved", now.wTableID, now.wChairID};
        if (const auto view = getViewFrame()) {
            view->onEnterTable();
        }
        if (const auto view = getViewFrame()) {
            view->onEventUserStatus(user, now, old);
        }
    } else if (now.cbUserStatus == US_OFFLINE) {
        base::print{"GameFrameEngine: the own user is off line"};
    }
}

void GameFrameEngine::onSocketReQuestFailure(const native::CmdDataPtr& packet) {
    if (packet->getlen() < SIZE_CMD_GR_RequestFailure) {
        malformed(packet, "request failure");
        return;
    }
    // The descriptor is built on the first failure and reused afterwards.
    static const NetDataDescriptor descriptor = descriptorOf(CMD_GR_RequestFailure);
    const auto record = ExternalFun::read_netdata(descriptor, *packet);
    const int code = record.at("lErrorCode").get<int>();
    const std::string text = record.at("szDescribeString").get<std::string>();
    base::printf("GameFrameEngine: request failed code==>%d %s", code, text);
    if (const auto view = getViewFrame()) {
        view->onReQueryFailure(code, text);
    }
    // A refused table change leaves the player without a table to wait for, so the mark is dropped
    // and the table left. The reason has already gone to the view frame, which can show it before
    // the exit.
    if (bChangeDesk) {
        bChangeDesk = false;
        if (const auto view = getViewFrame()) {
            view->onExitTable();
        }
    }
    auto& user = GlobalUserItem();
    // Both lock ids are reset on every refused request, whether or not a table change was running.
    user.dwLockServerID = 0;
    user.dwLockKindID = 0;
}

// --- Table states
// -------------------------------------------------------------------------------------------

void GameFrameEngine::onSocketStatusEvent(uint16_t sub, const native::CmdDataPtr& packet) {
    if (sub == SUB_GR_TABLE_INFO) {
        if (packet->getlen() < wireRecordBytes(CMD_GR_TableInfoHead)) {
            malformed(packet, "table info");
            return;
        }
        const uint16_t count = packet->readword();
        // The count is held against the room's tables only once these are known; zero means no
        // configuration yet. The bytes are checked in either case, so a count of 3 needs three
        // whole table records behind it before the first is read.
        if ((_wTableCount != 0 && count > _wTableCount) ||
            packet->remaining() < count * SIZE_tagTableStatus) {
            malformed(packet, "table count");
            return;
        }
        // The index is an int so that it can pass the largest 16-bit count; a 16-bit index would
        // wrap at 65535 and never end the loop. Table id 0 lands under key 1, and keys above the
        // count keep their former state.
        for (int index = 1; index <= count; ++index) {
            TableStatus state;
            state.cbTableLock = packet->readbyte();
            state.cbPlayStatus = packet->readbyte();
            state.lCellScore = packet->readint();
            _tableStatus[index] = state;
        }
        // The table states are filled in before onEnterRoom, so the view frame can read them from
        // its first hook on.
        if (const auto view = getViewFrame()) {
            view->onEnterRoom();
        }
        if (const auto view = getViewFrame()) {
            view->onGetTableInfo();
        }
        return;
    }
    if (sub == SUB_GR_TABLE_STATUS) {
        if (reGameScoketCallback) {
            return;
        }
        if (packet->getlen() < SIZE_CMD_GR_TableStatus) {
            malformed(packet, "table status");
            return;
        }
        const uint16_t tableId = packet->readword();
        // The sentinel is refused separately, because a state must belong to a real table.
        if (tableId == INVALID_TABLE || !tableValid(tableId)) {
            malformed(packet, "table id");
            return;
        }
        TableStatus state;
        state.cbTableLock = packet->readbyte();
        state.cbPlayStatus = packet->readbyte();
        state.lCellScore = packet->readint();
        // The view frame gets the 1-based index, the form getTableInfo expects: a message for
        // table id 7 reports 8.
        const int index = tableId + 1;
        _tableStatus[index] = state;
        if (const auto view = getViewFrame()) {
            view->upDataTableStatus(index);
        }
        return;
    }
    base::printf("GameFrameEngine: status message ignored sub==>%d", sub);
}

// --- Frame messages ----------------------------------------------------------------------------------------

void GameFrameEngine::onSocketFrameEvent(uint16_t sub, const native::CmdDataPtr& packet) {
    switch (sub) {
    case SUB_GF_GAME_STATUS:
        if (packet->getlen() < SIZE_CMD_GF_GameStatus) {
            malformed(packet, "game status");
            return;
        }
        // The status is kept for the scene message, which does not carry it as a separate
        // argument. The server has to send it first, or the scene is handed over with the previous
        // value.
        _cbGameStatus = packet->readword();
        _cbAllowLookon = packet->readword();
        return;
    case SUB_GF_GAME_SCENE:
        base::printf("GameFrameEngine: game scene status==>%d", _cbGameStatus);
        if (const auto view = getViewFrame()) {
            view->onEventGameScene(_cbGameStatus, packet);
        }
        return;
    case SUB_GF_SYSTEM_MESSAGE:
        onSocketSystemMessage(packet);
        return;
    case SUB_GF_ACTION_MESSAGE:
        onSocketActionMessage(packet);
        return;
    case SUB_GF_USER_CHAT:
        onSocketUserChat(packet);
        return;
    case SUB_GF_USER_EXPRESSION:
        onSocketUserExpression(packet);
        return;
    default:
        if (const auto view = getViewFrame()) {
            view->onSocketFrameEvent(sub, packet);
        }
        return;
    }
}

void GameFrameEngine::onSocketSystemMessage(const native::CmdDataPtr& packet) {
    if (packet->getlen() < wireRecordBytes(CMD_GF_SystemMessage)) {
        malformed(packet, "system message");
        return;
    }
    const int type = packet->readword();
    // Reading the length still matters, as it moves the packet on to the text.
    packet->readword(); // the length, not used
    const std::string text = packet->readstring();
    base::printf("GameFrameEngine: system message type==>%d %s", type, text);
    // Other types end in the log and do not reach the view frame.
    if (type == SYSTEM_MESSAGE_TOAST) {
        if (const auto view = getViewFrame()) {
            view->onSystemMessage(type, text);
        }
    }
}

void GameFrameEngine::onSocketActionMessage(const native::CmdDataPtr& packet) {
    if (packet->getlen() < wireRecordBytes(CMD_GF_ActionMessage)) {
        malformed(packet, "action message");
        return;
    }
    const uint16_t type = packet->readword();
    packet->readword(); // the length, not used
    packet->readint();  // the buttons, not used
    const std::string text = packet->readstring();
    base::printf("GameFrameEngine: action message type==>%d %s", type, text);
    // The type is a set of bits and any one of the three is enough to leave. A message with none
    // of them is only logged.
    if ((type & (SMT_CLOSE_ROOM | SMT_CLOSE_GAME | SMT_CLOSE_LINK)) == 0) {
        return;
    }
    bEnterAntiCheatRoom = false;
    const auto view = getViewFrame();
    // The view frame may take the exit itself by returning true. Without a frame, or when it
    // declines, the link is closed here so that the connection does not stay open.
    if (!view || !view->onExitRoom()) {
        onCloseSocket();
    }
}

void GameFrameEngine::onSocketUserChat(const native::CmdDataPtr& packet) {
    if (packet->getlen() < SIZE_CMD_GF_S_UserChat) {
        malformed(packet, "chat");
        return;
    }
    static const NetDataDescriptor descriptor = descriptorOf(CMD_GF_S_UserChat);
    const auto record = ExternalFun::read_netdata(descriptor, *packet);
    const auto sender = _UserList.find(record.at("dwSendUserID").get<uint32_t>());
    // Chat counts only between users of one table: the sender must be listed, the player seated,
    // and both table ids equal.
    if (sender == _UserList.end() || _wTableID == INVALID_TABLE || _wTableID != sender->second->wTableID) {
        return;
    }
    const UserItemPtr user = sender->second;
    if (const auto view = getViewFrame()) {
        view->onUserChat(record.at("wItemIndex").get<int>(), user->dwUserID, user->wChairID);
    }
}

void GameFrameEngine::onSocketUserExpression(const native::CmdDataPtr& packet) {
    if (packet->getlen() < SIZE_CMD_GF_S_UserExpression) {
        malformed(packet, "expression");
        return;
    }
    static const NetDataDescriptor descriptor = descriptorOf(CMD_GF_S_UserExpression);
    const auto record = ExternalFun::read_netdata(descriptor, *packet);
    const auto sender = _UserList.find(record.at("dwSendUserID").get<uint32_t>());
    const auto target = _UserList.find(record.at("dwTargerUserID").get<uint32_t>());
    // Both users must be listed, since the hook is given chairs and not ids, and these come from
    // the records.
    if (sender == _UserList.end() || target == _UserList.end() || _wTableID == INVALID_TABLE ||
        _wTableID != sender->second->wTableID) {
        return;
    }
    const uint16_t senderChair = sender->second->wChairID;
    const uint16_t targetChair = target->second->wChairID;
    if (const auto view = getViewFrame()) {
        view->onUserExpression(senderChair, targetChair, record.at("wItemIndex").get<int>());
    }
}

// --- Game messages
// -------------------------------------------------------------------------------------------

void GameFrameEngine::onSocketGameEvent(uint16_t sub, const native::CmdDataPtr& packet) {
    const auto view = getViewFrame();
    if (!view) {
        base::printf("GameFrameEngine: game message without a view frame dropped sub==>%d", sub);
        return;
    }
    // onCreateCommand has the first say. Only when it returns false does the message go on to
    // onEventGameMessage, so a game message is not handled twice.
    if (!view->onCreateCommand(sub, packet)) {
        view->onEventGameMessage(sub, packet);
    }
}

} // namespace client

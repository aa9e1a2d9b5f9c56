/*
 * Turns what a connection or a game model calls into plain text lines that a test can search and
 * put in order, and builds the bodies a room server sends. The recording classes write their lines
 * through note(), which stores the line first and then runs the test's optional callback.
 * Arguments follow the hook's name, separated by spaces, and tests match that text literally, so
 * changing a format breaks them. The record builders fill fields by name and leave the byte layout
 * to the message's header table. The free functions are inline so that several test sources can
 * include them.
 */
#pragma once

// Helpers of the game-connection and game-model tests: a view frame that writes down every hook it
// receives, a fake hall, room records for the logged-on user's room list, and the server-side records
// of the room protocol built through the shared header tables.

#include "client/gamemodel/GameHall.h"
#include "client/header/CMD_GameServer.h"
#include "client/plaza/models/GameFrameEngine.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/ViewFrame.h"
#include "localplatform/game/WireRecord.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace roomtest {

using client::UserItemPtr;
using client::UserSeatStatus;

// Seat as table, chair and status in numbers: table 0, chair 3, status 2 gives "0,3,2". A user
// without a seat shows 65535 for table and chair. to_string prints the status as a number, where
// streaming a byte would print a character.
inline std::string seatText(const UserSeatStatus& s) {
    return std::to_string(s.wTableID) + "," + std::to_string(s.wChairID) + "," +
           std::to_string(s.cbUserStatus);
}

// A view frame that records its hooks as lines, in order. The answers of the hooks that may decline
// are set by the test.
class RecordingView : public client::ViewFrame {
public:
    // Grows for the life of the view. A test that wants the lines of one phase only clears it in
    // between.
    std::vector<std::string> events;
    // The takes flags are what the hooks of the same name return. They start as false, the answer
    // of a view that declines, so a test sees the connection's own handling unless it sets one.
    bool takesExitRoom = false;
    bool takesKeyBack = false;
    bool takesLock = false;
    bool takesGoldFail = false;
    bool takesCommand = false;
    bool hasExitTable = false;
    std::function<void(const std::string&)> onEvent;

    // The line is stored before the callback runs, so the callback already finds it with has().
    // Its argument refers into the vector and holds only until another line is added.
    void note(std::string line) {
        events.push_back(line);
        if (onEvent) {
            onEvent(events.back());
        }
    }
    // Compares whole lines, arguments included: "onSystemMessage 1" does not find "onSystemMessage
    // 1 Hello".
    bool has(const std::string& line) const {
        return std::find(events.begin(), events.end(), line) != events.end();
    }
    // rfind with position 0 can match at the start of the line only. The prefix is plain text, so
    // "onSystemMessage 1" also matches type 10; end it with a space to pin the number.
    bool hasPrefix(const std::string& prefix) const {
        return std::any_of(events.begin(), events.end(),
                           [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    }
    // Index of the first line, or -1.
    int indexOf(const std::string& line) const {
        // Finds the first of several equal lines. The -1 for a missing line is smaller than any
        // index, so a comparison of order means something only when both lines are known to be
        // there.
        const auto it = std::find(events.begin(), events.end(), line);
        return it == events.end() ? -1 : static_cast<int>(it - events.begin());
    }

    void onEnterTable() override { note("onEnterTable"); }
    void onEnterRoom() override { note("onEnterRoom"); }
    void onGetTableInfo() override { note("onGetTableInfo"); }
    void upDataTableStatus(int index) override { note("upDataTableStatus " + std::to_string(index)); }
    void onEventUserEnterRoom() override { note("onEventUserEnterRoom"); }
    void onEventUserEnter(uint16_t table, uint16_t chair, const UserItemPtr& user) override {
        note("onEventUserEnter " + std::to_string(table) + " " + std::to_string(chair) + " " +
             std::to_string(user->dwUserID));
    }
    void onEventUserScore(const UserItemPtr& user) override {
        note("onEventUserScore " + std::to_string(user->dwUserID));
    }
    // Writes the new seat before the old one. User 7 sitting down at table 0, chair 3 gives
    // "onEventUserStatus 7 0,3,2 <- 65535,65535,1".
    void onEventUserStatus(const UserItemPtr& user, const UserSeatStatus& now,
                           const UserSeatStatus& old) override {
        note("onEventUserStatus " + std::to_string(user->dwUserID) + " " + seatText(now) + " <- " +
             seatText(old));
    }
    // A question and not an event, so it leaves no line; being const, it could not call note()
    // either.
    bool answersExitTable() const override { return hasExitTable; }
    void onExitTable() override { note("onExitTable"); }
    bool onExitRoom() override {
        note("onExitRoom");
        return takesExitRoom;
    }
    void OnResetGameEngine() override { note("OnResetGameEngine"); }
    bool onKeyBack() override {
        note("onKeyBack");
        return takesKeyBack;
    }
    bool onLockReGameScoket() override {
        note("onLockReGameScoket");
        return takesLock;
    }
    bool onLogonRoomGoldFail(const std::string& text) override {
        note("onLogonRoomGoldFail " + text);
        return takesGoldFail;
    }
    void onReQueryFailure(int code, const std::string& text) override {
        note("onReQueryFailure " + std::to_string(code) + " " + text);
    }
    // Keeps the status and the packet's length but not its content. The length is enough to tell
    // which scene record came.
    void onEventGameScene(int status, const native::CmdDataPtr& packet) override {
        note("onEventGameScene " + std::to_string(status) + " " + std::to_string(packet->getlen()));
    }
    // A declined command leaves no line, so a line here means the view took the packet.
    bool onCreateCommand(uint16_t sub, const native::CmdDataPtr& packet) override {
        if (!takesCommand) {
            return false;
        }
        note("onCreateCommand " + std::to_string(sub) + " " + std::to_string(packet->getlen()));
        return true;
    }
    void onEventGameMessage(uint16_t sub, const native::CmdDataPtr& packet) override {
        note("onEventGameMessage " + std::to_string(sub) + " " + std::to_string(packet->getlen()));
    }
    void onSystemMessage(int type, const std::string& text) override {
        note("onSystemMessage " + std::to_string(type) + " " + text);
    }
    void onUserChat(int index, uint32_t userId, uint16_t chair) override {
        note("onUserChat " + std::to_string(index) + " " + std::to_string(userId) + " " +
             std::to_string(chair));
    }
    void onUserExpression(uint16_t sender, uint16_t target, int index) override {
        note("onUserExpression " + std::to_string(sender) + " " + std::to_string(target) + " " +
             std::to_string(index));
    }
    void onSocketFrameEvent(uint16_t sub, const native::CmdDataPtr&) override {
        note("onSocketFrameEvent " + std::to_string(sub));
    }
    void onSocketInsureEvent(uint16_t sub, const native::CmdDataPtr&) override {
        note("onSocketInsureEvent " + std::to_string(sub));
    }
};

// A hall that records what a game model asks of it.
class FakeHall : public client::GameHall {
public:
    std::vector<std::string> calls;
    std::function<void(const std::string&)> onCall;

    void note(std::string line) {
        calls.push_back(line);
        if (onCall) {
            onCall(calls.back());
        }
    }
    bool has(const std::string& line) const {
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }
    int indexOf(const std::string& line) const {
        const auto it = std::find(calls.begin(), calls.end(), line);
        return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
    }

    bool showPopWait() override {
        note("showPopWait");
        return true;
    }
    bool dismissPopWait() override {
        note("dismissPopWait");
        return true;
    }
    bool onKeyBack() override {
        note("onKeyBack");
        return true;
    }
    // The callback is not called: the query stays unanswered, and the line only tells whether one
    // was passed. A silent query with a callback gives "queryUserScoreInfo callback silent".
    void queryUserScoreInfo(std::function<void(bool)> callback, bool silent) override {
        note(std::string("queryUserScoreInfo ") + (callback ? "callback" : "none") +
             (silent ? " silent" : ""));
    }
    void onChangeShowMode(int page) override { note("onChangeShowMode " + std::to_string(page)); }
    void reconnectToGameScoket(int n) override { note("reconnectToGameScoket " + std::to_string(n)); }
};

// What the owner's callback heard.
struct Report {
    // The data stays JSON because the owner's callback takes it that way; tests read it as a
    // string where a text is expected.
    int code = 0;
    nlohmann::json data;
};

// A room record of the room list (kind, sort id, server id) on a loopback port.
inline client::GameServerItem roomItem(int kind, int sortId, int serverId, int port, int roomIndex) {
    // Takes plain ints for easy calls and narrows them to 16 bits, so ids and ports have to lie
    // within 0 to 65535. A caller that does not know the room's place in the list yet may pass 0
    // as the index and number the rooms after sorting.
    client::GameServerItem room;
    room.wKindID = static_cast<uint16_t>(kind);
    room.wSortID = static_cast<uint16_t>(sortId);
    room.wServerID = static_cast<uint16_t>(serverId);
    room.wServerPort = static_cast<uint16_t>(port);
    room.szServerAddr = "127.0.0.1";
    room.szServerName = "Room " + std::to_string(serverId);
    room.wServerType = client::GAME_GENRE_GOLD;
    room._nRoomIndex = roomIndex;
    return room;
}

// --- Server-side records of the room protocol ----------------------------------------------------------

using Body = std::vector<uint8_t>;

// With the defaults this is a free user without a seat. User 7 gets game id 100007 and the
// nickname "user7"; an empty nick always means this made-up name, so an empty nickname cannot be
// sent this way. The win, lost, draw and flee counts are 1 to 4, all different, so that mixed-up
// fields show.
inline Body userRecord(uint32_t userId, uint16_t table = client::INVALID_TABLE,
                       uint16_t chair = client::INVALID_CHAIR, uint8_t status = client::US_FREE,
                       double score = 1000, const std::string& nick = "", bool bot = false) {
    localplatform::WireRecord r;
    r.set("dwGameID", int64_t{100000} + userId)
        .set("dwUserID", int64_t{userId})
        .set("wFaceID", 1)
        .set("dwCustomID", 0)
        .set("szNickName", nick.empty() ? "user" + std::to_string(userId) : nick)
        .set("cbGender", 1)
        .set("cbMemberOrder", 0)
        .set("wTableID", int64_t{table})
        .set("wChairID", int64_t{chair})
        .set("cbUserStatus", int64_t{status})
        .set("lScore", score)
        .set("dwWinCount", 1)
        .set("dwLostCount", 2)
        .set("dwDrawCount", 3)
        .set("dwFleeCount", 4)
        .set("bIsAndroid", bot ? 1 : 0);
    // The header table given here is the one shared with the client, so a change to the message's
    // layout reaches these bodies without an edit.
    return r.body(client::CMD_GR_UserEnter);
}

// Moves a user between seats. To make one stand up, pass INVALID_TABLE and INVALID_CHAIR along
// with the status.
inline Body statusRecord(uint32_t userId, uint16_t table, uint16_t chair, uint8_t status) {
    localplatform::WireRecord r;
    r.set("dwUserID", int64_t{userId})
        .set("wTableID", int64_t{table})
        .set("wChairID", int64_t{chair})
        .set("cbUserStatus", int64_t{status});
    return r.body(client::CMD_GR_UserStatus);
}

// Describes the room's size. The defaults make it a gold room without any rule bits.
inline Body configRecord(uint16_t tables, uint16_t chairs, uint16_t type = client::GAME_GENRE_GOLD,
                         uint32_t rule = 0) {
    localplatform::WireRecord r;
    r.set("wTableCount", int64_t{tables})
        .set("wChairCount", int64_t{chairs})
        .set("wServerType", int64_t{type})
        .set("dwServerRule", int64_t{rule});
    return r.body(client::CMD_GR_ConfigServer);
}

inline Body tableStatusRecord(uint16_t table, uint8_t lock, uint8_t play, int32_t cell) {
    localplatform::WireRecord r;
    r.set("wTableID", int64_t{table})
        .set("cbTableLock", int64_t{lock})
        .set("cbPlayStatus", int64_t{play})
        .set("lCellScore", int64_t{cell});
    return r.body(client::CMD_GR_TableStatus);
}

// The body has a variable length, so it is written by hand: first the number of tables as a word,
// then one record for each, all in the same state. A count of 0 leaves the word alone.
inline Body tableInfoRecord(uint16_t count, uint8_t play = 0, int32_t cell = 1) {
    native::CCmd_Data info;
    info.pushword(count);
    for (uint16_t t = 0; t < count; ++t) {
        localplatform::WireRecord r;
        r.set("cbTableLock", 0).set("cbPlayStatus", int64_t{play}).set("lCellScore", int64_t{cell});
        r.write(info, client::tagTableStatus);
    }
    // Copied out, since the packet it was written into ends with this function.
    return {info.body().begin(), info.body().end()};
}

// Serves more than one message layout, chosen by the table passed in. wLength is the text's size
// in bytes without a terminator, so it exceeds the number of characters for text beyond ASCII.
inline Body messageRecord(std::span<const client::WireField> table, uint16_t type, const std::string& text) {
    localplatform::WireRecord r;
    r.set("wType", int64_t{type}).set("wLength", static_cast<int64_t>(text.size())).set("szString", text);
    // The layout with four fields is the one that carries a button type as well; the three-field
    // layout has no place for it.
    if (table.size() == 4) {
        r.set("nButtonType", 0);
    }
    return r.body(table);
}

} // namespace roomtest

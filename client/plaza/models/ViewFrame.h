#pragma once

#include "client/plaza/models/ClientUserItem.h"
#include "native/CmdData.h"

#include <cstdint>
#include <memory>
#include <string>

namespace client {

// A user's seat and status at one moment: the "new" and "old" values of a status change.
struct UserSeatStatus {
    uint16_t wTableID = INVALID_TABLE;
    uint16_t wChairID = INVALID_CHAIR;
    uint8_t cbUserStatus = 0;
    bool operator==(const UserSeatStatus&) const = default;
};

using UserItemPtr = std::shared_ptr<ClientUserItem>;

// The object whose optional hooks a connection calls: the hall while a room is entered, the game page
// once it shows. Every hook is optional. Where the game connection behaves differently when the view
// frame lacks a hook, the base version answers false ("not handled") and the connection falls back;
// the others do nothing here.
class ViewFrame {
public:
    virtual ~ViewFrame() = default;

    // --- Room and seat ---------------------------------------------------------------------------------
    // The server seated the own user (at logon finish, by a status change, or after a table change).
    virtual void onEnterTable() {}
    // The table list arrived; then onGetTableInfo.
    virtual void onEnterRoom() {}
    virtual void onGetTableInfo() {}
    // One table's state arrived; the index is 1-based (table id + 1).
    virtual void upDataTableStatus(int /*tableIndex*/) {}
    // The end of the logon-finished step.
    virtual void onEventUserEnterRoom() {}
    // A user entered at a table (not looking on).
    virtual void onEventUserEnter(uint16_t /*table*/, uint16_t /*chair*/, const UserItemPtr& /*user*/) {}
    // A known user's score changed while the own user is seated.
    virtual void onEventUserScore(const UserItemPtr& /*user*/) {}
    // A user's seat or status changed.
    virtual void onEventUserStatus(const UserItemPtr& /*user*/, const UserSeatStatus& /*now*/,
                                   const UserSeatStatus& /*old*/) {}
    // Whether this view frame has onExitTable: only then does an own stand-up reach the view frame.
    virtual bool answersExitTable() const { return false; }
    // The own user stood up; or a request failed during a table change.
    virtual void onExitTable() {}
    // The own user left the room, or an action message closed the room, the game or the link. False
    // when not handled: the connection then closes its socket itself where the rule says so.
    virtual bool onExitRoom() { return false; }
    // Reset the game: after an own stand-up in an anti-cheat room or during a table change, and when
    // the hall asks after a reconnection.
    virtual void OnResetGameEngine() {}
    // The logon finished with the user not seated while an abnormal loss was marked. False: not handled.
    virtual bool onKeyBack() { return false; }
    // The room refused the logon because the user still plays in another room, which is known. False:
    // not handled, the connection closes and reports the refusal.
    virtual bool onLockReGameScoket() { return false; }
    // The room refused the logon for too little money, with the server's text. False: not handled.
    virtual bool onLogonRoomGoldFail(const std::string& /*text*/) { return false; }
    // A room request failed, with the server's code and text.
    virtual void onReQueryFailure(int /*code*/, const std::string& /*text*/) {}

    // --- Game and frame --------------------------------------------------------------------------------
    // A game scene arrived; the status is that of the last game-status message.
    virtual void onEventGameScene(int /*gameStatus*/, const native::CmdDataPtr& /*packet*/) {}
    // A game message arrived. False: not handled, it goes to onEventGameMessage instead.
    virtual bool onCreateCommand(uint16_t /*sub*/, const native::CmdDataPtr& /*packet*/) { return false; }
    virtual void onEventGameMessage(uint16_t /*sub*/, const native::CmdDataPtr& /*packet*/) {}
    // A system message of type 3 (a toast).
    virtual void onSystemMessage(int /*type*/, const std::string& /*text*/) {}
    // A chat phrase at the own table: the phrase index, the sender's user id and chair.
    virtual void onUserChat(int /*itemIndex*/, uint32_t /*senderUserId*/, uint16_t /*senderChair*/) {}
    // An expression at the own table: the sender's chair, the target's chair, the expression index.
    virtual void onUserExpression(uint16_t /*senderChair*/, uint16_t /*targetChair*/, int /*itemIndex*/) {}
    // Any other frame message, and a message of the room's bank.
    virtual void onSocketFrameEvent(uint16_t /*sub*/, const native::CmdDataPtr& /*packet*/) {}
    virtual void onSocketInsureEvent(uint16_t /*sub*/, const native::CmdDataPtr& /*packet*/) {}
};

} // namespace client

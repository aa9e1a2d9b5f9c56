#pragma once

// Record layouts of a game server's room protocol: the room logon and its replies, the room
// configuration, the user records, the table states and the frame messages. Each table lists the fields
// in wire order (client/header/WireField.h); docs/protocol.md ("Game server records") describes the same
// layouts. The command ids, text lengths, statuses and sentinels are in Protocol.h. The client's game
// connection and localplatform's game servers both use these tables, so the two cannot drift.

#include "client/header/Protocol.h"
#include "client/header/WireField.h"

#include <cstddef>

namespace client {

// Chairs of every table of the card games of this client.
inline constexpr int ROOM_CHAIR_COUNT = 5;

// --- Room logon (main MDM_GR_LOGON) ----------------------------------------------------------------

// SUB_GR_LOGON_MOBILE: the room logon the client sends once connected.
inline constexpr WireField CMD_GR_LogonMobile[] = {
    {"word", "wKindID"},
    {"dword", "dwKindVersion"}, // the game list's client version of the kind
    {"byte", "cbDeviceType"},   // DEVICE_TYPE
    {"word", "wLogonFlags"},    // always 17
    {"word", "wListLimit"},     // always 255
    {"dword", "dwUserID"},
    {"string", "szDynamicPassword", LEN_PASSWORD},
    {"string", "szServerPassword", LEN_PASSWORD}, // empty unless the room has a password
    {"string", "szMachineID", LEN_MACHINE_ID},
};

// SUB_GR_LOGON_SUCCESS: the logon is accepted; the configuration, the users and the table states follow,
// then SUB_GR_LOGON_FINISH.
inline constexpr WireField CMD_GR_LogonSuccess[] = {
    {"dword", "dwUserRight"},
    {"dword", "dwMasterRight"},
};

// SUB_GR_LOGON_FAILURE: the logon is refused. The lock kind and server name the room that still holds
// the user (code ROOM_LOGON_LOCKED), 0 otherwise.
inline constexpr WireField CMD_GR_LogonFailure[] = {
    {"int", "lErrorCode"},
    {"dword", "dwLockKindID"},
    {"dword", "dwLockServerID"},
    {"string", "szDescribeString"}, // to the end of the body
};

// Codes of CMD_GR_LogonFailure. The server keeps the link open after ROOM_LOGON_LOCKED and
// ROOM_LOGON_NO_SCORE (the client leaves on its own) and closes it after the others.
inline constexpr int ROOM_LOGON_BAD_REQUEST = 1; // the request did not read whole
inline constexpr int ROOM_LOGON_CREDENTIALS = 2; // unknown user or wrong dynamic password
inline constexpr int ROOM_LOGON_NO_ROOM = 3;     // this server runs no room of the kind
inline constexpr int ROOM_LOGON_FULL = 4;        // no free chair in the room
inline constexpr int ROOM_LOGON_LOCKED = 100;    // the user is still seated in another room
inline constexpr int ROOM_LOGON_NO_SCORE = 101;  // the carried score is below the room's entry score

// --- Room configuration (main MDM_GR_CONFIG) -------------------------------------------------------

// SUB_GR_CONFIG_SERVER, followed by an empty SUB_GR_CONFIG_FINISH.
inline constexpr WireField CMD_GR_ConfigServer[] = {
    {"word", "wTableCount"},
    {"word", "wChairCount"},
    {"word", "wServerType"},
    {"dword", "dwServerRule"},
};

// --- Users (main MDM_GR_USER) ------------------------------------------------------------------------

// SUB_GR_USER_ENTER: one user of the room (the own record comes first after the logon).
inline constexpr WireField CMD_GR_UserEnter[] = {
    {"dword", "dwGameID"},
    {"dword", "dwUserID"},
    {"word", "wFaceID"},
    {"dword", "dwCustomID"},
    {"string", "szNickName", LEN_NICKNAME},
    {"byte", "cbGender"},
    {"byte", "cbMemberOrder"},
    {"word", "wTableID"}, // INVALID_TABLE when not seated
    {"word", "wChairID"}, // INVALID_CHAIR when not seated
    {"byte", "cbUserStatus"},
    {"double", "lScore"},
    {"dword", "dwWinCount"},
    {"dword", "dwLostCount"},
    {"dword", "dwDrawCount"},
    {"dword", "dwFleeCount"},
    {"bool", "bIsAndroid"}, // 1 for a robot
};

// SUB_GR_USER_SCORE: a user's score and counts changed.
inline constexpr WireField CMD_GR_UserScore[] = {
    {"dword", "dwUserID"},    {"double", "lScore"},     {"dword", "dwWinCount"},
    {"dword", "dwLostCount"}, {"dword", "dwDrawCount"}, {"dword", "dwFleeCount"},
};

// SUB_GR_USER_STATUS: a user's seat or status changed (US_NULL: the user left the room).
inline constexpr WireField CMD_GR_UserStatus[] = {
    {"dword", "dwUserID"},
    {"word", "wTableID"},
    {"word", "wChairID"},
    {"byte", "cbUserStatus"},
};

// SUB_GR_REQUEST_FAILURE: a room request (sit down, stand up, change of table) was refused.
inline constexpr WireField CMD_GR_RequestFailure[] = {
    {"int", "lErrorCode"}, {"string", "szDescribeString"}, // to the end of the body
};

// Codes of CMD_GR_RequestFailure.
inline constexpr int REQUEST_FAIL_PLAYING = 1;    // not while a hand of the user runs
inline constexpr int REQUEST_FAIL_SEAT_TAKEN = 2; // the chair is taken or does not exist
inline constexpr int REQUEST_FAIL_NO_TABLE = 3;   // no other table has a free chair
inline constexpr int REQUEST_FAIL_NOT_SEATED = 4; // the request needs a seat
inline constexpr int REQUEST_FAIL_NO_SCORE = 5;   // too little score to sit down

// SUB_GR_USER_HALL_SCORE: the user's carried score as the platform holds it.
inline constexpr WireField CMD_GR_UserHallScore[] = {
    {"dword", "dwUserID"},
    {"double", "lUserScore"},
};

// Requests of the client.
// SUB_GR_USER_SITDOWN: 4 bytes, or 70 with the table password.
inline constexpr WireField CMD_GR_UserSitDown[] = {
    {"word", "wTableID"},
    {"word", "wChairID"},
    {"string", "szPassword", LEN_PASSWORD}, // only when a password is given
};
// SUB_GR_USER_STANDUP.
inline constexpr WireField CMD_GR_UserStandUp[] = {
    {"word", "wTableID"},
    {"word", "wChairID"},
    {"byte", "cbForceLeave"}, // 1: leave even while a hand runs (the hand is packed)
};
// SUB_GR_USER_CHAIR_INFO_REQ: the record of the user at a seat (answered with SUB_GR_USER_ENTER).
inline constexpr WireField CMD_GR_ChairUserInfoReq[] = {
    {"word", "wTableID"},
    {"word", "wChairID"},
};
// SUB_GR_USER_CHAIR_REQ (another table) and SUB_GR_USER_HEARBEAT (answered with the same, empty) carry
// no body.

// --- Table states (main MDM_GR_STATUS) -----------------------------------------------------------------

// One table's state: an entry of SUB_GR_TABLE_INFO and, after the table id, the body of
// SUB_GR_TABLE_STATUS.
inline constexpr WireField tagTableStatus[] = {
    {"byte", "cbTableLock"},  // 1: a password table
    {"byte", "cbPlayStatus"}, // 1: a hand runs
    {"int", "lCellScore"},
};
// SUB_GR_TABLE_INFO: a word count n, then n tagTableStatus entries for tables 0 to n - 1.
inline constexpr WireField CMD_GR_TableInfoHead[] = {
    {"word", "wTableCount"},
};
// SUB_GR_TABLE_STATUS.
inline constexpr WireField CMD_GR_TableStatus[] = {
    {"word", "wTableID"},
    {"byte", "cbTableLock"},
    {"byte", "cbPlayStatus"},
    {"int", "lCellScore"},
};

// --- Frame messages (main MDM_GF_FRAME) ------------------------------------------------------------

// SUB_GF_GAME_OPTION: sent by the client once its table is built; answered with SUB_GF_GAME_STATUS and
// SUB_GF_GAME_SCENE.
inline constexpr WireField CMD_GF_GameOption[] = {
    {"byte", "cbAllowLookon"},
    {"dword", "dwFrameVersion"},  // FRAME_VERSION
    {"dword", "dwClientVersion"}, // the kind's client version
};

// SUB_GF_GAME_STATUS: the game status (the game's own values) and the look-on switch.
inline constexpr WireField CMD_GF_GameStatus[] = {
    {"word", "cbGameStatus"},
    {"word", "cbAllowLookon"},
};

// SUB_GF_SYSTEM_MESSAGE: a text for the player; type SYSTEM_MESSAGE_TOAST is shown as a toast.
inline constexpr WireField CMD_GF_SystemMessage[] = {
    {"word", "wType"},
    {"word", "wLength"},    // characters of the text
    {"string", "szString"}, // to the end of the body
};
inline constexpr int SYSTEM_MESSAGE_TOAST = 3;

// SUB_GF_ACTION_MESSAGE: a text with an action; the SMT_CLOSE_ROOM, SMT_CLOSE_GAME and SMT_CLOSE_LINK bits
// make the client leave the room.
inline constexpr WireField CMD_GF_ActionMessage[] = {
    {"word", "wType"},
    {"word", "wLength"},
    {"int", "nButtonType"},
    {"string", "szString"}, // to the end of the body
};

// SUB_GF_USER_CHAT: the client sends the item index; the server relays it to the table.
inline constexpr WireField CMD_GF_C_UserChat[] = {
    {"word", "wItemIndex"},
};
inline constexpr WireField CMD_GF_S_UserChat[] = {
    {"dword", "dwSendUserID"},
    {"word", "wItemIndex"},
};

// SUB_GF_USER_EXPRESSION: the client sends the expression and its target (INVALID_USERID: none); the
// server relays both with the sender to the table.
inline constexpr WireField CMD_GF_C_UserExpression[] = {
    {"word", "wItemIndex"},
    {"dword", "dwTargerUserID"},
};
inline constexpr WireField CMD_GF_S_UserExpression[] = {
    {"dword", "dwSendUserID"},
    {"dword", "dwTargerUserID"},
    {"word", "wItemIndex"},
};

// --- Sizes ---------------------------------------------------------------------------------------------

inline constexpr size_t SIZE_CMD_GR_LogonMobile = wireRecordBytes(CMD_GR_LogonMobile);
inline constexpr size_t SIZE_CMD_GR_LogonSuccess = wireRecordBytes(CMD_GR_LogonSuccess);
inline constexpr size_t SIZE_CMD_GR_LogonFailure = wireRecordBytes(CMD_GR_LogonFailure); // without the text
inline constexpr size_t SIZE_CMD_GR_ConfigServer = wireRecordBytes(CMD_GR_ConfigServer);
inline constexpr size_t SIZE_CMD_GR_UserEnter = wireRecordBytes(CMD_GR_UserEnter);
inline constexpr size_t SIZE_CMD_GR_UserScore = wireRecordBytes(CMD_GR_UserScore);
inline constexpr size_t SIZE_CMD_GR_UserStatus = wireRecordBytes(CMD_GR_UserStatus);
inline constexpr size_t SIZE_CMD_GR_RequestFailure = wireRecordBytes(CMD_GR_RequestFailure);
inline constexpr size_t SIZE_CMD_GR_UserHallScore = wireRecordBytes(CMD_GR_UserHallScore);
inline constexpr size_t SIZE_CMD_GR_UserSitDown = wireRecordBytes(CMD_GR_UserSitDown); // with the password
inline constexpr size_t SIZE_CMD_GR_UserSitDownShort = 4;                              // without it
inline constexpr size_t SIZE_CMD_GR_UserStandUp = wireRecordBytes(CMD_GR_UserStandUp);
inline constexpr size_t SIZE_CMD_GR_ChairUserInfoReq = wireRecordBytes(CMD_GR_ChairUserInfoReq);
inline constexpr size_t SIZE_tagTableStatus = wireRecordBytes(tagTableStatus);
inline constexpr size_t SIZE_CMD_GR_TableStatus = wireRecordBytes(CMD_GR_TableStatus);
inline constexpr size_t SIZE_CMD_GF_GameOption = wireRecordBytes(CMD_GF_GameOption);
inline constexpr size_t SIZE_CMD_GF_GameStatus = wireRecordBytes(CMD_GF_GameStatus);
inline constexpr size_t SIZE_CMD_GF_C_UserChat = wireRecordBytes(CMD_GF_C_UserChat);
inline constexpr size_t SIZE_CMD_GF_S_UserChat = wireRecordBytes(CMD_GF_S_UserChat);
inline constexpr size_t SIZE_CMD_GF_C_UserExpression = wireRecordBytes(CMD_GF_C_UserExpression);
inline constexpr size_t SIZE_CMD_GF_S_UserExpression = wireRecordBytes(CMD_GF_S_UserExpression);

static_assert(SIZE_CMD_GR_LogonMobile == 213);
static_assert(SIZE_CMD_GR_UserEnter == 110);
static_assert(SIZE_CMD_GR_UserSitDown == 70);
static_assert(SIZE_CMD_GR_UserStandUp == 5);
static_assert(SIZE_CMD_GR_ChairUserInfoReq == 4);
static_assert(SIZE_CMD_GF_GameOption == 9);
static_assert(SIZE_CMD_GF_C_UserChat == 2);
static_assert(SIZE_CMD_GF_C_UserExpression == 6);
static_assert(SIZE_CMD_GR_ConfigServer == 10);
static_assert(SIZE_CMD_GR_UserStatus == 9);
static_assert(SIZE_CMD_GR_UserScore == 28);
static_assert(SIZE_tagTableStatus == 6);

static_assert(wireRecordIsSound(CMD_GR_LogonMobile) && wireRecordIsSound(CMD_GR_LogonSuccess) &&
              wireRecordIsSound(CMD_GR_LogonFailure) && wireRecordIsSound(CMD_GR_ConfigServer) &&
              wireRecordIsSound(CMD_GR_UserEnter) && wireRecordIsSound(CMD_GR_UserScore) &&
              wireRecordIsSound(CMD_GR_UserStatus) && wireRecordIsSound(CMD_GR_RequestFailure) &&
              wireRecordIsSound(CMD_GR_UserHallScore) && wireRecordIsSound(CMD_GR_UserSitDown) &&
              wireRecordIsSound(CMD_GR_UserStandUp) && wireRecordIsSound(CMD_GR_ChairUserInfoReq) &&
              wireRecordIsSound(tagTableStatus) && wireRecordIsSound(CMD_GR_TableInfoHead) &&
              wireRecordIsSound(CMD_GR_TableStatus) && wireRecordIsSound(CMD_GF_GameOption) &&
              wireRecordIsSound(CMD_GF_GameStatus) && wireRecordIsSound(CMD_GF_SystemMessage) &&
              wireRecordIsSound(CMD_GF_ActionMessage) && wireRecordIsSound(CMD_GF_C_UserChat) &&
              wireRecordIsSound(CMD_GF_S_UserChat) && wireRecordIsSound(CMD_GF_C_UserExpression) &&
              wireRecordIsSound(CMD_GF_S_UserExpression));

} // namespace client

#pragma once

// Record layouts of the game server's protocol that the room records of the client read: the user
// record of SUB_GR_USER_ENTER. Each table lists the fields in wire order (client/header/WireField.h);
// the command ids and text lengths are in Protocol.h. The client's decoders and localplatform's game
// servers both use these tables, so the two cannot drift.

#include "client/header/Protocol.h"
#include "client/header/WireField.h"

#include <cstddef>

namespace client {

// SUB_GR_USER_ENTER: one user of the room. wTableID and wChairID are 0-based, INVALID_TABLE and
// INVALID_CHAIR for a user at no table; bIsAndroid is true for a robot.
inline constexpr WireField tagMobileUserInfoHead[] = {
    {"dword", "dwGameID"},
    {"dword", "dwUserID"},
    {"word", "wFaceID"},
    {"dword", "dwCustomID"},
    {"string", "szNickName", LEN_NICKNAME},
    {"byte", "cbGender"},
    {"byte", "cbMemberOrder"},
    {"word", "wTableID"},
    {"word", "wChairID"},
    {"byte", "cbUserStatus"},
    {"double", "lScore"},
    {"dword", "dwWinCount"},
    {"dword", "dwLostCount"},
    {"dword", "dwDrawCount"},
    {"dword", "dwFleeCount"},
    {"bool", "bIsAndroid"},
};

inline constexpr size_t SIZE_tagMobileUserInfoHead = wireRecordBytes(tagMobileUserInfoHead);
static_assert(SIZE_tagMobileUserInfoHead == 110);
static_assert(wireRecordIsSound(tagMobileUserInfoHead));

} // namespace client

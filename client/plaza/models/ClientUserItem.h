#pragma once

#include "client/header/Protocol.h"
#include "native/CmdData.h"

#include <cstdint>
#include <optional>
#include <string>

namespace client {

// One user seen in a game room. The game connection fills it from the server's user messages; the
// first sixteen fields are the wire record of SUB_GR_USER_ENTER (CMD_GR_UserEnter of
// client/header/CMD_GameServer.h, 110 bytes).
struct ClientUserItem {
    uint32_t dwGameID = 0;
    uint32_t dwUserID = 0;
    uint16_t wFaceID = 0;
    uint32_t dwCustomID = 0;
    std::string szNickName;
    uint8_t cbGender = GENDER_MANKIND;
    uint8_t cbMemberOrder = 0;
    uint16_t wTableID = INVALID_TABLE; // 0-based
    uint16_t wChairID = INVALID_CHAIR; // 0-based
    uint8_t cbUserStatus = 0;
    double lScore = 0;
    uint32_t dwWinCount = 0;
    uint32_t dwLostCount = 0;
    uint32_t dwDrawCount = 0;
    uint32_t dwFleeCount = 0;
    bool bIsAndroid = false;
    // Not sent; they stay 0.
    double lIngot = 0;
    double dBeans = 0;
    double lGrade = 0;
    double lInsure = 0;
    uint32_t dwExperience = 0;

    void testlog() const {}
};

// The room's size as its configuration gave it, for the range checks of seats read from the wire. A
// count of 0 means not configured yet: any table or chair passes.
struct SeatLimits {
    uint16_t tableCount = 0;
    uint16_t chairCount = 0;
};

// True when the table and chair are each INVALID_TABLE / INVALID_CHAIR or inside the room's counts.
bool seatInRange(uint16_t tableId, uint16_t chairId, const SeatLimits& limits);

// Reads one user record of the wire (110 bytes) from the packet's read position. Nothing, with a log
// line naming the message, when the body ends before the record does, the status is not a known user
// status, or the seat lies outside the room.
std::optional<ClientUserItem> readUserRecord(native::CCmd_Data& packet, const SeatLimits& limits = {});

} // namespace client

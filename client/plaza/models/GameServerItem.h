#pragma once

#include "native/CmdData.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace client {

// One room: a game server of one game kind. Rooms come from the HTTP room list (the list the client
// uses) and from the logon server's server list (read and set aside). The fields from wKindID to
// dwDummyCount are the record's wire layout (tagGameServer of client/header/CMD_LogonServer.h, 195
// bytes).
struct GameServerItem {
    uint16_t wKindID = 0;
    uint16_t wNodeID = 0;
    uint16_t wSortID = 0;
    uint16_t wServerID = 0;
    uint16_t wServerKind = 0;
    uint16_t wServerType = 0;
    uint16_t wServerLevel = 0;
    uint16_t wServerPort = 0;
    double lCellScore = 0;
    uint8_t cbEnterMember = 0;
    double lEnterScore = 0;
    double lSitDownScore = 0;
    uint32_t dwServerRule = 0;
    uint32_t dwOnLineCount = 0;
    uint32_t dwAndroidCount = 0;
    uint32_t dwFullCount = 0;
    std::string szServerAddr;
    std::string szServerName;
    std::optional<uint32_t> dwSurportType;
    std::optional<uint16_t> wTableCount;
    uint32_t dwDummyCount = 0;
    // The room's 1-based position among its kind's rooms sorted by wSortID; set by the hall.
    std::optional<int> _nRoomIndex;

    // Reads one wire record from the packet's read position (exactly 195 bytes, so records of a list
    // read back to back). Nothing, with a log line, when there is no packet or the body ends before the
    // record does.
    static std::optional<GameServerItem> onInit(native::CCmd_Data* packet);

    // A room from one element of the HTTP room list: wSortID, lEnterScore, szServerAddr, wServerID,
    // lCellScore, wServerPort, wKindID and szServerName are copied (numbers may come as texts); the
    // other fields keep their values at creation. Nothing, with a log line, when there is no element,
    // it is not an object, or one of those fields does not fit its kind (a word outside 0..65535).
    static std::optional<GameServerItem> onInitFromHTTP(const nlohmann::json* entry);

    // Reads an 8-byte score through a 64-bit holder.
    static double readScore(native::CCmd_Data& packet);
    // Two lines of asterisks.
    void testlog() const;
};

} // namespace client

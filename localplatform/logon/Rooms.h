#pragma once

#include "localplatform/logon/Records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace localplatform {

class Store;

// One room of the server list, as its room record (tagGameServer of client/header/CMD_LogonServer.h)
// carries it: a game server of one game kind.
struct Room {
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
    uint32_t dwSurportType = 0;
    uint16_t wTableCount = 0;
    uint32_t dwDummyCount = 0;

    Record record() const;
};

// The rooms of the store's room table (the seed's dataset, which the HTTP room list serves too) that run
// on one of the given game-server ports, on `host`, by kind and sort id. What the table does not hold
// takes the values of a plain gold room: genre GAME_GENRE_GOLD, the sit-down score equal to the entry
// score, kRoomTables tables.
inline constexpr uint16_t kRoomTables = 10;
std::vector<Room> listRooms(Store& store, const std::string& host, const std::vector<uint16_t>& gamePorts);

} // namespace localplatform

#pragma once

#include "localplatform/logon/Records.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace localplatform {

class Store;

// One room: a game server of one game kind, as the server list's room record (tagGameServer of
// client/header/CMD_LogonServer.h) carries it. The seed's "rooms" list defines them; the platform fills in
// the host and the port of the game server each one runs on and keeps the list in the store's "rooms"
// table, which the logon server's list and the HTTP room list both serve.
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
    size_t gameServer = 0; // index of the platform's game server that runs the room

    Record record() const;
    // The same fields under the same keys, and "gameServer".
    nlohmann::json json() const;
};

// The seed's "rooms" list (absent: none). Each entry needs wServerID (unique), wKindID (a kind of the
// game list), wSortID, szServerName and lCellScore; the other record keys default to 0, except
// wServerType (GAME_GENRE_GOLD), lSitDownScore (lEnterScore) and wTableCount (10); "gameServer" (default
// 0) picks the game server. Throws std::runtime_error naming the faulty entry and key.
std::vector<Room> roomsFromSeed(const nlohmann::json& rooms, const std::vector<std::string>& kinds,
                                size_t gameServers);

// The store's room table.
class Rooms {
public:
    explicit Rooms(Store& store);
    // Replaces the table with these rooms.
    void publish(const std::vector<Room>& rooms);
    // The rooms by kind, then sort id.
    std::vector<Room> list();

private:
    Store& store_;
};

} // namespace localplatform

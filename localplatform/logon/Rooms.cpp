/*
 * Turns rows of the store's rooms table into room records. listRooms fills one Room from each row
 * whose game server has a port in the list, and Room::record lays the fields out under their own
 * names as keys, where a wire table can look them up. The two share only the Room struct, so a
 * field that the query leaves alone keeps its zero default and still reaches the record.
 */
#include "localplatform/logon/Rooms.h"

#include "client/header/Protocol.h"
#include "localplatform/Store.h"

namespace localplatform {

// Each integer is widened to int64_t by hand, because a narrower one would be ambiguous between
// the int64_t and double overloads of set. Zeros are set too, since Record::write accepts no
// missing key.
Record Room::record() const {
    Record r;
    r.set("wKindID", int64_t{wKindID})
        .set("wNodeID", int64_t{wNodeID})
        .set("wSortID", int64_t{wSortID})
        .set("wServerID", int64_t{wServerID})
        .set("wServerKind", int64_t{wServerKind})
        .set("wServerType", int64_t{wServerType})
        .set("wServerLevel", int64_t{wServerLevel})
        .set("wServerPort", int64_t{wServerPort})
        .set("lCellScore", lCellScore)
        .set("cbEnterMember", int64_t{cbEnterMember})
        .set("lEnterScore", lEnterScore)
        .set("lSitDownScore", lSitDownScore)
        .set("dwServerRule", int64_t{dwServerRule})
        .set("dwOnLineCount", int64_t{dwOnLineCount})
        .set("dwAndroidCount", int64_t{dwAndroidCount})
        .set("dwFullCount", int64_t{dwFullCount})
        .set("szServerAddr", szServerAddr)
        .set("szServerName", szServerName)
        .set("dwSurportType", int64_t{dwSurportType})
        .set("wTableCount", int64_t{wTableCount})
        .set("dwDummyCount", int64_t{dwDummyCount});
    return r;
}

std::vector<Room> listRooms(Store& store, const std::string& host, const std::vector<uint16_t>& gamePorts) {
    std::vector<Room> out;
    auto row = store.prepare("SELECT server_id, kind_id, sort_id, name, cell_score, enter_score, game_server "
                             "FROM rooms ORDER BY kind_id, sort_id, server_id");
    while (row.step()) {
        // The column is an index into gamePorts: with two ports, rows holding 0 or 1 stay, and
        // rows holding 2 or -1 are dropped.
        const int64_t server = row.integer(6);
        // A room on a game server this platform does not run is not offered, as in the HTTP list.
        if (server < 0 || static_cast<size_t>(server) >= gamePorts.size()) {
            continue;
        }
        Room r;
        // The column numbers follow the order of the SELECT list, so the two have to change
        // together.
        r.wServerID = static_cast<uint16_t>(row.integer(0));
        r.wKindID = static_cast<uint16_t>(row.integer(1));
        r.wSortID = static_cast<uint16_t>(row.integer(2));
        r.szServerName = row.text(3);
        r.lCellScore = row.real(4);
        r.lEnterScore = row.real(5);
        r.lSitDownScore = r.lEnterScore;
        r.wServerType = client::GAME_GENRE_GOLD;
        r.wServerPort = gamePorts[static_cast<size_t>(server)];
        r.szServerAddr = host;
        r.wTableCount = kRoomTables;
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace localplatform

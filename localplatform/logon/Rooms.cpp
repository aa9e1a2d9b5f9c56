#include "localplatform/logon/Rooms.h"

#include "client/header/Protocol.h"
#include "localplatform/Store.h"

#include <nlohmann/json.hpp>

#include <set>
#include <stdexcept>

namespace localplatform {
namespace {

using nlohmann::json;

constexpr const char* kSchema = R"sql(CREATE TABLE IF NOT EXISTS rooms (
    server_id INTEGER PRIMARY KEY,
    kind_id INTEGER NOT NULL,
    node_id INTEGER NOT NULL,
    sort_id INTEGER NOT NULL,
    server_kind INTEGER NOT NULL,
    server_type INTEGER NOT NULL,
    server_level INTEGER NOT NULL,
    server_port INTEGER NOT NULL,
    cell_score REAL NOT NULL,
    enter_member INTEGER NOT NULL,
    enter_score REAL NOT NULL,
    sit_down_score REAL NOT NULL,
    server_rule INTEGER NOT NULL,
    online_count INTEGER NOT NULL,
    android_count INTEGER NOT NULL,
    full_count INTEGER NOT NULL,
    server_addr TEXT NOT NULL,
    server_name TEXT NOT NULL,
    support_type INTEGER NOT NULL,
    table_count INTEGER NOT NULL,
    dummy_count INTEGER NOT NULL,
    game_server INTEGER NOT NULL
))sql";

[[noreturn]] void fail(size_t index, const std::string& what) {
    throw std::runtime_error("seed rooms[" + std::to_string(index) + "]: " + what);
}

// A whole number of the field's range: a JSON number, or a text of digits.
int64_t wholeOf(const json& entry, size_t index, const char* key, int64_t fallback, int64_t max,
                bool required) {
    if (!entry.contains(key)) {
        if (required) {
            fail(index, std::string("missing ") + key);
        }
        return fallback;
    }
    const json& v = entry[key];
    int64_t n = 0;
    if (v.is_number_integer()) {
        n = v.get<int64_t>();
    } else if (v.is_string()) {
        try {
            size_t used = 0;
            n = std::stoll(v.get<std::string>(), &used);
            if (used != v.get<std::string>().size()) {
                fail(index, std::string(key) + " must be a whole number");
            }
        } catch (const std::logic_error&) {
            fail(index, std::string(key) + " must be a whole number");
        }
    } else {
        fail(index, std::string(key) + " must be a whole number");
    }
    if (n < 0 || n > max) {
        fail(index, std::string(key) + " is out of range");
    }
    return n;
}

double realOf(const json& entry, size_t index, const char* key, double fallback, bool required) {
    if (!entry.contains(key)) {
        if (required) {
            fail(index, std::string("missing ") + key);
        }
        return fallback;
    }
    const json& v = entry[key];
    if (!v.is_number() || v.get<double>() < 0) {
        fail(index, std::string(key) + " must be a number of 0 or more");
    }
    return v.get<double>();
}

} // namespace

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

nlohmann::json Room::json() const {
    return {{"wKindID", wKindID},
            {"wNodeID", wNodeID},
            {"wSortID", wSortID},
            {"wServerID", wServerID},
            {"wServerKind", wServerKind},
            {"wServerType", wServerType},
            {"wServerLevel", wServerLevel},
            {"wServerPort", wServerPort},
            {"lCellScore", lCellScore},
            {"cbEnterMember", cbEnterMember},
            {"lEnterScore", lEnterScore},
            {"lSitDownScore", lSitDownScore},
            {"dwServerRule", dwServerRule},
            {"dwOnLineCount", dwOnLineCount},
            {"dwAndroidCount", dwAndroidCount},
            {"dwFullCount", dwFullCount},
            {"szServerAddr", szServerAddr},
            {"szServerName", szServerName},
            {"dwSurportType", dwSurportType},
            {"wTableCount", wTableCount},
            {"dwDummyCount", dwDummyCount},
            {"gameServer", gameServer}};
}

std::vector<Room> roomsFromSeed(const nlohmann::json& rooms, const std::vector<std::string>& kinds,
                                size_t gameServers) {
    std::vector<Room> out;
    if (rooms.is_null()) {
        return out;
    }
    if (!rooms.is_array()) {
        throw std::runtime_error("seed rooms must be a list");
    }
    std::set<int64_t> ids;
    constexpr int64_t kWord = 0xFFFF;
    constexpr int64_t kDword = 0xFFFFFFFF;
    for (size_t i = 0; i < rooms.size(); ++i) {
        const json& e = rooms[i];
        if (!e.is_object()) {
            fail(i, "not an object");
        }
        Room r;
        r.wServerID = static_cast<uint16_t>(wholeOf(e, i, "wServerID", 0, kWord, true));
        if (r.wServerID == 0 || !ids.insert(r.wServerID).second) {
            fail(i, "wServerID must be above 0 and unique");
        }
        r.wKindID = static_cast<uint16_t>(wholeOf(e, i, "wKindID", 0, kWord, true));
        bool known = false;
        for (const auto& k : kinds) {
            known = known || k == std::to_string(r.wKindID);
        }
        if (!known) {
            fail(i, "wKindID is not a kind of the game list");
        }
        r.wSortID = static_cast<uint16_t>(wholeOf(e, i, "wSortID", 0, kWord, true));
        if (!e.contains("szServerName") || !e["szServerName"].is_string() ||
            e["szServerName"].get<std::string>().empty() ||
            e["szServerName"].get<std::string>().size() >= static_cast<size_t>(client::LEN_SERVER)) {
            fail(i, "szServerName must be a text of 1 to 31 characters");
        }
        r.szServerName = e["szServerName"].get<std::string>();
        r.lCellScore = realOf(e, i, "lCellScore", 0, true);
        r.lEnterScore = realOf(e, i, "lEnterScore", 0, false);
        r.lSitDownScore = realOf(e, i, "lSitDownScore", r.lEnterScore, false);
        r.wNodeID = static_cast<uint16_t>(wholeOf(e, i, "wNodeID", 0, kWord, false));
        r.wServerKind = static_cast<uint16_t>(wholeOf(e, i, "wServerKind", 0, kWord, false));
        r.wServerType =
            static_cast<uint16_t>(wholeOf(e, i, "wServerType", client::GAME_GENRE_GOLD, kWord, false));
        r.wServerLevel = static_cast<uint16_t>(wholeOf(e, i, "wServerLevel", 0, kWord, false));
        r.cbEnterMember = static_cast<uint8_t>(wholeOf(e, i, "cbEnterMember", 0, 0xFF, false));
        r.dwServerRule = static_cast<uint32_t>(wholeOf(e, i, "dwServerRule", 0, kDword, false));
        r.dwOnLineCount = static_cast<uint32_t>(wholeOf(e, i, "dwOnLineCount", 0, kDword, false));
        r.dwAndroidCount = static_cast<uint32_t>(wholeOf(e, i, "dwAndroidCount", 0, kDword, false));
        r.dwFullCount = static_cast<uint32_t>(wholeOf(e, i, "dwFullCount", 0, kDword, false));
        r.dwSurportType = static_cast<uint32_t>(wholeOf(e, i, "dwSurportType", 0, kDword, false));
        r.wTableCount = static_cast<uint16_t>(wholeOf(e, i, "wTableCount", 10, kWord, false));
        r.dwDummyCount = static_cast<uint32_t>(wholeOf(e, i, "dwDummyCount", 0, kDword, false));
        r.gameServer = static_cast<size_t>(wholeOf(e, i, "gameServer", 0, kWord, false));
        if (r.gameServer >= gameServers) {
            fail(i, "gameServer names no game server of this platform");
        }
        out.push_back(std::move(r));
    }
    return out;
}

Rooms::Rooms(Store& store)
    : store_(store) {
    store_.prepare(kSchema).run();
}

void Rooms::publish(const std::vector<Room>& rooms) {
    store_.transaction([&] {
        store_.prepare("DELETE FROM rooms").run();
        for (const auto& r : rooms) {
            store_
                .prepare("INSERT INTO rooms VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
                         "?14, ?15, "
                         "?16, ?17, ?18, ?19, ?20, ?21, ?22)")
                .bind(1, int64_t{r.wServerID})
                .bind(2, int64_t{r.wKindID})
                .bind(3, int64_t{r.wNodeID})
                .bind(4, int64_t{r.wSortID})
                .bind(5, int64_t{r.wServerKind})
                .bind(6, int64_t{r.wServerType})
                .bind(7, int64_t{r.wServerLevel})
                .bind(8, int64_t{r.wServerPort})
                .bind(9, r.lCellScore)
                .bind(10, int64_t{r.cbEnterMember})
                .bind(11, r.lEnterScore)
                .bind(12, r.lSitDownScore)
                .bind(13, int64_t{r.dwServerRule})
                .bind(14, int64_t{r.dwOnLineCount})
                .bind(15, int64_t{r.dwAndroidCount})
                .bind(16, int64_t{r.dwFullCount})
                .bind(17, r.szServerAddr)
                .bind(18, r.szServerName)
                .bind(19, int64_t{r.dwSurportType})
                .bind(20, int64_t{r.wTableCount})
                .bind(21, int64_t{r.dwDummyCount})
                .bind(22, static_cast<int64_t>(r.gameServer))
                .run();
        }
    });
}

std::vector<Room> Rooms::list() {
    std::vector<Room> out;
    auto s = store_.prepare(
        "SELECT server_id, kind_id, node_id, sort_id, server_kind, server_type, server_level, "
        "server_port, cell_score, enter_member, enter_score, sit_down_score, server_rule, "
        "online_count, android_count, full_count, server_addr, server_name, support_type, "
        "table_count, dummy_count, game_server FROM rooms ORDER BY kind_id, sort_id, server_id");
    while (s.step()) {
        Room r;
        r.wServerID = static_cast<uint16_t>(s.integer(0));
        r.wKindID = static_cast<uint16_t>(s.integer(1));
        r.wNodeID = static_cast<uint16_t>(s.integer(2));
        r.wSortID = static_cast<uint16_t>(s.integer(3));
        r.wServerKind = static_cast<uint16_t>(s.integer(4));
        r.wServerType = static_cast<uint16_t>(s.integer(5));
        r.wServerLevel = static_cast<uint16_t>(s.integer(6));
        r.wServerPort = static_cast<uint16_t>(s.integer(7));
        r.lCellScore = s.real(8);
        r.cbEnterMember = static_cast<uint8_t>(s.integer(9));
        r.lEnterScore = s.real(10);
        r.lSitDownScore = s.real(11);
        r.dwServerRule = static_cast<uint32_t>(s.integer(12));
        r.dwOnLineCount = static_cast<uint32_t>(s.integer(13));
        r.dwAndroidCount = static_cast<uint32_t>(s.integer(14));
        r.dwFullCount = static_cast<uint32_t>(s.integer(15));
        r.szServerAddr = s.text(16);
        r.szServerName = s.text(17);
        r.dwSurportType = static_cast<uint32_t>(s.integer(18));
        r.wTableCount = static_cast<uint16_t>(s.integer(19));
        r.dwDummyCount = static_cast<uint32_t>(s.integer(20));
        r.gameServer = static_cast<size_t>(s.integer(21));
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace localplatform

/*
 * Builds room entries from two sources, a binary packet and a JSON object, and gives either a
 * complete item or none. The packet path reads one fixed record through a shared descriptor and
 * copies every field by name. The JSON path takes a smaller set of keys, each of them optional,
 * and leaves the defaults where a key is absent. A wrong value is treated differently from a
 * missing one: it rejects the whole entry. Both paths fill a local item and return it at the end,
 * so a caller never sees one half filled.
 */
#include "client/plaza/models/GameServerItem.h"

#include "base/logger.h"
#include "client/external/ExternalFunNetData.h"
#include "client/header/CMD_LogonServer.h"
#include "client/plaza/models/JsonFields.h"

#include <nlohmann/json.hpp>

namespace client {
namespace {

const NetDataDescriptor& roomDescriptor() {
    // Built on the first call and shared by all later ones, as the layout does not change.
    static const NetDataDescriptor descriptor = descriptorOf(tagGameServer);
    return descriptor;
}

template <class T>
T field(const nlohmann::json& record, const char* key) {
    // A missing key or a value of the wrong kind throws here, so the names used in onInit must
    // match those in the tagGameServer layout.
    return record.at(key).get<T>();
}

} // namespace

std::optional<GameServerItem> GameServerItem::onInit(native::CCmd_Data* packet) {
    if (!packet) {
        base::print{"GameServerItem-onInit-null"};
        return std::nullopt;
    }
    // The size is measured before the read, because reading uses up the bytes and the same
    // question asked afterwards would have another answer. A short record is still read, but its
    // values are thrown away.
    const bool whole = packet->remaining() >= SIZE_tagGameServer;
    const nlohmann::json r = ExternalFun::read_netdata(roomDescriptor(), *packet);
    if (!whole) {
        base::printf("GameServerItem-onInit-short main==>%d sub==>%d", packet->getmain(), packet->getsub());
        return std::nullopt;
    }
    GameServerItem item;
    item.wKindID = field<uint16_t>(r, "wKindID");
    item.wNodeID = field<uint16_t>(r, "wNodeID");
    item.wSortID = field<uint16_t>(r, "wSortID");
    item.wServerID = field<uint16_t>(r, "wServerID");
    item.wServerKind = field<uint16_t>(r, "wServerKind");
    item.wServerType = field<uint16_t>(r, "wServerType");
    item.wServerLevel = field<uint16_t>(r, "wServerLevel");
    item.wServerPort = field<uint16_t>(r, "wServerPort");
    item.lCellScore = field<double>(r, "lCellScore");
    item.cbEnterMember = field<uint8_t>(r, "cbEnterMember");
    item.lEnterScore = field<double>(r, "lEnterScore");
    item.lSitDownScore = field<double>(r, "lSitDownScore");
    item.dwServerRule = field<uint32_t>(r, "dwServerRule");
    item.dwOnLineCount = field<uint32_t>(r, "dwOnLineCount");
    item.dwAndroidCount = field<uint32_t>(r, "dwAndroidCount");
    item.dwFullCount = field<uint32_t>(r, "dwFullCount");
    item.szServerAddr = field<std::string>(r, "szServerAddr");
    item.szServerName = field<std::string>(r, "szServerName");
    item.dwSurportType = field<uint32_t>(r, "dwSurportType");
    item.wTableCount = field<uint16_t>(r, "wTableCount");
    item.dwDummyCount = field<uint32_t>(r, "dwDummyCount");
    return item;
}

std::optional<GameServerItem> GameServerItem::onInitFromHTTP(const nlohmann::json* entry) {
    if (!entry || !entry->is_object()) {
        base::print{"GameServerItem-onInitFromHTTP-null"};
        return std::nullopt;
    }
    const nlohmann::json& e = *entry;
    GameServerItem item;
    // The three helpers below share this flag and only ever clear it, so one bad field is enough
    // to reject the entry, whatever the order of the calls.
    bool sound = true;
    auto word = [&](const char* key, uint16_t& out) {
        if (!e.contains(key)) {
            return;
        }
        // The range keeps the cast from cutting a number down: a port of 70000 rejects the entry
        // instead of turning into 4464.
        if (const auto v = json::integer(e, key, 0, 0xFFFF)) {
            out = static_cast<uint16_t>(*v);
        } else {
            sound = false;
        }
    };
    auto real = [&](const char* key, double& out) {
        if (!e.contains(key)) {
            return;
        }
        if (const auto v = json::number(e, key)) {
            out = *v;
        } else {
            sound = false;
        }
    };
    auto text = [&](const char* key, std::string& out) {
        if (!e.contains(key)) {
            return;
        }
        if (const auto v = json::text(e, key)) {
            out = *v;
        } else {
            sound = false;
        }
    };
    word("wSortID", item.wSortID);
    real("lEnterScore", item.lEnterScore);
    text("szServerAddr", item.szServerAddr);
    word("wServerID", item.wServerID);
    real("lCellScore", item.lCellScore);
    word("wServerPort", item.wServerPort);
    word("wKindID", item.wKindID);
    text("szServerName", item.szServerName);
    if (!sound) {
        base::print{"GameServerItem-onInitFromHTTP-invalid"};
        return std::nullopt;
    }
    return item;
}

double GameServerItem::readScore(native::CCmd_Data& packet) {
    native::Integer64 holder;
    // A double holds whole numbers exactly only up to 2 to the power 53; a larger score may be
    // rounded.
    return static_cast<double>(packet.readscore(holder).getvalue());
}

void GameServerItem::testlog() const {
    base::print{"**************************************************"};
    base::print{"**************************************************"};
}

} // namespace client

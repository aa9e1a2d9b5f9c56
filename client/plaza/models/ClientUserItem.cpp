/*
 * Decodes one user record from a room message and lets it through only if it is complete and
 * plausible. The reader turns the wire fields into a ClientUserItem, then checks status, score and
 * seat, using the seat check with the limits its caller supplies. Callers get either a full record
 * or nothing, never a partly filled one.
 */
#include "client/plaza/models/ClientUserItem.h"

#include "base/logger.h"
#include "client/external/ExternalFunNetData.h"
#include "client/header/CMD_GameServer.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace client {

// With 20 tables, table 19 passes and table 20 fails, since ids start at 0. Both parts must hold,
// so a valid table does not excuse a bad chair.
bool seatInRange(uint16_t tableId, uint16_t chairId, const SeatLimits& limits) {
    const bool tableOk = tableId == INVALID_TABLE || limits.tableCount == 0 || tableId < limits.tableCount;
    const bool chairOk = chairId == INVALID_CHAIR || limits.chairCount == 0 || chairId < limits.chairCount;
    return tableOk && chairOk;
}

std::optional<ClientUserItem> readUserRecord(native::CCmd_Data& packet, const SeatLimits& limits) {
    static const NetDataDescriptor descriptor = descriptorOf(CMD_GR_UserEnter);
    // Measured before reading, because the read moves the position that remaining() depends on.
    const bool whole = packet.remaining() >= SIZE_CMD_GR_UserEnter;
    const nlohmann::json r = ExternalFun::read_netdata(descriptor, packet);
    const char* fault = nullptr;
    if (!whole) {
        fault = "short";
    }
    ClientUserItem user;
    if (!fault) {
        user.dwGameID = r.at("dwGameID").get<uint32_t>();
        user.dwUserID = r.at("dwUserID").get<uint32_t>();
        user.wFaceID = r.at("wFaceID").get<uint16_t>();
        user.dwCustomID = r.at("dwCustomID").get<uint32_t>();
        user.szNickName = r.at("szNickName").get<std::string>();
        user.cbGender = r.at("cbGender").get<uint8_t>();
        user.cbMemberOrder = r.at("cbMemberOrder").get<uint8_t>();
        user.wTableID = r.at("wTableID").get<uint16_t>();
        user.wChairID = r.at("wChairID").get<uint16_t>();
        user.cbUserStatus = r.at("cbUserStatus").get<uint8_t>();
        user.lScore = r.at("lScore").get<double>();
        user.dwWinCount = r.at("dwWinCount").get<uint32_t>();
        user.dwLostCount = r.at("dwLostCount").get<uint32_t>();
        user.dwDrawCount = r.at("dwDrawCount").get<uint32_t>();
        user.dwFleeCount = r.at("dwFleeCount").get<uint32_t>();
        user.bIsAndroid = r.at("bIsAndroid").get<bool>();
        // The checks run in this order and the first failure names the fault in the log. A NaN or
        // infinite score is refused because it would spoil later comparisons and sums.
        if (user.cbUserStatus > US_OFFLINE) {
            fault = "status";
        } else if (!std::isfinite(user.lScore)) {
            fault = "score";
        } else if (!seatInRange(user.wTableID, user.wChairID, limits)) {
            fault = "seat";
        }
    }
    if (fault) {
        base::printf("user record dropped (%s) main==>%d sub==>%d", fault, packet.getmain(), packet.getsub());
        return std::nullopt;
    }
    return user;
}

} // namespace client

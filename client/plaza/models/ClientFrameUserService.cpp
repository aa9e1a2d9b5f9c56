// The user services of the logon-server connection: relief, nickname, system head, bank deposit and
// take, withdrawal and the withdrawable balance, with the server's replies and pushes.

#include "base/ClientSettings.h"
#include "base/app/models/AppDF.h"
#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/header/CMD_LogonServer.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "engine/Clock.h"
#include "native/Digest.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace client {

namespace {

// Widens the id to a signed 64-bit optional, the form handed to pushdword below, so a missing id
// stays distinct from an id of 0.
std::optional<int64_t> userId() {
    const auto& id = GlobalUserItem().dwUserID;
    return id ? std::optional<int64_t>(*id) : std::nullopt;
}

// The logon password's digest as the digest operation gives it (lower-case hexadecimal).
std::string passwordDigest() {
    return native::md5(GlobalUserItem().szPassword);
}

} // namespace

// --- Requests ----------------------------------------------------------------------------------------

bool ClientFrame::sendBaseEnsureTake() {
    const auto& user = GlobalUserItem();
    // The pushes must follow the record's field order, since the body carries values without
    // names: user id, password digest, machine id.
    auto packet = newPacket(MDM_GP_USER_SERVICE, SUB_GP_BASEENSURE_TAKE, 136);
    packet->pushdword(userId());
    packet->pushstring(passwordDigest(), LEN_PASSWORD);
    packet->pushstring(user.szMachine, LEN_MACHINE_ID);
    return sendRequest(packet, Resend::Held);
}

// Sends the new nickname with the password digest as proof of identity. Nothing is changed locally
// here; the server's answer arrives later through onSubUserService.
bool ClientFrame::sendModifyUserInfo(const std::string& nickName) {
    auto packet = newPacket(MDM_GP_USER_SERVICE, SUB_GP_MODIFY_INDIVIDUAL, 134);
    packet->pushdword(userId());
    packet->pushstring(passwordDigest(), LEN_PASSWORD);
    packet->pushstring(nickName, LEN_NICKNAME);
    return sendRequest(packet, Resend::Held);
}

// Here the face id goes first and the user id second, unlike the other requests of this section.
// The packet is sized from the field table instead of a literal byte count.
bool ClientFrame::sendModifySystemHead(int faceId) {
    auto packet = ExternalFun::create_netdata(described(CMD_GP_SystemFaceInfo));
    packet->setcmdinfo(MDM_GP_USER_SERVICE, SUB_GP_SYSTEM_FACE_INFO);
    packet->pushword(faceId);
    packet->pushdword(userId());
    packet->pushstring(passwordDigest(), LEN_PASSWORD);
    packet->pushstring(_szMachine, LEN_MACHINE_ID);
    return sendRequest(packet, Resend::Held);
}

// Carries no password digest, only user id, amount and machine id. Resend::Never marks the
// requests that move money, because a repeated one could move the amount twice; the relief,
// profile and balance requests use Resend::Held.
bool ClientFrame::sendSaveScore(double amount) {
    const auto& user = GlobalUserItem();
    auto packet = newPacket(MDM_GP_USER_SERVICE, SUB_GP_USER_SAVE_SCORE, 78);
    packet->pushdword(userId());
    packet->pushdouble(amount);
    packet->pushstring(user.szMachine, LEN_MACHINE_ID);
    return sendRequest(packet, Resend::Never);
}

// Unlike the deposit, taking money out needs the bank password, which is digested here, so callers
// pass it as plain text and must not digest it first.
bool ClientFrame::sendTakeScore(double amount, const std::string& bankPass) {
    const auto& user = GlobalUserItem();
    auto packet = newPacket(MDM_GP_USER_SERVICE, SUB_GP_USER_TAKE_SCORE, 144);
    packet->pushdword(userId());
    packet->pushdouble(amount);
    packet->pushstring(native::md5(bankPass), LEN_PASSWORD);
    packet->pushstring(user.szMachine, LEN_MACHINE_ID);
    return sendRequest(packet, Resend::Never);
}

bool ClientFrame::sendExchangeScore(double amount, int64_t kind) {
    const auto& user = GlobalUserItem();
    // The order id joins a fixed prefix, the game id and a generated part: game id 1234 gives
    // "TX1234" followed by what getOrderID returns. It is sent in a field of LEN_PASSWORD, so a
    // longer prefix uses up room there.
    const std::string orderId = "TX" + std::to_string(user.dwGameID) + base::getOrderID();
    auto packet = newPacket(MDM_GP_USER_SERVICE, SUB_GP_EXCHANGE_BANK_SCORE, 148);
    packet->pushdword(userId());
    packet->pushdouble(amount);
    packet->pushstring(native::md5(base::clientSettings().exchangePass), LEN_PASSWORD);
    packet->pushstring(orderId, LEN_PASSWORD);
    packet->pushdword(kind);
    return sendRequest(packet, Resend::Never);
}

// Asks for the balance of the user id passed in, not of the logged-on user, and changes nothing,
// so it may be held for resending.
bool ClientFrame::sendTradableScore(uint32_t userID) {
    auto packet = ExternalFun::create_netdata(described(CMD_GP_QueryTradableScore));
    packet->setcmdinfo(MDM_GP_USER_SERVICE, SUB_GP_QUERY_TRADABLE_SCORE);
    packet->pushdword(userID);
    return sendRequest(packet, Resend::Held);
}

// --- Replies and pushes ------------------------------------------------------------------------------

std::optional<nlohmann::json> ClientFrame::readRecord(std::span<const WireField> table,
                                                      const native::CmdDataPtr& packet) {
    // Counts the bytes left from the read position, not the whole body. A longer message passes
    // and its tail is left unread; a shorter one is refused before any field is decoded.
    if (packet->remaining() < wireRecordBytes(table)) {
        base::printf("user service message dropped (short) main==>%d sub==>%d", packet->getmain(),
                     packet->getsub());
        return std::nullopt;
    }
    return ExternalFun::read_netdata(described(table), *packet);
}

// Tells listeners that the balances changed. The event carries no amounts, so callers must update
// GlobalUserItem before posting it.
void ClientFrame::postWealthEvent() {
    base::PostCustomEvent(YL::QV_USERINFO_NOTIFY, nlohmann::json{{"obj", YL::QV_MSG_USERWEALTH}}, nullptr);
}

void ClientFrame::onSubUserService(uint16_t sub, const native::CmdDataPtr& packet) {
    // Messages that only need decoding pick a field table here and share the read and report at
    // the end. Those that change user state or build their own record return from their case, so
    // the table is set whenever the switch is left by break.
    std::span<const WireField> table;
    switch (sub) {
    case SUB_GP_BASEENSURE_RESULT:
        onSubBaseEnsureResult(packet);
        return;
    case SUB_MB_RECHARGESUCCESS:
        onSubChongZhiResult(packet);
        return;
    case SUB_MB_CUSTOMER:
        // This message brings only text. The creation time is the local clock at arrival, and the
        // type is fixed at 3.
        report(sub, nlohmann::json{{"createtime", engine::Clock::instance().formatLocal("%Y-%m-%d %H:%M:%S")},
                                   {"typeid", 3},
                                   {"content", packet->readstring()}});
        return;
    case SUB_MB_NOTIFYIDNEWMAIL:
        table = CMD_MB_NotifyidNewMail;
        break;
    case SUB_MB_REFUSECHARGE:
        table = CMD_MB_RefuseCharge;
        break;
    // Deposit, take and exchange results share one layout; the sub command passed to report keeps
    // them apart.
    case SUB_GP_USER_SAVE_RESULT:
    case SUB_GP_USER_TAKE_RESULT:
    case SUB_GP_EXCHANGESCORE_RESULT:
        table = CMD_GP_UserInsureResult;
        break;
    case SUB_MB_RADIO_MESSAGE:
        table = CMD_MB_RadioMessage;
        break;
    case SUB_GP_INDIVIDUAL_RESULT:
        table = CMD_GP_INDIVIDUAL_RESULT;
        break;
    case SUB_GP_USER_FACE_INFO:
        table = CMD_GP_UserFaceInfo;
        break;
    case SUB_GP_USER_TRADABLE_SCORE:
        table = CMD_GP_UserTradableScore;
        break;
    default:
        return;
    }
    // A short message has been logged by readRecord already and is dropped here without a report.
    if (const auto record = readRecord(table, packet)) {
        report(sub, *record);
    }
}

void ClientFrame::onSubBaseEnsureResult(const native::CmdDataPtr& packet) {
    const auto record = readRecord(CMD_GP_BaseEnsureResult, packet);
    if (!record) {
        return;
    }
    const bool success = record->at("success").get<bool>();
    // The score is checked only on success, because a refusal never stores it. NaN or infinity
    // would otherwise spread through every later sum on the balance.
    if (success && !std::isfinite(record->at("lScore").get<double>())) {
        base::printf("user service message dropped (score) main==>%d sub==>%d", packet->getmain(),
                     packet->getsub());
        return;
    }
    if (success) {
        // The balance is replaced by the server's total, not added to, and this happens before the
        // report so that its receivers read the new value.
        auto& user = GlobalUserItem();
        user.TodayAlmsCount = record->at("TodayAlmsCount").get<int32_t>();
        user.lUserScore = record->at("lScore").get<double>();
    }
    // Success and refusal are both reported with the server's text; only a success is followed by
    // the wealth event.
    report(SUB_GP_BASEENSURE_RESULT, nlohmann::json{{"success", success}, {"msg", record->at("msg")}});
    if (success) {
        postWealthEvent();
    }
}

void ClientFrame::onSubChongZhiResult(const native::CmdDataPtr& packet) {
    const auto record = readRecord(CMD_CS_S_RechageSuccess, packet);
    if (!record) {
        return;
    }
    const double amount = record->at("dRechargeScore").get<double>();
    // Checked before anything is reported or added, so a bad amount leaves both balances as they
    // were.
    if (!std::isfinite(amount)) {
        base::printf("user service message dropped (amount) main==>%d sub==>%d", packet->getmain(),
                     packet->getsub());
        return;
    }
    // The report goes out before the balances change. A receiver that needs the new totals must
    // wait for the wealth event at the end.
    report(SUB_MB_RECHARGESUCCESS, *record);
    const std::string title = record->at("szTitle").get<std::string>();
    auto& user = GlobalUserItem();
    // The title decides which balance grows: these two titles credit the bank, and any other title
    // credits the carried score and is also passed to addAdjustEvent.
    if (title == kTitleCommission || title == kTitleBankGift) {
        user.lUserInsure += amount;
    } else {
        user.lUserScore += amount;
        MultiPlatform::getInstance().addAdjustEvent(amount);
    }
    // The amount may be negative, so the carried score is held at zero: 50 with an amount of -80
    // gives -30, stored as 0.
    if (user.lUserScore < 0) {
        user.lUserScore = 0;
    }
    postWealthEvent();
}

} // namespace client

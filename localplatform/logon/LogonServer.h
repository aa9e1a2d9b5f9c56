#pragma once

#include "localplatform/FrameServer.h"
#include "localplatform/logon/Accounts.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace native {
class CCmd_Data;
}

namespace localplatform {

class Bank;
class Mails;
class Rooms;
class Seed;
class Record;

// The logon server's protocol behind the platform's logon listener: the four logon kinds (account,
// registration, guest, social network) with the logon-success record, the server list and its end; the
// user services with their effects on the store's wallets; and the server pushes, which a test or a
// control program starts through the push methods below. Records are read and written through the
// tables of client/header/CMD_LogonServer.h. Neither passwords, digests nor dynamic passwords are
// logged.
class LogonServer : public FrameHandler {
public:
    // What the server takes from the seed: the shared pass texts and the server configuration's grant
    // and relief values.
    struct Settings {
        std::string guestMarker;
        std::string exchangePass;
        int64_t registerGrant = 0;
        int64_t reliefCondition = 0;
        int reliefLimit = 0;
        int64_t reliefGold = 0;

        static Settings fromSeed(const Seed& seed);
    };

    LogonServer(FrameServer& server, Accounts& accounts, Bank& bank, Mails& mails, Rooms& rooms,
                Settings settings);

    // The server's clock: epoch seconds and the local zone's offset east of UTC (relief days and mail
    // times follow the local day). By default the system clock and zone.
    void setClock(std::function<int64_t()> epochSeconds, int zoneOffsetSeconds);

    void onOpen(FrameServer& server, SessionId session) override;
    void onFrame(FrameServer& server, SessionId session, const native::frame::Frame& frame) override;
    void onClose(FrameServer& server, SessionId session) override;

    // --- Control: thread-safe, from any thread ------------------------------------------------------

    // What a push did: the filed mail (0 when none), the live sessions it reached, the wallet after it.
    struct Delivery {
        uint32_t mailId = 0;
        size_t sessions = 0;
        Wallet wallet;
    };

    // A deposit booked by the platform: credits the wallet (the bank for the titles "佣金到账" and
    // "银行赠送", else the carried score), files the mail and sends CMD_CS_S_RechageSuccess to the user's
    // live sessions. Nothing for an unknown user or an amount below 1.
    std::optional<Delivery> pushRecharge(uint32_t userId, int64_t amount, const std::string& title,
                                         const std::string& content = {}, const std::string& sender = {});
    // A new mail (CMD_MB_NotifyidNewMail). Nothing for an unknown user.
    std::optional<Delivery> pushMail(uint32_t userId, const std::string& title, const std::string& content,
                                     const std::string& sender = {});
    // Refuses a pending payout: its amount goes back to the carried and withdrawable score, the mail is
    // filed and CMD_MB_RefuseCharge sent. Nothing when the order is unknown or not pending.
    std::optional<Delivery> pushRefuseCharge(const std::string& orderId, const std::string& content = {});
    // A customer-service message; gives the sessions reached.
    size_t pushCustomer(uint32_t userId, const std::string& content);
    // A win broadcast to every logged-on session; gives the sessions reached.
    size_t pushRadio(uint16_t kindId, uint8_t cardType, double gold, const std::string& name);

    // The logged-on sessions of a user, oldest first; the user of a session.
    std::vector<SessionId> sessionsOf(uint32_t userId) const;
    std::optional<uint32_t> userOf(SessionId session) const;

    // Server texts of the replies.
    static constexpr const char* kTextCredentials = "The account or the password is wrong.";
    static constexpr const char* kTextBadRequest = "The request could not be read.";

private:
    struct Session {
        uint32_t userId = 0; // 0: not logged on
        std::string machineId;
    };

    int64_t now() const;
    int64_t today() const;
    std::string timeText() const;

    void onLogon(FrameServer& server, SessionId session, uint16_t sub, native::CCmd_Data& packet);
    void onService(FrameServer& server, SessionId session, uint16_t sub, native::CCmd_Data& packet);
    void refuseLogon(FrameServer& server, SessionId session, int code, const std::string& text);
    void acceptLogon(FrameServer& server, SessionId session, const Account& account,
                     const std::string& machineId, const char* kind);
    void sendServerList(FrameServer& server, SessionId session);

    void reliefTake(FrameServer& server, SessionId session, const Record& request);
    void modifyNickname(FrameServer& server, SessionId session, const Record& request);
    void systemFace(FrameServer& server, SessionId session, const Record& request);
    void saveScore(FrameServer& server, SessionId session, const Record& request);
    void takeScore(FrameServer& server, SessionId session, const Record& request);
    void exchangeScore(FrameServer& server, SessionId session, const Record& request);
    void queryTradable(FrameServer& server, SessionId session, const Record& request);

    // The session's user when it is logged on as the request's user id.
    std::optional<uint32_t> requester(SessionId session, const Record& request) const;
    size_t sendToUser(uint32_t userId, uint16_t sub, const std::vector<uint8_t>& body);

    FrameServer& server_;
    Accounts& accounts_;
    Bank& bank_;
    Mails& mails_;
    Rooms& rooms_;
    const Settings settings_;

    mutable std::mutex mutex_; // guards the sessions and the clock
    std::map<SessionId, Session> sessions_;
    std::function<int64_t()> clock_;
    int zoneOffset_ = 0;
};

} // namespace localplatform

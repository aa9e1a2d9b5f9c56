#pragma once

#include "localplatform/Accounts.h"
#include "localplatform/FrameServer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace native {
class CCmd_Data;
}

namespace localplatform {

class Bank;
class Calendar;
class Orders;
class Record;
class Seed;
class Store;
struct Room;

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
        double registerGrant = 0;
        double reliefCondition = 0;
        int reliefLimit = 0;
        double reliefGold = 0;

        static Settings fromSeed(const Seed& seed);
    };

    // The rooms of the server list, as they stand at a logon.
    using RoomSource = std::function<std::vector<Room>()>;

    // The clock is the platform's calendar: relief days and mail times follow its local day.
    LogonServer(FrameServer& server, Store& store, Accounts& accounts, Bank& bank, Orders& orders,
                const Calendar& calendar, RoomSource rooms, Settings settings);

    ~LogonServer() override;

    // Links open and close and frames arrive on the io thread that every listener shares; their work
    // (the store, password hashing) runs on the server's own worker lanes, the frames of one link on one
    // lane in order, so that a slow logon holds up neither the game servers nor other links.
    void onOpen(FrameServer& server, SessionId session) override;
    void onFrame(FrameServer& server, SessionId session, const native::frame::Frame& frame) override;
    void onClose(FrameServer& server, SessionId session) override;
    // Finishes the work queued on the lanes and ends them; what arrives later is dropped. Called before
    // the listener stops.
    void shutdown();

    // --- Control: thread-safe, from any thread ------------------------------------------------------

    // What a push did: the filed mail (0 when none), the live sessions it reached, the wallet after it.
    struct Delivery {
        int64_t mailId = 0;
        size_t sessions = 0;
        Wallet wallet;
    };

    // A deposit booked by the platform: credits the wallet (the bank for the titles "佣金到账" and
    // "银行赠送", else the carried score), files the mail and sends CMD_CS_S_RechageSuccess to the user's
    // live sessions. Nothing for an unknown user or an amount of 0 or less.
    std::optional<Delivery> pushRecharge(int64_t userId, double amount, const std::string& title,
                                         const std::string& content = {}, const std::string& sender = {});
    // A pay order paid: completes it (Orders credits amount and bonus once) and announces the credit as
    // above. Nothing when the order is unknown or settled already.
    std::optional<Delivery> pushRechargeOrder(const std::string& orderId);
    // A new mail (CMD_MB_NotifyidNewMail). Nothing for an unknown user.
    std::optional<Delivery> pushMail(int64_t userId, const std::string& title, const std::string& content,
                                     const std::string& sender = {});
    // Refuses a pending withdrawal (cash order): its amount goes back to the carried score and what it
    // took of the withdrawable score back there, the mail is filed and CMD_MB_RefuseCharge sent. Nothing
    // when the order is unknown or not pending.
    std::optional<Delivery> pushRefuseCharge(const std::string& orderId, const std::string& reason = {});
    // A customer-service message; gives the sessions reached.
    size_t pushCustomer(int64_t userId, const std::string& content);
    // A win broadcast to every logged-on session; gives the sessions reached.
    size_t pushRadio(uint16_t kindId, uint8_t cardType, double gold, const std::string& name);

    // The logged-on sessions of a user, oldest first; the user of a session.
    std::vector<SessionId> sessionsOf(int64_t userId) const;
    std::optional<int64_t> userOf(SessionId session) const;

    // Server texts of the replies.
    static constexpr const char* kTextCredentials = "The account or the password is wrong.";
    static constexpr const char* kTextBadRequest = "The request could not be read.";

private:
    struct Session {
        int64_t userId = 0; // 0: not logged on
        std::string machineId;
    };

    // A mail filed for the user and its sending time as the mail pushes carry it.
    struct Filed {
        int64_t id = 0;
        std::string sendTime;
    };
    Filed fileMail(int64_t userId, const std::string& title, const std::string& sender,
                   const std::string& content);
    std::optional<Delivery> announceRecharge(int64_t userId, double amount, const std::string& title,
                                             const std::string& content, const std::string& sender,
                                             const Wallet& wallet);

    class Lanes;
    void handleFrame(FrameServer& server, SessionId session, const native::frame::Frame& frame);
    void onLogon(FrameServer& server, SessionId session, uint16_t sub, native::CCmd_Data& packet);
    void onService(FrameServer& server, SessionId session, uint16_t sub, native::CCmd_Data& packet);
    void refuseLogon(FrameServer& server, SessionId session, int code, const std::string& text);
    // `dynamic` is the dynamic password the logon's transaction issued; without it one is issued here.
    void acceptLogon(FrameServer& server, SessionId session, const Account& account,
                     const std::string& machineId, const char* kind,
                     std::optional<std::string> dynamic = std::nullopt);
    void sendServerList(FrameServer& server, SessionId session);

    void reliefTake(FrameServer& server, SessionId session, const Record& request);
    void modifyNickname(FrameServer& server, SessionId session, const Record& request);
    void systemFace(FrameServer& server, SessionId session, const Record& request);
    void saveScore(FrameServer& server, SessionId session, const Record& request);
    void takeScore(FrameServer& server, SessionId session, const Record& request);
    void exchangeScore(FrameServer& server, SessionId session, const Record& request);
    void queryTradable(FrameServer& server, SessionId session, const Record& request);

    // The session's user when it is logged on as the request's user id.
    std::optional<int64_t> requester(SessionId session, const Record& request) const;
    size_t sendToUser(int64_t userId, uint16_t sub, const std::vector<uint8_t>& body);

    FrameServer& server_;
    Store& store_;
    Accounts& accounts_;
    Bank& bank_;
    Orders& orders_;
    const Calendar& calendar_;
    RoomSource rooms_;
    const Settings settings_;

    mutable std::mutex mutex_; // guards the sessions
    std::map<SessionId, Session> sessions_;
    std::unique_ptr<Lanes> lanes_;
};

} // namespace localplatform

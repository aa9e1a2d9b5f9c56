#pragma once

#include "localplatform/Calendar.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace localplatform {

class Store;

// What a new account starts with. The password is given in clear; the store keeps a salted hash of its
// MD5 digest (localplatform/Credentials.h).
struct AccountSpec {
    std::string account;    // the logon name; unique
    std::string namePrefix; // an empty account name, and an empty nickname, become this and the game id
    std::string password;
    // The stored form of the password, when derived already (credentials::hashDigest); wins over
    // `password`.
    std::string passwordHash;
    std::string nickname;
    std::string machineId;
    std::string mobile;
    bool guest = false;
    int gender = 0;
    int faceId = 0;
    int64_t spreaderGameId = 0; // the referrer's game id, 0 for none
    double score = 0;
    double insure = 0;
};

struct Account {
    int64_t userId = 0;
    int64_t gameId = 0;
    std::string account;
    std::string nickname;
    std::string machineId;
    std::string mobile;
    std::string dynamicPassword; // of the current logon; empty before the first
    int faceId = 0;
    int gender = 0;
    int64_t customId = 0; // the uploaded head image, 0 for none
    bool guest = false;
    bool social = false; // made by a social-network logon
    int64_t spreaderGameId = 0;
    int64_t createdAt = 0;
};

struct Wallet {
    double score = 0;  // carried money
    double insure = 0; // bank
    double tradable = 0;
};

// Purposes of the one-time codes sent to a mobile number (the `Type` of the code request).
enum class CodePurpose : int { Binding = 0, ForgottenPassword = 1, Registration = 2 };

// Accounts and wallets over the store; what the logon server and the HTTP routes share.
// Every method throws std::runtime_error when the store fails.
class Accounts {
public:
    Accounts(Store& store, const Calendar& calendar);

    // Creates the account with its wallet and the seed's welcome mails; the game id is the next free
    // one from 100001. Throws std::runtime_error when the account name or mobile number is taken.
    Account create(const AccountSpec& spec);

    std::optional<Account> find(int64_t userId);
    std::optional<Account> findByGameId(int64_t gameId);
    std::optional<Account> findByAccount(const std::string& account);
    std::optional<Account> findByMobile(const std::string& mobile);
    // The guest account of a machine (a machine has at most one).
    std::optional<Account> findGuest(const std::string& machineId);
    // The account of a social-network user, and the link that makes an account one (one per user and
    // network). Throws std::runtime_error when the user is linked already.
    std::optional<Account> findBySocial(int platform, const std::string& uin);
    void linkSocial(int64_t userId, int platform, const std::string& uin);

    // A logon: a fresh dynamic password (32 random hex digits) is stored and returned.
    std::string issueDynamicPassword(int64_t userId);
    // The same for an account that should exist, in one statement; nothing when it does not.
    std::optional<std::string> renewDynamicPassword(int64_t userId);
    // False when there is no such account.
    bool setDynamicPassword(int64_t userId, const std::string& dynamicPassword);

    // The digest of a password as the client sends it: its MD5 in lower-case hex.
    static std::string passwordDigest(const std::string& clearPassword);
    // A digest as a client sends it (either letter case) against the stored one.
    bool passwordMatches(int64_t userId, const std::string& digest);
    // Throws std::invalid_argument when the digest is not 32 hexadecimal digits.
    void setPasswordDigest(int64_t userId, const std::string& digest);

    void setNickname(int64_t userId, const std::string& nickname);
    // A system head: the custom head id goes back to 0.
    void setSystemFace(int64_t userId, int faceId);

    // The game the user has not finished (server id, kind id), which the logon record names; 0, 0 for
    // none.
    struct LockRoom {
        int64_t serverId = 0;
        int64_t kindId = 0;
    };
    LockRoom lockRoom(int64_t userId);
    void setLockRoom(int64_t userId, LockRoom room);

    // The value of one of the account's bindings ("bank", "alipay", "facebook"); "" when unbound.
    std::string binding(int64_t userId, const std::string& kind);
    // Every binding of the account, by kind.
    std::map<std::string, std::string> bindings(int64_t userId);

    Wallet wallet(int64_t userId);
    // Adds to the carried score (a negative amount takes away); false when the account has no wallet
    // or the score would fall below 0, and then nothing changes.
    bool addScore(int64_t userId, double amount);

    // One-time codes: issue replaces any earlier code for that number and purpose; consume accepts a
    // code once, within kCodeLifetime seconds of its issue. A code is spent after kCodeTriesPerCode wrong
    // tries; a number with kCodeFailuresPerNumber wrong tries (of any code) within kCodeFailureWindow
    // seconds takes no code until the oldest of them leaves the window.
    static constexpr int64_t kCodeLifetime = 300;
    static constexpr int64_t kCodeTriesPerCode = 5;
    static constexpr int64_t kCodeFailuresPerNumber = 10;
    static constexpr int64_t kCodeFailureWindow = 3600;
    std::string issueCode(const std::string& mobile, CodePurpose purpose);
    bool consumeCode(const std::string& mobile, CodePurpose purpose, const std::string& code);

    // Delivers a mail into the account's mailbox; gives its id.
    int64_t sendMail(int64_t userId, const std::string& title, const std::string& sender,
                     const std::string& content);

    // What a player's play brought on one day (date id yyyymmdd): the turnover and the revenue (the
    // platform's take), added to what the day holds. The referral figures are built from these.
    void addTurnover(int64_t userId, int64_t dateId, double stream, double revenue);

    // Twice `bytes` random hex digits from the system's generator.
    static std::string randomHex(size_t bytes);

private:
    std::optional<Account> findWhere(const char* column, const std::string& value);

    Store& store_;
    const Calendar& calendar_;
};

// The request signature: MD5 over the user id in decimal, the dynamic password of the user's logon, the
// time text as sent and the shared key; 32 lower-case hex digits.
std::string requestSignature(int64_t userId, const std::string& dynamicPassword, const std::string& time,
                             const std::string& key);

} // namespace localplatform

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace localplatform {

class Store;

// One account with what the logon-success record carries of it.
struct Account {
    uint32_t userId = 0;
    uint32_t gameId = 0;
    std::string account; // the logon name: the phone number, or a name the server gave
    std::string nickname;
    std::string machineId; // of the last logon (the key of a guest account)
    std::string mobile;
    int faceId = 0;
    uint32_t customId = 0;
    int gender = 0;
    bool guest = false;
    bool social = false;
    int socialPlatform = 0;
    uint32_t spreaderId = 0;
    std::string bankAccount;
    std::string walletAccount;
    std::string facebookId;
    uint32_t experience = 0;
    bool agent = false;
    bool insureEnabled = true;
    bool machineLock = false;
    uint32_t lockServerId = 0; // a game the user has not finished (0: none)
    uint32_t lockKindId = 0;
};

struct Wallet {
    int64_t score = 0;    // carried
    int64_t insure = 0;   // in the bank
    int64_t tradable = 0; // the part of the carried score that may be paid out
};

// The accounts of localplatform's store: creation for the four logon kinds, credentials, the dynamic
// password of the current logon, profile changes. Every write runs in a transaction of prepared
// statements. Thread-safe (the store serialises).
class Accounts {
public:
    // Creates the tables this API adds to the store's accounts and wallets when they are missing.
    explicit Accounts(Store& store);

    Store& store() { return store_; }

    struct NewAccount {
        std::string account;        // the phone number
        std::string passwordDigest; // MD5 of the password, either case
        std::string nickname;       // empty: the server names the player
        std::string machineId;
        std::string mobile;
        int gender = 0;
        int faceId = 0;
        uint32_t spreaderId = 0;
        int64_t grant = 0; // carried score the new account starts with
        int64_t now = 0;   // epoch seconds
    };

    // A new phone-number account; nothing when its account name or mobile is taken.
    std::optional<Account> registerAccount(const NewAccount& fresh);

    // The guest account of a machine id, created on its first logon with the marker digest as its
    // password. `created` tells whether it is new.
    Account guestFor(std::string_view machineId, std::string_view markerDigest, int64_t grant, int64_t now,
                     bool* created = nullptr);

    // The account of a social-network user, created on the first logon.
    struct SocialLogon {
        int platform = 0;
        std::string uin; // the user id on the social network
        std::string nickname;
        int gender = 0;
        std::string machineId;
        std::string markerDigest;
        int64_t grant = 0;
        int64_t now = 0;
    };
    Account socialFor(const SocialLogon& logon, bool* created = nullptr);

    std::optional<Account> find(uint32_t userId);
    // A phone-number account by its account name or its bound mobile.
    std::optional<Account> findByLogonName(std::string_view name);

    // Whether the MD5 digest (either case) is the account's password digest.
    bool checkPassword(uint32_t userId, std::string_view digest);
    void setPasswordDigest(uint32_t userId, std::string_view digest);

    // Starts a logon: a fresh dynamic password (32 upper-case hexadecimal digits), stored for the HTTP
    // signature check, and the logon's machine id and time.
    std::string startLogon(uint32_t userId, std::string_view machineId, int64_t now);
    // The dynamic password of the user's last logon; nothing for an unknown user or before any logon.
    std::optional<std::string> dynamicPassword(uint32_t userId);

    void setNickname(uint32_t userId, std::string_view nickname);
    // A system face: the custom head id goes back to 0.
    void setSystemFace(uint32_t userId, int faceId);
    void setLockRoom(uint32_t userId, uint32_t serverId, uint32_t kindId);
    void setBankAccount(uint32_t userId, std::string_view account);

private:
    std::optional<Account> findWhere(std::string_view where, std::string_view key);
    uint32_t insertAccount(const std::string& account, const std::string& nickname, const std::string& digest,
                           const std::string& machineId, const std::string& mobile, int gender, int faceId,
                           uint32_t spreaderId, bool guest, bool social, int platform, int64_t grant,
                           int64_t now, const std::string& namePrefix);

    Store& store_;
};

} // namespace localplatform

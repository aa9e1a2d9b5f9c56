/*
 * Keeps accounts in SQL tables: finds or creates them for phone, guest and social logons, checks
 * passwords and changes profile columns. The creating methods look for an existing row and call
 * insertAccount inside one transaction, then load the result through find, so an Account is filled
 * by one select and readAccount. startLogon stores a random password that dynamicPassword hands
 * back later. Lasting state is in the Store, held by reference, which must outlive this object and
 * already have the accounts table.
 */
#include "localplatform/logon/Accounts.h"

#include "localplatform/Store.h"
#include "localplatform/logon/Credentials.h"

#include <stdexcept>

namespace localplatform {
namespace {

// What the logon server adds to the store's accounts and wallets. One statement per entry.
constexpr const char* kSchema[] = {
    R"sql(CREATE TABLE IF NOT EXISTS account_details (
        user_id INTEGER PRIMARY KEY REFERENCES accounts(user_id) ON DELETE CASCADE,
        bank_account TEXT NOT NULL DEFAULT '',
        wallet_account TEXT NOT NULL DEFAULT '',
        facebook_id TEXT NOT NULL DEFAULT '',
        experience INTEGER NOT NULL DEFAULT 0,
        is_agent INTEGER NOT NULL DEFAULT 0,
        insure_enabled INTEGER NOT NULL DEFAULT 1,
        machine_lock INTEGER NOT NULL DEFAULT 0,
        lock_server_id INTEGER NOT NULL DEFAULT 0,
        lock_kind_id INTEGER NOT NULL DEFAULT 0
    ))sql",
    // A social-network user has one account per network.
    R"sql(CREATE TABLE IF NOT EXISTS social_links (
        platform INTEGER NOT NULL,
        uin TEXT NOT NULL,
        user_id INTEGER NOT NULL UNIQUE REFERENCES accounts(user_id) ON DELETE CASCADE,
        PRIMARY KEY (platform, uin)
    ))sql",
    // A machine has one guest account; its machine id never changes.
    "CREATE UNIQUE INDEX IF NOT EXISTS guests_by_machine ON accounts(machine_id) WHERE is_guest = 1",
};

// The column order is a contract with readAccount, which reads by position. The left join keeps
// accounts without a details row, and COALESCE then supplies the schema's defaults, such as 1 for
// insure_enabled. The trailing space lets findWhere append its clause.
constexpr const char* kSelect =
    "SELECT a.user_id, a.game_id, a.account, a.nickname, a.machine_id, a.mobile, a.face_id, a.custom_id, "
    "a.gender, a.is_guest, a.is_social, a.social_platform, a.spreader_id, "
    "COALESCE(d.bank_account, ''), COALESCE(d.wallet_account, ''), COALESCE(d.facebook_id, ''), "
    "COALESCE(d.experience, 0), COALESCE(d.is_agent, 0), COALESCE(d.insure_enabled, 1), "
    "COALESCE(d.machine_lock, 0), COALESCE(d.lock_server_id, 0), COALESCE(d.lock_kind_id, 0) "
    "FROM accounts a LEFT JOIN account_details d ON d.user_id = a.user_id ";

constexpr uint32_t kFirstGameId = 100001;

// Expects a statement standing on a row of kSelect. A column added in the middle of that list
// shifts every later index here.
Account readAccount(const Store::Statement& s) {
    Account a;
    a.userId = static_cast<uint32_t>(s.integer(0));
    a.gameId = static_cast<uint32_t>(s.integer(1));
    a.account = s.text(2);
    a.nickname = s.text(3);
    a.machineId = s.text(4);
    a.mobile = s.text(5);
    a.faceId = static_cast<int>(s.integer(6));
    a.customId = static_cast<uint32_t>(s.integer(7));
    a.gender = static_cast<int>(s.integer(8));
    a.guest = s.integer(9) != 0;
    a.social = s.integer(10) != 0;
    a.socialPlatform = static_cast<int>(s.integer(11));
    a.spreaderId = static_cast<uint32_t>(s.integer(12));
    a.bankAccount = s.text(13);
    a.walletAccount = s.text(14);
    a.facebookId = s.text(15);
    a.experience = static_cast<uint32_t>(s.integer(16));
    a.agent = s.integer(17) != 0;
    a.insureEnabled = s.integer(18) != 0;
    a.machineLock = s.integer(19) != 0;
    a.lockServerId = static_cast<uint32_t>(s.integer(20));
    a.lockKindId = static_cast<uint32_t>(s.integer(21));
    return a;
}

// Must follow the UPDATE directly, since changes reports on the latest write. SQLite counts a
// matched row even when the new value equals the old, so 0 means the user id is unknown, not that
// nothing differed.
void requireOneChange(Store& store, const char* what) {
    if (store.changes() != 1) {
        throw std::runtime_error(std::string("accounts: no such account for ") + what);
    }
}

} // namespace

Accounts::Accounts(Store& store)
    : store_(store) {
    // IF NOT EXISTS leaves present tables as they are, so a column added to kSchema won't reach a
    // table that already exists.
    store_.transaction([&] {
        for (const char* sql : kSchema) {
            store_.prepare(sql).run();
        }
    });
}

// The where text becomes part of the SQL, so it must be a fixed string, as in the callers here;
// the searched value goes in through ?1. The first matching row is returned.
std::optional<Account> Accounts::findWhere(std::string_view where, std::string_view key) {
    auto stmt = store_.prepare(std::string(kSelect) + std::string(where));
    stmt.bind(1, key);
    if (stmt.step()) {
        return readAccount(stmt);
    }
    return std::nullopt;
}

std::optional<Account> Accounts::find(uint32_t userId) {
    // The id is passed as text because findWhere takes a string key; SQLite compares "42" as 42
    // when the column has integer affinity.
    return findWhere("WHERE a.user_id = ?1", std::to_string(userId));
}

std::optional<Account> Accounts::findByLogonName(std::string_view name) {
    // Guest and social accounts are created with an empty mobile, so an empty name could otherwise
    // match one of them.
    if (name.empty()) {
        return std::nullopt;
    }
    // The account name first: a mobile bound to one account may be another's old account name.
    if (auto a = findWhere("WHERE a.account = ?1", name)) {
        return a;
    }
    return findWhere("WHERE a.mobile = ?1 ORDER BY a.user_id LIMIT 1", name);
}

// Writes the account, its details row and its wallet, and returns the new user id. It opens no
// transaction: callers must run it inside theirs, which keeps the MAX read and the three inserts
// together.
uint32_t Accounts::insertAccount(const std::string& account, const std::string& nickname,
                                 const std::string& digest, const std::string& machineId,
                                 const std::string& mobile, int gender, int faceId, uint32_t spreaderId,
                                 bool guest, bool social, int platform, int64_t grant, int64_t now,
                                 const std::string& namePrefix) {
    int64_t gameId = kFirstGameId;
    {
        auto stmt = store_.prepare("SELECT MAX(game_id) FROM accounts");
        // MAX over an empty table still yields a row, holding NULL. A highest id of 100007 gives
        // 100008, while 500 gives 100001 because of the lower bound.
        if (stmt.step() && !stmt.isNull(0)) {
            gameId = std::max<int64_t>(stmt.integer(0) + 1, kFirstGameId);
        }
    }
    // Replaces an empty account name or nickname, for example with Guest100008.
    const std::string named = namePrefix + std::to_string(gameId);
    {
        auto stmt = store_.prepare(
            "INSERT INTO accounts(game_id, account, password_digest, nickname, machine_id, face_id, gender, "
            "is_guest, is_social, social_platform, mobile, spreader_id, created_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
        stmt.bind(1, gameId)
            .bind(2, account.empty() ? named : account)
            .bind(3, credentials::hashDigest(digest))
            .bind(4, nickname.empty() ? named : nickname)
            .bind(5, machineId)
            .bind(6, faceId)
            .bind(7, gender)
            .bind(8, guest ? 1 : 0)
            .bind(9, social ? 1 : 0)
            .bind(10, platform)
            .bind(11, mobile)
            .bind(12, static_cast<int64_t>(spreaderId))
            .bind(13, now)
            .run();
    }
    // Must be read before the next inserts, which set the last insert id anew.
    const auto userId = static_cast<uint32_t>(store_.lastInsertId());
    store_.prepare("INSERT INTO account_details(user_id) VALUES (?1)")
        .bind(1, static_cast<int64_t>(userId))
        .run();
    // A negative grant starts the wallet at 0.
    store_.prepare("INSERT INTO wallets(user_id, score) VALUES (?1, ?2)")
        .bind(1, static_cast<int64_t>(userId))
        .bind(2, grant < 0 ? 0 : grant)
        .run();
    return userId;
}

std::optional<Account> Accounts::registerAccount(const NewAccount& fresh) {
    std::optional<uint32_t> userId;
    store_.transaction([&] {
        {
            // The test for a non-empty mobile keeps a registration without one from clashing with
            // accounts that have none.
            auto stmt =
                store_.prepare("SELECT 1 FROM accounts WHERE account = ?1 OR (mobile <> '' AND mobile = ?2)");
            stmt.bind(1, fresh.account).bind(2, fresh.mobile);
            if (stmt.step()) {
                // Leaves userId empty, which becomes the empty result below. Check and insert
                // share the transaction, so no other registration comes between them.
                return;
            }
        }
        userId = insertAccount(fresh.account, fresh.nickname, fresh.passwordDigest, fresh.machineId,
                               fresh.mobile, fresh.gender, fresh.faceId, fresh.spreaderId, false, false, 0,
                               fresh.grant, fresh.now, "Player");
    });
    if (!userId) {
        return std::nullopt;
    }
    return find(*userId);
}

// The marker digest, grant and time matter only on creation; a returning guest keeps its password
// and wallet.
Account Accounts::guestFor(std::string_view machineId, std::string_view markerDigest, int64_t grant,
                           int64_t now, bool* created) {
    std::optional<uint32_t> userId;
    bool fresh = false;
    store_.transaction([&] {
        {
            auto stmt = store_.prepare("SELECT user_id FROM accounts WHERE is_guest = 1 AND machine_id = ?1");
            stmt.bind(1, machineId);
            if (stmt.step()) {
                userId = static_cast<uint32_t>(stmt.integer(0));
                return;
            }
        }
        userId = insertAccount("", "", std::string(markerDigest), std::string(machineId), "", 0, 0, 0, true,
                               false, 0, grant, now, "Guest");
        fresh = true;
    });
    if (created) {
        *created = fresh;
    }
    return *find(*userId);
}

// Works like guestFor, but finds the user by platform and uin in social_links. For a returning
// user, the nickname, gender and machine id in the logon are not copied to the account.
Account Accounts::socialFor(const SocialLogon& logon, bool* created) {
    std::optional<uint32_t> userId;
    bool fresh = false;
    store_.transaction([&] {
        {
            auto stmt = store_.prepare("SELECT user_id FROM social_links WHERE platform = ?1 AND uin = ?2");
            stmt.bind(1, logon.platform).bind(2, logon.uin);
            if (stmt.step()) {
                userId = static_cast<uint32_t>(stmt.integer(0));
                return;
            }
        }
        userId = insertAccount("", logon.nickname, logon.markerDigest, logon.machineId, "", logon.gender, 0,
                               0, false, true, logon.platform, logon.grant, logon.now, "Player");
        // Without this link in the same transaction, the next logon would find nothing and create
        // a second account.
        store_.prepare("INSERT INTO social_links(platform, uin, user_id) VALUES (?1, ?2, ?3)")
            .bind(1, logon.platform)
            .bind(2, logon.uin)
            .bind(3, static_cast<int64_t>(*userId))
            .run();
        fresh = true;
    });
    if (created) {
        *created = fresh;
    }
    return *find(*userId);
}

bool Accounts::checkPassword(uint32_t userId, std::string_view digest) {
    auto stmt = store_.prepare("SELECT password_digest FROM accounts WHERE user_id = ?1");
    stmt.bind(1, static_cast<int64_t>(userId));
    if (!stmt.step()) {
        return false;
    }
    return credentials::verifyDigest(stmt.text(0), digest);
}

// Hashing comes before the transaction, which then covers just the update and its check. The
// dynamic password stays unchanged.
void Accounts::setPasswordDigest(uint32_t userId, std::string_view digest) {
    const std::string stored = credentials::hashDigest(digest);
    store_.transaction([&] {
        store_.prepare("UPDATE accounts SET password_digest = ?2 WHERE user_id = ?1")
            .bind(1, static_cast<int64_t>(userId))
            .bind(2, stored)
            .run();
        requireOneChange(store_, "a password");
    });
}

// An account holds one dynamic password, so a new logon replaces the previous one. An unknown user
// throws.
std::string Accounts::startLogon(uint32_t userId, std::string_view machineId, int64_t now) {
    const std::string dynamic = credentials::randomHex(16);
    store_.transaction([&] {
        // A guest account keeps the machine id that names it.
        auto stmt = store_.prepare("UPDATE accounts SET dynamic_password = ?2, last_logon_at = ?3, "
                                   "machine_id = CASE WHEN is_guest = 1 THEN machine_id ELSE ?4 END "
                                   "WHERE user_id = ?1");
        // If a guest's machine id were overwritten, guestFor would no longer find that guest and
        // would create another for the old machine.
        stmt.bind(1, static_cast<int64_t>(userId)).bind(2, dynamic).bind(3, now).bind(4, machineId).run();
        requireOneChange(store_, "a logon");
    });
    return dynamic;
}

std::optional<std::string> Accounts::dynamicPassword(uint32_t userId) {
    auto stmt = store_.prepare("SELECT dynamic_password FROM accounts WHERE user_id = ?1");
    stmt.bind(1, static_cast<int64_t>(userId));
    // An empty column means no logon has stored a password, and is reported like an unknown user.
    if (!stmt.step() || stmt.text(0).empty()) {
        return std::nullopt;
    }
    return stmt.text(0);
}

void Accounts::setNickname(uint32_t userId, std::string_view nickname) {
    store_.transaction([&] {
        store_.prepare("UPDATE accounts SET nickname = ?2 WHERE user_id = ?1")
            .bind(1, static_cast<int64_t>(userId))
            .bind(2, nickname)
            .run();
        requireOneChange(store_, "a nickname");
    });
}

void Accounts::setSystemFace(uint32_t userId, int faceId) {
    store_.transaction([&] {
        // One statement changes both columns, so a new system face is never stored beside an old
        // custom id.
        store_.prepare("UPDATE accounts SET face_id = ?2, custom_id = 0 WHERE user_id = ?1")
            .bind(1, static_cast<int64_t>(userId))
            .bind(2, faceId)
            .run();
        requireOneChange(store_, "a face");
    });
}

// The details row may be missing for an account another part of localplatform created; the foreign
// key refuses an unknown user.
void Accounts::setLockRoom(uint32_t userId, uint32_t serverId, uint32_t kindId) {
    // On conflict just these two columns change, taking the new values from excluded; the rest of
    // the details row stays. A server id of 0 clears the lock.
    store_
        .prepare("INSERT INTO account_details(user_id, lock_server_id, lock_kind_id) VALUES (?1, ?2, ?3) "
                 "ON CONFLICT(user_id) DO UPDATE SET lock_server_id = excluded.lock_server_id, "
                 "lock_kind_id = excluded.lock_kind_id")
        .bind(1, static_cast<int64_t>(userId))
        .bind(2, static_cast<int64_t>(serverId))
        .bind(3, static_cast<int64_t>(kindId))
        .run();
}

// Inserts or updates like setLockRoom; a row created here takes the schema's defaults for its
// other columns.
void Accounts::setBankAccount(uint32_t userId, std::string_view account) {
    store_
        .prepare("INSERT INTO account_details(user_id, bank_account) VALUES (?1, ?2) "
                 "ON CONFLICT(user_id) DO UPDATE SET bank_account = excluded.bank_account")
        .bind(1, static_cast<int64_t>(userId))
        .bind(2, account)
        .run();
}

} // namespace localplatform

/*
 * Keeps player accounts and what hangs on them in the SQL store: wallets, social links, unfinished
 * games, mails, one-time codes and referral turnover. Lookups share one column list and one row
 * reader, so an account looks the same whichever key found it. Steps that must agree run in one
 * store transaction, while simpler rules sit inside a single statement whose count of changed rows
 * gives the result. Passwords pass through as digests and are hashed once more before they are
 * stored. Times come from the calendar given at construction.
 */
#include "localplatform/Accounts.h"

#include "localplatform/Credentials.h"
#include "localplatform/Md5.h"
#include "localplatform/Store.h"

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace localplatform {
namespace {

using nlohmann::json;

// readAccount reads these by position, so the order here and the indexes there must change
// together: user_id is 0 and is_social is 13. New columns are easiest to add at the end.
constexpr const char* kAccountColumns =
    "user_id, game_id, account, nickname, machine_id, mobile, dynamic_password, face_id, gender, "
    "custom_id, is_guest, spreader_id, created_at, is_social";

// What the logon server adds to the accounts: the social-network links, the unfinished games, one guest
// account per machine. One statement per entry.
constexpr const char* kSchema[] = {
    R"sql(CREATE TABLE IF NOT EXISTS social_links (
        platform INTEGER NOT NULL,
        uin TEXT NOT NULL,
        user_id INTEGER NOT NULL UNIQUE REFERENCES accounts(user_id) ON DELETE CASCADE,
        PRIMARY KEY (platform, uin)
    ))sql",
    R"sql(CREATE TABLE IF NOT EXISTS lock_rooms (
        user_id INTEGER PRIMARY KEY REFERENCES accounts(user_id) ON DELETE CASCADE,
        server_id INTEGER NOT NULL,
        kind_id INTEGER NOT NULL
    ))sql",
    "CREATE UNIQUE INDEX IF NOT EXISTS guests_by_machine ON accounts(machine_id) WHERE is_guest = 1",
    // Wrong one-time codes, kept for the failure window: they limit the tries per code and per number.
    R"sql(CREATE TABLE IF NOT EXISTS code_failures (
        mobile TEXT NOT NULL,
        purpose INTEGER NOT NULL,
        failed_at INTEGER NOT NULL
    ))sql",
    "CREATE INDEX IF NOT EXISTS code_failures_by_mobile ON code_failures(mobile, failed_at)",
};

// Expects a statement that selected kAccountColumns and has already stepped onto a row. The flags
// are stored as integers, and any value but 0 counts as true.
Account readAccount(const Store::Statement& row) {
    Account a;
    a.userId = row.integer(0);
    a.gameId = row.integer(1);
    a.account = row.text(2);
    a.nickname = row.text(3);
    a.machineId = row.text(4);
    a.mobile = row.text(5);
    a.dynamicPassword = row.text(6);
    a.faceId = static_cast<int>(row.integer(7));
    a.gender = static_cast<int>(row.integer(8));
    a.customId = row.integer(9);
    a.guest = row.integer(10) != 0;
    a.spreaderGameId = row.integer(11);
    a.createdAt = row.integer(12);
    a.social = row.integer(13) != 0;
    return a;
}

} // namespace

// Joins the parts without separators, so user 42 with password "ab", time "100" and key "k" gives
// the digest of "42ab100k". Time is taken as text: "0100" would give another signature, so both
// sides need the same spelling.
std::string requestSignature(int64_t userId, const std::string& dynamicPassword, const std::string& time,
                             const std::string& key) {
    return md5::ofBytes(std::to_string(userId) + dynamicPassword + time + key);
}

// The accounts table has to exist already, since the guest index is built on it. The statements
// use IF NOT EXISTS, so opening the same store again changes nothing.
Accounts::Accounts(Store& store, const Calendar& calendar)
    : store_(store)
    , calendar_(calendar) {
    store_.transaction([&] {
        for (const char* sql : kSchema) {
            store_.prepare(sql).run();
        }
    });
}

// Gives two digits per byte, so 16 bytes become 32 characters.
std::string Accounts::randomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    // RAND_bytes reports success only with 1. Going on after a failure would hand out a string of
    // zeros as if it were random.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
        throw std::runtime_error("accounts: no random bytes");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Read as unsigned so that both halves index kHex between 0 and 15: byte 0xAF becomes "af". A
    // negative char would index outside the table.
    for (unsigned char c : raw) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

// Gives the digest form that passwordMatches and setPasswordDigest expect; it is not what the
// database holds.
std::string Accounts::passwordDigest(const std::string& clearPassword) {
    return md5::ofBytes(clearPassword);
}

// Needs an account name or a prefix from which to make one. A name or number already in use throws
// before anything is inserted.
Account Accounts::create(const AccountSpec& spec) {
    if (spec.account.empty() && spec.namePrefix.empty()) {
        throw std::runtime_error("accounts: an account needs a name");
    }
    int64_t userId = 0;
    // Derived before the transaction: the store is held only for the writes.
    const std::string stored = !spec.passwordHash.empty() ? spec.passwordHash
                               : spec.password.empty()    ? std::string()
                                                          : credentials::hashDigest(passwordDigest(spec.password));
    store_.transaction([&] {
        // Checked in the same transaction as the insert, so the answer still holds when the row is
        // written. Empty values are skipped, because many accounts may have no mobile number.
        if ((!spec.account.empty() && findByAccount(spec.account)) ||
            (!spec.mobile.empty() && findByMobile(spec.mobile))) {
            throw std::runtime_error("accounts: account name or mobile number taken");
        }
        // The next number follows the highest one in use; in an empty table it is 100000 + 1 =
        // 100001. An aggregate without GROUP BY gives exactly one row, so the result of step()
        // needs no check.
        auto next = store_.prepare("SELECT COALESCE(MAX(game_id), 100000) + 1 FROM accounts");
        next.step();
        const int64_t gameId = next.integer(0);
        const std::string named = spec.namePrefix + std::to_string(gameId);
        // Only a generated name needs this second test, since a given one was checked above. With
        // prefix "P" and number 100001 the name is "P100001".
        if (spec.account.empty() && findByAccount(named)) {
            throw std::runtime_error("accounts: account name taken");
        }
        store_
            .prepare("INSERT INTO accounts(game_id, account, password_digest, nickname, machine_id, face_id, "
                     "gender, is_guest, mobile, spreader_id, created_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)")
            .bind(1, gameId)
            .bind(2, spec.account.empty() ? named : spec.account)
            .bind(3, stored)
            .bind(4, spec.nickname.empty() && !spec.namePrefix.empty() ? named : spec.nickname)
            .bind(5, spec.machineId)
            .bind(6, spec.faceId)
            .bind(7, spec.gender)
            .bind(8, spec.guest ? 1 : 0)
            .bind(9, spec.mobile)
            .bind(10, spec.spreaderGameId)
            .bind(11, calendar_.now())
            .run();
        // Has to be read right after the account insert: the wallet and mail inserts below would
        // change it.
        userId = store_.lastInsertId();
        store_.prepare("INSERT INTO wallets(user_id, score, insure) VALUES (?1, ?2, ?3)")
            .bind(1, userId)
            .bind(2, spec.score)
            .bind(3, spec.insure)
            .run();
        auto welcome = store_.prepare("SELECT value FROM dataset WHERE key = 'welcomeMails'");
        if (welcome.step()) {
            // Missing or unparsable mail settings mean no welcome mail, not a failed creation.
            // Inside the array the entries must be objects, as value() throws on other kinds;
            // absent fields become empty texts.
            const json mails = json::parse(welcome.text(0), nullptr, false);
            if (mails.is_array()) {
                for (const auto& m : mails) {
                    sendMail(userId, m.value("title", ""), m.value("sender", ""), m.value("content", ""));
                }
            }
        }
    });
    // The row was written just above, so the lookup is expected to find it. Reading it back also
    // brings in values the insert left to the table's defaults.
    return *find(userId);
}

std::optional<Account> Accounts::find(int64_t userId) {
    auto row = store_.prepare(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE user_id = ?1");
    row.bind(1, userId);
    if (row.step()) {
        return readAccount(row);
    }
    return std::nullopt;
}

std::optional<Account> Accounts::findByGameId(int64_t gameId) {
    auto row = store_.prepare(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE game_id = ?1");
    row.bind(1, gameId);
    if (row.step()) {
        return readAccount(row);
    }
    return std::nullopt;
}

// The column name becomes part of the SQL text, so callers must pass only fixed names. If several
// rows match, the one with the lowest user id is taken.
std::optional<Account> Accounts::findWhere(const char* column, const std::string& value) {
    // The column is one of this file's fixed names; the value is bound.
    auto row = store_.prepare(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE " + column +
                              " = ?1 ORDER BY user_id LIMIT 1");
    row.bind(1, value);
    if (row.step()) {
        return readAccount(row);
    }
    return std::nullopt;
}

std::optional<Account> Accounts::findByAccount(const std::string& account) {
    return findWhere("account", account);
}

std::optional<Account> Accounts::findByMobile(const std::string& mobile) {
    // Accounts without a number are stored with an empty mobile, so an empty search would
    // otherwise find one of them.
    if (mobile.empty()) {
        return std::nullopt;
    }
    return findWhere("mobile", mobile);
}

// Returns the password without looking at whether a row changed; renewDynamicPassword is the form
// that reports an unknown user id.
std::string Accounts::issueDynamicPassword(int64_t userId) {
    const std::string pass = randomHex(16);
    setDynamicPassword(userId, pass);
    return pass;
}

std::optional<std::string> Accounts::renewDynamicPassword(int64_t userId) {
    std::string pass = randomHex(16);
    if (!setDynamicPassword(userId, pass)) {
        return std::nullopt;
    }
    return pass;
}

// An account holds one dynamic password, so the new value replaces the old and request signatures
// built with the old one stop matching. The logon time moves along with it, on renewal too. False
// means that no account has this id.
bool Accounts::setDynamicPassword(int64_t userId, const std::string& dynamicPassword) {
    auto update = store_.prepare("UPDATE accounts SET dynamic_password = ?2, last_logon_at = ?3 WHERE user_id = ?1");
    update.bind(1, userId).bind(2, dynamicPassword).bind(3, calendar_.now()).run();
    return update.changes() == 1;
}

// Takes the digest of the password, not the clear text, and leaves the comparison with the stored
// hash to verifyDigest. An unknown user gives false, just like a wrong password.
bool Accounts::passwordMatches(int64_t userId, const std::string& digest) {
    auto row = store_.prepare("SELECT password_digest FROM accounts WHERE user_id = ?1");
    row.bind(1, userId);
    if (!row.step()) {
        return false;
    }
    return credentials::verifyDigest(row.text(0), digest);
}

// Expects a digest as made by passwordDigest. A clear password passed here would be hashed as it
// is, and later checks with its digest would fail.
void Accounts::setPasswordDigest(int64_t userId, const std::string& digest) {
    store_.prepare("UPDATE accounts SET password_digest = ?2 WHERE user_id = ?1")
        .bind(1, userId)
        .bind(2, credentials::hashDigest(digest))
        .run();
}

// The unique index on guest machines allows one row at most, so no ordering is needed. An empty
// machine id identifies no machine and finds nobody.
std::optional<Account> Accounts::findGuest(const std::string& machineId) {
    if (machineId.empty()) {
        return std::nullopt;
    }
    auto row = store_.prepare(std::string("SELECT ") + kAccountColumns +
                              " FROM accounts WHERE is_guest = 1 AND machine_id = ?1");
    row.bind(1, machineId);
    if (row.step()) {
        return readAccount(row);
    }
    return std::nullopt;
}

std::optional<Account> Accounts::findBySocial(int platform, const std::string& uin) {
    int64_t userId = 0;
    {
        auto row = store_.prepare("SELECT user_id FROM social_links WHERE platform = ?1 AND uin = ?2");
        row.bind(1, platform).bind(2, uin);
        if (!row.step()) {
            return std::nullopt;
        }
        // Only the id is carried out of the block; the link statement is gone before find() runs
        // its own query.
        userId = row.integer(0);
    }
    return find(userId);
}

// The link row and the flag on the account are written together, so is_social does not disagree
// with the links. The table's keys allow one account per platform identity and one identity per
// account, and a second link breaks them.
void Accounts::linkSocial(int64_t userId, int platform, const std::string& uin) {
    store_.transaction([&] {
        store_.prepare("INSERT INTO social_links(platform, uin, user_id) VALUES (?1, ?2, ?3)")
            .bind(1, platform)
            .bind(2, uin)
            .bind(3, userId)
            .run();
        store_.prepare("UPDATE accounts SET is_social = 1, social_platform = ?2 WHERE user_id = ?1")
            .bind(1, userId)
            .bind(2, platform)
            .run();
    });
}

void Accounts::setNickname(int64_t userId, const std::string& nickname) {
    store_.prepare("UPDATE accounts SET nickname = ?2 WHERE user_id = ?1")
        .bind(1, userId)
        .bind(2, nickname)
        .run();
}

// Resets custom_id in the same statement, so no reader sees the new system face beside the old
// custom one.
void Accounts::setSystemFace(int64_t userId, int faceId) {
    store_.prepare("UPDATE accounts SET face_id = ?2, custom_id = 0 WHERE user_id = ?1")
        .bind(1, userId)
        .bind(2, faceId)
        .run();
}

// Without a row the result is a default LockRoom. The two values are filled by position, so the
// SELECT must name server_id before kind_id.
Accounts::LockRoom Accounts::lockRoom(int64_t userId) {
    auto row = store_.prepare("SELECT server_id, kind_id FROM lock_rooms WHERE user_id = ?1");
    row.bind(1, userId);
    if (row.step()) {
        return {row.integer(0), row.integer(1)};
    }
    return {};
}

void Accounts::setLockRoom(int64_t userId, LockRoom room) {
    // The room with both ids 0 means no unfinished game and is kept as the absence of a row. If
    // just one id is 0 the room is still stored.
    if (room.serverId == 0 && room.kindId == 0) {
        store_.prepare("DELETE FROM lock_rooms WHERE user_id = ?1").bind(1, userId).run();
        return;
    }
    store_
        .prepare(
            "INSERT INTO lock_rooms(user_id, server_id, kind_id) VALUES (?1, ?2, ?3) "
            "ON CONFLICT(user_id) DO UPDATE SET server_id = excluded.server_id, kind_id = excluded.kind_id")
        .bind(1, userId)
        .bind(2, room.serverId)
        .bind(3, room.kindId)
        .run();
}

// A missing binding and one stored as empty text look the same to the caller.
std::string Accounts::binding(int64_t userId, const std::string& kind) {
    auto row = store_.prepare("SELECT value FROM bindings WHERE user_id = ?1 AND kind = ?2");
    row.bind(1, userId).bind(2, kind);
    return row.step() ? row.text(0) : std::string();
}

std::map<std::string, std::string> Accounts::bindings(int64_t userId) {
    auto row = store_.prepare("SELECT kind, value FROM bindings WHERE user_id = ?1");
    row.bind(1, userId);
    std::map<std::string, std::string> all;
    while (row.step()) {
        all[row.text(0)] = row.text(1);
    }
    return all;
}

// A user without a wallet row gets a default Wallet, not an error.
Wallet Accounts::wallet(int64_t userId) {
    auto row = store_.prepare("SELECT score, insure, tradable FROM wallets WHERE user_id = ?1");
    row.bind(1, userId);
    Wallet w;
    if (row.step()) {
        w.score = row.real(0);
        w.insure = row.real(1);
        w.tradable = row.real(2);
    }
    return w;
}

// The limit sits in the WHERE clause, so check and change are one step. From a score of 50, an
// amount of -50 leaves 0 and gives true, while -80 matches no row and gives false. A missing
// wallet gives false too.
bool Accounts::addScore(int64_t userId, double amount) {
    auto update =
        store_.prepare("UPDATE wallets SET score = score + ?2 WHERE user_id = ?1 AND score + ?2 >= 0");
    update.bind(1, userId).bind(2, amount).run();
    return update.changes() == 1;
}

std::string Accounts::issueCode(const std::string& mobile, CodePurpose purpose) {
    // Four digits, the length the code boxes take, each of the 10000 equally likely.
    char code[8];
    // The padding keeps small numbers at four digits: 42 becomes "0042".
    std::snprintf(code, sizeof code, "%04u", credentials::randomBelow(10000));
    // There is one code per number and purpose, so a new one overwrites the old. The fresh issue
    // time also restarts the count of wrong tries for the code, but not the count for the number.
    store_
        .prepare(
            "INSERT INTO verify_codes(mobile, purpose, code, issued_at, used) VALUES (?1, ?2, ?3, ?4, 0) "
            "ON CONFLICT(mobile, purpose) DO UPDATE SET code = excluded.code, "
            "issued_at = excluded.issued_at, used = 0")
        .bind(1, mobile)
        .bind(2, static_cast<int>(purpose))
        .bind(3, std::string_view(code))
        .bind(4, calendar_.now())
        .run();
    return code;
}

// Takes a code at most once. Failures are counted two ways: per number over all purposes, which
// blocks the number for a while, and per number and purpose since the issue, which spends the
// code.
bool Accounts::consumeCode(const std::string& mobile, CodePurpose purpose, const std::string& code) {
    if (code.empty()) {
        return false;
    }
    const int64_t now = calendar_.now();
    bool taken = false;
    store_.transaction([&] {
        // Old failures go first, so the count below covers just the current window.
        store_.prepare("DELETE FROM code_failures WHERE failed_at <= ?1")
            .bind(1, now - kCodeFailureWindow)
            .run();
        // A number that failed too often takes no code, not even the right one, until the window passes.
        auto recent = store_.prepare("SELECT COUNT(*) FROM code_failures WHERE mobile = ?1");
        recent.bind(1, mobile).step();
        if (recent.integer(0) >= kCodeFailuresPerNumber) {
            // A blocked try is not recorded as a failure, so repeated tries do not prolong the
            // block.
            return;
        }
        // Validity and use are settled in one statement: the row changes only if the code matches,
        // is unused and has not expired. The last moment is included: with a lifetime of 300, a
        // code issued at 1000 would pass at 1300 and fail at 1301.
        auto update = store_.prepare("UPDATE verify_codes SET used = 1 WHERE mobile = ?1 AND purpose = ?2 "
                                     "AND code = ?3 AND used = 0 AND issued_at + ?4 >= ?5");
        update.bind(1, mobile)
            .bind(2, static_cast<int>(purpose))
            .bind(3, code)
            .bind(4, kCodeLifetime)
            .bind(5, now)
            .run();
        taken = update.changes() == 1;
        if (taken) {
            return;
        }
        // Every refused try that gets this far counts, including an expired or already used code.
        // It must be written before the next statement, whose count has to include it: with a
        // limit of 3, the third wrong try is the one that spends the code.
        store_.prepare("INSERT INTO code_failures(mobile, purpose, failed_at) VALUES (?1, ?2, ?3)")
            .bind(1, mobile)
            .bind(2, static_cast<int>(purpose))
            .bind(3, now)
            .run();
        // The code itself is spent after its own number of wrong tries.
        store_
            .prepare("UPDATE verify_codes SET used = 1 WHERE mobile = ?1 AND purpose = ?2 AND used = 0 AND "
                     "(SELECT COUNT(*) FROM code_failures f WHERE f.mobile = ?1 AND f.purpose = ?2 "
                     "AND f.failed_at >= verify_codes.issued_at) >= ?3")
            .bind(1, mobile)
            .bind(2, static_cast<int>(purpose))
            .bind(3, kCodeTriesPerCode)
            .run();
    });
    return taken;
}

// A single insert without a transaction of its own, which lets create() send welcome mails inside
// its transaction. Returns the id of the new mail.
int64_t Accounts::sendMail(int64_t userId, const std::string& title, const std::string& sender,
                           const std::string& content) {
    auto insert = store_.prepare(
        "INSERT INTO mails(user_id, title, sender, content, sent_at) VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.bind(1, userId).bind(2, title).bind(3, sender).bind(4, content).bind(5, calendar_.now()).run();
    return insert.lastInsertId();
}

// Adds to the day's row instead of replacing it: a stream of 10 followed by 5 on the same date
// leaves 15. In the update, the bare column is the stored value and excluded holds the new one.
// Calling it twice for the same turnover therefore counts it twice.
void Accounts::addTurnover(int64_t userId, int64_t dateId, double stream, double revenue) {
    store_
        .prepare(
            "INSERT INTO referral_streams(user_id, date_id, stream_score, revenue) VALUES (?1, ?2, ?3, ?4) "
            "ON CONFLICT(user_id, date_id) DO UPDATE SET stream_score = stream_score + "
            "excluded.stream_score, "
            "revenue = revenue + excluded.revenue")
        .bind(1, userId)
        .bind(2, dateId)
        .bind(3, stream)
        .bind(4, revenue)
        .run();
}

} // namespace localplatform

#include "localplatform/Accounts.h"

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

constexpr const char* kAccountColumns =
    "user_id, game_id, account, nickname, machine_id, mobile, dynamic_password, face_id, gender, "
    "custom_id, is_guest, spreader_id, created_at";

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
    return a;
}

std::string lowerHex(std::string s) {
    for (auto& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

bool sameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

} // namespace

std::string requestSignature(int64_t userId, const std::string& dynamicPassword, const std::string& time,
                             const std::string& key) {
    return md5::ofBytes(std::to_string(userId) + dynamicPassword + time + key);
}

Accounts::Accounts(Store& store, const Calendar& calendar)
    : store_(store)
    , calendar_(calendar) {}

std::string Accounts::randomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
        throw std::runtime_error("accounts: no random bytes");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

std::string Accounts::passwordDigest(const std::string& clearPassword) {
    return md5::ofBytes(clearPassword);
}

Account Accounts::create(const AccountSpec& spec) {
    if (spec.account.empty()) {
        throw std::runtime_error("accounts: an account needs a name");
    }
    int64_t userId = 0;
    store_.transaction([&] {
        if (findByAccount(spec.account) || (!spec.mobile.empty() && findByMobile(spec.mobile))) {
            throw std::runtime_error("accounts: account name or mobile number taken");
        }
        auto next = store_.prepare("SELECT COALESCE(MAX(game_id), 100000) + 1 FROM accounts");
        next.step();
        const int64_t gameId = next.integer(0);
        store_
            .prepare("INSERT INTO accounts(game_id, account, password_digest, nickname, machine_id, face_id, "
                     "gender, is_guest, mobile, spreader_id, created_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)")
            .bind(1, gameId)
            .bind(2, spec.account)
            .bind(3, spec.password.empty() ? std::string() : passwordDigest(spec.password))
            .bind(4, spec.nickname)
            .bind(5, spec.machineId)
            .bind(6, spec.faceId)
            .bind(7, spec.gender)
            .bind(8, spec.guest ? 1 : 0)
            .bind(9, spec.mobile)
            .bind(10, spec.spreaderGameId)
            .bind(11, calendar_.now())
            .run();
        userId = store_.lastInsertId();
        store_.prepare("INSERT INTO wallets(user_id, score, insure) VALUES (?1, ?2, ?3)")
            .bind(1, userId)
            .bind(2, spec.score)
            .bind(3, spec.insure)
            .run();
        auto welcome = store_.prepare("SELECT value FROM dataset WHERE key = 'welcomeMails'");
        if (welcome.step()) {
            const json mails = json::parse(welcome.text(0), nullptr, false);
            if (mails.is_array()) {
                for (const auto& m : mails) {
                    sendMail(userId, m.value("title", ""), m.value("sender", ""), m.value("content", ""));
                }
            }
        }
    });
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
    if (mobile.empty()) {
        return std::nullopt;
    }
    return findWhere("mobile", mobile);
}

std::string Accounts::issueDynamicPassword(int64_t userId) {
    const std::string pass = randomHex(16);
    setDynamicPassword(userId, pass);
    return pass;
}

void Accounts::setDynamicPassword(int64_t userId, const std::string& dynamicPassword) {
    store_.prepare("UPDATE accounts SET dynamic_password = ?2, last_logon_at = ?3 WHERE user_id = ?1")
        .bind(1, userId)
        .bind(2, dynamicPassword)
        .bind(3, calendar_.now())
        .run();
}

bool Accounts::passwordMatches(int64_t userId, const std::string& digest) {
    auto row = store_.prepare("SELECT password_digest FROM accounts WHERE user_id = ?1");
    row.bind(1, userId);
    if (!row.step()) {
        return false;
    }
    const std::string stored = row.text(0);
    return !stored.empty() && sameText(stored, lowerHex(digest));
}

void Accounts::setPasswordDigest(int64_t userId, const std::string& digest) {
    store_.prepare("UPDATE accounts SET password_digest = ?2 WHERE user_id = ?1")
        .bind(1, userId)
        .bind(2, lowerHex(digest))
        .run();
}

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

bool Accounts::addScore(int64_t userId, double amount) {
    auto update =
        store_.prepare("UPDATE wallets SET score = score + ?2 WHERE user_id = ?1 AND score + ?2 >= 0");
    update.bind(1, userId).bind(2, amount).run();
    return update.changes() == 1;
}

std::string Accounts::issueCode(const std::string& mobile, CodePurpose purpose) {
    // Four digits, the length the code boxes take.
    const std::string hex = randomHex(4);
    const uint32_t value = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
    char code[8];
    std::snprintf(code, sizeof code, "%04u", value % 10000);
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

bool Accounts::consumeCode(const std::string& mobile, CodePurpose purpose, const std::string& code) {
    if (code.empty()) {
        return false;
    }
    // The statement holds the store's lock until the change count is read.
    auto update = store_.prepare("UPDATE verify_codes SET used = 1 WHERE mobile = ?1 AND purpose = ?2 "
                                 "AND code = ?3 AND used = 0 AND issued_at + ?4 >= ?5");
    update.bind(1, mobile)
        .bind(2, static_cast<int>(purpose))
        .bind(3, code)
        .bind(4, kCodeLifetime)
        .bind(5, calendar_.now())
        .run();
    return update.changes() == 1;
}

int64_t Accounts::sendMail(int64_t userId, const std::string& title, const std::string& sender,
                           const std::string& content) {
    auto insert = store_.prepare(
        "INSERT INTO mails(user_id, title, sender, content, sent_at) VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.bind(1, userId).bind(2, title).bind(3, sender).bind(4, content).bind(5, calendar_.now()).run();
    return insert.lastInsertId();
}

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

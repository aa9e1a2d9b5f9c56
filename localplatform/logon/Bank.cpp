#include "localplatform/logon/Bank.h"

#include "localplatform/Store.h"

#include <limits>

namespace localplatform {
namespace {

constexpr const char* kSchema[] = {
    R"sql(CREATE TABLE IF NOT EXISTS payouts (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER NOT NULL REFERENCES accounts(user_id) ON DELETE CASCADE,
        order_id TEXT NOT NULL UNIQUE,
        amount INTEGER NOT NULL CHECK (amount > 0),
        kind INTEGER NOT NULL DEFAULT 0,
        status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'paid', 'refused')),
        created_at INTEGER NOT NULL DEFAULT 0,
        settled_at INTEGER NOT NULL DEFAULT 0
    ))sql",
    R"sql(CREATE TABLE IF NOT EXISTS relief_claims (
        user_id INTEGER NOT NULL REFERENCES accounts(user_id) ON DELETE CASCADE,
        day INTEGER NOT NULL,
        count INTEGER NOT NULL DEFAULT 0,
        PRIMARY KEY (user_id, day)
    ))sql",
};

constexpr int64_t kMaxBalance = std::numeric_limits<int64_t>::max() / 4;

bool fits(int64_t balance, int64_t amount) {
    return amount <= kMaxBalance - balance;
}

} // namespace

Bank::Bank(Store& store)
    : store_(store) {
    store_.transaction([&] {
        for (const char* sql : kSchema) {
            store_.prepare(sql).run();
        }
    });
}

std::optional<Wallet> Bank::read(uint32_t userId) {
    auto stmt = store_.prepare("SELECT score, insure, tradable FROM wallets WHERE user_id = ?1");
    stmt.bind(1, static_cast<int64_t>(userId));
    if (!stmt.step()) {
        return std::nullopt;
    }
    return Wallet{stmt.integer(0), stmt.integer(1), stmt.integer(2)};
}

void Bank::write(uint32_t userId, const Wallet& w) {
    store_.prepare("UPDATE wallets SET score = ?2, insure = ?3, tradable = ?4 WHERE user_id = ?1")
        .bind(1, static_cast<int64_t>(userId))
        .bind(2, w.score)
        .bind(3, w.insure)
        .bind(4, w.tradable)
        .run();
}

std::optional<Wallet> Bank::wallet(uint32_t userId) {
    return read(userId);
}

Bank::Result Bank::save(uint32_t userId, int64_t amount) {
    Result r;
    store_.transaction([&] {
        auto w = read(userId);
        if (!w) {
            r.error = Error::NoAccount;
            return;
        }
        r.wallet = *w;
        if (amount <= 0) {
            r.error = Error::BadAmount;
        } else if (amount > w->score || !fits(w->insure, amount)) {
            r.error = Error::NotEnough;
        } else {
            w->score -= amount;
            w->insure += amount;
            write(userId, *w);
            r.wallet = *w;
        }
    });
    return r;
}

Bank::Result Bank::take(uint32_t userId, int64_t amount) {
    Result r;
    store_.transaction([&] {
        auto w = read(userId);
        if (!w) {
            r.error = Error::NoAccount;
            return;
        }
        r.wallet = *w;
        if (amount <= 0) {
            r.error = Error::BadAmount;
        } else if (amount > w->insure || !fits(w->score, amount)) {
            r.error = Error::NotEnough;
        } else {
            w->insure -= amount;
            w->score += amount;
            write(userId, *w);
            r.wallet = *w;
        }
    });
    return r;
}

Bank::Result Bank::exchange(uint32_t userId, int64_t amount, std::string_view orderId, uint32_t kind,
                            int64_t now) {
    Result r;
    store_.transaction([&] {
        auto w = read(userId);
        if (!w) {
            r.error = Error::NoAccount;
            return;
        }
        r.wallet = *w;
        if (amount <= 0) {
            r.error = Error::BadAmount;
            return;
        }
        if (payout(orderId)) {
            r.error = Error::DuplicateOrder;
            return;
        }
        if (amount > w->score || amount > w->tradable) {
            r.error = Error::NotEnough;
            return;
        }
        w->score -= amount;
        w->tradable -= amount;
        write(userId, *w);
        store_
            .prepare("INSERT INTO payouts(user_id, order_id, amount, kind, created_at) VALUES (?1, ?2, ?3, "
                     "?4, ?5)")
            .bind(1, static_cast<int64_t>(userId))
            .bind(2, orderId)
            .bind(3, amount)
            .bind(4, static_cast<int64_t>(kind))
            .bind(5, now)
            .run();
        r.wallet = *w;
    });
    return r;
}

std::optional<Bank::Payout> Bank::payout(std::string_view orderId) {
    auto stmt =
        store_.prepare("SELECT id, user_id, order_id, amount, status FROM payouts WHERE order_id = ?1");
    stmt.bind(1, orderId);
    if (!stmt.step()) {
        return std::nullopt;
    }
    return Payout{stmt.integer(0), static_cast<uint32_t>(stmt.integer(1)), stmt.text(2), stmt.integer(3),
                  stmt.text(4)};
}

std::optional<std::pair<Bank::Payout, Wallet>> Bank::refusePayout(std::string_view orderId, int64_t now) {
    std::optional<std::pair<Payout, Wallet>> out;
    store_.transaction([&] {
        auto p = payout(orderId);
        if (!p || p->status != "pending") {
            return;
        }
        auto w = read(p->userId);
        if (!w) {
            return;
        }
        w->score += p->amount;
        w->tradable += p->amount;
        write(p->userId, *w);
        store_.prepare("UPDATE payouts SET status = 'refused', settled_at = ?2 WHERE id = ?1")
            .bind(1, p->id)
            .bind(2, now)
            .run();
        p->status = "refused";
        out.emplace(*p, *w);
    });
    return out;
}

bool Bank::settlePayout(std::string_view orderId, int64_t now) {
    bool done = false;
    store_.transaction([&] {
        auto p = payout(orderId);
        if (!p || p->status != "pending") {
            return;
        }
        store_.prepare("UPDATE payouts SET status = 'paid', settled_at = ?2 WHERE id = ?1")
            .bind(1, p->id)
            .bind(2, now)
            .run();
        done = true;
    });
    return done;
}

Bank::Result Bank::credit(uint32_t userId, int64_t amount, bool toInsure) {
    Result r;
    store_.transaction([&] {
        auto w = read(userId);
        if (!w) {
            r.error = Error::NoAccount;
            return;
        }
        r.wallet = *w;
        int64_t& target = toInsure ? w->insure : w->score;
        if (amount <= 0 || !fits(target, amount)) {
            r.error = Error::BadAmount;
            return;
        }
        target += amount;
        write(userId, *w);
        r.wallet = *w;
    });
    return r;
}

Bank::Result Bank::addTradable(uint32_t userId, int64_t amount) {
    Result r;
    store_.transaction([&] {
        auto w = read(userId);
        if (!w) {
            r.error = Error::NoAccount;
            return;
        }
        r.wallet = *w;
        if (amount <= 0 || !fits(w->tradable, amount)) {
            r.error = Error::BadAmount;
            return;
        }
        w->tradable += amount;
        write(userId, *w);
        r.wallet = *w;
    });
    return r;
}

int Bank::reliefCount(uint32_t userId, int64_t day) {
    auto stmt = store_.prepare("SELECT count FROM relief_claims WHERE user_id = ?1 AND day = ?2");
    stmt.bind(1, static_cast<int64_t>(userId)).bind(2, day);
    return stmt.step() ? static_cast<int>(stmt.integer(0)) : 0;
}

Bank::Result Bank::relief(uint32_t userId, int64_t day, int64_t condition, int64_t gold, int limit) {
    Result r;
    store_.transaction([&] {
        auto w = read(userId);
        if (!w) {
            r.error = Error::NoAccount;
            return;
        }
        r.wallet = *w;
        r.count = reliefCount(userId, day);
        if (r.count >= limit) {
            r.error = Error::LimitReached;
            return;
        }
        if (w->score + w->insure >= condition) {
            r.error = Error::NotNeeded;
            return;
        }
        if (gold <= 0 || !fits(w->score, gold)) {
            r.error = Error::BadAmount;
            return;
        }
        w->score += gold;
        write(userId, *w);
        store_
            .prepare("INSERT INTO relief_claims(user_id, day, count) VALUES (?1, ?2, 1) "
                     "ON CONFLICT(user_id, day) DO UPDATE SET count = count + 1")
            .bind(1, static_cast<int64_t>(userId))
            .bind(2, day)
            .run();
        r.count += 1;
        r.wallet = *w;
    });
    return r;
}

} // namespace localplatform

/*
 * Moves amounts between the three balances of a wallet row, and keeps the withdrawal orders and
 * daily relief counts that go with them. An operation on a wallet reads the row inside a store
 * transaction, checks the amount, writes the three balances back together and returns them in its
 * result. A refusal leaves the transaction's lambda before the first write. A withdrawal takes two
 * steps: exchange takes the money and files a pending order, then settleCashOrder or
 * refuseCashOrder ends it, and the pending status lets one of them succeed once. The constructor
 * creates the two side tables, so it must run before statements that name them.
 */
#include "localplatform/logon/Bank.h"

#include "localplatform/Calendar.h"
#include "localplatform/Store.h"

#include <cmath>

namespace localplatform {
namespace {

// IF NOT EXISTS lets the constructor run these on a database that has the tables already. The
// primary key over user_id and day is what the ON CONFLICT clause in relief depends on.
constexpr const char* kSchema[] = {
    // What a withdrawal of the logon server took of the withdrawable score, given back with a refusal.
    R"sql(CREATE TABLE IF NOT EXISTS cash_order_tradable (
        order_id TEXT PRIMARY KEY REFERENCES cash_orders(order_id) ON DELETE CASCADE,
        tradable REAL NOT NULL CHECK (tradable >= 0)
    ))sql",
    R"sql(CREATE TABLE IF NOT EXISTS relief_claims (
        user_id INTEGER NOT NULL REFERENCES accounts(user_id) ON DELETE CASCADE,
        day INTEGER NOT NULL,
        count INTEGER NOT NULL DEFAULT 0,
        PRIMARY KEY (user_id, day)
    ))sql",
};

// Far beyond any balance, well inside the exact range of a double.
constexpr double kMaxBalance = 1e15;

// The balance passed in must be the one that grows, since the sum is held to the ceiling. NaN,
// infinity, zero and negative amounts fail. With a balance of 999999999999990, an amount of 10
// gives exactly 1e15 and passes, while 11 is refused.
bool fits(double balance, double amount) {
    return std::isfinite(amount) && amount > 0 && balance + amount <= kMaxBalance;
}

} // namespace

Bank::Bank(Store& store, const Calendar& calendar)
    : store_(store)
    , calendar_(calendar) {
    store_.transaction([&] {
        for (const char* sql : kSchema) {
            store_.prepare(sql).run();
        }
    });
}

std::optional<Wallet> Bank::read(int64_t userId) {
    auto stmt = store_.prepare("SELECT score, insure, tradable FROM wallets WHERE user_id = ?1");
    stmt.bind(1, userId);
    if (!stmt.step()) {
        return std::nullopt;
    }
    return Wallet{stmt.real(0), stmt.real(1), stmt.real(2)};
}

// Stores absolute values, not differences, so the wallet must come from a read in the same
// transaction; an older copy would undo changes made in between.
void Bank::write(int64_t userId, const Wallet& w) {
    store_.prepare("UPDATE wallets SET score = ?2, insure = ?3, tradable = ?4 WHERE user_id = ?1")
        .bind(1, userId)
        .bind(2, w.score)
        .bind(3, w.insure)
        .bind(4, w.tradable)
        .run();
}

std::optional<Wallet> Bank::wallet(int64_t userId) {
    return read(userId);
}

Bank::Result Bank::save(int64_t userId, double amount) {
    Result r;
    store_.transaction([&] {
        auto w = read(userId);
        if (!w) {
            r.error = Error::NoAccount;
            return;
        }
        r.wallet = *w;
        // The bank balance grows here, so it is the one held to the ceiling; the carried score
        // pays and is compared next. The withdrawable score stays as it is.
        if (!fits(w->insure, amount)) {
            r.error = Error::BadAmount;
        } else if (amount > w->score) {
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

Bank::Result Bank::take(int64_t userId, double amount) {
    Result r;
    store_.transaction([&] {
        auto w = read(userId);
        if (!w) {
            r.error = Error::NoAccount;
            return;
        }
        r.wallet = *w;
        if (!fits(w->score, amount)) {
            r.error = Error::BadAmount;
        } else if (amount > w->insure) {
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

// Tests against a balance of 0, so the ceiling applies to the amount alone. 250 passes, 0.5 is
// below the minimum, and 250.5 differs from its floor of 250.
bool Bank::payoutAmount(double amount) {
    return fits(0, amount) && amount >= 1 && std::floor(amount) == amount;
}

Bank::Result Bank::exchange(int64_t userId, double amount, const std::string& orderId, int64_t kind) {
    Result r;
    store_.transaction([&] {
        auto w = read(userId);
        if (!w) {
            r.error = Error::NoAccount;
            return;
        }
        r.wallet = *w;
        if (!payoutAmount(amount)) {
            r.error = Error::BadAmount;
            return;
        }
        // Looked up before the balances are compared, so a repeated submission is answered as a
        // duplicate even when the first one emptied the wallet.
        if (cashOrder(orderId)) {
            r.error = Error::DuplicateOrder;
            return;
        }
        // Both balances must cover the amount. With a score of 500 and a tradable of 200, 300 is
        // refused, while 200 passes and leaves 300 and 0.
        if (amount > w->score || amount > w->tradable) {
            r.error = Error::NotEnough;
            return;
        }
        w->score -= amount;
        w->tradable -= amount;
        write(userId, *w);
        store_
            .prepare("INSERT INTO cash_orders(order_id, user_id, amount, account_type, status, created_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
            .bind(1, orderId)
            .bind(2, userId)
            .bind(3, amount)
            .bind(4, kind)
            .bind(5, kCashPending)
            .bind(6, calendar_.now())
            .run();
        // refuseCashOrder reads this row to know how much to put back on the withdrawable score.
        store_.prepare("INSERT INTO cash_order_tradable(order_id, tradable) VALUES (?1, ?2)")
            .bind(1, orderId)
            .bind(2, amount)
            .run();
        r.wallet = *w;
    });
    return r;
}

std::optional<Bank::CashOrder> Bank::cashOrder(const std::string& orderId) {
    auto stmt =
        store_.prepare("SELECT order_id, user_id, amount, status FROM cash_orders WHERE order_id = ?1");
    stmt.bind(1, orderId);
    if (!stmt.step()) {
        return std::nullopt;
    }
    return CashOrder{stmt.text(0), stmt.integer(1), stmt.real(2), static_cast<int>(stmt.integer(3))};
}

std::optional<std::pair<Bank::CashOrder, Wallet>> Bank::refuseCashOrder(const std::string& orderId,
                                                                        const std::string& reason) {
    std::optional<std::pair<CashOrder, Wallet>> out;
    store_.transaction([&] {
        auto order = cashOrder(orderId);
        // Checked inside the transaction, so refusing an order twice, or after it was paid, gives
        // no money back a second time.
        if (!order || order->status != kCashPending) {
            return;
        }
        auto w = read(order->userId);
        if (!w) {
            return;
        }
        // Stays 0 for an order without a row in cash_order_tradable: the carried score then gets
        // the full amount back and the withdrawable score nothing.
        double tradable = 0;
        {
            auto stmt = store_.prepare("SELECT tradable FROM cash_order_tradable WHERE order_id = ?1");
            stmt.bind(1, orderId);
            if (stmt.step()) {
                tradable = stmt.real(0);
            }
        }
        w->score += order->amount;
        w->tradable += tradable;
        write(order->userId, *w);
        store_.prepare("UPDATE cash_orders SET status = ?2, reject_reason = ?3 WHERE order_id = ?1")
            .bind(1, orderId)
            .bind(2, kCashRefused)
            .bind(3, reason)
            .run();
        order->status = kCashRefused;
        out.emplace(*order, *w);
    });
    return out;
}

bool Bank::settleCashOrder(const std::string& orderId) {
    // The status test is part of the UPDATE, so check and change are one statement. A second call
    // for the same order changes 0 rows and returns false. No balance moves, because exchange took
    // the amount when the order was filed.
    auto stmt = store_.prepare("UPDATE cash_orders SET status = ?2 WHERE order_id = ?1 AND status = ?3");
    stmt.bind(1, orderId).bind(2, kCashPaid).bind(3, kCashPending).run();
    return stmt.changes() == 1;
}

Bank::Result Bank::credit(int64_t userId, double amount, bool toInsure) {
    Result r;
    store_.transaction([&] {
        auto w = read(userId);
        if (!w) {
            r.error = Error::NoAccount;
            return;
        }
        r.wallet = *w;
        // A reference into the local copy, so the limit check and the addition act on the same
        // chosen balance.
        double& target = toInsure ? w->insure : w->score;
        if (!fits(target, amount)) {
            r.error = Error::BadAmount;
            return;
        }
        target += amount;
        write(userId, *w);
        r.wallet = *w;
    });
    return r;
}

Bank::Result Bank::addTradable(int64_t userId, double amount) {
    Result r;
    store_.transaction([&] {
        auto w = read(userId);
        if (!w) {
            r.error = Error::NoAccount;
            return;
        }
        r.wallet = *w;
        if (!fits(w->tradable, amount)) {
            r.error = Error::BadAmount;
            return;
        }
        w->tradable += amount;
        write(userId, *w);
        r.wallet = *w;
    });
    return r;
}

// A day without a row counts as 0, so a new day starts afresh without a reset.
int Bank::reliefCount(int64_t userId, int64_t day) {
    auto stmt = store_.prepare("SELECT count FROM relief_claims WHERE user_id = ?1 AND day = ?2");
    stmt.bind(1, userId).bind(2, day);
    return stmt.step() ? static_cast<int>(stmt.integer(0)) : 0;
}

Bank::Result Bank::relief(int64_t userId, int64_t day, double condition, double gold, int limit) {
    Result r;
    store_.transaction([&] {
        auto w = read(userId);
        if (!w) {
            r.error = Error::NoAccount;
            return;
        }
        r.wallet = *w;
        r.count = reliefCount(userId, day);
        // Tested before the balances, so a user with no claims left gets LimitReached whatever the
        // wallet holds. A limit of 0 refuses the first claim too, as 0 >= 0.
        if (r.count >= limit) {
            r.error = Error::LimitReached;
            return;
        }
        // The bank counts as well, so moving score there does not qualify a user. With a condition
        // of 100, 30 carried and 69 banked qualify; 30 and 70 do not.
        if (w->score + w->insure >= condition) {
            r.error = Error::NotNeeded;
            return;
        }
        if (!fits(w->score, gold)) {
            r.error = Error::BadAmount;
            return;
        }
        w->score += gold;
        write(userId, *w);
        // The day's first claim inserts a row with 1 and later ones raise it. It shares the
        // transaction with the credit, so the gold and its count belong together.
        store_
            .prepare("INSERT INTO relief_claims(user_id, day, count) VALUES (?1, ?2, 1) "
                     "ON CONFLICT(user_id, day) DO UPDATE SET count = count + 1")
            .bind(1, userId)
            .bind(2, day)
            .run();
        r.count += 1;
        r.wallet = *w;
    });
    return r;
}

} // namespace localplatform

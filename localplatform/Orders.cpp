/*
 * Keeps pay orders as rows of the pay_orders table and lets each leave the "created" status once,
 * for "paid" or "failed". create() inserts a row and reads it back through find(). complete() and
 * fail() act only on a row that is still "created", so whichever comes first settles it.
 * complete() also credits the wallet through Accounts, in the same Store transaction as the status
 * change.
 */
#include "localplatform/Orders.h"

#include "localplatform/Accounts.h"
#include "localplatform/Store.h"

#include <cctype>
#include <stdexcept>

namespace localplatform {
namespace {

// readOrder() reads these by position, counted from 0, so status is column 7. A column added or
// moved here must be moved there too.
constexpr const char* kColumns =
    "order_id, user_id, kind, amount, bonus, channel, real_name, status, credited, "
    "created_at, settled_at";

PayOrder readOrder(const Store::Statement& row) {
    PayOrder o;
    o.orderId = row.text(0);
    o.userId = row.integer(1);
    o.kind = row.text(2);
    o.amount = row.real(3);
    o.bonus = row.real(4);
    o.channel = row.text(5);
    o.realName = row.text(6);
    o.status = row.text(7);
    o.credited = row.real(8);
    o.createdAt = row.integer(9);
    o.settledAt = row.integer(10);
    return o;
}

} // namespace

Orders::Orders(Store& store, Accounts& accounts, const Calendar& calendar)
    : store_(store)
    , accounts_(accounts)
    , calendar_(calendar) {}

PayOrder Orders::create(int64_t userId, const std::string& kind, double amount, double bonus,
                        const std::string& channel, const std::string& realName) {
    std::string id = "P" + std::to_string(calendar_.dateId(calendar_.now())) + Accounts::randomHex(5);
    for (auto& c : id) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // No status is given, so the table's default applies; complete() and fail() find the order
    // open only if that is "created".
    store_
        .prepare(
            "INSERT INTO pay_orders(order_id, user_id, kind, amount, bonus, channel, real_name, created_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bind(1, id)
        .bind(2, userId)
        .bind(3, kind)
        .bind(4, amount)
        .bind(5, bonus)
        .bind(6, channel)
        .bind(7, realName)
        .bind(8, calendar_.now())
        .run();
    return *find(id);
}

std::optional<PayOrder> Orders::find(const std::string& orderId) {
    auto row = store_.prepare(std::string("SELECT ") + kColumns + " FROM pay_orders WHERE order_id = ?1");
    row.bind(1, orderId);
    if (row.step()) {
        return readOrder(row);
    }
    return std::nullopt;
}

std::vector<PayOrder> Orders::ofUser(int64_t userId, const std::string& kind) {
    // The rowid puts the later insert first among orders that share a created_at value.
    auto row = store_.prepare(std::string("SELECT ") + kColumns +
                              " FROM pay_orders WHERE user_id = ?1 AND kind = ?2 "
                              "ORDER BY created_at DESC, rowid DESC");
    row.bind(1, userId).bind(2, kind);
    std::vector<PayOrder> out;
    while (row.step()) {
        out.push_back(readOrder(row));
    }
    return out;
}

bool Orders::hasPaidOrder(int64_t userId) {
    auto row = store_.prepare("SELECT 1 FROM pay_orders WHERE user_id = ?1 AND status = 'paid' LIMIT 1");
    row.bind(1, userId);
    return row.step();
}

std::optional<double> Orders::complete(const std::string& orderId) {
    std::optional<double> credited;
    store_.transaction([&] {
        auto order = find(orderId);
        // An unknown or already settled order leaves credited empty, so a repeated call pays
        // nothing.
        if (!order || order->status != "created") {
            return;
        }
        // An amount of 500 with a bonus of 50 credits 550, and the same sum is stored in the
        // order.
        const double total = order->amount + order->bonus;
        // The throw leaves before the UPDATE, so an order is not marked paid when no wallet took
        // the coins.
        if (!accounts_.addScore(order->userId, total)) {
            throw std::runtime_error("orders: the order's wallet is missing");
        }
        store_
            .prepare(
                "UPDATE pay_orders SET status = 'paid', credited = ?2, settled_at = ?3 WHERE order_id = ?1")
            .bind(1, orderId)
            .bind(2, total)
            .bind(3, calendar_.now())
            .run();
        credited = total;
    });
    return credited;
}

bool Orders::fail(const std::string& orderId) {
    // Testing the status inside the UPDATE makes check and change one statement; the count of
    // changed rows then tells whether the order was still open.
    auto update = store_.prepare("UPDATE pay_orders SET status = 'failed', settled_at = ?2 WHERE order_id = "
                                 "?1 AND status = 'created'");
    update.bind(1, orderId).bind(2, calendar_.now()).run();
    return update.changes() == 1;
}

} // namespace localplatform

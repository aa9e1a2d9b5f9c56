// Withdrawals over HTTP: an application takes the amount from the carried score and is listed with its
// state until someone settles it.
#include "localplatform/Platform.h"
#include "localplatform/routes/Routes.h"
#include "localplatform/routes/Support.h"

#include <cctype>

namespace localplatform::routes {

void registerCashRoutes(Platform& p, HttpServer& http) {
    http.route("applyCash", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        const auto value = numberParam(r, "amount");
        if (!value || *value <= 0 || *value > 1e8) {
            return refusal("Please enter an amount");
        }
        const auto type = integerParam(r, "bType");
        json reply;
        p.store().transaction([&] {
            if (!p.accounts().addScore(account->userId, -*value)) {
                reply = refusal("Not enough money to withdraw");
                return;
            }
            std::string id =
                "C" + std::to_string(p.calendar().dateId(p.calendar().now())) + Accounts::randomHex(5);
            for (auto& c : id) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            p.store()
                .prepare(
                    "INSERT INTO cash_orders(order_id, user_id, amount, account_type, status, created_at) "
                    "VALUES (?1, ?2, ?3, ?4, 1, ?5)")
                .bind(1, id)
                .bind(2, account->userId)
                .bind(3, *value)
                .bind(4, type.value_or(0))
                .bind(5, p.calendar().now())
                .run();
            reply = success({{"OrderID", id}}, "Withdrawal applied");
        });
        return reply;
    });

    http.route("GetCashList", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        json list = json::array();
        auto row =
            p.store().prepare("SELECT order_id, amount, status, reject_reason, account_type, created_at "
                              "FROM cash_orders WHERE user_id = ?1 ORDER BY created_at DESC, rowid DESC");
        row.bind(1, account->userId);
        while (row.step()) {
            list.push_back({{"ApplyDate", "/Date(" + std::to_string(row.integer(5) * 1000) + ")/"},
                            {"OrderID", row.text(0)},
                            {"SellMoney", amount(row.real(1))},
                            {"Status", row.integer(2)},
                            {"RejectReason", row.text(3)},
                            {"bType", row.integer(4)}});
        }
        return success({{"list", std::move(list)}});
    });
}

} // namespace localplatform::routes

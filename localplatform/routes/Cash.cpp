// Withdrawals over HTTP: an application takes the amount from the carried and the withdrawable score, by
// the logon server's rule, and is listed with its state until someone settles it.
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
        // The logon server's withdrawal rule: a whole amount, from the withdrawable score.
        const auto value = numberParam(r, "amount");
        // The value is tested for presence before it is read; payoutAmount then decides whether
        // the amount is one that may be paid out.
        if (!value || !Bank::payoutAmount(*value)) {
            return refusal("Please enter an amount");
        }
        const auto type = integerParam(r, "bType");
        // The order number is "C", the day's date id and a random hexadecimal tail, which keeps
        // orders of one day apart. The loop below turns the hexadecimal letters into capitals and
        // leaves the digits as they are.
        std::string id = "C" + std::to_string(p.calendar().dateId(p.calendar().now())) + Accounts::randomHex(5);
        for (auto& c : id) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // The bank receives the finished order number, so the id returned to the player is the one
        // it was given. A request without bType counts as type 0.
        const auto result = p.bank().exchange(account->userId, *value, id, type.value_or(0));
        // This error is picked out for its own message before the general test, which would
        // otherwise answer it with the vaguer text.
        if (result.error == Bank::Error::NotEnough) {
            return refusal("Not enough money to withdraw");
        }
        if (!result.ok()) {
            return refusal("The withdrawal cannot be applied");
        }
        return success({{"OrderID", id}}, "Withdrawal applied");
    });

    http.route("GetCashList", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        json list = json::array();
        // Newest first; rowid settles the order of withdrawals made within the same second.
        auto row =
            p.store().prepare("SELECT order_id, amount, status, reject_reason, account_type, created_at "
                              "FROM cash_orders WHERE user_id = ?1 ORDER BY created_at DESC, rowid DESC");
        row.bind(1, account->userId);
        while (row.step()) {
            // The date is written as /Date(milliseconds)/, so the stored seconds are multiplied by
            // 1000: 1700000000 becomes /Date(1700000000000)/.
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

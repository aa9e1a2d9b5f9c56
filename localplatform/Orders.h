#pragma once

#include "localplatform/Calendar.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace localplatform {

class Store;
class Accounts;

struct PayOrder {
    std::string orderId;
    int64_t userId = 0;
    std::string kind;    // "shop" (pay order of the recharge shop), "bank" (bank transfer order), "direct"
    double amount = 0;   // rupees asked for
    double bonus = 0;    // extra coins the order earns when it is paid
    std::string channel; // the pay channel's name, or the payer's name of a bank order
    std::string realName;
    std::string status; // "created", "paid", "failed"
    double credited = 0;
    int64_t createdAt = 0;
    int64_t settledAt = 0;
};

// Pay orders: made by the pay routes, settled by whoever plays the payment provider (tests, the
// logon server that announces a recharge). A paid order credits amount + bonus to the wallet once.
class Orders {
public:
    Orders(Store& store, Accounts& accounts, const Calendar& calendar);

    PayOrder create(int64_t userId, const std::string& kind, double amount, double bonus,
                    const std::string& channel, const std::string& realName = {});
    std::optional<PayOrder> find(const std::string& orderId);
    // The user's orders of one kind, newest first.
    std::vector<PayOrder> ofUser(int64_t userId, const std::string& kind);
    bool hasPaidOrder(int64_t userId);

    // Marks a created order paid and credits it; gives the credited amount, or nothing when the order
    // does not exist or is settled already.
    std::optional<double> complete(const std::string& orderId);
    // Marks a created order failed; false when there is no such open order.
    bool fail(const std::string& orderId);

private:
    Store& store_;
    Accounts& accounts_;
    const Calendar& calendar_;
};

} // namespace localplatform

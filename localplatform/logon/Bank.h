#pragma once

#include "localplatform/logon/Accounts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace localplatform {

class Store;

// The money operations on the wallets of localplatform's store. Each runs in one transaction: it checks
// and moves the amounts together or changes nothing. Amounts are whole score units above 0. Every call
// applies once: nothing here retries, and a payout's order id is taken once.
class Bank {
public:
    explicit Bank(Store& store);

    enum class Error {
        None,
        NoAccount,
        BadAmount,      // 0 or less
        NotEnough,      // the balance the amount comes from is smaller
        DuplicateOrder, // a payout with this order id exists
        NotNeeded,      // relief: the user's money is not below the condition
        LimitReached,   // relief: today's claims are used up
    };

    struct Result {
        Error error = Error::None;
        Wallet wallet; // after the operation (unchanged when refused)
        int count = 0; // relief: claims made on the day
        bool ok() const { return error == Error::None; }
    };

    std::optional<Wallet> wallet(uint32_t userId);

    // Carried score into the bank, and back.
    Result save(uint32_t userId, int64_t amount);
    Result take(uint32_t userId, int64_t amount);

    // A payout of withdrawable score: the amount leaves the carried score and the withdrawable part of
    // it, and a pending payout is recorded under the order id.
    Result exchange(uint32_t userId, int64_t amount, std::string_view orderId, uint32_t kind, int64_t now);

    struct Payout {
        int64_t id = 0;
        uint32_t userId = 0;
        std::string orderId;
        int64_t amount = 0;
        std::string status; // "pending", "paid", "refused"
    };
    std::optional<Payout> payout(std::string_view orderId);
    // Refuses a pending payout and gives its amount back to the carried and withdrawable score; nothing
    // when the order is unknown or not pending.
    std::optional<std::pair<Payout, Wallet>> refusePayout(std::string_view orderId, int64_t now);
    // Marks a pending payout as paid; false when it is unknown or not pending.
    bool settlePayout(std::string_view orderId, int64_t now);

    // A deposit booked by the platform: to the bank when `toInsure`, else to the carried score.
    Result credit(uint32_t userId, int64_t amount, bool toInsure);
    // Adds to the withdrawable score (winnings); a payout takes at most the carried score.
    Result addTradable(uint32_t userId, int64_t amount);

    // The daily relief: `gold` to the carried score when the user's money (carried and bank) is below
    // `condition` and fewer than `limit` claims were made on `day`.
    Result relief(uint32_t userId, int64_t day, int64_t condition, int64_t gold, int limit);
    // Claims of the relief made on a day (days count from 1970-01-01 in the server's local time).
    int reliefCount(uint32_t userId, int64_t day);

private:
    std::optional<Wallet> read(uint32_t userId);
    void write(uint32_t userId, const Wallet& w);

    Store& store_;
};

} // namespace localplatform

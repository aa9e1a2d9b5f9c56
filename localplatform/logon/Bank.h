#pragma once

#include "localplatform/Accounts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace localplatform {

class Calendar;
class Store;

// The money operations of the logon server's user services on the store's wallets. Each runs in one
// transaction: it checks and moves the amounts together or changes nothing. Amounts are score units
// above 0 (the logon server passes whole ones). Every call applies once: nothing here retries, and a
// payout's order id is taken once.
class Bank {
public:
    Bank(Store& store, const Calendar& calendar);

    enum class Error {
        None,
        NoAccount,
        BadAmount,      // 0 or less, or beyond what a wallet holds
        NotEnough,      // the balance the amount comes from is smaller
        DuplicateOrder, // a withdrawal with this order id exists
        NotNeeded,      // relief: the user's money is not below the condition
        LimitReached,   // relief: the day's claims are used up
    };

    struct Result {
        Error error = Error::None;
        Wallet wallet; // after the operation (as it was when refused)
        int count = 0; // relief: claims made on the day
        bool ok() const { return error == Error::None; }
    };

    std::optional<Wallet> wallet(int64_t userId);

    // Carried score into the bank, and back.
    Result save(int64_t userId, double amount);
    Result take(int64_t userId, double amount);

    // A payout of withdrawable score: the amount leaves the carried score and the withdrawable score,
    // and the withdrawal is listed among the user's cash orders (status 1, being processed) under the
    // order id. The one rule of every withdrawal, over TCP and HTTP alike: a whole amount of at least 1
    // (payoutAmount), no more than the carried score nor than the withdrawable score.
    Result exchange(int64_t userId, double amount, const std::string& orderId, int64_t kind);
    static bool payoutAmount(double amount);

    // Cash order states, as the withdrawal records show them.
    static constexpr int kCashPending = 1;
    static constexpr int kCashPaid = 2;
    static constexpr int kCashRefused = 3;

    struct CashOrder {
        std::string orderId;
        int64_t userId = 0;
        double amount = 0;
        int status = 0;
    };
    std::optional<CashOrder> cashOrder(const std::string& orderId);
    // Refuses a pending withdrawal (one of the logon server's or of the HTTP interface's): the amount goes
    // back to the carried score, and what it took of the withdrawable score back there. Nothing when the
    // order is unknown or not pending.
    std::optional<std::pair<CashOrder, Wallet>> refuseCashOrder(const std::string& orderId,
                                                                const std::string& reason);
    // Marks a pending withdrawal as paid; false when it is unknown or not pending.
    bool settleCashOrder(const std::string& orderId);

    // A deposit booked by the platform: to the bank when `toInsure`, else to the carried score.
    Result credit(int64_t userId, double amount, bool toInsure);
    // Adds to the withdrawable score (winnings); a payout takes at most the carried score.
    Result addTradable(int64_t userId, double amount);

    // The daily relief: `gold` to the carried score when the user's money (carried and bank) is below
    // `condition` and fewer than `limit` claims were made on `day` (a day number of the calendar).
    Result relief(int64_t userId, int64_t day, double condition, double gold, int limit);
    int reliefCount(int64_t userId, int64_t day);

private:
    std::optional<Wallet> read(int64_t userId);
    void write(int64_t userId, const Wallet& w);

    Store& store_;
    const Calendar& calendar_;
};

} // namespace localplatform

// Account routes: the carried score, the custom head id, the Facebook, mobile and payout-account
// bindings, and the one-time codes with the forgotten-password reset.
#include "localplatform/Platform.h"
#include "localplatform/routes/Routes.h"
#include "localplatform/routes/Support.h"

#include <cctype>

namespace localplatform::routes {
namespace {

// A ten-digit Indian mobile number: 6, 7, 8 or 9 and nine more digits (blanks removed first).
std::optional<std::string> mobileNumber(const std::string& typed) {
    // Blanks may sit anywhere in the typed text, so "98765 43210" becomes 9876543210. No other
    // character is dropped: "+91 98765 43210" keeps 13 characters and is refused by the length
    // test.
    std::string digits;
    for (char c : typed) {
        if (c != ' ') {
            digits.push_back(c);
        }
    }
    // The length test comes first, so digits[0] exists when it is read.
    if (digits.size() != 10 || digits[0] < '6' || digits[0] > '9') {
        return std::nullopt;
    }
    // The cast matters because std::isdigit is undefined for negative values, which a plain char
    // can hold for bytes above 127.
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
    }
    return digits;
}

// Checks the form only: exactly 32 hexadecimal characters in either case. The letters are not
// brought to one case here, so the caller passes the digest on just as it came.
bool isHexDigest(const std::string& s) {
    if (s.size() != 32) {
        return false;
    }
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// The code routes answer with `ref` and `message`.
json codeReply(const std::string& message) {
    return {{"ref", "SUCCESS"}, {"message", message}};
}
// Besides the direct calls below, this function is handed to both http.path registrations as their
// refusal builder, so it has to keep its shape of one string in and one JSON object out.
json codeRefusal(const std::string& message) {
    return {{"ref", "FAIL"}, {"message", message}};
}

// Keeps one row per player and kind: a first binding inserts, a later one overwrites value,
// details and time, so no earlier value survives. The ON CONFLICT clause depends on a unique key
// over user_id and kind. It opens no transaction itself; a caller that must check something first
// wraps both steps, as bindfacebook does.
void saveBinding(Store& store, int64_t userId, const std::string& kind, const std::string& value,
                 const json& details, int64_t now) {
    store
        .prepare(
            "INSERT INTO bindings(user_id, kind, value, details, bound_at) VALUES (?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT(user_id, kind) DO UPDATE SET value = excluded.value, details = excluded.details, "
            "bound_at = excluded.bound_at")
        .bind(1, userId)
        .bind(2, kind)
        .bind(3, value)
        .bind(4, details.dump())
        .bind(5, now)
        .run();
}

} // namespace

// The handlers keep a reference to the platform, not a copy, so the platform must outlive every
// request the server still answers.
void registerAccountRoutes(Platform& p, HttpServer& http) {
    http.route("GetScoreInfo", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        // The score is read from the wallet by user id at this moment, not taken from the account
        // record that the signature check returned.
        return success({{"Score", amount(p.accounts().wallet(account->userId).score)}});
    });

    http.route("getcustomid", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r, kSignedSigna);
        if (!account) {
            return refusal("Signature check failed");
        }
        return success({{"customid", account->customId}});
    });

    http.route("bindfacebook", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r, kSignedSigna);
        if (!account) {
            return refusal("Signature check failed");
        }
        const std::string uin = trimmed(r.param("userUin"));
        // The limit counts bytes after trimming, so an id of 64 bytes passes and one of 65 gets
        // the same refusal as an empty one.
        if (uin.empty() || uin.size() > 64) {
            return refusal("Facebook id missing");
        }
        Store& store = p.store();
        json reply;
        // The search for an owner and the write share one transaction, so two players claiming the
        // same id at once cannot both find it free. A return in here leaves only the lambda; the
        // handler then answers with whatever was put into reply.
        store.transaction([&] {
            auto owner = store.prepare("SELECT user_id FROM bindings WHERE kind = 'facebook' AND value = ?1");
            owner.bind(1, uin);
            // A row that belongs to the same player is no obstacle: binding the same id again
            // passes and just renews its time.
            if (owner.step() && owner.integer(0) != account->userId) {
                reply = refusal("This Facebook account is bound to another player");
                return;
            }
            saveBinding(store, account->userId, "facebook", uin, json::object(), p.calendar().now());
            reply = success(json::object(), "Binding succeeded");
        });
        return reply;
    });

    http.route("BindAccounts", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r, kSignedSigna);
        if (!account) {
            return refusal("Signature check failed");
        }
        const auto mobile = mobileNumber(r.param("Mobile"));
        const std::string digest = r.param("PassWord");
        if (!mobile) {
            return refusal("Please enter a valid mobile number");
        }
        // The client sends the password already digested, unlike the reset under /interface/pwd,
        // which receives it as typed and digests it here.
        if (!isHexDigest(digest)) {
            return refusal("Please enter a password");
        }
        Accounts& accounts = p.accounts();
        json reply;
        p.store().transaction([&] {
            // Read again inside the transaction: two bindings at once must not both pass.
            if (!accounts.find(account->userId)->mobile.empty()) {
                reply = refusal("This account is bound to a mobile number already");
                return;
            }
            // The number is looked up both as a mobile number and as a logon name, because the
            // update below writes it to both columns. A hit on the player's own account is
            // allowed, so someone whose logon name already is this number can still bind it.
            const auto byMobile = accounts.findByMobile(*mobile);
            const auto byName = accounts.findByAccount(*mobile);
            if ((byMobile && byMobile->userId != account->userId) ||
                (byName && byName->userId != account->userId)) {
                reply = refusal("This mobile number is bound to another account");
                return;
            }
            std::string code = r.param("VerifyCode");
            std::erase(code, ' ');
            // The code is tried after the other refusals, so a binding turned down for its number
            // never reaches consumeCode. Nothing after this point refuses.
            if (!accounts.consumeCode(*mobile, CodePurpose::Binding, code)) {
                reply = refusal("Wrong or expired verification code");
                return;
            }
            // The number becomes the account's logon name, with the chosen password.
            p.store()
                .prepare("UPDATE accounts SET account = ?2, mobile = ?2, is_guest = 0 WHERE user_id = ?1")
                .bind(1, account->userId)
                .bind(2, *mobile)
                .run();
            // Part of the same transaction as the new logon name, so the name and its password
            // change together.
            accounts.setPasswordDigest(account->userId, digest);
            // A missing setting counts as 0 and pays nothing. The grant sits behind the test for
            // an already bound number, so repeating the request on a bound account does not pay it
            // again.
            const double grant = p.serverConfig().value("bindMobileGrantGold", 0.0);
            if (grant > 0) {
                accounts.addScore(account->userId, grant);
            }
            reply = success(json::object(), "Binding succeeded");
        });
        return reply;
    });

    http.route("bindzfb", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        const std::string wallet = trimmed(r.param("ZFB"));
        const std::string payee = trimmed(r.param("RealName"));
        // Both texts are tested after trimming, so blanks alone count as missing.
        if (wallet.empty() || payee.empty()) {
            return refusal("Please enter the account and the payee");
        }
        // The wallet is the binding's value and the payee goes into its details. Binding again
        // replaces both, because saveBinding keeps one row for the kind "alipay".
        saveBinding(p.store(), account->userId, "alipay", wallet, {{"RealName", payee}}, p.calendar().now());
        return success({{"ZFB", wallet}}, "Account bound");
    });

    http.route("bindbank", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        const std::string number = trimmed(r.param("BankAccount"));
        const std::string payee = trimmed(r.param("RealName"));
        if (number.empty() || payee.empty()) {
            return refusal("Please enter the account number and the holder");
        }
        json details = json::object();
        // Only these fields are taken from the request. One that was not sent leaves no key in the
        // details, while one sent empty is kept as an empty text.
        for (const char* key : {"RealName", "BankName", "BranchBankName", "ISFC", "PhoneNumber", "Email",
                                "BankAddress", "type"}) {
            if (r.has(key)) {
                details[key] = r.param(key);
            }
        }
        saveBinding(p.store(), account->userId, "bank", number, details, p.calendar().now());
        return success({{"BankAccount", number}}, "Bank account bound");
    });

    http.path(
        "/interface/Code",
        [&p](const HttpRequest& r) {
            const auto mobile = mobileNumber(r.param("Mobile"));
            const auto type = integerParam(r, "Type");
            if (!mobile) {
                return codeRefusal("Please enter a valid mobile number");
            }
            // The range must be checked before the cast below, which would turn any number into a
            // CodePurpose without complaint.
            if (!type || *type < 0 || *type > 2) {
                return codeRefusal("Unknown code type");
            }
            const auto purpose = static_cast<CodePurpose>(*type);
            Accounts& accounts = p.accounts();
            // The answer is the same whether an account uses the number or not, so that the request tells
            // nobody which numbers are registered; a code is only sent where it can be used (a reset for a
            // number in use, a binding or registration for a free one).
            const bool known = accounts.findByMobile(*mobile) || accounts.findByAccount(*mobile);
            // Sends when both sides agree. A known number with a reset gives true == true and
            // sends; a free number with a binding gives false == false and sends; a known number
            // with a binding gives true == false and sends nothing.
            if (known == (purpose == CodePurpose::ForgottenPassword)) {
                accounts.issueCode(*mobile, purpose);
            }
            return codeReply("The code has been sent");
        },
        codeRefusal);

    http.path(
        "/interface/pwd",
        [&p](const HttpRequest& r) {
            const auto mobile = mobileNumber(r.param("Mobile"));
            const std::string password = r.param("PassWord");
            if (!mobile) {
                return codeRefusal("Please enter a valid mobile number");
            }
            // The length is counted in bytes of the text as typed, with no trimming, so 6 and 12
            // pass while 5 and 13 do not.
            if (password.size() < 6 || password.size() > 12) {
                return codeRefusal("The password takes 6 to 12 characters");
            }
            Accounts& accounts = p.accounts();
            // The mobile column is tried first and the logon name second, so an account named
            // after its number is found even if it has no mobile number on record.
            auto account = accounts.findByMobile(*mobile);
            if (!account) {
                account = accounts.findByAccount(*mobile);
            }
            // A number no account uses is refused as a wrong code, so that the reset tells nobody which
            // numbers are registered.
            std::string code = r.param("VerifyCode");
            std::erase(code, ' ');
            // The code is tried even when no account was found, and both failures are then judged
            // together, so they share one answer.
            const bool taken = accounts.consumeCode(*mobile, CodePurpose::ForgottenPassword, code);
            if (!account || !taken) {
                return codeRefusal("Wrong or expired verification code");
            }
            accounts.setPasswordDigest(account->userId, Accounts::passwordDigest(password));
            return codeReply("The password has been changed");
        },
        codeRefusal);
}

} // namespace localplatform::routes

#pragma once

// Helpers shared by the route families: reply shapes, parameter reading and the signature check.
#include "localplatform/Accounts.h"
#include "localplatform/HttpServer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace localplatform {

class Platform;

namespace routes {

using nlohmann::json;

// {"code": 0, "msg": msg, "data": data}, with `valid` true set in an object data.
json success(json data = json::object(), const std::string& msg = "");
// {"code": -1, "msg": msg, "data": {"valid": false}}: the refusal of the routes tested on `valid`.
json refusal(const std::string& msg);

// A whole decimal number (blanks around it, an optional minus sign, then digits only); nothing otherwise.
std::optional<int64_t> parseInteger(const std::string& text);
std::optional<int64_t> integerParam(const HttpRequest& r, const std::string& key);
// A finite decimal number ("100", "99.5"); nothing otherwise.
std::optional<double> numberParam(const HttpRequest& r, const std::string& key);
// Leading and trailing white space removed.
std::string trimmed(const std::string& s);

// The names the routes use for the user id and the signature, and whether the signed `time` is the
// device clock in seconds since 1970 (the head upload signs the milliseconds since its logon instead).
struct SignatureKeys {
    const char* user = "userid";
    const char* signature = "signature";
    bool clockTime = true;
};
inline constexpr SignatureKeys kSigned{};
inline constexpr SignatureKeys kSignedSigna{"userid", "signa"};

// The account of a signed request: the user id names an account that is logged on, the `time` (when it
// is a clock time) is within kSignatureWindow seconds of the platform's clock, and the signature is the MD5 over that user
// id, its dynamic password, the `time` text as sent and the shared key. Nothing when any of that fails.
inline constexpr int64_t kSignatureWindow = 900;
std::optional<Account> signedAccount(Platform& platform, const HttpRequest& r, SignatureKeys keys = kSigned);

// The account named by an unsigned request's user id.
std::optional<Account> namedAccount(Platform& platform, const HttpRequest& r, const char* userKey = "userid");

// A money amount as the client shows it: whole numbers without a point.
json amount(double value);

// The first-recharge offer as the player sees it now: {endTime (seconds left), mimAmount, reward}
// while the offer's window, counted from the account's creation, runs and the player has not paid an
// order yet; nothing otherwise.
std::optional<json> firstRechargeOffer(Platform& platform, const Account& account);

// A dataset object with "{http}" and "{files}" filled in; an empty object when the dataset has none.
json datasetObject(Platform& platform, const std::string& key);

} // namespace routes
} // namespace localplatform

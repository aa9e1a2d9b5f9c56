/*
 * Turns raw request text into checked values and wraps results in the JSON reply shape the routes
 * send. A parse that fails yields nothing rather than zero, so a caller can tell a bad value from
 * a real 0. Account lookup builds on that: signedAccount starts from namedAccount, then demands a
 * logon, an acceptable time and a matching signature. No state is kept here; accounts, clock,
 * settings and orders come from the Platform passed in.
 */
#include "localplatform/routes/Support.h"

#include "localplatform/Dataset.h"
#include "localplatform/Platform.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace localplatform::routes {

json success(json data, const std::string& msg) {
    if (data.is_object()) {
        data["valid"] = true;
    }
    return {{"code", 0}, {"msg", msg}, {"data", std::move(data)}};
}

json refusal(const std::string& msg) {
    return HttpServer::failure(msg);
}

std::optional<int64_t> integerParam(const HttpRequest& r, const std::string& key) {
    return parseInteger(r.param(key));
}

std::optional<int64_t> parseInteger(const std::string& typed) {
    const std::string text = trimmed(typed);
    size_t i = text.starts_with('-') ? 1 : 0;
    // The first test catches both an empty text and a lone minus sign. At most 18 digits keeps the
    // value below the int64_t limit of about 9.2e18, so stoll cannot throw.
    if (i == text.size() || text.size() - i > 18) {
        return std::nullopt;
    }
    for (size_t k = i; k < text.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) {
            return std::nullopt;
        }
    }
    return std::stoll(text);
}

std::optional<double> numberParam(const HttpRequest& r, const std::string& key) {
    const std::string text = trimmed(r.param(key));
    if (text.empty() || text.size() > 32) {
        return std::nullopt;
    }
    // strtod alone would also take "1e5", "inf" and hexadecimal, so the characters are limited
    // first. The end pointer then exposes leftovers, as in "1-2" or "1.2.3".
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-') {
            return std::nullopt;
        }
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string trimmed(const std::string& s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
        --e;
    }
    return s.substr(b, e - b);
}

std::optional<Account> namedAccount(Platform& platform, const HttpRequest& r, const char* userKey) {
    const auto userId = integerParam(r, userKey);
    if (!userId || *userId <= 0) {
        return std::nullopt;
    }
    return platform.accounts().find(*userId);
}

std::optional<Account> signedAccount(Platform& platform, const HttpRequest& r, SignatureKeys keys) {
    auto account = namedAccount(platform, r, keys.user);
    const std::string time = r.param("time");
    const std::string signature = r.param(keys.signature);
    // The 32 characters match an MD5 in hex, which lets the loop below index `given` by the length
    // of `expected`.
    if (!account || account->dynamicPassword.empty() || time.empty() || signature.size() != 32) {
        return std::nullopt;
    }
    // A signature holds for its time only: one made far from the platform's clock is refused, so that a
    // signed request seen once cannot be sent again for the rest of the logon.
    const auto signedAt = numberParam(r, "time");
    const auto now = static_cast<double>(platform.calendar().now());
    // With the clock at 10000, a time of 9100 passes and 9099 fails. Without clockTime the value
    // must still be a number, but its distance is not tested.
    if (!signedAt || (keys.clockTime && std::fabs(*signedAt - now) > static_cast<double>(kSignatureWindow))) {
        return std::nullopt;
    }
    std::string given = signature;
    for (auto& c : given) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::string expected = requestSignature(account->userId, account->dynamicPassword, time,
                                                  platform.seed().setting("signatureKey"));
    // Differences are gathered over the full length instead of stopping at the first, so the time
    // taken does not tell how many characters matched.
    unsigned char diff = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
    }
    if (diff != 0) {
        return std::nullopt;
    }
    return account;
}

json amount(double value) {
    const double whole = std::round(value);
    // 100.0 becomes 100 and 99.5 stays a double. The 9e15 bound lies below 2^53, where doubles
    // still hold whole numbers exactly.
    if (std::fabs(value - whole) < 1e-9 && std::fabs(whole) < 9e15) {
        return static_cast<int64_t>(whole);
    }
    return value;
}

std::optional<json> firstRechargeOffer(Platform& platform, const Account& account) {
    const json offer = datasetObject(platform, "firstRecharge");
    const double minimum = offer.value("mimAmount", 0.0);
    const int64_t duration = offer.value("durationSeconds", int64_t{0});
    if (minimum <= 0 || duration <= 0 || platform.orders().hasPaidOrder(account.userId)) {
        return std::nullopt;
    }
    // An account created at 1000 with a duration of 86400 has 37400 seconds left at time 50000.
    const int64_t left = account.createdAt + duration - platform.calendar().now();
    if (left <= 0) {
        return std::nullopt;
    }
    return json{
        {"endTime", left}, {"mimAmount", amount(minimum)}, {"reward", amount(offer.value("reward", 0.0))}};
}

json datasetObject(Platform& platform, const std::string& key) {
    auto value = datasetValue(platform.store(), key);
    if (!value) {
        return json::object();
    }
    // A std::function, because the lambda calls itself for nested values. Strings are replaced in
    // place; object keys stay as they are.
    std::function<void(json&)> fill = [&](json& v) {
        if (v.is_string()) {
            v = platform.fill(v.get<std::string>());
        } else if (v.is_structured()) {
            for (auto& item : v) {
                fill(item);
            }
        }
    };
    fill(*value);
    return *value;
}

} // namespace localplatform::routes

// Pay routes: the pay catalogue, pay orders with their payer details and failure reports, bank-transfer
// orders and the list of recharge agents.
#include "localplatform/Dataset.h"
#include "localplatform/Platform.h"
#include "localplatform/routes/Routes.h"
#include "localplatform/routes/Support.h"

#include <cctype>
#include <cmath>
#include <regex>

namespace localplatform::routes {
namespace {

// The pay routes answer with `code` (0 for success) and `msg`.
json payRefusal(const std::string& msg) {
    return {{"code", 1}, {"msg", msg}};
}

// The two pay routes that use this name their user id and signature parameters differently from
// signedAccount's default, which the routes further down rely on.
constexpr SignatureKeys kPaySigned{"userId", "signature"};

// One row of pay_channels. channelNamed fills it by position, so the order of these fields is part
// of the contract.
struct Channel {
    int64_t id = 0;
    std::string name;
    bool web = false;
    int openType = 0;
    bool needsPayer = false;
    std::string payUrl;
};

// Finds a channel by its exact name; an unknown or empty method normally ends as nullopt, which
// getpayinfo answers as not available.
std::optional<Channel> channelNamed(Platform& p, const std::string& name) {
    auto row = p.store().prepare(
        "SELECT channel_id, name, is_web, open_type, needs_payer, pay_url FROM pay_channels WHERE name = ?1");
    row.bind(1, name);
    if (!row.step()) {
        return std::nullopt;
    }
    // The values are matched to the fields by position, so a change to the struct or to the SELECT
    // list has to be made in both.
    return Channel{row.integer(0),      row.text(1), row.integer(2) != 0, static_cast<int>(row.integer(3)),
                   row.integer(4) != 0, row.text(5)};
}

// Asks only whether a row exists. The contents were checked by postrechargeinfo when it saved
// them.
bool hasPayerDetails(Platform& p, int64_t userId) {
    auto row = p.store().prepare("SELECT 1 FROM payer_details WHERE user_id = ?1");
    row.bind(1, userId);
    return row.step();
}

// The extra coins of an amount: the first-recharge reward while that offer runs for exactly its
// amount, otherwise the catalogue's bonus percentage at the amount's place.
double bonusOf(Platform& p, const Account& account, double value) {
    // Amounts are compared with a tiny tolerance because they are floating-point numbers. The
    // offer must carry mimAmount and reward as numbers, since get<double> throws on anything else.
    // If the amount differs from the offer's, the catalogue below decides.
    if (auto offer = firstRechargeOffer(p, account);
        offer && std::fabs((*offer)["mimAmount"].get<double>() - value) < 1e-9) {
        return (*offer)["reward"].get<double>();
    }
    const json config = datasetObject(p, "payConfig");
    const json amounts = config.value("Amount", json::array());
    const json gifts = config.value("Gift", json::array());
    // Amount and Gift are parallel lists. With amounts 100 and 500 and gifts 0 and 10, a payment
    // of 500 matches index 1 and earns 500 * 10 / 100 = 50.
    for (size_t i = 0; i < amounts.size(); ++i) {
        if (amounts[i].is_number() && std::fabs(amounts[i].get<double>() - value) < 1e-9) {
            // The first matching amount settles it: a missing or non-numeric gift at that place
            // means no bonus, not a further search.
            return i < gifts.size() && gifts[i].is_number() ? value * gifts[i].get<double>() / 100 : 0;
        }
    }
    return 0;
}

bool validEmail(const std::string& s) {
    // The pattern is static because building a std::regex is costly; it is built once, on the
    // first call.
    static const std::regex pattern("[A-Za-z0-9.%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z0-9]{2,}");
    return std::regex_search(s, pattern);
}

// Unlike mobileNumber in the account routes, this removes no blanks. The caller trims the ends,
// but "98765 43210" has 11 characters and is refused.
bool validPhone(const std::string& s) {
    if (s.size() != 10 || s[0] < '6' || s[0] > '9') {
        return false;
    }
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Shared by BankOrder and BankOrderRecord, so a new order looks the same as its later entry in the
// list.
json orderRecord(Platform& p, const PayOrder& o) {
    return {{"OrderID", o.orderId},
            {"Amount", amount(o.amount)},
            {"RealName", o.realName},
            {"Status", o.status},
            {"CreateTime", p.calendar().text(o.createdAt)}};
}

} // namespace

void registerPayRoutes(Platform& p, HttpServer& http) {
    http.route(
        "/Phone/MobileInterface.ashx", "getpaylist",
        [&p](const HttpRequest&) {
            json channels = json::array();
            auto c = p.store().prepare("SELECT channel_id, name, img_id FROM pay_channels ORDER BY sort");
            while (c.step()) {
                channels.push_back(
                    {{"QudaoID", c.integer(0)}, {"QudaoName", c.text(1)}, {"ImgId", c.text(2)}});
            }
            // Limits form a separate table tied to the channels by QudaoID, so one channel can
            // have several rows or none.
            json limits = json::array();
            auto l =
                p.store().prepare("SELECT channel_id, limit_amount, gift FROM pay_limits ORDER BY limit_id");
            while (l.step()) {
                limits.push_back(
                    {{"QudaoID", l.integer(0)}, {"Limit", amount(l.real(1))}, {"Gift", amount(l.real(2))}});
            }
            return json{{"code", 0},
                        {"msg", ""},
                        {"Table", std::move(channels)},
                        {"Table1", std::move(limits)},
                        {"Config", datasetObject(p, "payConfig")}};
        },
        [](const std::string& msg) {
            // A failure of the catalogue answers with code -1, not the 1 that payRefusal gives on
            // the other pay routes.
            return json{{"code", -1}, {"msg", msg}};
        });

    http.route(
        "/ws/pay.ashx", "getpayinfo",
        [&p](const HttpRequest& r) {
            const auto account = signedAccount(p, r, kPaySigned);
            if (!account) {
                return payRefusal("Signature check failed");
            }
            const auto value = numberParam(r, "amount");
            // Anything above 0 up to and including 100000000 passes; the presence test has to come
            // first because the others read the value.
            if (!value || *value <= 0 || *value > 1e8) {
                return payRefusal("Please choose an amount");
            }
            const auto channel = channelNamed(p, r.param("payType"));
            if (!channel) {
                return payRefusal("This payment method is not available");
            }
            // Code 400 sets this case apart from the ordinary refusals with code 1, so the client
            // can tell that payer details are wanted. It is returned before an order is created,
            // so asking for the details leaves no order behind.
            if (channel->needsPayer && !hasPayerDetails(p, account->userId)) {
                return json{{"code", 400}, {"msg", "Please enter the payer's details first"}};
            }
            // The order has to exist before the pay data is built, because both forms of that data
            // carry its id.
            const PayOrder order = p.orders().create(account->userId, "shop", *value,
                                                     bonusOf(p, *account, *value), channel->name);
            std::string data;
            if (channel->web) {
                // The address is filled first and the order id put in afterwards, so {order} must
                // still be there once fill has run. Only the first occurrence is replaced, and an
                // address without the marker goes out unchanged.
                data = p.fill(channel->payUrl);
                const std::string marker = "{order}";
                if (auto at = data.find(marker); at != std::string::npos) {
                    data.replace(at, marker.size(), order.orderId);
                }
            } else {
                // The pay data the phone's host hands to its payment kit.
                data = json{{"orderId", order.orderId},
                            {"amount", amount(order.amount)},
                            {"channel", channel->name}}
                           .dump();
            }
            // The data field is a text in both cases, an address for a web channel and serialized
            // JSON otherwise; isWeb in the extras tells the client which one it got.
            return json{{"code", 0},
                        {"msg", ""},
                        {"data", data},
                        {"extras", {{"isWeb", channel->web}, {"openType", channel->openType}}}};
        },
        payRefusal);

    http.route(
        "/ws/pay.ashx", "postrechargeinfo",
        [&p](const HttpRequest& r) {
            const auto account = signedAccount(p, r, kPaySigned);
            if (!account) {
                return payRefusal("Signature check failed");
            }
            const std::string name = r.param("UserName");
            const std::string phone = trimmed(r.param("PhoneNumber"));
            const std::string email = trimmed(r.param("Email"));
            // The name is trimmed only for the emptiness test and is stored as sent, whereas phone
            // and e-mail are stored trimmed.
            if (trimmed(name).empty() || name.size() > 100) {
                return payRefusal("Please enter the payer's name");
            }
            if (!validEmail(email) || email.size() > 100) {
                return payRefusal("Please enter a valid e-mail address");
            }
            if (!validPhone(phone)) {
                return payRefusal("Please enter a valid phone number");
            }
            // One row per player: saving again replaces all the details, and getpayinfo then finds
            // the row through hasPayerDetails.
            p.store()
                .prepare(
                    "INSERT INTO payer_details(user_id, name, phone, email, updated_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(user_id) DO UPDATE SET name = excluded.name, "
                    "phone = excluded.phone, email = excluded.email, updated_at = excluded.updated_at")
                .bind(1, account->userId)
                .bind(2, name)
                .bind(3, phone)
                .bind(4, email)
                .bind(5, p.calendar().now())
                .run();
            return json{{"code", 0}, {"msg", "Your details have been saved"}};
        },
        payRefusal);

    // The host's report of a failed payment, as key=value pairs. Unsigned, so it is kept for the record
    // only: it settles no order.
    http.route(
        "/ws/cashfree.ashx", "paymentfailcallback",
        [&p](const HttpRequest& r) {
            // The pairs are gathered into one JSON object; action, package and pairs without a key
            // are left out.
            json report = json::object();
            for (const auto& [key, value] : r.params) {
                if (key != "action" && key != "package" && !key.empty()) {
                    report[key] = value;
                }
            }
            // The replace handler swaps invalid UTF-8 for a replacement character. With the
            // default handler dump would throw on such bytes and the report would not be stored.
            p.store()
                .prepare("INSERT INTO pay_failures(received_at, report) VALUES (?1, ?2)")
                .bind(1, p.calendar().now())
                .bind(2, report.dump(-1, ' ', false, json::error_handler_t::replace))
                .run();
            return json{{"code", 0}, {"msg", ""}};
        },
        payRefusal);

    http.route("CreatPayOrderID", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        const auto value = numberParam(r, "amount");
        if (!value || *value <= 0 || *value > 1e8) {
            return refusal("Please choose an amount");
        }
        // Uses the same amount range and bonus rule as getpayinfo, but files the order as "direct"
        // and answers with the order id alone, without pay data.
        const PayOrder order = p.orders().create(account->userId, "direct", *value,
                                                 bonusOf(p, *account, *value), r.param("payType"));
        return success({{"OrderID", order.orderId}});
    });

    http.route("getviprechargelist", [&p](const HttpRequest&) {
        // A dataset entry that is missing or not an array becomes an empty list, so the client can
        // always loop over the result.
        auto list = datasetValue(p.store(), "vipRecharge");
        return success({{"list", list && list->is_array() ? *list : json::array()}});
    });

    http.route("BankOrder", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        const auto value = numberParam(r, "amount");
        const std::string payer = trimmed(r.param("RealName"));
        if (!value || *value <= 0 || *value > 1e8) {
            return refusal("Please choose an amount");
        }
        if (payer.empty() || payer.size() > 100) {
            return refusal("Please enter the payer's name");
        }
        // Bank transfers earn no bonus, hence the 0. The first "bank" is the kind that
        // BankOrderRecord asks for, so the two must stay the same; the second fills the place of
        // the channel name.
        const PayOrder order = p.orders().create(account->userId, "bank", *value, 0, "bank", payer);
        return success(orderRecord(p, order), "Order created");
    });

    http.route("BankOrderRecord", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        json list = json::array();
        // Only the player's orders of the kind "bank" are listed; those made by getpayinfo or
        // CreatPayOrderID carry other kinds.
        for (const auto& o : p.orders().ofUser(account->userId, "bank")) {
            list.push_back(orderRecord(p, o));
        }
        return success({{"list", std::move(list)}});
    });
}

} // namespace localplatform::routes

// The calls of the platform's HTTP interface made after start-up: each builds its parameter text,
// sends it through appdf's JSON request and hands the route's result to the caller's callback.
#include "base/ClientSettings.h"
#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "base/app/views/layer/other/Toast.h"
#include "base/logger.h"
#include "client/external/Utils.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "engine/Clock.h"
#include "engine/Completions.h"
#include "engine/Director.h"
#include "engine/Scene.h"

#include <nlohmann/json.hpp>

namespace client::Utils {
namespace {

using nlohmann::json;
namespace fields = client::json;

const json& nullValue() {
    static const json value;
    return value;
}

// A parameter text: key "=" value pairs joined by "&", in the order they are added.
class Params {
public:
    // A value that needs no encoding: a route name, a number's text, a signature.
    Params& add(std::string_view key, const std::string& value) {
        if (!text_.empty()) {
            text_ += '&';
        }
        text_.append(key);
        text_ += '=';
        text_ += value;
        return *this;
    }
    // A value a player typed (or any other outside text): URL-encoded.
    Params& typed(std::string_view key, const std::string& value) { return add(key, urlEncode(value)); }
    Params& number(std::string_view key, double value) { return add(key, base::numberToText(value)); }
    Params& number(std::string_view key, long long value) { return add(key, base::numberToText(value)); }
    Params& append(const Params& more) {
        if (!more.text_.empty()) {
            text_ += text_.empty() ? "" : "&";
            text_ += more.text_;
        }
        return *this;
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

std::string userId() {
    const auto& id = GlobalUserItem().dwUserID;
    return id ? base::numberToText(static_cast<long long>(*id)) : std::string();
}

// The time of a signed request, read once, and the signature for that same value.
struct Signature {
    std::string time;
    std::string value;
};

std::optional<Signature> signNow() {
    const auto seconds = static_cast<long long>(engine::Clock::instance().epochSeconds());
    auto signature = GlobalUserItem().getSignature(static_cast<double>(seconds));
    if (!signature) {
        return std::nullopt;
    }
    return Signature{base::numberToText(seconds), std::move(*signature)};
}

std::string address(std::string_view path) {
    std::string base = base::appdf().HTTP_URL;
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return base + std::string(path);
}

// Gets the decoded reply when it is a JSON object, else nullptr.
using Handler = std::function<void(const json* reply)>;

void send(const std::string& url, const std::string& method, const std::string& params, Handler handler) {
    base::onHttpJsionTable(url, method, params,
                           [handler = std::move(handler)](const json* table, const std::string*) {
                               handler(table && table->is_object() ? table : nullptr);
                           });
}

// A request that cannot be made: the handler sees no reply, later, like any other ending.
void failLater(Handler handler) {
    engine::Completions::instance().post([handler = std::move(handler)] { handler(nullptr); });
}

void get(std::string_view path, const Params& params, Handler handler) {
    send(address(path), "GET", params.text(), std::move(handler));
}

void post(const std::string& url, const Params& params, Handler handler) {
    send(url, "POST", "&" + params.text(), std::move(handler));
}

// A signed GET on /interface: route, user id (under userKey), the extra parameters, time and signature
// (under signatureKey).
void signedInterface(const std::string& route, const Params& extra, Handler handler,
                     std::string_view userKey = "userid", std::string_view signatureKey = "signature") {
    const auto signature = signNow();
    if (!signature) {
        failLater(std::move(handler));
        return;
    }
    Params params;
    params.add("route", route).add(userKey, userId());
    params.append(extra);
    params.add("time", signature->time).add(signatureKey, signature->value);
    get("/interface", params, std::move(handler));
}

const json* dataOf(const json* reply) {
    if (!reply) {
        return nullptr;
    }
    const auto it = reply->find("data");
    return it != reply->end() && it->is_object() ? &*it : nullptr;
}

bool isBooleanTrue(const json* object, std::string_view key) {
    if (!object || !object->is_object()) {
        return false;
    }
    const auto it = object->find(key);
    return it != object->end() && it->is_boolean() && it->get<bool>();
}

bool validData(const json* reply) {
    return isBooleanTrue(dataOf(reply), "valid");
}

std::optional<std::string> textMember(const json* object, std::string_view key) {
    return object ? fields::text(*object, key) : std::nullopt;
}

// (true, reply) for a JSON reply, else (false).
Handler wholeReply(ReplyCallback cb) {
    return [cb = std::move(cb)](const json* reply) {
        if (cb) {
            cb(reply != nullptr, reply ? *reply : nullValue());
        }
    };
}

} // namespace

// ---- Referral centre ----------------------------------------------------------------------------------

namespace {

// GET /interface with route, userid, time, page, signature: the page sits between time and signature.
void pagedList(const std::string& route, long long page, ReplyCallback cb) {
    const auto signature = signNow();
    Handler handler = wholeReply(std::move(cb));
    if (!signature) {
        failLater(std::move(handler));
        return;
    }
    Params params;
    params.add("route", route)
        .add("userid", userId())
        .add("time", signature->time)
        .number("page", page)
        .add("signature", signature->value);
    get("/interface", params, std::move(handler));
}

std::string gameIdParam(long long gameId) {
    return gameId == kAllGames ? std::string() : base::numberToText(gameId);
}

} // namespace

void getAgentChildList(long long page, ReplyCallback cb) {
    pagedList("GetAgentChildList", page, std::move(cb));
}

void getAgentMyChildRevenue(long long page, ReplyCallback cb) {
    pagedList("GetAgentRevenueList", page, std::move(cb));
}

void getAgentTwoChildRevenue(long long page, ReplyCallback cb) {
    pagedList("GetAgentTwoRevenueList", page, std::move(cb));
}

namespace {

// (true, data) when data's `valid` is true; nothing when a reply's data is not valid; (false) for no
// reply or one without a data object.
Handler validDataOrSilence(ReplyCallback cb) {
    return [cb = std::move(cb)](const json* reply) {
        if (!cb) {
            return;
        }
        if (!dataOf(reply)) {
            cb(false, nullValue());
        } else if (validData(reply)) {
            cb(true, *dataOf(reply));
        }
    };
}

void revenuePage(int type, long long page, ReplyCallback cb) {
    if (type == 2) {
        getAgentTwoChildRevenue(page, std::move(cb));
    } else {
        getAgentMyChildRevenue(page, std::move(cb));
    }
}

} // namespace

void getMyProfitXiaji(int type, long long page, ReplyCallback cb) {
    revenuePage(type, page, std::move(cb));
}

void getMyProfitZhishu(int type, long long page, ReplyCallback cb) {
    revenuePage(type, page, std::move(cb));
}

void getTuiguangDetail(ReplyCallback cb) {
    signedInterface("GetAgentFinanceNew", {}, validDataOrSilence(std::move(cb)));
}

void getSelfTuiguang(ReplyCallback cb) {
    signedInterface("GetMyInfo", {}, validDataOrSilence(std::move(cb)));
}

void toGetPeofit(ReplyCallback cb) {
    signedInterface("ApplyInCome", {}, [cb = std::move(cb)](const json* reply) {
        if (!cb || !dataOf(reply)) {
            return;
        }
        if (validData(reply)) {
            cb(true, *dataOf(reply));
            return;
        }
        const auto msg = textMember(reply, "msg");
        cb(false, msg ? json(*msg) : nullValue());
    });
}

void getFanYongTable(long long /*ignored*/, ReplyCallback cb) {
    signedInterface("GetLevelReturnConfig", {}, [cb = std::move(cb)](const json* reply) {
        if (cb && validData(reply)) {
            cb(true, *dataOf(reply));
        }
    });
}

void getFanYongRecord(long long /*ignored*/, ReplyCallback cb) {
    signedInterface("RecordApplyIncome", {}, wholeReply(std::move(cb)));
}

void getZhiShu(long long gameId, ReplyCallback cb) {
    signedInterface("DirectSearch", Params().add("GameID", gameIdParam(gameId)), wholeReply(std::move(cb)));
}

void getZhiShu(const std::string& gameId, ReplyCallback cb) {
    signedInterface("DirectSearch", Params().typed("GameID", gameId), wholeReply(std::move(cb)));
}

void getYeJi(long long gameId, ReplyCallback cb) {
    signedInterface("StreamSearch", Params().add("GameID", gameIdParam(gameId)), wholeReply(std::move(cb)),
                    "UserID");
}

void getYeJi(const std::string& gameId, ReplyCallback cb) {
    signedInterface("StreamSearch", Params().typed("GameID", gameId), wholeReply(std::move(cb)), "UserID");
}

void getYeJiRescore(const std::string& dateId, ReplyCallback cb) {
    signedInterface("StreamSource", Params().typed("DateID", dateId), wholeReply(std::move(cb)), "UserID");
}

void bindAgents(const std::string& referrerId, MessageCallback cb) {
    signedInterface(
        "BindAgents", Params().typed("spreaderid", referrerId),
        [cb = std::move(cb)](const json* reply) {
            if (!cb) {
                return;
            }
            if (validData(reply)) {
                cb(true, std::nullopt);
            } else {
                cb(false, textMember(reply, "msg"));
            }
        },
        "userid", "signa");
}

// ---- Account, wallet and mail ----------------------------------------------------------------------

void queryUserScoreInfo(ScoreCallback cb) {
    signedInterface("GetScoreInfo", {}, [cb = std::move(cb)](const json* reply) {
        if (!cb) {
            return;
        }
        if (validData(reply)) {
            cb(true, fields::number(*dataOf(reply), "Score").value_or(0));
        } else {
            cb(false, 0);
        }
    });
}

namespace {

// The members of each element of a list (or nothing for a list that is not one), picked and renamed.
json pickEach(const json* list, std::initializer_list<std::pair<const char*, const char*>> fields) {
    json out = json::array();
    if (!list || !list->is_array()) {
        return out;
    }
    for (const auto& element : *list) {
        if (!element.is_object()) {
            continue;
        }
        json entry = json::object();
        for (const auto& [to, from] : fields) {
            if (const auto it = element.find(from); it != element.end()) {
                entry[to] = *it;
            }
        }
        out.push_back(std::move(entry));
    }
    return out;
}

const json* member(const json* object, std::string_view key) {
    if (!object || !object->is_object()) {
        return nullptr;
    }
    const auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

} // namespace

void getNotice(ReplyCallback cb) {
    Handler handler = [cb = std::move(cb)](const json* reply) {
        if (!cb) {
            return;
        }
        if (!validData(reply)) {
            cb(false, nullValue());
            return;
        }
        const json* data = dataOf(reply);
        json notices = json::object();
        notices["noticelist"] = pickEach(member(data, "notice"), {{"title", "title"},
                                                                  {"pop", "pop"},
                                                                  {"scroll", "scroll"},
                                                                  {"content", "content"},
                                                                  {"date", "date"}});
        notices["emaillist"] = pickEach(member(data, "email"), {{"idx", "id"},
                                                                {"title", "title"},
                                                                {"sender", "sender"},
                                                                {"content", "content"},
                                                                {"createtime", "date"},
                                                                {"status", "status"}});
        cb(true, notices);
    };
    const auto signature = signNow();
    if (!signature) {
        failLater(std::move(handler));
        return;
    }
    // The whole query goes in the address, so the edition id is not added.
    Params params;
    params.add("route", "GetMobileRollNotice")
        .add("userid", userId())
        .add("time", signature->time)
        .add("signature", signature->value);
    send(address("/interface") + "?" + params.text(), "GET", "", std::move(handler));
}

void checkMobileEmail(const std::string& mailId) {
    signedInterface("CheckMobileEmail", Params().typed("emailID", mailId), [](const json*) {});
}

void deleteMobileEmail() {
    signedInterface("DeleteMobileEmail", {}, [](const json*) {});
}

void bindMobile(const std::string& mobile, const std::string& code, const std::string& password,
                const std::string& machineId, int deviceType, MessageCallback cb) {
    Handler handler = [cb = std::move(cb)](const json* reply) {
        if (!cb) {
            return;
        }
        if (!reply) {
            cb(false, std::nullopt);
            return;
        }
        cb(validData(reply), textMember(reply, "msg"));
    };
    const auto signature = signNow();
    if (!signature) {
        failLater(std::move(handler));
        return;
    }
    Params params;
    params.add("route", "BindAccounts")
        .add("userid", userId())
        .typed("Mobile", mobile)
        .typed("VerifyCode", code)
        .typed("PassWord", password)
        .typed("MachineID", machineId)
        .number("DevType", static_cast<long long>(deviceType))
        .add("time", signature->time)
        .add("signa", signature->value);
    get("/interface", params, std::move(handler));
}

void bindingFaceBook(const std::string& userUin, ReplyCallback cb) {
    signedInterface("bindfacebook", Params().typed("userUin", userUin), wholeReply(std::move(cb)), "userid",
                    "signa");
}

void getCustomid(ReplyCallback cb) {
    signedInterface("getcustomid", {}, wholeReply(std::move(cb)), "userid", "signa");
}

void bindWithdrawInfo(const std::string& parameters, ReplyCallback cb) {
    send(address("/interface"), "GET", parameters, [cb = std::move(cb)](const json* reply) {
        if (cb) {
            cb(validData(reply), reply ? *reply : nullValue());
        }
    });
}

std::optional<std::string> signedTimeParameters(const std::string& signatureKey) {
    const auto signature = signNow();
    if (!signature) {
        return std::nullopt;
    }
    return "time=" + signature->time + "&" + signatureKey + "=" + signature->value;
}

void getShareText(ReplyCallback cb) {
    get("/interface", Params().add("route", "getsharetext"), wholeReply(std::move(cb)));
}

void activityconfig(ReplyCallback cb) {
    get("/interface", Params().add("route", "activityconfig").add("userid", userId()),
        wholeReply(std::move(cb)));
}

void getRoomInfo(ReplyCallback cb) {
    get("/interface",
        Params()
            .add("route", "getroominfo")
            .add("userid", userId())
            .number("timeStamp", static_cast<long long>(engine::Clock::instance().epochSeconds())),
        wholeReply(std::move(cb)));
}

void sendGetCode(const std::string& mobile, int type, MessageCallback cb) {
    post(address("/interface/Code"),
         Params().typed("Mobile", mobile).number("Type", static_cast<long long>(type)),
         [cb = std::move(cb)](const json* reply) {
             if (!cb) {
                 return;
             }
             const auto ref = textMember(reply, "ref");
             if (!ref) {
                 cb(false, "Failed to send. Please check the network");
             } else if (*ref == "SUCCESS") {
                 cb(true, std::nullopt);
             } else {
                 cb(false, textMember(reply, "message"));
             }
         });
}

void forgetPWD(const std::string& mobile, const std::string& code, const std::string& newPassword,
               MessageCallback cb) {
    post(address("/interface/pwd"),
         Params().typed("Mobile", mobile).typed("VerifyCode", code).typed("PassWord", newPassword),
         [cb = std::move(cb)](const json* reply) {
             if (!cb) {
                 return;
             }
             if (textMember(reply, "ref") == "SUCCESS") {
                 cb(true, std::nullopt);
             } else {
                 cb(false, "Modify your password failure");
             }
         });
}

// ---- Pay, check-in and pay list ------------------------------------------------------------------

void getPayInfo(long long payer, double amount, const std::string& payType, ReplyCallback cb) {
    Handler handler = [cb = std::move(cb)](const json* reply) {
        if (!cb) {
            return;
        }
        const json* code = member(reply, "code");
        if (!code) {
            cb(false, json{{"code", -1}, {"msg", yl().getLanguage("shop_tips_1")}});
            return;
        }
        // Only the number 0 counts as success; a text "0" is another code.
        cb(code->is_number() && code->get<double>() == 0, *reply);
    };
    const auto signature = signNow();
    if (!signature) {
        failLater(std::move(handler));
        return;
    }
    Params params;
    params.add("action", "getpayinfo")
        .number("userId", payer)
        .number("amount", amount)
        .typed("payType", payType)
        .add("time", signature->time)
        .add("signature", signature->value)
        .number("appver", base::appdf().appVersionCode);
    get("/ws/pay.ashx", params, std::move(handler));
}

void rechargeinfo(const std::string& name, const std::string& phone, const std::string& email,
                  RawReplyCallback cb) {
    Handler handler = [cb = std::move(cb)](const json* reply) {
        if (cb) {
            cb(reply);
        }
    };
    const auto signature = signNow();
    if (!signature) {
        failLater(std::move(handler));
        return;
    }
    Params params;
    params.add("userId", userId())
        .typed("UserName", name)
        .typed("PhoneNumber", phone)
        .typed("Email", email)
        .add("time", signature->time)
        .add("signature", signature->value);
    post(address("/ws/pay.ashx?action=postrechargeinfo"), params, std::move(handler));
}

void paymentfailcallback(const nlohmann::json& record) {
    const auto body = dataParse(record);
    if (!body) {
        return;
    }
    send(address("/ws/cashfree.ashx?action=paymentfailcallback"), "POST", *body, [](const json*) {});
}

namespace {

void activity(const std::string& action, ReplyCallback cb) {
    const auto signature = signNow();
    Handler handler = wholeReply(std::move(cb));
    if (!signature) {
        failLater(std::move(handler));
        return;
    }
    Params params;
    params.add("action", action)
        .add("userid", userId())
        .add("time", signature->time)
        .add("signature", signature->value);
    get("/WS/activity.ashx", params, std::move(handler));
}

} // namespace

void getCheckinInfo(ReplyCallback cb) {
    activity("GetSignInInfo", std::move(cb));
}

void sendCheckin(ReplyCallback cb) {
    activity("SignIn", std::move(cb));
}

void getChongzhiChenl(PayListCallback cb) {
    get("/Phone/MobileInterface.ashx",
        Params()
            .add("route", "getpaylist")
            .add("userid", userId())
            .number("appver", base::appdf().appVersionCode),
        [cb = std::move(cb)](const json* reply) {
            if (!cb) {
                return;
            }
            // A reply without both tables is no catalogue: the channels known so far stay.
            const json* table = member(reply, "Table");
            const json* table1 = member(reply, "Table1");
            if (!table || !table->is_array() || !table1 || !table1->is_array()) {
                cb(false, nullValue(), nullValue(), nullValue());
                return;
            }
            json channels = *table;
            json limits = json::object();
            for (const auto& row : *table1) {
                const auto channel = row.is_object() ? fields::text(row, "QudaoID") : std::nullopt;
                if (!channel) {
                    continue;
                }
                json limit = json::object();
                for (const char* key : {"Limit", "Gift"}) {
                    if (const auto it = row.find(key); it != row.end()) {
                        limit[key] = *it;
                    }
                }
                limits[*channel].push_back(std::move(limit));
            }
            const json* config = member(reply, "Config");
            cb(true, channels, limits, config ? *config : nullValue());
        });
}

// ---- Routes no screen calls ----------------------------------------------------------------------

void getAgentChongzhi(ReplyCallback cb) {
    get("/interface", Params().add("route", "getviprechargelist"), [cb = std::move(cb)](const json* reply) {
        if (!cb) {
            return;
        }
        const json* list = member(dataOf(reply), "list");
        if (!reply || fields::number(*reply, "code") != 0.0 || !validData(reply) || !list ||
            !list->is_array()) {
            cb(false, nullValue());
            return;
        }
        json entries = json::array();
        for (const auto& row : *list) {
            if (!row.is_object()) {
                continue;
            }
            json entry = json::object();
            if (const auto qq = fields::number(row, "QQ")) {
                entry["qq"] = *qq;
            }
            if (const auto name = fields::text(row, "ShowName")) {
                entry["name"] = *name;
            }
            if (const auto wechat = fields::text(row, "WeChat")) {
                entry["wechat"] = *wechat;
            }
            entries.push_back(std::move(entry));
        }
        cb(true, entries);
    });
}

void publishFeedback(const std::string& content, MessageCallback cb) {
    signedInterface("PublishFeedback", Params().typed("content", content),
                    [cb = std::move(cb)](const json* reply) {
                        if (!cb) {
                            return;
                        }
                        if (validData(reply)) {
                            cb(true, std::nullopt);
                        } else {
                            cb(false, "提交失败,请检查");
                        }
                    });
}

void CreatPayOrderID(const std::string& parameters, ReplyCallback cb) {
    send(address("/interface"), "GET", parameters, [cb = std::move(cb)](const json* reply) {
        if (!cb) {
            return;
        }
        const json* order = member(dataOf(reply), "OrderID");
        if (validData(reply) && order) {
            cb(true, *order);
        } else {
            cb(false, nullValue());
        }
    });
}

void applyCash(const std::string& parameters, ReplyCallback cb) {
    send(address("/interface"), "GET", parameters, [cb = std::move(cb)](const json* reply) {
        if (cb) {
            cb(validData(reply), nullValue());
        }
    });
}

namespace {

std::optional<std::string> cashStatus(const json& row) {
    const auto status = fields::number(row, "Status");
    if (!status) {
        return std::nullopt;
    }
    if (*status == 2) {
        return "已提现";
    }
    if (*status == 3) {
        return "拒绝提现";
    }
    if (*status == 4) {
        return "等待付款";
    }
    return "正在处理";
}

} // namespace

void queryUserCashList(ReplyCallback cb) {
    signedInterface("GetCashList", {}, [cb = std::move(cb)](const json* reply) {
        if (!cb) {
            return;
        }
        if (!reply) {
            cb(false, nullValue());
            return;
        }
        const json* list = member(dataOf(reply), "list");
        if (fields::number(*reply, "code") != 0.0 || !validData(reply) || !list || !list->is_array()) {
            cb(true, nullValue());
            return;
        }
        json entries = json::array();
        for (const auto& row : *list) {
            if (!row.is_object()) {
                continue;
            }
            json entry = json::object();
            if (const auto date = fields::text(row, "ApplyDate")) {
                entry["ApplyDate"] = GlobalUserItemTable::getDateNumber(*date);
            }
            for (const char* key : {"OrderID", "SellMoney", "RejectReason"}) {
                if (const auto it = row.find(key); it != row.end()) {
                    entry[key] = *it;
                }
            }
            if (const auto status = cashStatus(row)) {
                entry["Status"] = *status;
            }
            if (const auto it = row.find("bType"); it != row.end()) {
                entry["AccountType"] = *it;
            }
            entries.push_back(std::move(entry));
        }
        cb(true, entries);
    });
}

void getBankInfor(ReplyCallback cb) {
    get("/interface", Params().add("route", "Init").add("TypeID", "1"), wholeReply(std::move(cb)));
}

// The bank-transfer orders carry the payer's name: signed like the other routes of the user.
void QuDingZF(double amount, const std::string& realName, ReplyCallback cb) {
    signedInterface("BankOrder", Params().number("amount", amount).typed("RealName", realName),
                    wholeReply(std::move(cb)));
}

void chongzhiRecord(ReplyCallback cb) {
    signedInterface("BankOrderRecord", {}, wholeReply(std::move(cb)));
}

// ---- The outside short-link service ------------------------------------------------------------------

namespace {

constexpr const char* kPopularizeFailed = "推广链接获取异常";

std::string gameId() {
    return base::numberToText(static_cast<long long>(GlobalUserItem().dwGameID));
}

// A GET on the short-link service of the settings; no service configured is a failure, later.
void shortLink(const Params& params, Handler handler) {
    const std::string& service = base::clientSettings().shortLinkUrl;
    if (service.empty()) {
        base::print{"short-link service: none configured"};
        failLater(std::move(handler));
        return;
    }
    send(service, "GET", params.text(), std::move(handler));
}

} // namespace

void getSpreadUrl(MessageCallback cb) {
    const auto& settings = base::clientSettings();
    shortLink(Params()
                  .typed("account", settings.shortLinkAccount)
                  .typed("url", settings.spreadTargetUrl)
                  .add("g", gameId()),
              [cb = std::move(cb)](const json* reply) {
                  if (!cb) {
                      return;
                  }
                  if (!reply) {
                      cb(false, std::nullopt);
                      return;
                  }
                  cb(true, fields::text(*reply, "msg").value_or(""));
              });
}

bool reqPopularize(MessageCallback cb) {
    if (!cb) {
        return false;
    }
    const auto& settings = base::clientSettings();
    shortLink(Params()
                  .typed("name", GlobalUserItem().szNickName)
                  .typed("pass", settings.shortLinkPass)
                  .typed("url", settings.spreadLandingUrl + "?g=" + gameId()),
              [cb = std::move(cb)](const json* reply) {
                  if (!reply) {
                      cb(false, std::nullopt);
                      return;
                  }
                  const auto code = reply->find("code");
                  const auto message = fields::text(*reply, "msg");
                  if (code != reply->end() && code->is_string() && code->get<std::string>() == "200") {
                      cb(true, message);
                      return;
                  }
                  if (const auto& scene = engine::Director::getInstance().getRunningScene()) {
                      base::showToast(scene.get(), message, 3);
                  }
                  cb(false, std::string(kPopularizeFailed));
              });
    return true;
}

} // namespace client::Utils

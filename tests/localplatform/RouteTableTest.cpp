// Every HTTP route the client calls, as the client calls it: the signature check of the signed ones and
// the fault switches of all of them.
#include "RouteFixture.h"
#include "localplatform/routes/Support.h"

#include <functional>

namespace {

using localplatform::Account;
using localplatform::RouteFault;
using lptest::json;
using lptest::Params;
using lptest::valid;

// The success test the client applies to a route's reply.
enum class Check { Valid, Code, Ref };

// Applies one route's success test to a parsed reply. A failed request arrives as null and a text
// that is not JSON as a discarded value; neither is an object, so both count as failures before a
// member is looked up. With Check::Code the number 0 passes, while the text "0" or a missing code
// does not.
bool passes(Check test, const json& reply) {
    if (!reply.is_object()) {
        return false;
    }
    switch (test) {
    case Check::Valid:
        return lptest::valid(reply);
    case Check::Code:
        return reply.contains("code") && reply["code"].is_number() && reply["code"] == 0;
    case Check::Ref:
        return reply.value("ref", "") == "SUCCESS";
    }
    return false;
}

// Holds the accounts and the table of signed requests the tests share. Each test gets a new
// platform, but inside one test the requests run on the same accounts, so what one request leaves
// behind is there for the next.
class RouteTableTest : public lptest::RouteTest {
protected:
    void SetUp() override {
        // The base call starts the platform, so it has to come before anything that makes accounts
        // or touches the store. Alice comes next because bob's account needs her game id as its
        // spreader.
        RouteTest::SetUp();
        alice = player("alice", 1000);
        // Winnings she may withdraw.
        platform.bank().addTradable(alice.userId, 100);
        // A referred player whose play of yesterday left alice commission to claim.
        localplatform::AccountSpec spec;
        spec.account = "bob";
        spec.spreaderGameId = alice.gameId;
        bob = platform.accounts().create(spec);
        platform.accounts().addTurnover(bob.userId, platform.calendar().dateId(now - 86400), 1000, 100);
        carol = player("carol");
        // An aggregate query gives one row even when nothing matches, so the result of step() is
        // not checked. The id found here is the mail that the CheckMobileEmail request names.
        auto mail = platform.store().prepare("SELECT MIN(mail_id) FROM mails WHERE user_id = ?1");
        mail.bind(1, alice.userId);
        mail.step();
        mailId = mail.integer(0);
        // The code is issued for the same number and purpose that the BindAccounts entry uses;
        // code() reads it back from the store when the table is built.
        platform.accounts().issueCode(kMobile, localplatform::CodePurpose::Binding);
    }

    // Reads the issued code straight from the store, since no message is delivered to the test.
    // Without a matching row the result is an empty text, which would then be sent as the
    // VerifyCode.
    std::string code(const std::string& mobile, localplatform::CodePurpose purpose) {
        auto row =
            platform.store().prepare("SELECT code FROM verify_codes WHERE mobile = ?1 AND purpose = ?2");
        row.bind(1, mobile).bind(2, static_cast<int>(purpose));
        return row.step() ? row.text(0) : std::string();
    }

    // What the signed routes may change, summed up: a refused request must leave it as it was.
    double fingerprint() {
        // Adds the results of all the queries into one number, which is compared only with another
        // fingerprint of the same test. COALESCE turns the NULL that SUM gives for an empty table
        // into 0. Mails count by row and by status, so deleting one shifts the sum, and so does a
        // status going from 0 to 1.
        double sum = 0;
        for (const char* sql :
             {"SELECT COALESCE(SUM(score), 0) FROM wallets",
              "SELECT COUNT(*) + COALESCE(SUM(status), 0) FROM mails", "SELECT COUNT(*) FROM bindings",
              "SELECT COUNT(*) FROM checkins", "SELECT COUNT(*) FROM pay_orders",
              "SELECT COUNT(*) FROM payer_details", "SELECT COUNT(*) FROM referral_claims",
              "SELECT COUNT(*) FROM feedback", "SELECT COUNT(*) FROM cash_orders",
              "SELECT COALESCE(SUM(spreader_id), 0) FROM accounts",
              "SELECT COALESCE(SUM(used), 0) FROM verify_codes"}) {
            auto row = platform.store().prepare(sql);
            row.step();
            sum += row.real(0);
        }
        return sum;
    }

    // One entry of the signed table: the name labels failures, the test decides what counts as
    // success, and send makes the request. User and signer are separate so that a request can
    // carry one account's id and a signature made from another logon.
    struct Signed {
        const char* name;
        Check test;
        // Sends the request for the account, with the signature computed for `signer`'s logon.
        std::function<json(const Account& user, const Account& signer, bool withSignature)> send;
    };

    // A signed GET: the name parameter, the user id, the extra parameters, time and signature.
    Signed getCase(const char* name, Check test, std::string path, std::string nameKey, Params extra,
                   std::string userKey = "userid", std::string sigKey = "signature") {
        // The lambda runs after getCase has returned, so it holds copies of the arguments. The
        // name is copied as a pointer only and must therefore be a string literal or otherwise
        // outlive the entry. The time is read when the request is sent, so the signature matches
        // the clock of that moment.
        return {name, test, [=, this](const Account& user, const Account& signer, bool withSignature) {
                    const std::string time = std::to_string(now.load());
                    Params p{{nameKey, name}, {userKey, std::to_string(user.userId)}};
                    p.insert(p.end(), extra.begin(), extra.end());
                    p.emplace_back("time", time);
                    // Leaving the parameter out altogether, rather than sending it empty, is what
                    // the "no signature" case asks for. The time is still sent, so the signature
                    // is the one thing missing.
                    if (withSignature) {
                        p.emplace_back(sigKey, signatureOf(signer, time));
                    }
                    return get(path, p);
                }};
    }

    // The order of the entries matters, because a good request takes effect before the next entry
    // runs: the mail is read before mails are deleted, and income is applied for, cash requested
    // and a bank order placed before their records are listed. The mail id, the verify code and
    // carol's game id are fixed when the table is built, so SetUp must have run. The spelling of
    // the user id and signature keys differs by route and is part of what is tested.
    std::vector<Signed> signedRoutes() {
        const Params none;
        return {
            getCase("GetScoreInfo", Check::Valid, "/interface", "route", none),
            getCase("GetMobileRollNotice", Check::Valid, "/interface", "route", none),
            getCase("CheckMobileEmail", Check::Valid, "/interface", "route",
                    {{"emailID", std::to_string(mailId)}}),
            getCase("DeleteMobileEmail", Check::Valid, "/interface", "route", none),
            getCase("BindAccounts", Check::Valid, "/interface", "route",
                    {{"Mobile", kMobile},
                     {"VerifyCode", code(kMobile, localplatform::CodePurpose::Binding)},
                     {"PassWord", localplatform::Accounts::passwordDigest("newpass1")},
                     {"MachineID", "machine-alice"},
                     {"DevType", "1"}},
                    "userid", "signa"),
            getCase("bindfacebook", Check::Valid, "/interface", "route", {{"userUin", "fb-1001"}}, "userid",
                    "signa"),
            getCase("getcustomid", Check::Valid, "/interface", "route", none, "userid", "signa"),
            getCase("bindzfb", Check::Valid, "/interface", "route",
                    {{"ZFB", "alice@pay"}, {"RealName", "Alice A"}}),
            getCase("bindbank", Check::Valid, "/interface", "route",
                    {{"RealName", "Alice A"}, {"BankAccount", "001122"}, {"BankName", "SBI"}}),
            getCase("getpayinfo", Check::Code, "/ws/pay.ashx", "action",
                    {{"amount", "100"}, {"payType", "UPI"}}, "userId"),
            {"postrechargeinfo", Check::Code,
             [this](const Account& user, const Account& signer, bool withSignature) {
                 const std::string time = std::to_string(now.load());
                 // This entry is written out because the action stands in the target while the
                 // other parameters go in the body of a POST. The "&" in the user name tests the
                 // encoding: "Alice & Co" is sent as "Alice+%26+Co", so it does not split the body
                 // into another parameter.
                 Params p{{"userId", std::to_string(user.userId)},
                          {"UserName", "Alice & Co"},
                          {"PhoneNumber", "9876500000"},
                          {"Email", "alice@example.com"},
                          {"time", time}};
                 if (withSignature) {
                     p.emplace_back("signature", signatureOf(signer, time));
                 }
                 return post("/ws/pay.ashx?action=postrechargeinfo", p);
             }},
            getCase("GetSignInInfo", Check::Code, "/WS/activity.ashx", "action", none),
            getCase("SignIn", Check::Code, "/WS/activity.ashx", "action", none),
            getCase("GetAgentChildList", Check::Code, "/interface", "route", {{"page", "1"}}),
            getCase("GetAgentRevenueList", Check::Code, "/interface", "route", {{"page", "1"}}),
            getCase("GetAgentTwoRevenueList", Check::Code, "/interface", "route", {{"page", "1"}}),
            getCase("GetAgentFinanceNew", Check::Valid, "/interface", "route", none),
            getCase("GetMyInfo", Check::Valid, "/interface", "route", none),
            getCase("ApplyInCome", Check::Valid, "/interface", "route", none),
            getCase("GetLevelReturnConfig", Check::Valid, "/interface", "route", none),
            getCase("RecordApplyIncome", Check::Code, "/interface", "route", none),
            getCase("DirectSearch", Check::Code, "/interface", "route", {{"GameID", ""}}),
            getCase("StreamSearch", Check::Code, "/interface", "route", {{"GameID", ""}}, "UserID"),
            getCase("StreamSource", Check::Code, "/interface", "route",
                    {{"DateID", std::to_string(platform.calendar().dateId(now - 86400))}}, "UserID"),
            getCase("BindAgents", Check::Valid, "/interface", "route",
                    {{"spreaderid", std::to_string(carol.gameId)}}, "userid", "signa"),
            getCase("PublishFeedback", Check::Valid, "/interface", "route", {{"content", "Nice game"}}),
            getCase("CreatPayOrderID", Check::Valid, "/interface", "route", {{"amount", "200"}}),
            getCase("applyCash", Check::Valid, "/interface", "route", {{"amount", "10"}, {"bType", "2"}}),
            getCase("GetCashList", Check::Valid, "/interface", "route", none),
            getCase("BankOrder", Check::Valid, "/interface", "route", {{"amount", "100"}, {"RealName", "Alice A"}}),
            getCase("BankOrderRecord", Check::Valid, "/interface", "route", none),
        };
    }

    static constexpr const char* kMobile = "9876543210";
    Account alice, bob, carol;
    int64_t mailId = 0;
};

// For each route the four bad requests go first and the good one last. The good one may change the
// store, and the refusals should be due to the signature or the account, not to something already
// done.
TEST_F(RouteTableTest, SignedRoutesRefuseEveryBadSignatureWithoutEffectAndAnswerAGoodOne) {
    for (const auto& route : signedRoutes()) {
        SCOPED_TRACE(route.name);
        Account stale = alice;
        // Same length and alphabet as a digest in hex, but not the password issued to alice, so
        // the signature is well formed and still wrong.
        stale.dynamicPassword = "0123456789abcdef0123456789abcdef";
        Account stranger = alice;
        // The signature is computed for this same id, so it agrees with the request; what is left
        // to refuse is that no such account exists.
        stranger.userId = 999999;
        Account otherKey = alice;
        otherKey.dynamicPassword = carol.dynamicPassword;
        // The accounts are held by reference, so they must outlive the array, as the locals above
        // and the fixture's alice do.
        struct Bad {
            const char* what;
            const Account& user;
            const Account& signer;
            bool withSignature;
        };
        const Bad bad[] = {
            {"no signature", alice, alice, false},
            {"the dynamic password of an earlier logon", alice, stale, true},
            {"another player's logon", alice, otherKey, true},
            {"a user id of no account", stranger, stranger, true},
        };
        for (const auto& b : bad) {
            // Taken anew for each request, since the good requests of earlier routes have already
            // moved the sum.
            const double before = fingerprint();
            const json reply = route.send(b.user, b.signer, b.withSignature);
            // Checked separately because passes() is also false for a broken link or a text that
            // is not JSON, and neither of those is a proper refusal.
            EXPECT_TRUE(reply.is_object()) << b.what << ": a refusal is still a JSON reply";
            EXPECT_FALSE(passes(route.test, reply)) << b.what << ": " << reply.dump();
            EXPECT_EQ(fingerprint(), before) << b.what << ": a refused request changes nothing";
        }
        const json reply = route.send(alice, alice, true);
        EXPECT_TRUE(passes(route.test, reply)) << reply.dump();
    }

    // A logon replaces the dynamic password: signatures of the old one are refused from then on.
    const std::string old = alice.dynamicPassword;
    // The account object is only the test's copy, so the new password has to be stored in it for
    // the next request to be signed correctly. The old one was saved just before.
    alice.dynamicPassword = platform.accounts().issueDynamicPassword(alice.userId);
    EXPECT_NE(alice.dynamicPassword, old);
    EXPECT_TRUE(valid(interfaceGet("GetScoreInfo", alice)));
    Account before = alice;
    before.dynamicPassword = old;
    EXPECT_FALSE(valid(interfaceGet("GetScoreInfo", before)));
}

TEST_F(RouteTableTest, SignaturesAreCheckedOverTheTimeTextAsSent) {
    // The signature covers the time exactly as sent, a fractional one too, and either letter case.
    for (const std::string& time : {std::to_string(now.load()), std::to_string(now.load() - 60) + ".5"}) {
        // The signature is made from the unchanged text and then put in upper case, so acceptance
        // shows that the letter case of the digits does not matter.
        std::string signature = signatureOf(alice, time);
        for (auto& c : signature) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_TRUE(valid(get("/interface", {{"route", "GetScoreInfo"},
                                             {"userid", std::to_string(alice.userId)},
                                             {"time", time},
                                             {"signature", signature}})))
            << time;
        // For the fractional text the added "0" makes "1768046340.50", the same moment written
        // differently. Its refusal shows that the text itself is signed and not the number it
        // stands for.
        EXPECT_FALSE(valid(get("/interface", {{"route", "GetScoreInfo"},
                                              {"userid", std::to_string(alice.userId)},
                                              {"time", time + "0"},
                                              {"signature", signature}})))
            << "another time text";
    }
    // A route that reads `signa` does not take the signature under `signature`.
    const std::string time = std::to_string(now.load());
    // The signature is correct for this account and time; only the parameter's name is wrong for
    // this route.
    EXPECT_FALSE(valid(get("/interface", {{"route", "getcustomid"},
                                          {"userid", std::to_string(alice.userId)},
                                          {"time", time},
                                          {"signature", signatureOf(alice, time)}})));
}

// A signature holds near its time only: a request seen once cannot be sent again later in the logon.
TEST_F(RouteTableTest, SignaturesOfATimeFarFromThePlatformsClockAreRefused) {
    struct Case {
        int64_t offset;
        bool accepted;
    };
    // Both edges of the window belong to it: an offset of exactly kSignatureWindow passes in
    // either direction, and one second more is refused. The fixture's clock moves only when a test
    // advances it, so a slow request cannot push an edge case over the limit.
    for (const auto& c : {Case{0, true}, Case{-localplatform::routes::kSignatureWindow, true},
                          Case{localplatform::routes::kSignatureWindow, true},
                          Case{-localplatform::routes::kSignatureWindow - 1, false},
                          Case{localplatform::routes::kSignatureWindow + 1, false}, Case{-86400 * 30, false}}) {
        const std::string time = std::to_string(now.load() + c.offset);
        // Each signature is correct for the time it is sent with, so the distance from the clock
        // alone decides the outcome.
        EXPECT_EQ(valid(get("/interface", {{"route", "GetScoreInfo"},
                                           {"userid", std::to_string(alice.userId)},
                                           {"time", time},
                                           {"signature", signatureOf(alice, time)}})),
                  c.accepted)
            << c.offset;
    }
}

TEST_F(RouteTableTest, FaultSwitchesGiveEachRouteItsFailureFormsForOneRequestEach) {
    // Unlike Signed, send gives back the raw HTTP result, because a broken link, a text that is
    // not JSON and a status of 500 have to be told apart here, and parsed() would drop the status.
    struct Route {
        const char* key;
        Check test;
        std::function<httplib::Result()> send;
    };
    // Path and parameters are fixed when the entry is built, which suits the requests that carry
    // no signature. The closure copies them, as it outlives this call.
    auto getter = [this](std::string path, Params params) {
        return [this, path, params] {
            auto c = client();
            return c.Get(path + "?" + lptest::encode(params) + "&package=brelonix");
        };
    };
    auto signedGetter = [this, getter](std::string path, std::string nameKey, std::string name, Params extra,
                                       std::string userKey = "userid", std::string sigKey = "signature") {
        // The parameters are built inside the closure, so every send signs with the clock and
        // alice's password of that moment. The request that getter returns is called at once.
        return [=, this] {
            return getter(path, signedParams(nameKey, name, alice, extra, userKey, sigKey))();
        };
    };
    // Takes a function instead of finished parameters, so that a signed body gets its time and
    // signature anew for each send.
    auto poster = [this](std::string target, std::function<Params()> params) {
        return [this, target, params] {
            auto c = client();
            return c.Post(target, "&" + lptest::encode(params()) + "&package=brelonix",
                          "application/x-www-form-urlencoded");
        };
    };
    // The key is what the fault switch is set by. It is the route or action name where the request
    // has one; the code request has none and goes by its path in lower case, although it is sent
    // to "/interface/Code".
    const std::vector<Route> routes = {
        {"GetScoreInfo", Check::Valid, signedGetter("/interface", "route", "GetScoreInfo", {})},
        {"GetMobileRollNotice", Check::Valid, signedGetter("/interface", "route", "GetMobileRollNotice", {})},
        {"getcustomid", Check::Valid,
         signedGetter("/interface", "route", "getcustomid", {}, "userid", "signa")},
        {"GetMyInfo", Check::Valid, signedGetter("/interface", "route", "GetMyInfo", {})},
        {"ApplyInCome", Check::Valid, signedGetter("/interface", "route", "ApplyInCome", {})},
        {"GetAgentChildList", Check::Code,
         signedGetter("/interface", "route", "GetAgentChildList", {{"page", "1"}})},
        {"StreamSearch", Check::Code,
         signedGetter("/interface", "route", "StreamSearch", {{"GameID", ""}}, "UserID")},
        {"activityconfig", Check::Valid,
         getter("/interface", {{"route", "activityconfig"}, {"userid", std::to_string(alice.userId)}})},
        {"getsharetext", Check::Valid, getter("/interface", {{"route", "getsharetext"}})},
        {"getroominfo", Check::Code,
         getter("/interface", {{"route", "getroominfo"}, {"userid", "1"}, {"timeStamp", "1768046400"}})},
        {"getviprechargelist", Check::Valid, getter("/interface", {{"route", "getviprechargelist"}})},
        {"getpaylist", Check::Code,
         getter("/Phone/MobileInterface.ashx",
                {{"route", "getpaylist"}, {"userid", std::to_string(alice.userId)}, {"appver", "0"}})},
        {"getpayinfo", Check::Code,
         signedGetter("/ws/pay.ashx", "action", "getpayinfo",
                      {{"amount", "100"}, {"payType", "UPI"}, {"appver", "0"}}, "userId")},
        {"GetSignInInfo", Check::Code, signedGetter("/WS/activity.ashx", "action", "GetSignInInfo", {})},
        {"SignIn", Check::Code, signedGetter("/WS/activity.ashx", "action", "SignIn", {})},
        {"BankOrder", Check::Valid,
         signedGetter("/interface", "route", "BankOrder", {{"amount", "500"}, {"RealName", "A"}})},
        {"/interface/code", Check::Ref,
         poster("/interface/Code",
                [] {
                    return Params{{"Mobile", "9000000001"}, {"Type", "2"}};
                })},
        {"postrechargeinfo", Check::Code,
         poster("/ws/pay.ashx?action=postrechargeinfo",
                [this] {
                    const std::string time = std::to_string(now.load());
                    return Params{{"userId", std::to_string(alice.userId)},
                                  {"UserName", "Alice"},
                                  {"PhoneNumber", "9876500000"},
                                  {"Email", "alice@example.com"},
                                  {"time", time},
                                  {"signature", signatureOf(alice, time)}};
                })},
        {"paymentfailcallback", Check::Code,
         poster("/ws/cashfree.ashx?action=paymentfailcallback",
                [] {
                    return Params{{"orderId", "X1"}, {"reason", "cancelled"}};
                })},
    };

    for (const auto& route : routes) {
        SCOPED_TRACE(route.key);
        auto& faults = platform.httpFaults();
        // Each switch is set for one request and used up by the send that follows it. If a send
        // were left out, the fault would still be pending at a later step and break that check
        // instead.
        faults.setRoute(route.key, RouteFault::NoReply, 1);
        // A result without a response converts to false, which is how a dropped connection appears
        // to the caller.
        EXPECT_FALSE(route.send()) << "the link breaks";
        faults.setRoute(route.key, RouteFault::NotJson, 1);
        auto res = route.send();
        ASSERT_TRUE(res);
        // Parsing without exceptions gives a discarded value for bad text, so the check can ask
        // for it instead of catching an error.
        EXPECT_TRUE(json::parse(res->body, nullptr, false).is_discarded());
        faults.setRoute(route.key, RouteFault::ServerError, 1);
        res = route.send();
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 500);
        faults.setRoute(route.key, RouteFault::FailureReply, 1);
        // The fingerprint is read after the switch is set and right before the send, so it covers
        // this one request.
        const double before = fingerprint();
        EXPECT_FALSE(passes(route.test, lptest::parsed(route.send()))) << "the route's own refusal";
        EXPECT_EQ(fingerprint(), before) << "a switched failure does not reach the route";

        // With all the switches used up, the same request must succeed. This also shows that the
        // failures above came from the faults and not from a request that is wrong in itself.
        EXPECT_TRUE(passes(route.test, lptest::parsed(route.send()))) << "each switch was for one request";

        // The fault has to spoil the member that the route's test reads: `valid` for Check::Valid,
        // `code` for Check::Code. Routes tested on `ref` have no such form, so the guard below
        // skips them and the value chosen here goes unused.
        const RouteFault transform =
            route.test == Check::Valid ? RouteFault::InvalidReply : RouteFault::CodeNotZero;
        if (route.test != Check::Ref) {
            faults.setRoute(route.key, transform, 1);
            const json reply = lptest::parsed(route.send());
            EXPECT_FALSE(passes(route.test, reply)) << reply.dump();
        }
    }
}

TEST_F(RouteTableTest, AReplyEditChangesTheRealReplyAsATestNeedsIt) {
    // The edit runs on the reply the route really made, and the count of 1 limits it to one
    // request. It puts the text "true" in place of the boolean, a value that valid() does not
    // accept.
    platform.httpFaults().setRouteEdit(
        "GetMobileRollNotice", [](json& reply) { reply["data"]["valid"] = "true"; }, 1);
    const json edited = interfaceGet("GetMobileRollNotice", alice);
    EXPECT_EQ(edited["data"]["valid"], "true");
    EXPECT_FALSE(edited["data"]["notice"].empty()) << "the rest is the real reply";
    // The second request finds the edit used up, so the boolean is back.
    EXPECT_EQ(interfaceGet("GetMobileRollNotice", alice)["data"]["valid"], true);

    // Set without a count, the edit stays on. The loop sends two requests because a single one
    // could not tell this from an edit made for one request.
    platform.httpFaults().setRouteEdit("getpayinfo", [](json& reply) { reply["code"] = "0"; });
    for (int i = 0; i < 2; ++i) {
        const json reply =
            get("/ws/pay.ashx", signedParams("action", "getpayinfo", alice,
                                             {{"amount", "100"}, {"payType", "UPI"}}, "userId"));
        EXPECT_EQ(reply["code"], "0") << "until cleared";
    }
    // After clear() the code is the number 0 again, no longer the text "0".
    platform.httpFaults().clear();
    EXPECT_EQ(get("/ws/pay.ashx", signedParams("action", "getpayinfo", alice,
                                               {{"amount", "100"}, {"payType", "UPI"}}, "userId"))["code"],
              0);
}

} // namespace

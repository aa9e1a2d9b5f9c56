/*
 * Checks the money routes: the pay catalogue, orders by web, host, direct and bank channels, payer
 * details, failure reports, withdrawals and feedback. Requests go in as a signed player, and the
 * results are read back through the platform's own objects or by SQL, so a reply that merely looks
 * right isn't enough. An order starts as "created" and credits the score when complete() is called
 * on it. Refused requests must leave the balances as they were.
 */
#include "RouteFixture.h"

namespace {

using lptest::json;
using lptest::Params;
using lptest::valid;

class PayTest : public lptest::RouteTest {
protected:
    json payInfo(const localplatform::Account& a, const std::string& amount, const std::string& channel) {
        return get("/ws/pay.ashx", signedParams("action", "getpayinfo", a,
                                                {{"amount", amount}, {"payType", channel}}, "userId"));
    }
    json payer(const localplatform::Account& a, const std::string& name, const std::string& phone,
               const std::string& email) {
        // One string serves both as the parameter and as input of the signature, so the two can't
        // differ if the clock moves.
        const std::string time = std::to_string(now.load());
        return post("/ws/pay.ashx?action=postrechargeinfo", {{"userId", std::to_string(a.userId)},
                                                             {"UserName", name},
                                                             {"PhoneNumber", phone},
                                                             {"Email", email},
                                                             {"time", time},
                                                             {"signature", signatureOf(a, time)}});
    }
};

TEST_F(PayTest, TheCatalogueListsChannelsLimitsAndAmounts) {
    // Asked without a signature, unlike the player's own requests in this file.
    const json reply =
        get("/Phone/MobileInterface.ashx", {{"route", "getpaylist"}, {"userid", "1"}, {"appver", "0"}});
    const json& dataset = platform.seed().dataset();
    ASSERT_TRUE(reply["Table"].is_array());
    ASSERT_EQ(reply["Table"].size(), dataset["payChannels"].size());
    for (size_t i = 0; i < reply["Table"].size(); ++i) {
        EXPECT_EQ(reply["Table"][i]["QudaoName"], dataset["payChannels"][i]["QudaoName"]) << "in seed order";
        EXPECT_EQ(reply["Table"][i]["ImgId"], dataset["payChannels"][i]["ImgId"]);
        EXPECT_TRUE(reply["Table"][i]["QudaoID"].is_number());
    }
    ASSERT_EQ(reply["Table1"].size(), dataset["payLimits"].size());
    for (const auto& limit : reply["Table1"]) {
        for (const char* key : {"QudaoID", "Limit", "Gift"}) {
            EXPECT_TRUE(limit[key].is_number()) << key;
        }
    }
    // The seed's object is passed on whole, so a key added there shows up in the reply.
    EXPECT_EQ(reply["Config"], dataset["payConfig"]);
}

TEST_F(PayTest, PayOrdersAreRecordedAndCreditAmountAndBonusOnceWhenPaid) {
    const auto alice = player("alice");

    // A web channel: the payment page's address with the order, opened in the browser.
    json reply = payInfo(alice, "100", "UPI");
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    EXPECT_EQ(reply["extras"]["isWeb"], true);
    EXPECT_EQ(reply["extras"]["openType"], 1);
    const std::string address = reply["data"];
    EXPECT_TRUE(address.starts_with(platform.httpBase() + "/pay/")) << address;
    // Takes everything after "order=", which is 6 characters long. The id must therefore stay the
    // last parameter of the address.
    const std::string orderId = address.substr(address.find("order=") + 6);
    auto order = platform.orders().find(orderId);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->userId, alice.userId);
    EXPECT_EQ(order->amount, 100);
    EXPECT_EQ(order->channel, "UPI");
    EXPECT_EQ(order->status, "created");
    EXPECT_EQ(order->bonus, platform.seed().dataset()["firstRecharge"]["reward"].get<double>())
        << "the first-recharge amount earns the offer's reward";

    // A host channel: pay data for the phone's payment kit.
    reply = payInfo(alice, "200", "Wallet");
    ASSERT_EQ(reply["code"], 0);
    EXPECT_EQ(reply["extras"]["isWeb"], false);
    // The data field is a string that itself holds JSON, hence the second parse.
    const json data = json::parse(reply["data"].get<std::string>());
    const auto second = platform.orders().find(data["orderId"]);
    ASSERT_TRUE(second);
    // 200 isn't the first-recharge amount, so the catalogue's rate applies: 200 * 0.02 = 4.
    EXPECT_EQ(second->bonus, 4) << "the catalogue's 2 % for 200";

    EXPECT_EQ(score(alice), 0) << "nothing is credited before the payment";
    // Returns what was credited: the amount of 100 and the reward of 50. The second order stays
    // unpaid and adds nothing.
    EXPECT_EQ(platform.orders().complete(orderId), 150);
    EXPECT_EQ(score(alice), 150);
    EXPECT_FALSE(platform.orders().complete(orderId)) << "a paid order is paid once";
    EXPECT_EQ(score(alice), 150);
    EXPECT_EQ(platform.orders().find(orderId)->status, "paid");

    // After a paid order the first-recharge reward is gone.
    reply = payInfo(alice, "100", "UPI");
    const std::string next = reply["data"].get<std::string>();
    // 0 also shows that the catalogue has no bonus of its own for 100.
    EXPECT_EQ(platform.orders().find(next.substr(next.find("order=") + 6))->bonus, 0);

    struct Refused {
        const char* what;
        std::string amount;
        std::string channel;
    };
    // 1e400 is beyond the range of a double, so it has to be refused although it is written like a
    // number.
    for (const auto& r : {Refused{"unknown channel", "100", "Cheque"}, Refused{"no amount", "", "UPI"},
                          Refused{"negative amount", "-5", "UPI"}, Refused{"not a number", "1e400", "UPI"}}) {
        reply = payInfo(alice, r.amount, r.channel);
        // The type is checked as well, because a missing code would be null and null also differs
        // from 0.
        EXPECT_TRUE(reply["code"].is_number() && reply["code"] != 0) << r.what;
        EXPECT_TRUE(reply["msg"].is_string()) << r.what;
    }
}

TEST_F(PayTest, AChannelThatNeedsThePayerAsksForTheDetailsFirst) {
    const auto alice = player("alice");
    // No payer details are stored for alice yet, and 400 stands for that here. The same request
    // succeeds at the end of the test.
    json reply = payInfo(alice, "500", "Paytm");
    EXPECT_EQ(reply["code"], 400);
    EXPECT_TRUE(reply["msg"].is_string());

    struct Form {
        const char* what;
        std::string name, phone, email;
    };
    // Each form has one wrong field. The phone differs from the accepted one in its first digit
    // alone, and the e-mail address has a one-letter ending.
    for (const auto& f :
         {Form{"no name", "", "9876500000", "a@b.in"}, Form{"bad phone", "A", "5876500000", "a@b.in"},
          Form{"bad e-mail", "A", "9876500000", "a@b.c"}}) {
        reply = payer(alice, f.name, f.phone, f.email);
        EXPECT_NE(reply["code"], 0) << f.what;
        EXPECT_TRUE(reply["msg"].is_string()) << f.what;
    }
    // Spaces around the phone number are removed before it is stored, and an e-mail address with
    // text before it is accepted.
    reply = payer(alice, "Asha & Ravi Traders", " 9876500000 ", "mail: asha@example.com");
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    EXPECT_TRUE(reply["msg"].is_string());
    {
        // A statement holds the store until it goes.
        auto row =
            platform.store().prepare("SELECT name, phone, email FROM payer_details WHERE user_id = ?1");
        row.bind(1, alice.userId);
        ASSERT_TRUE(row.step());
        EXPECT_EQ(row.text(0), "Asha & Ravi Traders") << "a name with \"&\" arrives as one value";
        EXPECT_EQ(row.text(1), "9876500000");
    }

    reply = payInfo(alice, "500", "Paytm");
    EXPECT_EQ(reply["code"], 0);
    EXPECT_EQ(reply["extras"]["openType"], 2);
}

TEST_F(PayTest, PaymentFailureReportsAreKeptAndSettleNothing) {
    const auto alice = player("alice");
    const auto order = platform.orders().create(alice.userId, "shop", 100, 0, "Wallet");
    auto c = client();
    // The body has a leading "&" and doubled ones. The empty pairs between them must be skipped
    // without losing the fields that follow.
    auto res = c.Post("/ws/cashfree.ashx?action=paymentfailcallback",
                      "&orderId=" + order.orderId + "&&reason=user%20cancelled&&code=3&package=brelonix",
                      "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(json::parse(res->body)["code"], 0);
    // Declared outside the block so that the statement is gone before orders() needs the store
    // again below.
    json report;
    {
        auto row = platform.store().prepare("SELECT report FROM pay_failures");
        ASSERT_TRUE(row.step());
        report = json::parse(row.text(0));
    }
    EXPECT_EQ(report["orderId"], order.orderId);
    EXPECT_EQ(report["reason"], "user cancelled");
    // Form values stay text, even when they look like numbers.
    EXPECT_EQ(report["code"], "3");
    EXPECT_FALSE(report.contains("package"));
    EXPECT_EQ(platform.orders().find(order.orderId)->status, "created")
        << "an unsigned report settles nothing";
}

TEST_F(PayTest, DirectAndBankOrdersAndTheAgentList) {
    const auto alice = player("alice");
    json reply = interfaceGet("CreatPayOrderID", alice, {{"amount", "1000"}});
    ASSERT_TRUE(valid(reply));
    const auto direct = platform.orders().find(reply["data"]["OrderID"]);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->kind, "direct");
    // 1000 * 0.08 = 80.
    EXPECT_EQ(direct->bonus, 80) << "8 % for 1000";

    auto bank = [&](const std::string& amount, const std::string& name) {
        return interfaceGet("BankOrder", alice, {{"amount", amount}, {"RealName", name}});
    };
    // Refused for the empty name, the next one for an amount that is no number. Neither may show
    // up in the record below.
    EXPECT_FALSE(valid(bank("300", "")));
    EXPECT_FALSE(valid(bank("zero", "Alice")));
    ASSERT_TRUE(valid(bank("300", "Alice A")));
    ASSERT_TRUE(valid(bank("700", "Alice A")));
    reply = interfaceGet("BankOrderRecord", alice);
    ASSERT_TRUE(valid(reply));
    // The two accepted bank orders; the direct order of 1000 isn't listed among them.
    ASSERT_EQ(reply["data"]["list"].size(), 2u);
    EXPECT_EQ(reply["data"]["list"][0]["RealName"], "Alice A");
    EXPECT_EQ(reply["data"]["list"][0]["Status"], "created");

    reply = get("/interface", {{"route", "getviprechargelist"}});
    ASSERT_TRUE(valid(reply));
    ASSERT_FALSE(reply["data"]["list"].empty());
    for (const auto& agent : reply["data"]["list"]) {
        for (const char* key : {"QQ", "ShowName", "WeChat"}) {
            EXPECT_TRUE(agent.contains(key)) << key;
        }
    }
}

TEST_F(PayTest, WithdrawalsTakeFromTheScoreAndAreListed) {
    const auto alice = player("alice", 100);
    // Sets the withdrawable part to 70, below the score of 100, so that the two limits can be told
    // apart.
    ASSERT_TRUE(platform.bank().addTradable(alice.userId, 70).ok());
    // The logon server's rule: a whole amount of at least 1, within the score and the withdrawable score.
    for (const char* amount : {"150", "80", "60.5", "0.0000001", "0", "-5", "1e300", "nan"}) {
        EXPECT_FALSE(valid(interfaceGet("applyCash", alice, {{"amount", amount}}))) << amount;
    }
    EXPECT_EQ(score(alice), 100);
    EXPECT_EQ(platform.accounts().wallet(alice.userId).tradable, 70);
    const json applied = interfaceGet("applyCash", alice, {{"amount", "60"}, {"bType", "2"}});
    ASSERT_TRUE(valid(applied));
    // A withdrawal lowers both figures at once: the score from 100 to 40 and the withdrawable part
    // from 70 to 10.
    EXPECT_EQ(score(alice), 40);
    EXPECT_EQ(platform.accounts().wallet(alice.userId).tradable, 10);
    const json list = interfaceGet("GetCashList", alice)["data"]["list"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["OrderID"], applied["data"]["OrderID"]);
    EXPECT_EQ(list[0]["SellMoney"], 60);
    EXPECT_EQ(list[0]["Status"], 1) << "being processed";
    EXPECT_EQ(list[0]["bType"], 2);
    // The date is in milliseconds, so the clock's seconds are multiplied by 1000. The clock hasn't
    // moved in this test, so it is still kStart.
    EXPECT_EQ(list[0]["ApplyDate"], "/Date(" + std::to_string(kStart * 1000) + ")/");
}

TEST_F(PayTest, FeedbackIsKept) {
    const auto alice = player("alice");
    // Blanks alone count as no content.
    EXPECT_FALSE(valid(interfaceGet("PublishFeedback", alice, {{"content", "   "}})));
    ASSERT_TRUE(valid(interfaceGet("PublishFeedback", alice, {{"content", "Cards & chips: great!"}})));
    auto row = platform.store().prepare("SELECT content FROM feedback WHERE user_id = ?1");
    row.bind(1, alice.userId);
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), "Cards & chips: great!");
}

} // namespace

/*
 * Sends account requests to a running platform and compares the replies with what the store then
 * holds. The mobile flows go through three stages: askCode requests a code, pendingCode reads it
 * from the database because the reply does not carry it, and bindMobile or the /interface/pwd
 * route redeems it. Time moves only through advance(), which lets the tests reach expiry and lock
 * windows at once. Other tests cover scores, the spread of drawn codes and the stored Facebook,
 * wallet and bank bindings.
 */
#include "RouteFixture.h"

#include <thread>

namespace {

using localplatform::Accounts;
using localplatform::CodePurpose;
using lptest::json;
using lptest::valid;

class AccountRoutesTest : public lptest::RouteTest {
protected:
    // Returns the unused code of that number and purpose, or an empty string if there is none. The
    // query looks only at the used flag, not at age, so a result does not prove that the code
    // would still be accepted.
    std::string pendingCode(const std::string& mobile, CodePurpose purpose) {
        auto row = platform.store().prepare(
            "SELECT code FROM verify_codes WHERE mobile = ?1 AND purpose = ?2 AND used = 0");
        row.bind(1, mobile).bind(2, static_cast<int>(purpose));
        return row.step() ? row.text(0) : std::string();
    }
    // The type is the numeric CodePurpose: 0 leads to a Binding code and 1 to a ForgottenPassword
    // code.
    json askCode(const std::string& mobile, int type) {
        return post("/interface/Code", {{"Mobile", mobile}, {"Type", std::to_string(type)}});
    }
    // This route receives the password already digested, whereas the reset route further down
    // takes it as plain text and the platform digests it.
    json bindMobile(const localplatform::Account& a, const std::string& mobile, const std::string& code,
                    const std::string& password) {
        return interfaceGet("BindAccounts", a,
                            {{"Mobile", mobile},
                             {"VerifyCode", code},
                             {"PassWord", Accounts::passwordDigest(password)},
                             {"MachineID", a.machineId},
                             {"DevType", "1"}},
                            "signa");
    }
};

TEST_F(AccountRoutesTest, ScoreAndCustomIdComeFromTheStore) {
    const auto alice = player("alice", 120.5);
    json reply = interfaceGet("GetScoreInfo", alice);
    ASSERT_TRUE(valid(reply));
    EXPECT_EQ(reply["data"]["Score"], 120.5);
    // The credit goes directly to the store, so the next request shows that the route reads the
    // current balance: 120.5 + 79.5 = 200.
    platform.accounts().addScore(alice.userId, 79.5);
    EXPECT_EQ(interfaceGet("GetScoreInfo", alice)["data"]["Score"], 200) << "whole amounts without a point";

    reply = interfaceGet("getcustomid", alice, {}, "signa");
    EXPECT_EQ(reply["code"], 0);
    EXPECT_EQ(reply["data"]["customid"], 0);
}

TEST_F(AccountRoutesTest, MobileBindingTakesTheSentCodeOnceAndMakesTheNumberTheLogonName) {
    const auto guest = player("guest-1");
    const std::string mobile = "9876543210";

    EXPECT_EQ(askCode("12345", 0)["ref"], "FAIL") << "not a mobile number";
    EXPECT_EQ(askCode(mobile, 7)["ref"], "FAIL") << "no such code type";
    const json sent = askCode(mobile, 0);
    ASSERT_EQ(sent["ref"], "SUCCESS") << sent.dump();
    const std::string code = pendingCode(mobile, CodePurpose::Binding);
    ASSERT_EQ(code.size(), 4u);
    EXPECT_EQ(sent.dump().find(code), std::string::npos) << "the code goes by SMS, not in the reply";

    // Picks a four-digit code that is sure to differ from the real one, so the refusal cannot fail
    // by chance.
    const std::string wrong = code == "0000" ? "1111" : "0000";
    json reply = bindMobile(guest, mobile, wrong, "newpass1");
    EXPECT_FALSE(valid(reply));
    EXPECT_TRUE(reply["msg"].is_string());
    EXPECT_EQ(platform.accounts().find(guest.userId)->mobile, "");

    // The gift is measured as a difference from this balance, so the test does not depend on what
    // a new player starts with.
    const double before = score(guest);
    // Sends a code such as 1234 as "12 34". It also shows that the one wrong try above did not
    // spend the code.
    reply = bindMobile(guest, mobile, code.substr(0, 2) + " " + code.substr(2), "newpass1");
    ASSERT_TRUE(valid(reply)) << reply.dump() << ": blanks in the code are ignored";
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
    const auto bound = platform.accounts().find(guest.userId);
    EXPECT_EQ(bound->mobile, mobile);
    EXPECT_EQ(bound->account, mobile) << "the player logs on with the number from now on";
    EXPECT_FALSE(bound->guest);
    EXPECT_TRUE(platform.accounts().passwordMatches(guest.userId, Accounts::passwordDigest("newpass1")));
    EXPECT_EQ(score(guest), before + platform.serverConfig()["bindMobileGrantGold"].get<double>());

    // The code is used up, the account is bound, and the number belongs to it.
    EXPECT_FALSE(valid(bindMobile(guest, mobile, code, "other1")));
    EXPECT_EQ(score(guest), before + platform.serverConfig()["bindMobileGrantGold"].get<double>())
        << "the gift comes once";
    const auto other = player("guest-2");
    EXPECT_EQ(askCode(mobile, 0)["ref"], "SUCCESS") << "the answer tells nothing of the number";
    EXPECT_EQ(pendingCode(mobile, CodePurpose::Binding), "") << "but the bound number gets no binding code";
    // Issues a code directly, past the check in the code route, so that the refusal below comes
    // from the binding step itself: even a valid code cannot give a number in use to a second
    // account.
    platform.accounts().issueCode(mobile, CodePurpose::Binding);
    EXPECT_FALSE(valid(bindMobile(other, mobile, pendingCode(mobile, CodePurpose::Binding), "newpass2")));
}

// Each thread has its own number and its own valid code, so nothing but the state of the shared
// account can turn a request down. Checking that state and writing the binding must therefore be
// one atomic step, or several threads would bind and collect the gift.
TEST_F(AccountRoutesTest, TwoBindingsOfOneAccountAtOnceBindOneNumberAndGrantOnce) {
    const auto guest = player("guest-1");
    const std::vector<std::string> mobiles{"9000000011", "9000000012", "9000000013", "9000000014"};
    std::vector<std::string> codes;
    for (const auto& m : mobiles) {
        codes.push_back(platform.accounts().issueCode(m, CodePurpose::Binding));
    }
    std::atomic<int> bound{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < mobiles.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, i] {
            if (valid(bindMobile(guest, mobiles[i], codes[i], "newpass1"))) {
                ++bound;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(bound.load(), 1);
    // A second grant would show here as a multiple of the gift, even if only one reply had
    // reported success.
    EXPECT_EQ(score(guest), platform.serverConfig()["bindMobileGrantGold"].get<double>());
}

TEST_F(AccountRoutesTest, CodesExpireAndAForgottenPasswordIsResetWithACodeOfItsOwnKind) {
    const auto guest = player("guest-1");
    const std::string mobile = "7000000001";
    ASSERT_EQ(askCode(mobile, 0)["ref"], "SUCCESS");
    // One past the lifetime, so the code is expired whichever way the boundary itself is treated.
    advance(Accounts::kCodeLifetime + 1);
    EXPECT_FALSE(valid(bindMobile(guest, mobile, pendingCode(mobile, CodePurpose::Binding), "newpass1")))
        << "an expired code";
    ASSERT_EQ(askCode(mobile, 0)["ref"], "SUCCESS");
    ASSERT_TRUE(valid(bindMobile(guest, mobile, pendingCode(mobile, CodePurpose::Binding), "newpass1")));

    // The code request answers alike for numbers in use and free ones; a code goes out only where it
    // can be used.
    struct Ask {
        const char* why;
        std::string mobile;
        CodePurpose purpose;
        bool sent;
    };
    for (const auto& a : {Ask{"registering a number that has an account", mobile, CodePurpose::Registration, false},
                          Ask{"a forgotten password of no account", "8000000002", CodePurpose::ForgottenPassword, false},
                          Ask{"registering a new number", "8000000002", CodePurpose::Registration, true}}) {
        const json reply = askCode(a.mobile, static_cast<int>(a.purpose));
        // The whole reply is compared with the one for a number that has an account, so any
        // difference in wording or fields would give away whether a number is in use.
        EXPECT_EQ(reply, askCode(mobile, 1)) << a.why;
        EXPECT_EQ(pendingCode(a.mobile, a.purpose).empty(), !a.sent) << a.why;
    }
    // The second request uses five digits, which can never match a four-digit code, so it is
    // certain to be the wrong-code reply that the first must equal.
    EXPECT_EQ(post("/interface/pwd", {{"Mobile", "8000000002"}, {"VerifyCode", "1234"}, {"PassWord", "fresh12"}}),
              post("/interface/pwd", {{"Mobile", mobile}, {"VerifyCode", "12345"}, {"PassWord", "fresh12"}}))
        << "a reset of no account reads as a wrong code";

    ASSERT_EQ(askCode(mobile, 1)["ref"], "SUCCESS");
    const std::string code = pendingCode(mobile, CodePurpose::ForgottenPassword);
    auto reset = [&](const std::string& c, const std::string& password) {
        return post("/interface/pwd", {{"Mobile", mobile}, {"VerifyCode", c}, {"PassWord", password}});
    };
    // The password is refused for its five characters without using up the code, since the same
    // code succeeds below.
    EXPECT_EQ(reset(code, "short")["ref"], "FAIL") << "6 to 12 characters";
    EXPECT_EQ(reset(pendingCode(mobile, CodePurpose::Binding), "fresh&pass")["ref"], "FAIL")
        << "a code of another kind";
    // Twelve characters, the longest allowed, with an ampersand and a blank: unencoded, the
    // ampersand would end the form field and cut the password to "fresh".
    const json done = reset(code, "fresh&pass 1");
    ASSERT_EQ(done["ref"], "SUCCESS") << done.dump();
    EXPECT_TRUE(platform.accounts().passwordMatches(guest.userId, Accounts::passwordDigest("fresh&pass 1")))
        << "the encoded password arrives whole";
    EXPECT_FALSE(platform.accounts().passwordMatches(guest.userId, Accounts::passwordDigest("newpass1")));
    EXPECT_EQ(reset(code, "again12")["ref"], "FAIL") << "a code is taken once";
}

// Four digits are quickly guessed: a code is spent after a few wrong tries, and a number that failed
// often takes no code at all, not even the right one, for the failure window.
TEST_F(AccountRoutesTest, WrongCodesSpendTheCodeAndThenLockTheNumberForTheWindow) {
    const std::string mobile = "9100000001";
    // The player is created with the number as its name, so the reset codes for that number belong
    // to this account.
    const auto guest = player(mobile);
    auto reset = [&](const std::string& code) {
        return post("/interface/pwd", {{"Mobile", mobile}, {"VerifyCode", code}, {"PassWord", "fresh12"}});
    };
    auto wrongFor = [](const std::string& code) { return code == "0000" ? std::string("0001") : "0000"; };

    ASSERT_EQ(askCode(mobile, 1)["ref"], "SUCCESS");
    std::string code = pendingCode(mobile, CodePurpose::ForgottenPassword);
    // Uses up the tries of one code. The right code must fail afterwards, otherwise guessing could
    // simply go on until it hits.
    for (int i = 0; i < Accounts::kCodeTriesPerCode; ++i) {
        EXPECT_EQ(reset(wrongFor(code))["ref"], "FAIL");
    }
    EXPECT_EQ(reset(code)["ref"], "FAIL") << "the code is spent";

    // A new code: the number has failed kCodeTriesPerCode times so far.
    ASSERT_EQ(askCode(mobile, 1)["ref"], "SUCCESS");
    code = pendingCode(mobile, CodePurpose::ForgottenPassword);
    // Counting continues from the failures already made, up to the limit per number. This limit
    // spans codes: asking for a new code gives new tries but does not clear the number's failures.
    for (int i = Accounts::kCodeTriesPerCode; i < Accounts::kCodeFailuresPerNumber; ++i) {
        EXPECT_EQ(reset(wrongFor(code))["ref"], "FAIL");
        // No pending code means the last try spent it, so a new one is requested to give the next
        // wrong guess a live code to fail against.
        if (pendingCode(mobile, CodePurpose::ForgottenPassword).empty()) {
            ASSERT_EQ(askCode(mobile, 1)["ref"], "SUCCESS");
            code = pendingCode(mobile, CodePurpose::ForgottenPassword);
        }
    }
    EXPECT_EQ(reset(code)["ref"], "FAIL") << "the number is locked";
    // Reads the account as well as the reply: a refused reset must leave the password alone.
    EXPECT_FALSE(platform.accounts().passwordMatches(guest.userId, Accounts::passwordDigest("fresh12")));

    // The clock stood still during all the failures, so one jump of the window's length ages every
    // one of them and lifts the lock.
    advance(Accounts::kCodeFailureWindow);
    ASSERT_EQ(askCode(mobile, 1)["ref"], "SUCCESS");
    EXPECT_EQ(reset(pendingCode(mobile, CodePurpose::ForgottenPassword))["ref"], "SUCCESS");
    EXPECT_TRUE(platform.accounts().passwordMatches(guest.userId, Accounts::passwordDigest("fresh12")));
}

TEST_F(AccountRoutesTest, CodesAreDrawnEvenlyOverTheFourDigits) {
    // 16 random bits folded onto 10000 codes make those below 5536 come up 7 times in 65536 and the
    // others 6 times: the lower half would hold 53.4 % of the codes. Forty thousand draws tell that from
    // an even draw by more than ten standard deviations.
    constexpr int kDraws = 40000;
    int lowerHalf = 0;
    // One transaction around all draws saves a commit for each code. A failing ASSERT inside
    // leaves only this lambda, and the test goes on to the check below.
    platform.store().transaction([&] {
        for (int i = 0; i < kDraws; ++i) {
            const std::string code = platform.accounts().issueCode("9200000001", CodePurpose::Binding);
            ASSERT_EQ(code.size(), 4u);
            // Comparing text gives the numeric order because the codes have a fixed width with
            // leading zeros: "0499" and "4999" both sort below "5000".
            lowerHalf += code < "5000";
        }
    });
    // The share of an even draw has a standard deviation of sqrt(0.25 / 40000) = 0.0025, so the
    // tolerance is six deviations wide, while a share of 0.534 lies far outside it.
    EXPECT_NEAR(static_cast<double>(lowerHalf) / kDraws, 0.5, 0.015);
}

TEST_F(AccountRoutesTest, BindingsAreStoredWithTheValuesAsTyped) {
    const auto alice = player("alice");
    const auto bob = player("bob");
    // Reads a binding from the table as its main value and the parsed details, or an empty string
    // and null JSON if there is no row.
    auto binding = [&](const localplatform::Account& a, const std::string& kind) {
        auto row =
            platform.store().prepare("SELECT value, details FROM bindings WHERE user_id = ?1 AND kind = ?2");
        row.bind(1, a.userId).bind(2, kind);
        return row.step() ? std::make_pair(row.text(0), json::parse(row.text(1)))
                          : std::make_pair(std::string(), json());
    };

    EXPECT_TRUE(valid(interfaceGet("bindfacebook", alice, {{"userUin", "10001"}}, "signa")));
    EXPECT_EQ(binding(alice, "facebook").first, "10001");
    const json taken = interfaceGet("bindfacebook", bob, {{"userUin", "10001"}}, "signa");
    EXPECT_FALSE(valid(taken)) << "one Facebook account, one player";
    EXPECT_TRUE(taken["msg"].is_string());
    EXPECT_FALSE(valid(interfaceGet("bindfacebook", bob, {{"userUin", ""}}, "signa")));

    // The plus sign and the ampersand have meanings of their own in a query string: decoded
    // wrongly, the plus would become a blank and the name would end after "Alice ". The route name
    // says zfb, but the row is stored under the kind alipay.
    const json zfb =
        interfaceGet("bindzfb", alice, {{"ZFB", "alice+pay@wallet"}, {"RealName", "Alice & Bob"}});
    ASSERT_TRUE(valid(zfb));
    EXPECT_EQ(binding(alice, "alipay").first, "alice+pay@wallet");
    EXPECT_EQ(binding(alice, "alipay").second["RealName"], "Alice & Bob");

    const json bank = interfaceGet("bindbank", alice,
                                   {{"RealName", "Alice A"},
                                    {"BankAccount", "0011 2233"},
                                    {"BankName", "State Bank"},
                                    {"BranchBankName", "Fort"},
                                    {"ISFC", "SBIN0000001"},
                                    {"PhoneNumber", "9876500000"},
                                    {"Email", "a@b.in"}});
    ASSERT_TRUE(valid(bank));
    EXPECT_EQ(bank["data"]["BankAccount"], "0011 2233") << "the page keeps the number of the reply";
    // The account number is the row's main value and keeps its blank; the other fields go into the
    // details.
    const auto [number, details] = binding(alice, "bank");
    EXPECT_EQ(number, "0011 2233");
    EXPECT_EQ(details["ISFC"], "SBIN0000001");
    EXPECT_EQ(details["BankName"], "State Bank");
    EXPECT_FALSE(valid(interfaceGet("bindbank", bob, {{"RealName", "Bob"}}))) << "no account number";
}

} // namespace

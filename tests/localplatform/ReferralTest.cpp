/*
 * Checks the referral network: binding a referrer, the commission it earns, its claim, and the
 * lists and searches built on it. SetUp builds one small network with turnover on two days, and
 * the expected figures in the tests are worked out from those numbers. Commission comes from the
 * revenue of members one and two levels down, and a day's share can be claimed once the day is
 * over. Changing a number in SetUp therefore changes expectations in nearly every test.
 */
#include "RouteFixture.h"

namespace {

using localplatform::Account;
using lptest::json;
using lptest::valid;

// alice referred bob and carol; bob referred dave. Rates: 30 % of the direct members' revenue, 5 % of
// the second level's.
class ReferralTest : public lptest::RouteTest {
protected:
    void SetUp() override {
        // Has to come first: the players and bindings below need the running platform.
        RouteTest::SetUp();
        alice = player("alice", 10);
        bob = player("bob");
        carol = player("carol");
        dave = player("dave");
        erin = player("erin");
        // A fatal failure in SetUp keeps the test body from running, so no test works on half a
        // network.
        ASSERT_TRUE(bindTo(bob, alice));
        ASSERT_TRUE(bindTo(carol, alice));
        ASSERT_TRUE(bindTo(dave, bob));
        auto& accounts = platform.accounts();
        // The last two figures are turnover and revenue. Yesterday the direct members bring 100 +
        // 40 = 140 in revenue and dave 20, so alice earns 42 + 1 = 43. Her own 30 earns her
        // nothing.
        accounts.addTurnover(alice.userId, kYesterday, 300, 30);
        accounts.addTurnover(bob.userId, kYesterday, 1000, 100);
        accounts.addTurnover(carol.userId, kYesterday, 500, 40);
        accounts.addTurnover(dave.userId, kYesterday, 200, 20);
        accounts.addTurnover(bob.userId, kToday, 60, 6);
        accounts.addTurnover(bob.userId, kToday, 40, 4); // a day's figures add up
    }

    bool bindTo(const Account& who, const Account& referrer) {
        // The referrer is named by game id, not by user id, and this route takes its signature
        // under "signa".
        return valid(
            interfaceGet("BindAgents", who, {{"spreaderid", std::to_string(referrer.gameId)}}, "signa"));
    }
    // The routes differ in the name of the user's parameter: the stream searches want "UserID".
    json list(const std::string& route, const Account& a, const lptest::Params& extra = {},
              const std::string& userKey = "userid") {
        return interfaceGet(route, a, extra, "signature", userKey);
    }

    // Days are written as the digits of year, month and day, and must agree with the fixture's
    // starting clock.
    static constexpr int64_t kToday = 20260110;
    static constexpr int64_t kYesterday = 20260109;
    Account alice, bob, carol, dave, erin;
};

TEST_F(ReferralTest, BindingAReferrerRefusesSelfRingsRepeatsAndUnknownIds) {
    // Read afresh, because the Account members were filled before the bindings were made.
    EXPECT_EQ(platform.accounts().find(bob.userId)->spreaderGameId, alice.gameId);
    // Erin stands outside the network, so her attempts fail because of the id itself and not
    // because she already has a referrer.
    const struct {
        const char* what;
        const Account& who;
        std::string id;
    } refused[] = {
        {"a ring through the network", alice, std::to_string(dave.gameId)},
        {"a second referrer", bob, std::to_string(carol.gameId)},
        {"oneself", erin, std::to_string(erin.gameId)},
        {"no such player", erin, "123"},
        {"no id", erin, ""},
        {"the all-games sentinel", erin, "888888888"},
    };
    for (const auto& r : refused) {
        const json reply = interfaceGet("BindAgents", r.who, {{"spreaderid", r.id}}, "signa");
        EXPECT_FALSE(valid(reply)) << r.what;
        EXPECT_TRUE(reply["msg"].is_string()) << r.what;
    }
    EXPECT_EQ(platform.accounts().find(alice.userId)->spreaderGameId, 0);
    EXPECT_EQ(platform.accounts().find(bob.userId)->spreaderGameId, alice.gameId);
    EXPECT_EQ(platform.accounts().find(erin.userId)->spreaderGameId, 0);
}

TEST_F(ReferralTest, TheOverviewAndTheClaimOfPastCommission) {
    json info = interfaceGet("GetMyInfo", alice);
    ASSERT_TRUE(valid(info));
    // A reference into info, which is assigned anew further down; d must not be used after that.
    const json& d = info["data"];
    EXPECT_EQ(d["GameID"], alice.gameId);
    EXPECT_EQ(d["SpreaderGameID"], "");
    // Bob, carol and dave. All of them registered today, so the new count is the same.
    EXPECT_EQ(d["TeamCount"], 3);
    EXPECT_EQ(d["TeamCountNew"], 3);
    EXPECT_EQ(d["DirectCount"], 2);
    EXPECT_EQ(d["DirectCountNew"], 2);
    EXPECT_EQ(d["DirectAgentCount"], 1) << "bob has referred someone";
    EXPECT_EQ(d["DirectAgentCountNew"], 1);
    // The members' turnover of both days: 1000 + 500 + 200 + 100. Alice's own 300 is kept apart.
    EXPECT_EQ(d["TeamStreamScore"], 1800);
    EXPECT_EQ(d["SelfStreamScore"], 300);
    EXPECT_EQ(d["InComePlan"], 3) << "30 % of today's 10";
    EXPECT_EQ(d["PresentInComeCount"], 43) << "30 % of 140 and 5 % of 20, of past days";
    EXPECT_EQ(d["HistoryInComeCount"], 0);
    EXPECT_EQ(interfaceGet("GetMyInfo", bob)["data"]["SpreaderGameID"], alice.gameId);

    const json finance = interfaceGet("GetAgentFinanceNew", alice);
    ASSERT_TRUE(valid(finance));
    // Counts today as well: 42 for yesterday and 3 for today. agentRemain below leaves today out
    // and stays at 43.
    EXPECT_EQ(finance["data"]["gameAgentRevenue"], 45);
    EXPECT_EQ(finance["data"]["secondAgentRevenue"], 1);
    EXPECT_EQ(finance["data"]["myPlayer"], 3);
    EXPECT_EQ(finance["data"]["agentRemain"], 43);

    const json claim = interfaceGet("ApplyInCome", alice);
    ASSERT_TRUE(valid(claim)) << claim.dump();
    EXPECT_EQ(claim["data"]["Score"], 43);
    EXPECT_EQ(claim["data"]["Revenue"], 0);
    // The starting score of 10 and the 43 claimed.
    EXPECT_EQ(score(alice), 53);
    const json again = interfaceGet("ApplyInCome", alice);
    EXPECT_FALSE(valid(again));
    EXPECT_TRUE(again["msg"].is_string()) << "the screen shows the refusal's message";
    EXPECT_EQ(score(alice), 53);

    info = interfaceGet("GetMyInfo", alice);
    EXPECT_EQ(info["data"]["HistoryInComeCount"], 43);
    EXPECT_EQ(info["data"]["PresentInComeCount"], 0);
    const json records = list("RecordApplyIncome", alice);
    EXPECT_EQ(records["total"], 1);
    EXPECT_EQ(records["list"][0]["IncomeMoney"], 43);
    EXPECT_EQ(records["list"][0]["CollectDate"], "2026-01-10 12:00:00");

    // The next day today's commission can be claimed.
    advance(86400);
    // Just the 3 of the day that has now passed; the 43 claimed before don't come back.
    EXPECT_EQ(interfaceGet("GetMyInfo", alice)["data"]["PresentInComeCount"], 3);
    EXPECT_EQ(interfaceGet("ApplyInCome", alice)["data"]["Score"], 3);
    EXPECT_EQ(list("RecordApplyIncome", alice)["total"], 2);
}

TEST_F(ReferralTest, MemberAndRevenueListsWithTheirPaging) {
    json members = list("GetAgentChildList", alice, {{"page", "1"}});
    EXPECT_EQ(members["code"], 0);
    EXPECT_EQ(members["total"], 3);
    EXPECT_EQ(members["count_page"], 1);
    ASSERT_EQ(members["list"].size(), 3u);
    const json& first = members["list"][0];
    EXPECT_EQ(first["uid"], bob.gameId);
    EXPECT_EQ(first["level_num"], 1);
    EXPECT_EQ(first["profit"], 33) << "30 % of bob's 110";
    EXPECT_EQ(first["date"], "2026-01-10");
    // The direct members come before the second level.
    EXPECT_EQ(members["list"][2]["uid"], dave.gameId);
    EXPECT_EQ(members["list"][2]["level_num"], 2);
    EXPECT_EQ(members["list"][2]["profit"], 1);

    const json direct = list("GetAgentRevenueList", alice, {{"page", "1"}});
    ASSERT_EQ(direct["list"].size(), 2u);
    // One row for each day, newest first. The tax is the direct members' revenue, and the profit
    // is 30 % of it.
    EXPECT_EQ(direct["list"][0], json({{"date", "2026-01-10"}, {"tax", 10}, {"rate", "30%"}, {"profit", 3}}));
    EXPECT_EQ(direct["list"][1],
              json({{"date", "2026-01-09"}, {"tax", 140}, {"rate", "30%"}, {"profit", 42}}));
    const json second = list("GetAgentTwoRevenueList", alice, {{"page", "1"}});
    // Dave has no revenue today, so that day has no row.
    ASSERT_EQ(second["list"].size(), 1u);
    EXPECT_EQ(second["list"][0], json({{"date", "2026-01-09"}, {"tax", 20}, {"rate", "5%"}, {"profit", 1}}));

    EXPECT_EQ(list("GetAgentChildList", erin, {{"page", "1"}})["total"], 0) << "nobody referred yet";

    // Twenty-two more direct members: two pages of twenty.
    for (int i = 0; i < 22; ++i) {
        localplatform::AccountSpec spec;
        spec.account = "member" + std::to_string(i);
        // The referrer is set at creation, without going through the binding route.
        spec.spreaderGameId = alice.gameId;
        platform.accounts().create(spec);
    }
    members = list("GetAgentChildList", alice, {{"page", "1"}});
    // The 3 members from SetUp and 22 new ones make 25: 20 on the first page and 5 on the second.
    EXPECT_EQ(members["total"], 25);
    EXPECT_EQ(members["count_page"], 2);
    EXPECT_EQ(members["list"].size(), 20u);
    EXPECT_EQ(list("GetAgentChildList", alice, {{"page", "2"}})["list"].size(), 5u);
    // A page past the end is an empty list, not an error.
    EXPECT_TRUE(list("GetAgentChildList", alice, {{"page", "3"}})["list"].empty());
}

TEST_F(ReferralTest, SearchesByMemberAndByDay) {
    json found = list("DirectSearch", alice, {{"GameID", ""}});
    EXPECT_EQ(found["total"], 2) << "an empty id searches for every direct member";
    ASSERT_EQ(found["list"].size(), 2u);
    // Bob's team figures leave out bob himself: 200 is dave's turnover, and dave is the one
    // registration.
    EXPECT_EQ(found["list"][0], json({{"GameID", bob.gameId},
                                      {"NickName", "Nick bob"},
                                      {"TeamStreamScore", 200},
                                      {"RegisterCount", 1},
                                      {"DirectCount", 1}}));
    found = list("DirectSearch", alice, {{"GameID", std::to_string(carol.gameId)}});
    ASSERT_EQ(found["total"], 1);
    EXPECT_EQ(found["list"][0]["GameID"], carol.gameId);
    EXPECT_EQ(list("DirectSearch", alice, {{"GameID", std::to_string(dave.gameId)}})["total"], 0)
        << "dave is no direct member of alice";

    json days = list("StreamSearch", alice, {{"GameID", ""}}, "UserID");
    ASSERT_EQ(days["total"], 2);
    // All accounts registered today, so the register counts fall on this day and are 0 yesterday.
    // The 100 is bob's 60 + 40.
    EXPECT_EQ(days["list"][0], json({{"DateID", kToday},
                                     {"DateName", "2026-01-10"},
                                     {"DirectRegisterCount", 2},
                                     {"SelfStreamScore", 0},
                                     {"TeamRegisterCount", 3},
                                     {"TeamStreamScore", 100},
                                     {"InComeMoney", 3}}));
    // 1000 + 500 + 200 = 1700 for the team, with alice's own 300 beside it.
    EXPECT_EQ(days["list"][1], json({{"DateID", kYesterday},
                                     {"DateName", "2026-01-09"},
                                     {"DirectRegisterCount", 0},
                                     {"SelfStreamScore", 300},
                                     {"TeamRegisterCount", 0},
                                     {"TeamStreamScore", 1700},
                                     {"InComeMoney", 43}}));
    // With a direct member's id: that member's days.
    days = list("StreamSearch", alice, {{"GameID", std::to_string(bob.gameId)}}, "UserID");
    ASSERT_GE(days["total"], 1);
    // Days come newest first, so the last entry is yesterday.
    EXPECT_EQ(days["list"].back()["DateID"], kYesterday);
    EXPECT_EQ(days["list"].back()["SelfStreamScore"], 1000);
    EXPECT_EQ(days["list"].back()["TeamStreamScore"], 200);
    // Seen as bob's own income: 30 % of dave's 20.
    EXPECT_EQ(days["list"].back()["InComeMoney"], 6);
    EXPECT_EQ(list("StreamSearch", alice, {{"GameID", std::to_string(dave.gameId)}}, "UserID")["total"], 0);

    const json sources = list("StreamSource", alice, {{"DateID", std::to_string(kYesterday)}}, "UserID");
    ASSERT_EQ(sources["total"], 2);
    // Here the member's own turnover is included: bob's 1000 and dave's 200. The income is
    // alice's: 30 % of 100 and 5 % of 20 give 31. With carol's 12 that makes the day's 43.
    EXPECT_EQ(sources["list"][0], json({{"GameID", bob.gameId},
                                        {"TeamRegisterCount", 0},
                                        {"DirectRegisterCount", 0},
                                        {"TeamStreamScore", 1200},
                                        {"IncomeMoney", 31}}));
    EXPECT_EQ(sources["list"][1]["GameID"], carol.gameId);
    EXPECT_EQ(sources["list"][1]["IncomeMoney"], 12);
    EXPECT_EQ(list("StreamSource", alice, {{"DateID", "20250101"}}, "UserID")["total"], 0);
}

TEST_F(ReferralTest, TheCommissionTableMarksThePlayersLevel) {
    // Returns the name of the level marked as the player's, or an empty string if none is marked.
    auto level = [&](const Account& a) {
        const json reply = interfaceGet("GetLevelReturnConfig", a);
        EXPECT_TRUE(valid(reply));
        EXPECT_EQ(reply["data"]["total"], reply["data"]["list"].size());
        std::string mine;
        for (const auto& l : reply["data"]["list"]) {
            for (const char* key : {"LevelName", "Limit", "Return"}) {
                EXPECT_TRUE(l.contains(key)) << key;
            }
            if (l["IsMe"] == true) {
                // Fails if a second level is marked, since mine is then already filled.
                EXPECT_TRUE(mine.empty()) << "one level is the player's";
                mine = l["LevelName"];
            }
        }
        return mine;
    };
    EXPECT_EQ(level(alice), "Member");
    // Revenue is 0 here, so the level has to rise by turnover alone: 1800 + 9000 = 10800.
    platform.accounts().addTurnover(carol.userId, kToday, 9000, 0);
    EXPECT_EQ(level(alice), "Agent") << "a team turnover of 10800";
}

} // namespace

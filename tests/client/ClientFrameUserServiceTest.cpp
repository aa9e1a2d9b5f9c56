/*
 * Checks how the logon connection handles the user services: bank transfers, profile changes,
 * relief, withdrawals, recharges, mail and broadcasts. A test either calls a send method of the
 * frame or has the server side push a message, then pumps the client until the matching report
 * lands in `reports`. It then compares that report with the shared user record and, against
 * localplatform, with the server's own store. `onReport` runs inside the report callback, so a
 * test can use it to play a page's part or to note the state at that very moment. The scripted
 * peer serves the cases that need exact bytes, such as cut bodies, amounts that are no finite
 * number and unknown ids. A test has to connect or log on before it sends or pushes.
 */
#include "base/external/ExternalFun.h"
#include "client/external/ExternalFunNetData.h"
#include "client/header/CMD_LogonServer.h"
#include "engine/Clock.h"
#include "engine/Event.h"
#include "localplatform/logon/Records.h"
#include "native/Digest.h"
#include "tests/client/ClientFrameSupport.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

using client::ClientFrame;
using client::GlobalUserItem;
using namespace cftest;

// Counts the wealth events the connection posts.
class WealthEvents {
public:
    WealthEvents() {
        // The callback holds `this`, so the object must stay in place while the listener is
        // registered; the destructor takes it off again.
        listeners_ = base::initListener(
            {client::YL::QV_USERINFO_NOTIFY},
            [this](const engine::EventCustom& e) {
                // The notification is told apart by its `obj` field, and one without the field
                // falls back to an empty text and is not counted.
                if (e.getData().value("obj", "") == client::YL::QV_MSG_USERWEALTH) {
                    ++count;
                }
            },
            nullptr);
    }
    ~WealthEvents() { base::removeListener(listeners_); }
    int count = 0;

private:
    std::vector<std::shared_ptr<engine::EventListenerCustom>> listeners_;
};

// Every field of the table at its zero value, then the given values.
localplatform::Record
record(std::span<const client::WireField> table,
       std::initializer_list<std::pair<const char*, localplatform::Record::Value>> values) {
    localplatform::Record r;
    for (const auto& f : table) {
        // The zero has to be of the kind the wire type needs, as the record keeps text, floating
        // and whole numbers apart: a plain 0 for a double field would be stored as a whole number.
        if (f.t == "string") {
            r.set(f.k, std::string());
        } else if (f.t == "double") {
            r.set(f.k, 0.0);
        } else {
            // Every wire type other than string and double is held as a 64-bit integer, flags
            // included, which is why the tests pass `int64_t{1}` for true.
            r.set(f.k, int64_t{0});
        }
    }
    for (const auto& [key, value] : values) {
        // Visiting hands `set` the value in its actual type. The capture `key = key` makes a plain
        // copy of the structured binding, which some compilers refuse to capture directly.
        std::visit([&r, key = key](const auto& v) { r.set(key, v); }, value);
    }
    return r;
}

// Reads the user's withdrawal orders straight from the store, past the client. The query sets no
// order, so callers look at the first id only after asserting that there is exactly one.
std::vector<std::string> cashOrders(localplatform::Platform& server, int64_t userId) {
    auto stmt = server.store().prepare("SELECT order_id FROM cash_orders WHERE user_id = ?1");
    stmt.bind(1, userId);
    std::vector<std::string> ids;
    while (stmt.step()) {
        ids.push_back(stmt.text(0));
    }
    return ids;
}

// --- Against localplatform ---------------------------------------------------------------------------

TEST_F(PlatformFrameTest, BankDepositAndTakeMoveTheMoneyInTheStoreAndTheClientsRecord) {
    logonAsGuest();
    // The bank page's part: a successful result is stored in the logged-on user.
    onReport = [](int code, const json& data) {
        // The code is tested before the record is touched: `at` throws on a missing key, and
        // reports of other kinds need not have `bSuccess`.
        if ((code == client::SUB_GP_USER_SAVE_RESULT || code == client::SUB_GP_USER_TAKE_RESULT) &&
            data.at("bSuccess").get<bool>()) {
            GlobalUserItem().lUserScore = data.at("lUserScore").get<double>();
            GlobalUserItem().lUserInsure = data.at("lUserInsure").get<double>();
        }
    };
    // The expected sums are worked out from this first reading, so the test does not depend on
    // what a new guest is given, as long as it covers the deposit of 300.
    const auto start = server.accounts().wallet(userId());
    ASSERT_GE(start.score, 300);

    EXPECT_TRUE(frame().sendSaveScore(300));
    ASSERT_TRUE(waitFor(client::SUB_GP_USER_SAVE_RESULT));
    // This refers into the `reports` vector, which may move its elements when another report is
    // added, so it is read only before the client is pumped again.
    const auto& saved = last(client::SUB_GP_USER_SAVE_RESULT)->data;
    EXPECT_EQ(saved["bSuccess"], true);
    EXPECT_EQ(saved["lUserScore"], start.score - 300);
    EXPECT_EQ(saved["lUserInsure"], start.insure + 300);
    auto wallet = server.accounts().wallet(userId());
    EXPECT_EQ(wallet.score, start.score - 300);
    EXPECT_EQ(wallet.insure, start.insure + 300);
    // The shared record was filled by `onReport` from the reply, so this shows that the reply and
    // the store agree.
    EXPECT_EQ(GlobalUserItem().lUserScore, wallet.score);
    EXPECT_EQ(GlobalUserItem().lUserInsure, wallet.insure);

    EXPECT_TRUE(frame().sendTakeScore(100, base::clientSettings().exchangePass));
    ASSERT_TRUE(waitFor(client::SUB_GP_USER_TAKE_RESULT));
    wallet = server.accounts().wallet(userId());
    // 300 put in and 100 taken out leave the bank 200 above its start.
    EXPECT_EQ(wallet.insure, start.insure + 200);
    EXPECT_EQ(GlobalUserItem().lUserInsure, wallet.insure);

    // A wrong bank pass: refused with the server's text, nothing moves.
    EXPECT_TRUE(frame().sendTakeScore(100, "not-the-pass"));
    // The first take result is still recorded, so the wait asks for a second one; with the default
    // count of 1 it would return at once on the old report.
    ASSERT_TRUE(waitFor(client::SUB_GP_USER_TAKE_RESULT, 2));
    const auto& refused = last(client::SUB_GP_USER_TAKE_RESULT)->data;
    EXPECT_EQ(refused["bSuccess"], false);
    EXPECT_FALSE(refused["szError"].get<std::string>().empty());
    // `wallet` still holds the reading from before the refused request, and the store is read
    // afresh to compare with it.
    EXPECT_EQ(server.accounts().wallet(userId()).insure, wallet.insure);
}

// Goes through the services one after the other on a single guest logon, waiting for the reply to
// one before sending the next. Where a service changes the account, the store is checked as well
// as the report.
TEST_F(PlatformFrameTest, EveryUserServiceIsAnsweredOverTheLink) {
    logonAsGuest();
    // Gives the guest an amount that may be withdrawn: the query below must report these 400, and
    // the withdrawal of 150 must leave 250.
    server.bank().addTradable(userId(), 400);

    frame().sendModifyUserInfo("Renamed");
    ASSERT_TRUE(waitFor(client::SUB_GP_INDIVIDUAL_RESULT));
    EXPECT_EQ(last(client::SUB_GP_INDIVIDUAL_RESULT)->data["bSuccessed"], true);
    EXPECT_EQ(server.accounts().find(userId())->nickname, "Renamed");

    frame().sendModifySystemHead(3);
    ASSERT_TRUE(waitFor(client::SUB_GP_USER_FACE_INFO));
    EXPECT_EQ(last(client::SUB_GP_USER_FACE_INFO)->data["bSuccessed"], true);
    EXPECT_EQ(server.accounts().find(userId())->faceId, 3);

    frame().sendTradableScore(static_cast<uint32_t>(userId()));
    ASSERT_TRUE(waitFor(client::SUB_GP_USER_TRADABLE_SCORE));
    EXPECT_EQ(last(client::SUB_GP_USER_TRADABLE_SCORE)->data["TradableScore"], 400.0);

    frame().sendExchangeScore(150, 0);
    ASSERT_TRUE(waitFor(client::SUB_GP_EXCHANGESCORE_RESULT));
    EXPECT_EQ(last(client::SUB_GP_EXCHANGESCORE_RESULT)->data["bSuccess"], true);
    const auto orders = cashOrders(server, userId());
    ASSERT_EQ(orders.size(), 1u);
    const std::string prefix = "TX" + std::to_string(GlobalUserItem().dwGameID);
    EXPECT_EQ(orders[0].substr(0, prefix.size()), prefix);
    // An order id is "TX", the game id and ten more characters, so a four-digit game id gives 2 +
    // 4 + 10 = 16 characters.
    EXPECT_EQ(orders[0].size(), prefix.size() + 10);
    EXPECT_EQ(server.accounts().wallet(userId()).tradable, 250);

    // A guest is no registered player: the relief is refused with the server's text.
    WealthEvents events;
    frame().sendBaseEnsureTake();
    ASSERT_TRUE(waitFor(client::SUB_GP_BASEENSURE_RESULT));
    const auto& relief = last(client::SUB_GP_BASEENSURE_RESULT)->data;
    EXPECT_EQ(relief["success"], false);
    EXPECT_FALSE(relief["msg"].get<std::string>().empty());
    // The counter was created just before the relief request, so the 0 speaks for the refusal
    // alone and not for the services used earlier.
    EXPECT_EQ(events.count, 0);
}

TEST_F(PlatformFrameTest, ARequestWithoutASocketGoesOutAfterTheReconnectButAWithdrawalDoesNot) {
    logonAsGuest();
    server.bank().addTradable(userId(), 500);
    // The hall's part: each connection logs on again in the last mode.
    onReport = [](int code, const json&) {
        if (code == client::CONNECT_OK) {
            frame().onQuickLogon();
        }
    };
    frame().onCloseSocket(); // as while a game is shown

    // Both sends return false because the socket is gone, but they differ in what follows: the
    // query is kept for the next connection, the withdrawal is given up.
    EXPECT_FALSE(frame().sendTradableScore(static_cast<uint32_t>(userId())));
    EXPECT_FALSE(frame().sendExchangeScore(100, 0));
    // The two failed sends lead to one INVALID_SEND between them.
    EXPECT_EQ(countOf(client::INVALID_SEND), 1u);
    // Nothing is sent again by the test, so this answer can only come from the kept query going
    // out on the new link.
    ASSERT_TRUE(waitFor(client::SUB_GP_USER_TRADABLE_SCORE));
    EXPECT_EQ(last(client::SUB_GP_USER_TRADABLE_SCORE)->data["TradableScore"], 500.0);
    // One connection was made by the guest logon and one by the reconnect; the logons counted
    // below add up to 2 in the same way.
    EXPECT_EQ(countOf(client::CONNECT_OK), 2u);
    ASSERT_TRUE(waitFor(client::SUCCESS_LOGIN, 2));
    // The kept request must leave the cache once it is sent, or a later reconnect could send it
    // again.
    EXPECT_TRUE(frame().cachedKeys().empty());

    // Had the withdrawal of 100 gone out late, there would be one order here and 400 left instead
    // of 500.
    EXPECT_TRUE(cashOrders(server, userId()).empty());
    EXPECT_EQ(server.accounts().wallet(userId()).tradable, 500);
}

TEST_F(PlatformFrameTest, EachPushReachesTheViewCallback) {
    logonAsGuest();
    server.bank().addTradable(userId(), 300);
    // A real withdrawal comes first because the refusal pushed further down has to name an
    // existing order.
    frame().sendExchangeScore(120, 0);
    ASSERT_TRUE(waitFor(client::SUB_GP_EXCHANGESCORE_RESULT));
    const auto orders = cashOrders(server, userId());
    ASSERT_EQ(orders.size(), 1u);
    auto& user = GlobalUserItem();
    const int64_t id = userId();
    // Read after the withdrawal and before any push, so the recharge of 250 is the only change the
    // first case expects.
    const double scoreBefore = user.lUserScore;

    // One row per kind of push: `push` makes the platform send it, `sub` is the report code to
    // wait for, and `check` looks at the record. The lambdas refer to locals of the test, so the
    // rows must not outlive it.
    struct Case {
        const char* name;
        std::function<void()> push;
        int sub;
        std::function<void(const json&)> check;
    };
    const std::vector<Case> cases = {
        {"recharge", [&] { server.logon().pushRecharge(id, 250, "Recharge", "paid"); },
         client::SUB_MB_RECHARGESUCCESS,
         [&](const json& r) {
             // Credited to the carried score by the connection itself.
             EXPECT_EQ(user.lUserScore, scoreBefore + 250);
             EXPECT_EQ(r["dRechargeScore"], 250.0);
             EXPECT_EQ(r["szTitle"], "Recharge");
             EXPECT_EQ(r["szContent"], "paid");
             // The test gives no values for these fields, so only their presence is checked.
             for (const char* key : {"nID", "szSender", "szSendTime", "nStatus"}) {
                 EXPECT_TRUE(r.contains(key)) << key;
             }
         }},
        {"mail", [&] { server.logon().pushMail(id, "Hello", "A mail", "Desk"); },
         client::SUB_MB_NOTIFYIDNEWMAIL,
         [](const json& r) {
             EXPECT_EQ(r["szTitle"], "Hello");
             EXPECT_EQ(r["szContent"], "A mail");
             EXPECT_EQ(r["szSender"], "Desk");
             EXPECT_EQ(r["nStatus"], 0);
             EXPECT_GT(r["nID"].get<int64_t>(), 0);
             // 19 characters is the length of a full date and time: ten for the date, one space
             // and eight for the time.
             EXPECT_EQ(r["szSendTime"].get<std::string>().size(), 19u);
         }},
        {"refused withdrawal", [&] { server.logon().pushRefuseCharge(orders[0], "bank closed"); },
         client::SUB_MB_REFUSECHARGE,
         [&](const json& r) {
             // The wallet is read once the report is in, so the record must carry the balances as
             // they stand after the refusal.
             const auto wallet = server.accounts().wallet(id);
             EXPECT_EQ(r["lTradableScore"], wallet.tradable);
             EXPECT_EQ(r["lScore"], wallet.score);
             for (const char* key : {"nID", "szTitle", "szSender", "szContent", "szSendTime", "nStatus"}) {
                 EXPECT_TRUE(r.contains(key)) << key;
             }
         }},
        {"customer service", [&] { server.logon().pushCustomer(id, "We are here"); }, client::SUB_MB_CUSTOMER,
         [](const json& r) {
             EXPECT_EQ(r["content"], "We are here");
             EXPECT_EQ(r["typeid"], 3);
         }},
        {"win broadcast", [&] { server.logon().pushRadio(201, 5, 1234.5, "Lucky"); },
         client::SUB_MB_RADIO_MESSAGE,
         [](const json& r) {
             EXPECT_EQ(r["game_id"], 201);
             EXPECT_EQ(r["card_type"], 5);
             EXPECT_EQ(r["gold"], 1234.5);
             EXPECT_EQ(r["name"], "Lucky");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting first makes the wait below ask for a new report, even if one of the same kind
        // was recorded earlier.
        const size_t before = countOf(c.sub);
        c.push();
        ASSERT_TRUE(waitFor(c.sub, before + 1));
        c.check(last(c.sub)->data);
    }
}

// --- Against a scripted peer -------------------------------------------------------------------------

TEST_F(ScriptedPeerTest, ReliefResultStoresCountAndScoreOnlyOnSuccessThenPostsTheWealthEvent) {
    auto link = connect();
    ASSERT_TRUE(link);
    WealthEvents events;
    auto& user = GlobalUserItem();
    // These two lists are filled inside the report callback. Compared with the values after the
    // push, they show what happened before the report and what only after it.
    std::vector<int> eventsAtReport;
    std::vector<double> scoreAtReport;
    onReport = [&](int code, const json&) {
        if (code == client::SUB_GP_BASEENSURE_RESULT) {
            eventsAtReport.push_back(events.count);
            scoreAtReport.push_back(user.lUserScore);
        }
    };

    // `score`, `count` and `msg` go on the wire; the last three members are the state expected
    // afterwards. `events` is a running total, not a number per row.
    struct Case {
        bool success;
        double score;
        int count;
        const char* msg;
        double scoreAfter;
        int countAfter;
        int events;
    };
    // The rows build on each other: a refusal carrying 999 leaves the score at 5, the grant sets
    // it to 205, and a refusal carrying 0 leaves it at 205.
    user.lUserScore = 5;
    user.TodayAlmsCount = 0;
    const std::vector<Case> cases = {
        {false, 999, 9, "Not today", 5, 0, 0},
        {true, 205, 1, "Granted", 205, 1, 1},
        {false, 0, 0, "", 205, 1, 1},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.msg);
        push(*link, client::MDM_GP_USER_SERVICE, client::SUB_GP_BASEENSURE_RESULT,
             record(client::CMD_GP_BaseEnsureResult, {{"success", int64_t{c.success}},
                                                      {"lScore", c.score},
                                                      {"TodayAlmsCount", int64_t{c.count}},
                                                      {"msg", std::string(c.msg)}})
                 .body(client::CMD_GP_BaseEnsureResult));
        const auto* r = last(client::SUB_GP_BASEENSURE_RESULT);
        ASSERT_TRUE(r);
        // The report holds just these two fields; the score and the count reach the view through
        // the shared user record. `success` must arrive as a boolean, since JSON true does not
        // equal the number 1.
        EXPECT_EQ(r->data, (json{{"success", c.success}, {"msg", c.msg}}));
        EXPECT_EQ(user.lUserScore, c.scoreAfter);
        EXPECT_EQ(user.TodayAlmsCount, c.countAfter);
        EXPECT_EQ(events.count, c.events);
        // The amounts are stored before the report, the event follows it.
        EXPECT_EQ(scoreAtReport[i], c.scoreAfter);
        // On success the event is still to come when the report is made, so one is taken off: the
        // grant expects 0 at the report and 1 afterwards. The refusal after it expects 1 both
        // times.
        EXPECT_EQ(eventsAtReport[i], c.events - (c.success ? 1 : 0));
    }
}

// A relief or recharge amount that is no finite number is dropped with a line of its ids: nothing is
// reported, the wallet stays and no wealth event is posted.
TEST_F(ScriptedPeerTest, NonFiniteReliefAndRechargeAmountsAreDropped) {
    auto link = connect();
    ASSERT_TRUE(link);
    WealthEvents events;
    auto& user = GlobalUserItem();
    user.lUserScore = 5;
    user.lUserInsure = 7;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        uint16_t sub;
        std::vector<uint8_t> body;
    };
    // The relief row claims success, so nothing but its amount can stop it. The two recharge rows
    // differ in title so that one aims at the carried score and the other at the bank, which is
    // why both balances are checked below.
    const std::vector<Case> cases = {
        {"relief NaN", client::SUB_GP_BASEENSURE_RESULT,
         record(client::CMD_GP_BaseEnsureResult, {{"success", int64_t{1}},
                                                  {"lScore", nan},
                                                  {"TodayAlmsCount", int64_t{1}},
                                                  {"msg", std::string("x")}})
             .body(client::CMD_GP_BaseEnsureResult)},
        {"recharge NaN", client::SUB_MB_RECHARGESUCCESS,
         record(client::CMD_CS_S_RechageSuccess,
                {{"szTitle", std::string("Deposit")}, {"dRechargeScore", nan}})
             .body(client::CMD_CS_S_RechageSuccess)},
        {"recharge infinite", client::SUB_MB_RECHARGESUCCESS,
         record(client::CMD_CS_S_RechageSuccess,
                {{"szTitle", std::string(ClientFrame::kTitleCommission)}, {"dRechargeScore", inf}})
             .body(client::CMD_CS_S_RechageSuccess)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log and the reports are emptied for each row, so a line or report left by the row
        // before cannot satisfy the checks.
        env.clearLines();
        reports.clear();
        link->sendFrame(client::MDM_GP_USER_SERVICE, c.sub, c.body);
        // A customer message behind it: once it is in, the bad one has been handled.
        push(*link, client::MDM_GP_USER_SERVICE, client::SUB_MB_CUSTOMER, {});
        // Frames on one link are handled in the order sent, so a report made for the bad message
        // would stand in front of this one.
        EXPECT_EQ(codes(), std::vector<int>{client::SUB_MB_CUSTOMER});
        EXPECT_EQ(user.lUserScore, 5);
        EXPECT_EQ(user.lUserInsure, 7);
        EXPECT_EQ(user.TodayAlmsCount, 0);
        EXPECT_EQ(events.count, 0);
        EXPECT_TRUE(env.logged("user service message dropped"));
        // The dropped message must be traceable from the log, so the line has to name both of its
        // ids.
        EXPECT_TRUE(env.logged("main==>" + std::to_string(client::MDM_GP_USER_SERVICE) + " sub==>" +
                               std::to_string(c.sub)));
    }
}

TEST_F(ScriptedPeerTest, CustomerMessagesCarryTheLocalTimeOfArrivalAndType3) {
    auto link = connect();
    ASSERT_TRUE(link);
    auto& clock = engine::Clock::instance();
    // The zone is set 5 hours 30 minutes ahead, which a whole number of hours could not express.
    // With the 61 seconds advanced next, a virtual start at midnight reads 05:31:01.
    clock.setZoneOffset(5 * 3600 + 1800);
    engine::Director::getInstance().advance(61, 1);
    localplatform::Record r;
    // Only the text is put in the body; the time and the type 3 expected below are added on the
    // client's side.
    r.set("content", "Hello there");
    push(*link, client::MDM_GP_USER_SERVICE, client::SUB_MB_CUSTOMER, r.body(client::CMD_MB_CustomerMessage));
    const auto* report = last(client::SUB_MB_CUSTOMER);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->data,
              (json{{"createtime", "2026-01-01 05:31:01"}, {"typeid", 3}, {"content", "Hello there"}}));
    // The clock is a single instance for the whole process, so the offset is put back before
    // another test reads it.
    clock.setZoneOffset(0);
}

// Every other reply and push is reported as its record; one whose body ends before its fixed fields
// do is dropped.
TEST_F(ScriptedPeerTest, RepliesAndPushesAreReportedAsTheirRecordsAndCutOnesDropped) {
    auto link = connect();
    ASSERT_TRUE(link);
    // `values` is the record to send, with mostly zero fields and a few set ones, and `table`
    // gives the layout used both to write the body and to read it back.
    struct Case {
        uint16_t sub;
        std::span<const client::WireField> table;
        localplatform::Record values;
        std::vector<std::string> keys; // what the hall reads
    };
    const std::vector<Case> cases = {
        {client::SUB_MB_NOTIFYIDNEWMAIL,
         client::CMD_MB_NotifyidNewMail,
         record(client::CMD_MB_NotifyidNewMail, {{"nID", int64_t{8}}, {"szTitle", std::string("T")}}),
         {"nID", "szTitle", "szSender", "szContent", "szSendTime", "nStatus"}},
        {client::SUB_MB_REFUSECHARGE,
         client::CMD_MB_RefuseCharge,
         record(client::CMD_MB_RefuseCharge, {{"lTradableScore", 3.5}, {"lScore", 7.25}}),
         {"nID", "szTitle", "szSender", "szContent", "szSendTime", "nStatus", "lTradableScore", "lScore"}},
        {client::SUB_GP_USER_SAVE_RESULT,
         client::CMD_GP_UserInsureResult,
         record(client::CMD_GP_UserInsureResult, {{"bSuccess", int64_t{1}}, {"lUserScore", 1.5}}),
         {"bSuccess", "lUserScore", "lUserInsure", "szError"}},
        {client::SUB_GP_USER_TAKE_RESULT,
         client::CMD_GP_UserInsureResult,
         record(client::CMD_GP_UserInsureResult, {{"szError", std::string("No")}}),
         {"bSuccess", "lUserScore", "lUserInsure", "szError"}},
        {client::SUB_GP_EXCHANGESCORE_RESULT,
         client::CMD_GP_UserInsureResult,
         record(client::CMD_GP_UserInsureResult, {{"lUserInsure", 2.0}}),
         {"bSuccess", "lUserScore", "lUserInsure", "szError"}},
        {client::SUB_MB_RADIO_MESSAGE,
         client::CMD_MB_RadioMessage,
         record(client::CMD_MB_RadioMessage, {{"game_id", int64_t{211}}, {"name", std::string("W")}}),
         {"game_id", "card_type", "gold", "name"}},
        {client::SUB_GP_INDIVIDUAL_RESULT,
         client::CMD_GP_INDIVIDUAL_RESULT,
         record(client::CMD_GP_INDIVIDUAL_RESULT, {{"szNotifyContent", std::string("Too long")}}),
         {"bSuccessed", "szNotifyContent"}},
        {client::SUB_GP_USER_FACE_INFO,
         client::CMD_GP_UserFaceInfo,
         record(client::CMD_GP_UserFaceInfo, {{"bSuccessed", int64_t{1}}}),
         {"bSuccessed", "szNotifyContent"}},
        {client::SUB_GP_USER_TRADABLE_SCORE,
         client::CMD_GP_UserTradableScore,
         record(client::CMD_GP_UserTradableScore, {{"TradableScore", 99.5}}),
         {"TradableScore"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sub);
        auto body = c.values.body(c.table);
        auto cut = body;
        // One byte short of the fixed part is the tightest cut that must be refused: a record with
        // 40 fixed bytes is sent with 39.
        cut.resize(client::wireRecordBytes(c.table) - 1);
        const size_t before = reports.size();
        // The cut body goes first, so when the whole one has been reported the cut one has already
        // been dealt with. Two frames must therefore add exactly one report.
        link->sendFrame(client::MDM_GP_USER_SERVICE, c.sub, cut);
        link->sendFrame(client::MDM_GP_USER_SERVICE, c.sub, body);
        waitForReports(before + 1);
        ASSERT_EQ(reports.size(), before + 1);
        EXPECT_EQ(reports.back().code, c.sub);
        const json& got = reports.back().data;
        for (const auto& key : c.keys) {
            ASSERT_TRUE(got.contains(key)) << key;
        }
        auto packet = native::CCmd_Data::fromBody(client::MDM_GP_USER_SERVICE, c.sub, body);
        // The expected record is read from the same bytes with the client's own reader, so this
        // proves that the connection passes the fields on unchanged. The key list above covers
        // what this cannot: a name missing from the table itself.
        EXPECT_EQ(got, client::ExternalFun::read_netdata(client::descriptorOf(c.table), *packet));
    }

    // An unknown sub id of the user services is ignored: the next message is the next report.
    const size_t before = reports.size();
    link->sendFrame(client::MDM_GP_USER_SERVICE, 250, {1, 2, 3});
    link->sendFrame(900, 1, {1, 2, 3}); // an unknown main id
    push(*link, client::MDM_GP_USER_SERVICE, client::SUB_GP_USER_TRADABLE_SCORE,
         record(client::CMD_GP_UserTradableScore, {}).body(client::CMD_GP_UserTradableScore));
    // Three frames were sent and one report is expected, so neither unknown id may produce a
    // report or stop the link from being read.
    ASSERT_EQ(reports.size(), before + 1);
    EXPECT_EQ(reports.back().code, client::SUB_GP_USER_TRADABLE_SCORE);
}

// The recharge push is reported first, then credited: to the bank for the two bank titles, else to the
// carried score with the attribution event; a carried score below 0 becomes 0; the wealth event always.
class AndroidRechargeTest : public ScriptedPeerTest {
protected:
    AndroidRechargeTest()
        : ScriptedPeerTest(engine::TargetPlatform::Android) {
        // The base constructor has already set up the client as Android and opened the peer; the
        // host is in place before the test body connects, so it sees the calls made from then on.
        host = std::make_shared<host::ScriptedHost>();
        host::installHost(host);
    }
    ~AndroidRechargeTest() override {
        // The connection is ended while the host is still installed. The base destructor resets it
        // as well, but runs only after this one, when the host is gone.
        ClientFrame::reset();
        host::uninstallHost();
    }
    // Kept here so that a test can clear and read the calls recorded by the installed host.
    std::shared_ptr<host::ScriptedHost> host;
};

TEST_F(AndroidRechargeTest, RechargePushCreditsAfterTheReport) {
    auto link = connect();
    ASSERT_TRUE(link);
    WealthEvents events;
    auto& user = GlobalUserItem();
    std::vector<std::pair<double, double>> moneyAtReport;
    onReport = [&](int code, const json&) {
        if (code == client::SUB_MB_RECHARGESUCCESS) {
            moneyAtReport.emplace_back(user.lUserScore, user.lUserInsure);
        }
    };
    // `title` decides which balance is credited, and the two amounts after it are the balances
    // expected once the row is done. An empty `attribution` means that the host must not be told
    // at all.
    struct Case {
        std::string title;
        double amount;
        double scoreAfter;
        double insureAfter;
        std::vector<std::string> attribution; // the amounts the host was told of
    };
    // The balances carry over from row to row. The score goes from 100 to 350 and the bank from 50
    // to 60 and then 65.5. The last row would take the score to 350 - 400 = -50, so it ends at 0,
    // while the host is still told the full -400.
    user.lUserScore = 100;
    user.lUserInsure = 50;
    const std::vector<Case> cases = {
        {"Deposit", 250, 350, 50, {"250"}},
        {ClientFrame::kTitleCommission, 10, 350, 60, {}},
        {ClientFrame::kTitleBankGift, 5.5, 350, 65.5, {}},
        {"Correction", -400, 0, 65.5, {"-400"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.title);
        const auto before = std::make_pair(user.lUserScore, user.lUserInsure);
        host->clearCalls();
        push(*link, client::MDM_GP_USER_SERVICE, client::SUB_MB_RECHARGESUCCESS,
             record(client::CMD_CS_S_RechageSuccess, {{"szTitle", c.title}, {"dRechargeScore", c.amount}})
                 .body(client::CMD_CS_S_RechageSuccess));
        EXPECT_EQ(last(client::SUB_MB_RECHARGESUCCESS)->data["dRechargeScore"], c.amount);
        // The balances noted inside the callback equal those from before the push, so a view that
        // handles the report still sees the old money.
        EXPECT_EQ(moneyAtReport[i], before);
        EXPECT_EQ(user.lUserScore, c.scoreAfter);
        EXPECT_EQ(user.lUserInsure, c.insureAfter);
        // One event per row, the bank titles included, although those tell the host nothing.
        EXPECT_EQ(events.count, static_cast<int>(i) + 1);
        std::vector<std::string> told;
        for (const auto& call : host->callsOf("addAdjustEvent")) {
            // The host gets the amount as text, 250 without decimals; `std::get` throws if the
            // argument is of another type.
            told.push_back(std::get<std::string>(call.args.at(0)));
        }
        EXPECT_EQ(told, c.attribution);
    }
}

// --- Secrets -----------------------------------------------------------------------------------------

TEST_F(PlatformFrameTest, NoPasswordDigestOrDynamicPasswordReachesALogLine) {
    // A registered account is used in place of a guest because the test needs a password of its
    // own to search for.
    localplatform::AccountSpec spec;
    spec.account = "9988776655";
    spec.password = "Secret-Pass-77";
    spec.score = 1000;
    const auto account = server.accounts().create(spec);
    server.bank().addTradable(account.userId, 100);
    connect();
    // The wrong password goes first, so that what is logged on a refused logon is searched too.
    frame().sendLogon(spec.account, "Wrong-Pass-88");
    ASSERT_TRUE(waitFor(client::INVALID_LOGIN));
    frame().sendLogon(spec.account, spec.password);
    ASSERT_TRUE(waitFor(client::SUCCESS_LOGIN));
    frame().sendBaseEnsureTake();
    frame().sendModifyUserInfo("Quiet");
    frame().sendSaveScore(10);
    frame().sendTakeScore(5, base::clientSettings().exchangePass);
    frame().sendExchangeScore(20, 0);
    // The waits need not follow the order of sending: `waitFor` counts recorded reports, so a take
    // result that came in earlier satisfies the second wait at once.
    ASSERT_TRUE(waitFor(client::SUB_GP_EXCHANGESCORE_RESULT));
    ASSERT_TRUE(waitFor(client::SUB_GP_USER_TAKE_RESULT));

    const auto& settings = base::clientSettings();
    const std::string dynamic = GlobalUserItem().szDynamicPass;
    // Searching for an empty text succeeds at position 0 of any line, so an empty dynamic password
    // would make the checks below meaningless.
    ASSERT_FALSE(dynamic.empty());
    std::vector<std::string> secrets = {dynamic, settings.exchangePass, settings.guestMarker};
    // Each clear password adds three entries: itself, its digest as `md5` returns it and the
    // digest in upper case, since the search is case-sensitive. With the three values above, that
    // makes 3 + 3 * 3 = 12 texts.
    for (const std::string& clear : {spec.password, std::string("Wrong-Pass-88"), settings.exchangePass}) {
        secrets.push_back(clear);
        std::string digest = native::md5(clear);
        secrets.push_back(digest);
        // The parameter is an unsigned char because `std::toupper` is undefined for negative
        // values, which a plain char can hold.
        std::transform(digest.begin(), digest.end(), digest.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        secrets.push_back(digest);
    }
    // A copy taken under the lock, so the loops can run while the platform's threads go on
    // logging.
    const auto lines = logLines();
    std::string nativeLog = env.nativeLog();
    for (const auto& secret : secrets) {
        for (const auto& line : lines) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
        EXPECT_EQ(nativeLog.find(secret), std::string::npos);
    }
}

} // namespace

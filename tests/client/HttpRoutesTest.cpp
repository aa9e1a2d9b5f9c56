/*
 * Drives the client's HTTP route functions against a platform running in the same process and
 * checks both what the callback received and, for writes, what the platform stored. A test hands a
 * route an Outcome's callback, pumps the client until that callback has run, then reads the
 * Outcome. Unusable replies are provoked by arming a fault or an edit of the reply on the platform
 * just before the call. Routes without a callback are checked by polling the platform until their
 * effect shows. An Outcome must outlive its request, because its callbacks write through a
 * captured pointer to it.
 */
#include "client/external/Utils.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "native/Digest.h"
#include "tests/client/HttpRouteFixture.h"

#include <functional>

namespace {

using localplatform::RouteFault;
using routetest::json;
using routetest::Outcome;
namespace utils = client::Utils;

// Adds nothing to the fixture; it only gives these tests their suite name. The platform is started
// once for the suite, so accounts and rows left by one test are still there in the next, and a
// test has to work with the players it made itself.
class HttpRoutes : public routetest::HttpRouteTest {};

// ---- Referral centre (signed GETs on /interface) ------------------------------------------------------

TEST_F(HttpRoutes, ReferralRoutesAnswerFromThePlayersNetwork) {
    // The third argument makes the logged-on player the referrer of this account, which is where
    // the DirectCount of 1 comes from. makePlayer does not log the new account on in the client,
    // so the requests below are still signed as the first player.
    const auto member = makePlayer("bala", 0, player.gameId);

    Outcome self;
    utils::getSelfTuiguang(self.reply());
    await(self);
    ASSERT_TRUE(self.ok);
    EXPECT_EQ(self.value["GameID"], player.gameId); // the data member, not the whole reply
    EXPECT_EQ(self.value["DirectCount"], 1);

    // The three searches are sent before the first is awaited, so they also show that overlapping
    // requests each reach their own callback: the whole list, one match, and no match.
    Outcome all;
    utils::getZhiShu(utils::kAllGames, all.reply()); // sent with an empty GameID: every direct member
    Outcome one;
    utils::getZhiShu(member.gameId, one.reply());
    Outcome none;
    // An id that belongs to no direct member is a successful answer with an empty list, not a
    // failure.
    utils::getZhiShu(999999, none.reply());
    await(all);
    await(one);
    await(none);
    ASSERT_TRUE(all.ok && one.ok && none.ok);
    ASSERT_EQ(all.value["list"].size(), 1u);
    EXPECT_EQ(all.value["list"][0]["GameID"], member.gameId);
    EXPECT_EQ(one.value["list"].size(), 1u);
    EXPECT_EQ(none.value["list"].size(), 0u);

    Outcome children;
    utils::getAgentChildList(1, children.reply());
    Outcome revenue;
    utils::getAgentMyChildRevenue(1, revenue.reply());
    Outcome second;
    utils::getAgentTwoChildRevenue(1, second.reply());
    Outcome finance;
    utils::getTuiguangDetail(finance.reply());
    Outcome levels;
    utils::getFanYongTable(1, levels.reply());
    Outcome claims;
    utils::getFanYongRecord(1, claims.reply());
    Outcome stream;
    utils::getYeJi(utils::kAllGames, stream.reply()); // signed under the key UserID
    Outcome source;
    utils::getYeJiRescore("20260101", source.reply());
    // The requests are already on their way together; waiting on them in this order is only for
    // the test and says nothing about the order in which they finish.
    for (Outcome* o : {&children, &revenue, &second, &finance, &levels, &claims, &stream, &source}) {
        await(*o);
        EXPECT_TRUE(o->ok);
    }
    EXPECT_EQ(children.value["code"], 0);
    // The size is asserted, not merely expected, because the next line indexes element 0 and must
    // not run on an empty list.
    ASSERT_EQ(children.value["list"].size(), 1u);
    EXPECT_EQ(children.value["list"][0]["uid"], member.gameId);
    EXPECT_EQ(finance.value["myPlayer"], 1);
    EXPECT_TRUE(levels.value["list"].is_array());
    EXPECT_EQ(stream.value["code"], 0);
    EXPECT_EQ(source.value["code"], 0);

    // Nothing to claim: the server's refusal reaches the caller with its message.
    Outcome profit;
    // On a refusal this route passes the message text itself as the value, where a success passes
    // data. A caller must look at ok before it interprets the value.
    utils::toGetPeofit(profit.reply());
    await(profit);
    EXPECT_FALSE(profit.ok);
    EXPECT_EQ(profit.value, "No commission to claim yet");
}

TEST_F(HttpRoutes, BindingAReferrerSucceedsOnceAndSendsTheSignatureAsSigna) {
    // The newcomer is created without a referrer and then becomes the client's logged-on user, so
    // the request is signed as the newcomer while the fixture's player serves only as the referrer
    // being named.
    const auto newcomer = makePlayer("chitra");
    logOn(newcomer);
    Outcome first;
    utils::bindAgents(std::to_string(player.gameId), first.text());
    await(first);
    EXPECT_TRUE(first.ok);
    // Read from the platform's accounts, so the test proves that the binding was stored and not
    // just that the reply looked good.
    EXPECT_EQ(platform.accounts().find(newcomer.userId)->spreaderGameId, player.gameId);

    // The same referrer is sent again on purpose: a repeated binding is refused even when it would
    // change nothing.
    Outcome again;
    utils::bindAgents(std::to_string(player.gameId), again.text());
    await(again);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, "You have bound a referrer already");
}

// ---- Signing ----------------------------------------------------------------------------------------

TEST_F(HttpRoutes, AStaleLogonOrNoLogonFailsTheSignedRoutesAndStillCallsBack) {
    // A new logon elsewhere replaced the dynamic password this client signs with.
    platform.accounts().issueDynamicPassword(player.userId);
    Outcome stale;
    utils::getNotice(stale.reply()); // refused with `valid` false: a failure, not silence
    Outcome score;
    utils::queryUserScoreInfo(score.number());
    Outcome overview;
    utils::getSelfTuiguang(overview.reply()); // the overview gives no answer for data that is not valid
    await(stale);
    await(score);
    EXPECT_FALSE(stale.ok);
    EXPECT_FALSE(score.ok);
    // A callback that must not come cannot be awaited. settle() waits until no transfer is in
    // progress and then steps the director twice to deliver what has arrived, so the check that
    // follows is not merely too early.
    settle();
    EXPECT_FALSE(overview.called);

    // Without a user id the client has nothing to sign with. Both calls below must still report
    // failure, but through a later callback, so that a caller can finish its own setup before the
    // answer arrives.
    client::GlobalUserItem().dwUserID.reset();
    Outcome unsigned_;
    utils::getTuiguangDetail(unsigned_.reply());
    Outcome pay;
    utils::getPayInfo(player.userId, 100, "upi", pay.reply());
    EXPECT_FALSE(unsigned_.called); // never synchronously
    await(unsigned_);
    await(pay);
    EXPECT_FALSE(unsigned_.ok);
    EXPECT_FALSE(pay.ok);
    // The client reports -1 where no server reply could be used; a refusal by the server keeps the
    // server's own code, which is 1 in the table of faults below.
    EXPECT_EQ(pay.value["code"], -1);
}

// Every route family reaches its callback with its failure form for every way a reply can be unusable.
TEST_F(HttpRoutes, EveryUnusableReplyEndsInTheRoutesFailureForm) {
    // One row of the table: how to call a route, what its failure looks like, and for which faults
    // it answers at all. The default for answers lets a row leave it out when the route calls back
    // for each fault.
    struct Route {
        const char* name; // the fault key: route, action or path
        std::function<void(Outcome&)> call;
        std::function<void(const Outcome&, RouteFault)> check;
        // Whether the call answers at all for the fault (four referral calls stay silent for some).
        std::function<bool(RouteFault)> answers = [](RouteFault) { return true; };
    };
    // For routes where only the ok flag matters. The fault parameter is unused but keeps the
    // signature that the check member requires.
    const auto plainFailure = [](const Outcome& o, RouteFault) {
        EXPECT_FALSE(o.ok);
    };
    // Rows differ because the routes have different failure forms: some hand on a refusal as a
    // whole JSON reply with ok true, some give a fixed message, some a code. The 14 rows run
    // against 4 faults each, which makes 56 calls.
    const Route routes[] = {
        // The overview is silent about data that is not valid; the commission table about everything
        // but a valid table; the claim answers only a reply with data.
        {"GetMyInfo", [](Outcome& o) { utils::getSelfTuiguang(o.reply()); }, plainFailure,
         [](RouteFault f) { return f != RouteFault::FailureReply; }},
        {"GetLevelReturnConfig", [](Outcome& o) { utils::getFanYongTable(1, o.reply()); }, plainFailure,
         [](RouteFault) { return false; }},
        {"ApplyInCome", [](Outcome& o) { utils::toGetPeofit(o.reply()); },
         [](const Outcome& o, RouteFault) {
             EXPECT_FALSE(o.ok);
             EXPECT_EQ(o.value, "service failure"); // the refusal's message
         },
         [](RouteFault f) { return f == RouteFault::FailureReply; }},
        {"DirectSearch", [](Outcome& o) { utils::getZhiShu(utils::kAllGames, o.reply()); },
         [](const Outcome& o, RouteFault f) {
             // A refusal is still a JSON reply, which these routes hand on whole.
             EXPECT_EQ(o.ok, f == RouteFault::FailureReply || f == RouteFault::InvalidReply);
         }},
        {"GetScoreInfo", [](Outcome& o) { utils::queryUserScoreInfo(o.number()); },
         [](const Outcome& o, RouteFault) {
             EXPECT_FALSE(o.ok);
             // An Outcome starts with a score of -1, so reading 0 here proves that the callback
             // really delivered 0 along with the failure.
             EXPECT_EQ(o.score, 0);
         }},
        {"GetMobileRollNotice", [](Outcome& o) { utils::getNotice(o.reply()); }, plainFailure},
        {"BindAccounts", [](Outcome& o) { utils::bindMobile("9876543210", "000000", "x", "m", 1, o.text()); },
         [](const Outcome& o, RouteFault f) {
             // The message is optional so that a caller can tell a refusal with a reason from a
             // reply that gave none.
             EXPECT_FALSE(o.ok);
             // The server's message when it answered, none when nothing usable came.
             EXPECT_EQ(o.message.has_value(), f == RouteFault::FailureReply || f == RouteFault::InvalidReply);
         }},
        {"/interface/code", [](Outcome& o) { utils::sendGetCode("9876543210", 2, o.text()); },
         [](const Outcome& o, RouteFault f) {
             EXPECT_FALSE(o.ok);
             if (f != RouteFault::FailureReply) {
                 EXPECT_EQ(o.message, "Failed to send. Please check the network");
             } else {
                 // Only the difference from the network message is checked: a refusal that did
                 // arrive must not be reported to the player as a connection problem.
                 EXPECT_NE(o.message, "Failed to send. Please check the network");
             }
         }},
        {"/interface/pwd", [](Outcome& o) { utils::forgetPWD("9876543210", "1", "secret1", o.text()); },
         [](const Outcome& o, RouteFault) {
             EXPECT_FALSE(o.ok);
             // This route gives the same fixed text whatever went wrong, so the server's reason
             // does not reach the caller.
             EXPECT_EQ(o.message, "Modify your password failure");
         }},
        {"getpayinfo", [this](Outcome& o) { utils::getPayInfo(player.userId, 100, "upi", o.reply()); },
         [](const Outcome& o, RouteFault f) {
             EXPECT_FALSE(o.ok);
             if (f == RouteFault::FailureReply) {
                 EXPECT_EQ(o.value["code"], 1); // the server's own code
             } else {
                 EXPECT_EQ(o.value["code"], -1);
             }
         }},
        {"getpaylist", [](Outcome& o) { utils::getChongzhiChenl(o.payList()); },
         // The refusal carries no tables: no catalogue either.
         [](const Outcome& o, RouteFault) { EXPECT_FALSE(o.ok); }},
        {"postrechargeinfo", [](Outcome& o) { utils::rechargeinfo("Ram", "9876543210", "r@x.in", o.raw()); },
         [](const Outcome& o, RouteFault f) {
             // The raw callback gets a null pointer when no JSON could be read, and Outcome turns
             // that into ok false. A refusal is readable JSON, so it counts as ok here and the
             // caller has to inspect its code.
             EXPECT_EQ(o.ok, f == RouteFault::FailureReply);
         }},
        {"SignIn", [](Outcome& o) { utils::sendCheckin(o.reply()); },
         [](const Outcome& o, RouteFault f) {
             EXPECT_EQ(o.ok, f == RouteFault::FailureReply);
         }},
        {"getcustomid", [](Outcome& o) { utils::getCustomid(o.reply()); },
         [](const Outcome& o, RouteFault f) {
             EXPECT_EQ(o.ok, f == RouteFault::FailureReply);
         }},
    };
    const RouteFault faults[] = {RouteFault::NoReply, RouteFault::NotJson, RouteFault::ServerError,
                                 RouteFault::FailureReply};
    for (const auto& route : routes) {
        for (const auto fault : faults) {
            // Names the route and the number of the fault in a failure message; without it a
            // failed check would not tell which of the combinations it belongs to.
            SCOPED_TRACE(std::string(route.name) + " fault " + std::to_string(static_cast<int>(fault)));
            // Armed directly before the call, under the same name that labels the row, so that
            // this request is the one that meets the fault.
            platform.httpFaults().setRoute(route.name, fault, 1);
            // A fresh Outcome for each combination, so that called cannot still be true from the
            // previous one.
            Outcome outcome;
            route.call(outcome);
            if (!route.answers(fault)) {
                // Settling matters for lifetime as well: the Outcome ends with this pass of the
                // loop, and a late callback would write into it after that.
                settle();
                EXPECT_FALSE(outcome.called);
                continue;
            }
            await(outcome);
            route.check(outcome, fault);
        }
    }
}

// ---- Account, wallet and mail ------------------------------------------------------------------------

TEST_F(HttpRoutes, TheScoreIsReadAsNumberOrTextAndOnlyABooleanValidCounts) {
    // 250.5 and the 12.5 used below are exact in binary floating point, so the scores can be
    // compared with plain equality.
    platform.accounts().addScore(player.userId, 250.5);
    Outcome plain;
    utils::queryUserScoreInfo(plain.number());
    await(plain);
    EXPECT_TRUE(plain.ok);
    EXPECT_EQ(plain.score, 250.5);

    // Each case damages one part of an otherwise genuine reply. Success hangs on valid alone: a
    // missing or unreadable score still gives ok with 0, whereas valid sent as the text "true" or
    // as 1 fails although the score is intact.
    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        bool ok;
        double score;
    };
    const Case cases[] = {
        {"score as text", [](json& r) { r["data"]["Score"] = "12.5"; }, true, 12.5},
        {"score missing", [](json& r) { r["data"].erase("Score"); }, true, 0},
        {"score not a number", [](json& r) { r["data"]["Score"] = "lots"; }, true, 0},
        {"valid as text", [](json& r) { r["data"]["valid"] = "true"; }, false, 0},
        {"valid as 1", [](json& r) { r["data"]["valid"] = 1; }, false, 0},
        {"no data", [](json& r) { r.erase("data"); }, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform.httpFaults().setRouteEdit("GetScoreInfo", c.edit, 1);
        Outcome o;
        utils::queryUserScoreInfo(o.number());
        await(o);
        EXPECT_EQ(o.ok, c.ok);
        EXPECT_EQ(o.score, c.score);
    }
}

TEST_F(HttpRoutes, NoticesAndMailsAreRecordedReadAndDeleted) {
    Outcome notices;
    utils::getNotice(notices.reply());
    await(notices);
    ASSERT_TRUE(notices.ok);
    ASSERT_FALSE(notices.value["noticelist"].empty());
    for (const char* key : {"title", "pop", "scroll", "content", "date"}) {
        EXPECT_TRUE(notices.value["noticelist"][0].contains(key)) << key;
    }
    ASSERT_FALSE(notices.value["emaillist"].empty());
    // A copy of the first mail, taken before it is marked as read, so its status of 0 is the state
    // to compare later answers with.
    const json mail = notices.value["emaillist"][0];
    for (const char* key : {"idx", "title", "sender", "content", "createtime", "status"}) {
        EXPECT_TRUE(mail.contains(key)) << key;
    }
    EXPECT_EQ(mail["status"], 0);
    // The id arrives as a number but the read receipt takes text. The same conversion is used when
    // the mail is looked up again below.
    const std::string id = std::to_string(mail["idx"].get<long long>());

    // The read receipt and the deletion have no callback: ask again until the store shows them.
    const auto mailStatus = [&]() -> std::optional<int> {
        // Sends a new request on each call, because the client is only told of the change by a
        // fresh answer. It runs inside pumpUntil and pumps again itself while it awaits that
        // answer.
        Outcome again;
        utils::getNotice(again.reply());
        await(again);
        for (const auto& m : again.value["emaillist"]) {
            if (std::to_string(m["idx"].get<long long>()) == id) {
                return m["status"].get<int>();
            }
        }
        // No mail with this id in the list, which is how the deletion is recognised.
        return std::nullopt;
    };
    utils::checkMobileEmail(id);
    // An absent mail compares unequal to 1, so this cannot pass because the mail disappeared; it
    // must be listed with the new status.
    EXPECT_TRUE(env.pumpUntil([&] { return mailStatus() == 1; }));
    utils::deleteMobileEmail();
    EXPECT_TRUE(env.pumpUntil([&] { return mailStatus() == std::nullopt; }));

    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        bool ok;
    };
    // Only a bad valid flag makes the call fail. Lists that are missing or of the wrong type leave
    // it successful.
    const Case cases[] = {
        {"valid as text", [](json& r) { r["data"]["valid"] = "true"; }, false},
        {"notices missing", [](json& r) { r["data"].erase("notice"); }, true},
        {"mails not a list", [](json& r) { r["data"]["email"] = "none"; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform.httpFaults().setRouteEdit("GetMobileRollNotice", c.edit, 1);
        Outcome o;
        utils::getNotice(o.reply());
        await(o);
        EXPECT_EQ(o.ok, c.ok);
    }
    platform.httpFaults().setRouteEdit(
        "GetMobileRollNotice", [](json& r) { r["data"].erase("notice"); }, 1);
    Outcome empty;
    utils::getNotice(empty.reply());
    await(empty);
    // The missing list arrives as an empty array and not as null, so a screen can loop over it
    // without a check of its own.
    EXPECT_EQ(empty.value["noticelist"], json::array());
}

TEST_F(HttpRoutes, MobileBindingAndPasswordResetUseTheCodesAndTheTypedValuesAsTyped) {
    // The platform is shared by the suite, so a fixed number might already be bound to another
    // test's player. Counting up from 9000000000 keeps the number unique and ten digits long.
    const std::string mobile = freshMobile();
    Outcome code;
    utils::sendGetCode(mobile, 0, code.text());
    await(code);
    ASSERT_TRUE(code.ok);

    Outcome wrong;
    utils::bindMobile(mobile, "not-the-code", native::md5("chosen"), "machine-asha", 1, wrong.text());
    await(wrong);
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(wrong.message, "Wrong or expired verification code");

    // The callback of sendGetCode reports only success and a message, not the code. The test
    // therefore has the platform issue one directly, for the purpose that the binding checks.
    const std::string issued = platform.accounts().issueCode(mobile, localplatform::CodePurpose::Binding);
    Outcome bound;
    utils::bindMobile(mobile, issued, native::md5("chosen"), "machine-asha", 1, bound.text());
    await(bound);
    EXPECT_TRUE(bound.ok);
    EXPECT_EQ(bound.message, "Binding succeeded");
    EXPECT_EQ(platform.accounts().find(player.userId)->mobile, mobile);

    Outcome unknownKind;
    utils::sendGetCode(mobile, 7, unknownKind.text()); // a kind of code the platform does not know
    await(unknownKind);
    EXPECT_FALSE(unknownKind.ok);
    EXPECT_EQ(unknownKind.message, "Unknown code type");

    // A new password with "&", "=" and "+" arrives as one value.
    const std::string password = "p&s=w+rd";
    // Codes are issued for a purpose, so the reset asks for one of its own instead of reusing the
    // binding code.
    const std::string resetCode =
        platform.accounts().issueCode(mobile, localplatform::CodePurpose::ForgottenPassword);
    Outcome reset;
    utils::forgetPWD(mobile, resetCode, password, reset.text());
    await(reset);
    EXPECT_TRUE(reset.ok);
    // The platform is asked to compare digests. Had the password been cut at "&" or its "+" turned
    // into a space, the digest of the full text would not match.
    EXPECT_TRUE(platform.accounts().passwordMatches(player.userId,
                                                    localplatform::Accounts::passwordDigest(password)));

    Outcome refused;
    utils::forgetPWD(mobile, "000000", "another1", refused.text());
    await(refused);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "Modify your password failure");
}

TEST_F(HttpRoutes, AccountRoutesSignedWithSignaAndTheUnsignedOnes) {
    Outcome custom;
    utils::getCustomid(custom.reply());
    Outcome facebook;
    // The space and the "&" are deliberate: the stored row compared below shows that the id was
    // encoded and arrived whole.
    utils::bindingFaceBook("fb 1001&x", facebook.reply());
    Outcome share;
    utils::getShareText(share.reply());
    Outcome activity;
    utils::activityconfig(activity.reply());
    Outcome rooms;
    utils::getRoomInfo(rooms.reply());
    for (Outcome* o : {&custom, &facebook, &share, &activity, &rooms}) {
        await(*o);
        EXPECT_TRUE(o->ok);
    }
    EXPECT_EQ(custom.value["code"], 0);
    EXPECT_EQ(custom.value["data"]["customid"], 0);
    EXPECT_EQ(facebook.value["msg"], "Binding succeeded");
    // storeText gives nothing when there is no row, and that is unequal to the text, so a binding
    // that was never stored fails here too.
    EXPECT_EQ(storeText("SELECT value FROM bindings WHERE user_id = ?1 AND kind = 'facebook'", player.userId),
              "fb 1001&x");
    EXPECT_TRUE(share.value["data"].contains("facebookShareText"));
    EXPECT_EQ(activity.value["code"], 0);
    EXPECT_TRUE(rooms.value["data"].is_array());

    // The withdrawal screens build their own parameter text (typed values encoded by them).
    Outcome bank;
    // The parameter text is sent as built here, so the name has to be encoded first: a bare "&" in
    // "Asha & Co" would end the RealName parameter. signedTail() brings its own leading "&" and
    // needs a logged-on user to sign for.
    utils::bindWithdrawInfo("route=bindbank&userid=" + std::to_string(player.userId) +
                                "&BankAccount=12345678&RealName=" + utils::urlEncode("Asha & Co") +
                                signedTail(),
                            bank.reply());
    await(bank);
    EXPECT_TRUE(bank.ok);
    EXPECT_EQ(bank.value["data"]["BankAccount"], "12345678");
    Outcome refusedBank;
    // Correctly signed but without account and holder, so the refusal comes from the check of the
    // fields and not from the signature.
    utils::bindWithdrawInfo("route=bindbank&userid=" + std::to_string(player.userId) + signedTail(),
                            refusedBank.reply());
    await(refusedBank);
    EXPECT_FALSE(refusedBank.ok);
    EXPECT_EQ(refusedBank.value["msg"], "Please enter the account number and the holder");
}

// ---- Pay, check-in and pay list ------------------------------------------------------------------

TEST_F(HttpRoutes, PayListOrdersAndPayerDetails) {
    Outcome list;
    utils::getChongzhiChenl(list.payList());
    await(list);
    ASSERT_TRUE(list.ok);
    ASSERT_FALSE(list.value.empty());
    const json channel = list.value[0];
    // The limits are a JSON object keyed by the channel id as text, so the numeric id must be
    // converted before the lookup.
    const std::string channelId = std::to_string(channel["QudaoID"].get<long long>());
    ASSERT_TRUE(list.limits.contains(channelId));
    EXPECT_TRUE(list.limits[channelId][0].contains("Limit"));
    EXPECT_TRUE(list.limits[channelId][0].contains("Gift"));
    ASSERT_TRUE(list.config["Amount"].is_array());

    // A reply without its tables is no catalogue.
    platform.httpFaults().setRouteEdit(
        "getpaylist",
        [](json& r) {
            r.erase("Table");
            r.erase("Table1");
        },
        1);
    Outcome bare;
    utils::getChongzhiChenl(bare.payList());
    await(bare);
    EXPECT_FALSE(bare.ok);
    EXPECT_TRUE(bare.value.is_null());

    Outcome details;
    utils::rechargeinfo("Ram & Sita", "9876543210", "ram+sita@example.com", details.raw());
    await(details);
    ASSERT_TRUE(details.ok);
    EXPECT_EQ(details.value["code"], 0);
    EXPECT_EQ(storeText("SELECT name FROM payer_details WHERE user_id = ?1", player.userId), "Ram & Sita");
    EXPECT_EQ(storeText("SELECT email FROM payer_details WHERE user_id = ?1", player.userId),
              "ram+sita@example.com");

    // Amount and channel name are taken from the catalogue just received, so the successful order
    // does not depend on values written into the test.
    const double amount = list.config["Amount"][0].get<double>();
    Outcome order;
    utils::getPayInfo(player.userId, amount, channel["QudaoName"].get<std::string>(), order.reply());
    Outcome unknown;
    // The same amount with an unknown channel name, so that the name alone explains the refusal
    // and its code 1.
    utils::getPayInfo(player.userId, amount, "no such way", unknown.reply());
    await(order);
    await(unknown);
    EXPECT_TRUE(order.ok);
    EXPECT_TRUE(order.value["data"].is_string());
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.value["code"], 1);

    // Only the number 0 is success.
    platform.httpFaults().setRouteEdit(
        "getpayinfo", [](json& r) { r["code"] = "0"; }, 1);
    Outcome textCode;
    utils::getPayInfo(player.userId, amount, channel["QudaoName"].get<std::string>(), textCode.reply());
    await(textCode);
    EXPECT_FALSE(textCode.ok);
    // The reply is handed on unchanged even though the call failed: the code is still the text "0"
    // and was not converted.
    EXPECT_EQ(textCode.value["code"], "0");

    utils::paymentfailcallback(json{{"orderId", "X-17"}, {"reason", "cancelled"}});
    EXPECT_TRUE(env.pumpUntil([&] {
        // The report has no callback, so the table is queried again on each pump. Testing step()
        // first keeps text() from being read while there is no row yet.
        auto row = platform.store().prepare("SELECT report FROM pay_failures");
        return row.step() && row.text(0).find("X-17") != std::string::npos;
    }));
}

TEST_F(HttpRoutes, CheckInOncePerDay) {
    Outcome info;
    utils::getCheckinInfo(info.reply());
    await(info);
    EXPECT_TRUE(info.ok);
    EXPECT_EQ(info.value["code"], 0);

    // The first check-in is awaited before the second is sent; sent together, it would not be
    // certain which of them the platform refuses.
    Outcome first;
    utils::sendCheckin(first.reply());
    await(first);
    Outcome second;
    utils::sendCheckin(second.reply());
    await(second);
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.value["code"], 0);
    EXPECT_TRUE(second.ok); // a JSON refusal is handed on whole; the screen reads its code
    EXPECT_EQ(second.value["msg"], "You have checked in today");
}

// ---- Routes no screen calls ----------------------------------------------------------------------

TEST_F(HttpRoutes, TheRoutesNoScreenCallsWorkToo) {
    // Gives the wallet the 500 from which the cash request further down takes 50.
    platform.accounts().addScore(player.userId, 500);
    Outcome agents;
    utils::getAgentChongzhi(agents.reply());
    Outcome feedback;
    utils::publishFeedback("Great game & fun", feedback.text());
    Outcome bankInfo;
    utils::getBankInfor(bankInfo.reply());
    Outcome bankOrder;
    utils::QuDingZF(100, "Asha Rao", bankOrder.reply());
    for (Outcome* o : {&agents, &feedback, &bankInfo, &bankOrder}) {
        await(*o);
        EXPECT_TRUE(o->ok);
    }
    ASSERT_TRUE(agents.value.is_array());
    ASSERT_FALSE(agents.value.empty());
    EXPECT_TRUE(agents.value[0]["qq"].is_number()); // sent as a text, read as a number
    EXPECT_TRUE(agents.value[0].contains("name"));
    EXPECT_EQ(storeText("SELECT content FROM feedback WHERE user_id = ?1", player.userId),
              "Great game & fun");
    EXPECT_EQ(bankInfo.value["code"], 0);
    EXPECT_EQ(bankOrder.value["data"]["RealName"], "Asha Rao");
    Outcome records;
    utils::chongzhiRecord(records.reply());
    await(records);
    // The one record is the order placed through QuDingZF above, which had been answered before
    // this request was sent. The player is new to this test, so no older orders can add to the
    // count.
    EXPECT_EQ(records.value["data"]["list"].size(), 1u);

    Outcome orderId;
    utils::CreatPayOrderID("route=CreatPayOrderID&userid=" + std::to_string(player.userId) +
                               "&amount=100&payType=upi" + signedTail(),
                           orderId.reply());
    await(orderId);
    EXPECT_TRUE(orderId.ok);
    EXPECT_TRUE(orderId.value.is_string());

    // The cash request is for exactly this amount of 50. Adding it leaves the score alone, as the
    // final balance of 500 - 50 = 450 shows.
    ASSERT_TRUE(platform.bank().addTradable(player.userId, 50).ok());
    Outcome cash;
    utils::applyCash("route=applyCash&userid=" + std::to_string(player.userId) + "&amount=50&bType=1" +
                         signedTail(),
                     cash.reply());
    await(cash);
    EXPECT_TRUE(cash.ok);
    EXPECT_EQ(platform.accounts().wallet(player.userId).score, 450);

    Outcome cashList;
    utils::queryUserCashList(cashList.reply());
    await(cashList);
    ASSERT_TRUE(cashList.ok);
    ASSERT_EQ(cashList.value.size(), 1u);
    const json entry = cashList.value[0];
    // The route replaces the numeric status with a display text, here "being processed", so
    // callers compare texts and not numbers.
    EXPECT_EQ(entry["Status"], "正在处理");
    EXPECT_EQ(entry["AccountType"], 1);
    EXPECT_EQ(entry["SellMoney"], 50);
    const std::string date = entry["ApplyDate"].get<std::string>();
    // Needed beside the next check, because an empty text contains no non-digit either and would
    // pass it.
    EXPECT_FALSE(date.empty());
    EXPECT_EQ(date.find_first_not_of("0123456789"), std::string::npos);

    // Pairs of the status sent and the text shown. The unknown numbers 0 and 7 fall back to the
    // text of status 1, "2" sent as text is read as the number 2, and "soon", which is no number,
    // gives no text at all.
    const struct {
        json status;
        json shown;
    } statuses[] = {{1, "正在处理"}, {2, "已提现"},   {3, "拒绝提现"}, {4, "等待付款"},
                    {0, "正在处理"}, {7, "正在处理"}, {"2", "已提现"}, {"soon", nullptr}};
    for (const auto& s : statuses) {
        // The status is copied into the edit, so the edit does not depend on the loop variable
        // when the reply is made.
        platform.httpFaults().setRouteEdit(
            "GetCashList", [status = s.status](json& r) { r["data"]["list"][0]["Status"] = status; }, 1);
        Outcome o;
        utils::queryUserCashList(o.reply());
        await(o);
        ASSERT_TRUE(o.ok);
        // Reading with a default of null treats an entry without Status and one whose Status is
        // null alike, which is what the "soon" case needs.
        EXPECT_EQ(o.value[0].value("Status", json()), s.shown) << s.status;
    }

    Outcome emptyFeedback;
    // Three blanks count as no feedback, and the caller gets a failure with a message to show.
    utils::publishFeedback("   ", emptyFeedback.text());
    await(emptyFeedback);
    EXPECT_FALSE(emptyFeedback.ok);
    EXPECT_EQ(emptyFeedback.message, "提交失败,请检查");
}

} // namespace

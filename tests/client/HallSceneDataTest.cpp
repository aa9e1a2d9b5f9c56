// The hall's data and the logon server's pushes: notices and mails (also from the hall's files),
// activity icons and the first-recharge offer, the room list, the score query, and the results and
// pushes the hall routes to the open screens; the marquee bars it makes for game views.

#include "client/plaza/views/layer/plaza/BroadcastLayer.h"
#include "engine/ClippingNode.h"
#include "engine/DrawNode.h"
#include "engine/FileUtils.h"
#include "engine/ImageView.h"
#include "engine/ListView.h"
#include "engine/ScrollView.h"
#include "engine/UserDefault.h"
#include "tests/client/HallSupport.h"

namespace {

using namespace halltest;

// The list the first-recharge offer is put in. It is reached through the hall's left panel, so
// enterHall has to come first.
std::shared_ptr<engine::ListView> leftList(const HallScene& hall) {
    return hall.panel_left->getChildByName<engine::ListView>("listView");
}

// --- Pushes and results ------------------------------------------------------------------------------

TEST_F(HallTest, APushedRechargeUpdatesTheMoneyAndPutsTheMailFirstInAnOpenMailbox) {
    enterHall();
    // The mailbox is opened before the push, so the test can see that the hall has an open page
    // reload and does not just change its own list.
    hall->onChangeShowMode(YL::SCENE_GAMENOTICE);
    director.advance(0.3);
    settle();
    auto mailbox = std::dynamic_pointer_cast<StandInScreen>(hall->getPage(YL::SCENE_GAMENOTICE));
    ASSERT_TRUE(mailbox);
    const double before = GlobalUserItem().lUserScore;
    // The point is hidden by hand, so seeing it below is the effect of the push and not of the
    // unread mails the player already had.
    hall->msgRedPointSp->setVisible(false);

    ASSERT_TRUE(
        platform.logon().pushRecharge(userId(), 250, "Deposit received", "Your deposit of 250 arrived"));
    // The pushed mail joins the two welcome mails of a new player, which makes three. The money is
    // read after this wait.
    ASSERT_TRUE(env.pumpUntil([&] { return hall->m_tabSystemNotice->emaillist->size() == 3; }));
    EXPECT_EQ(GlobalUserItem().lUserScore, before + 250);
    // The top bar shows two decimals: a balance of 1000 becomes "1250.00".
    EXPECT_EQ(textOf(hall->_gold), fmt::format("{:.2f}", before + 250));
    const auto& first = (*hall->m_tabSystemNotice->emaillist)[0];
    EXPECT_EQ(first["title"], "Deposit received");
    EXPECT_EQ(first["content"], "Your deposit of 250 arrived");
    EXPECT_TRUE(first.contains("idx"));
    EXPECT_TRUE(hall->msgRedPointSp->isVisible());
    EXPECT_TRUE(hall->mail_bubble->isVisible());
    // The mailbox shows the hall's own list, reloaded.
    EXPECT_EQ(mailbox->mail_tab, hall->m_tabSystemNotice->emaillist);
    EXPECT_TRUE(journal().has("loadMail"));
}

TEST_F(HallTest, MailPushesBeforeAnyNoticeReplyMakeTheListAndTheLaterComesFirst) {
    enterHall();
    // Dropping the record puts the hall in the state before any notice reply, so the first push
    // has to make both the record and its mail list.
    hall->m_tabSystemNotice.reset();
    // Builds a push with the server's field names. The hall stores the mail under other names, nID
    // as idx and szTitle as title, and that is what the comparison below checks.
    auto mail = [](int id, const char* title) {
        return json{{"nID", id},
                    {"szTitle", title},
                    {"szSender", "System"},
                    {"szContent", "body"},
                    {"szSendTime", "2026-01-01 10:00:00"},
                    {"nStatus", 0}};
    };
    // The handler is called directly and does its work before it returns, so nothing has to be
    // pumped between the two pushes.
    hall->onLogonCallBack(client::SUB_MB_NOTIFYIDNEWMAIL, mail(7, "first"));
    hall->onLogonCallBack(client::SUB_MB_NOTIFYIDNEWMAIL, mail(8, "second"));
    ASSERT_TRUE(hall->m_tabSystemNotice && hall->m_tabSystemNotice->emaillist);
    const auto& mails = *hall->m_tabSystemNotice->emaillist;
    ASSERT_EQ(mails.size(), 2u);
    // The whole object is compared, so a field too many fails the test just like a missing or
    // wrongly named one.
    EXPECT_EQ(mails[0], (json{{"idx", 8},
                              {"title", "second"},
                              {"sender", "System"},
                              {"content", "body"},
                              {"createtime", "2026-01-01 10:00:00"},
                              {"status", 0}}));
    EXPECT_EQ(mails[1]["idx"], 7);
}

TEST_F(HallTest, ARefusedWithdrawalStoresBothScoresAndReachesAnOpenWithdrawalPage) {
    enterHall();
    // With the record gone, the refusal's mail is the only one in the list, hence the size of 1
    // below.
    hall->m_tabSystemNotice.reset();
    hall->onChangeShowMode(YL::SCENE_Recharge);
    director.advance(0.3);
    // One push does three things: its text becomes a mail, its two scores replace the user's, and
    // the result is passed on to the open page. 12.5 and 77.0 have exact binary forms, so
    // comparing them with EXPECT_EQ is sound.
    hall->onLogonCallBack(client::SUB_MB_REFUSECHARGE, json{{"nID", 3},
                                                            {"szTitle", "Withdrawal refused"},
                                                            {"szSender", "System"},
                                                            {"szContent", "refused"},
                                                            {"szSendTime", "t"},
                                                            {"nStatus", 0},
                                                            {"lTradableScore", 12.5},
                                                            {"lScore", 77.0}});
    EXPECT_EQ(hall->m_tabSystemNotice->emaillist->size(), 1u);
    EXPECT_EQ(GlobalUserItem().TradableScore, 12.5);
    EXPECT_EQ(GlobalUserItem().lUserScore, 77.0);
    EXPECT_EQ(textOf(hall->_gold), "77.00");
    EXPECT_TRUE(journal().has("exchange " + std::to_string(client::SUB_MB_REFUSECHARGE)));
    EXPECT_TRUE(journal().has("refreshUserScore"));
}

// Which open screen each result reaches; a result for a screen that is not open is dropped.
TEST_F(HallTest, UserServiceResultsGoToTheOpenScreenOfTheirKind) {
    enterHall();
    struct Case {
        int code;
        int page; // 0: the profile popup
        std::string line;
    };
    const std::vector<Case> cases = {
        {client::SUB_GP_USER_SAVE_RESULT, YL::SCENE_BANK, "bank"},
        {client::SUB_GP_USER_TAKE_RESULT, YL::SCENE_BANK, "bank"},
        {client::SUB_GP_EXCHANGESCORE_RESULT, YL::SCENE_Recharge, "exchange"},
        {client::SUB_GP_USER_TRADABLE_SCORE, YL::SCENE_Recharge, "exchange"},
        {client::SUB_GP_INDIVIDUAL_RESULT, 0, "change"},
        {client::SUB_GP_USER_FACE_INFO, 0, "change"},
    };
    // Each round sends the result twice, first with its screen closed and then with it open, and
    // closes the screen again at the end. A screen left open would receive the next round's first
    // result, which has to be dropped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string line = c.line + " " + std::to_string(c.code);
        const json result = {{"bSuccess", true}, {"TradableScore", 9.0}};
        // The journal keeps its lines, so it is emptied for each round; a line found below then
        // belongs to this round.
        journal().lines.clear();
        hall->onLogonCallBack(c.code, result); // nothing open: dropped
        EXPECT_FALSE(journal().has(line));
        if (c.page) {
            hall->onChangeShowMode(c.page);
            director.advance(0.3);
        } else {
            // The profile is a popup and has no page id, so it is opened through the hall's button
            // handler.
            hall->onButtonClickedEvent(HallScene::BT_PERSON, nullptr);
        }
        hall->onLogonCallBack(c.code, result);
        EXPECT_TRUE(journal().has(line));
        // This result is not only passed on: the hall also stores the score it carries. The other
        // codes get the same field, but it is not checked for them.
        if (c.code == client::SUB_GP_USER_TRADABLE_SCORE) {
            EXPECT_EQ(GlobalUserItem().TradableScore, 9.0);
        }
        if (c.page) {
            hall->onKeyBack();
            director.advance(0.3);
        } else {
            // The popup is taken away by its name, because the back key used for the pages is a
            // different way out.
            hall->removeChildByName("userinfolayer");
        }
    }
}

TEST_F(HallTest, ACustomerServiceMessageIsKeptInItsFileAndShowsTheMarkers) {
    enterHall();
    auto& files = engine::FileUtils::getInstance();
    // The file must not exist at the start, or the single entry counted below would not prove that
    // the push wrote it.
    ASSERT_FALSE(files.isFileExist(files.getWritablePath() + HallScene::kKefuFeedbackFile));
    ASSERT_EQ(platform.logon().pushCustomer(userId(), "We have answered your question"), 1u);
    // The red point is the sign that the push has been handled; the bubble and the file are
    // checked after it.
    ASSERT_TRUE(env.pumpUntil([&] { return hall->kefuRedPointSp->isVisible(); }));
    EXPECT_TRUE(hall->kefu_bubble->isVisible());
    const auto kept = HallScene::readJsonListFile(HallScene::kKefuFeedbackFile);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["content"], "We have answered your question");
    EXPECT_EQ(kept[0]["typeid"], 3);
    // A second message is appended.
    hall->onLogonCallBack(client::SUB_MB_CUSTOMER,
                          json{{"createtime", "t"}, {"typeid", 3}, {"content", "again"}});
    // The size of 2 shows that the file is read and extended, not written anew with the latest
    // message.
    EXPECT_EQ(HallScene::readJsonListFile(HallScene::kKefuFeedbackFile).size(), 2u);
}

TEST_F(HallTest, ReliefResultsRemoveTheReliefPopupOrToastTheReason) {
    enterHall();
    hall->openFreeGoldLayer();
    ASSERT_TRUE(hall->getChildByName("freegold"));
    EXPECT_EQ(hall->getChildByName("freegold")->getLocalZOrder(), 5);
    // A wait is put up by hand to stand for the one of a real request, so the refusal can be seen
    // to end it while the popup stays for another try.
    hall->showPopWait();
    hall->onLogonCallBack(client::SUB_GP_BASEENSURE_RESULT, json{{"success", false}, {"msg", "Not today"}});
    EXPECT_TRUE(hall->getChildByName("freegold"));
    EXPECT_FALSE(hall->_popWait);
    hall->onLogonCallBack(client::SUB_GP_BASEENSURE_RESULT, json{{"success", true}, {"msg", ""}});
    EXPECT_FALSE(hall->getChildByName("freegold"));
    // The success also notes the day of the month from the client's clock, with two digits: the
    // 5th is kept as "05".
    EXPECT_EQ(engine::UserDefault::getInstance().getString(HallScene::kFreegoldDay),
              fmt::format("{:02d}", engine::Clock::instance().localTime().day));
}

TEST_F(HallTest, ASilentScoreQueryWithTheSameScoreStillRedrawsTheTopBar) {
    enterHall();
    const double score = platform.accounts().wallet(userId()).score;
    // The client is given the platform's score beforehand, so the answer brings nothing new and
    // the callback has to report false.
    GlobalUserItem().lUserScore = score;
    // The optional keeps "not answered yet" apart from the answer false. A plain bool could not
    // tell the pump when to stop in the first half, where false is the expected answer.
    std::optional<bool> changed;
    hall->queryUserScoreInfo([&](bool c) { changed = c; }, true);
    // The wait is checked right after the call, before anything is pumped: a silent query must not
    // put it up even for a moment.
    EXPECT_FALSE(hall->_popWait);
    ASSERT_TRUE(env.pumpUntil([&] { return changed.has_value(); }));
    EXPECT_FALSE(*changed);
    EXPECT_EQ(textOf(hall->_gold), fmt::format("{:.2f}", score));

    // Not silent: behind the waiting popup, and a changed score is stored.
    GlobalUserItem().lUserScore = 1;
    // The first answer has to be cleared, or the next pump would stop at once on the old value.
    changed.reset();
    hall->queryUserScoreInfo([&](bool c) { changed = c; }, false);
    EXPECT_TRUE(hall->_popWait);
    ASSERT_TRUE(env.pumpUntil([&] { return changed.has_value(); }));
    EXPECT_TRUE(*changed);
    EXPECT_FALSE(hall->_popWait);
    EXPECT_EQ(GlobalUserItem().lUserScore, score);
}

// --- Notices and mails ----------------------------------------------------------------------------------

json noticeReply(json notices, json mails = json::array()) {
    return json{{"noticelist", std::move(notices)}, {"emaillist", std::move(mails)}};
}

TEST_F(HallTest, OfTwoScrollingNoticesTheLastScrollsAndAPopUpWaitsForTheGameList) {
    enterHall();
    // The flag scroll is accepted as the number 1 and as the text "1". Both notices ask to scroll,
    // and the marquee ends up with a list of one, the later notice.
    hall->onNoticeReply(true,
                        noticeReply(json::array({{{"content", "first one"}, {"scroll", 1}, {"pop", 0}},
                                                 {{"content", "second"}, {"scroll", "1"}, {"pop", 0}}})));
    ASSERT_EQ(hall->broadcast->m_tabSystemNotice->size(), 1u);
    EXPECT_EQ((*hall->broadcast->m_tabSystemNotice)[0]["content"], "second");

    hall->onChangeShowMode(YL::SCENE_GAMENOTICE);
    director.advance(0.3);
    // Another page is on top, so the notice must not pop up.
    hall->onNoticeReply(true, noticeReply(json::array({{{"content", "popped"}, {"pop", 1}}})));
    EXPECT_FALSE(hall->getChildByName("quindalo_pop"));
    hall->onKeyBack();
    director.advance(0.3);
    // The same reply comes again with the game list on top; the page is the one thing that differs
    // from the refused case.
    hall->onNoticeReply(true, noticeReply(json::array({{{"content", "popped"}, {"pop", 1}}})));
    EXPECT_TRUE(hall->getChildByName("quindalo_pop"));

    // Without the switch "SystemNotice" (store-review edition) nothing pops or scrolls.
    hall->removeChildByName("quindalo_pop");
    client::GlobalSwitch().setIndex(1);
    hall->onNoticeReply(true, noticeReply(json::array({{{"content", "quiet"}, {"pop", 1}, {"scroll", 1}}})));
    EXPECT_FALSE(hall->getChildByName("quindalo_pop"));
    // The quiet notice asked for both ways of showing. The marquee still holds "second", so the
    // reply changed neither the pop-up nor the scrolling text.
    EXPECT_EQ((*hall->broadcast->m_tabSystemNotice)[0]["content"], "second");
}

TEST_F(HallTest, TheMailRedPointFollowsUnreadMailsAndAFailedReplyChangesNothing) {
    enterHall();
    struct Case {
        const char* what;
        json mails;
        bool before;
        bool after;
    };
    // In the first three cases the point starts in the state opposite to the expected one, so a
    // hall that did nothing would fail them. The last case is the reverse: an empty list must
    // leave the point alone. The text "1" counts as read like the number.
    const std::vector<Case> cases = {
        {"a mail without status is unread", json::array({{{"title", "a"}}}), false, true},
        {"status 0 is unread", json::array({{{"status", 1}}, {{"status", 0}}}), false, true},
        {"all read", json::array({{{"status", 1}}, {{"status", "1"}}}), true, false},
        {"an empty list keeps what the red point showed", json::array(), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hall->msgRedPointSp->setVisible(c.before);
        hall->onNoticeReply(true, noticeReply(json::array(), c.mails));
        EXPECT_EQ(hall->msgRedPointSp->isVisible(), c.after);
    }
    // The pointer is kept and compared, so the check fails even if a failed reply put a new list
    // with the same mails in place.
    const auto kept = hall->m_tabSystemNotice->emaillist;
    hall->onNoticeReply(false, json());
    EXPECT_EQ(hall->m_tabSystemNotice->emaillist, kept);
}

TEST_F(HallTest, TheRedPointAtTheStartComesFromTheMailFiles) {
    enterHall();
    struct Case {
        const char* what;
        json notices;
        json mails;
        bool shown;
    };
    // A null entry means that the file is absent. The two files treat a missing status
    // differently: a mail without one counts as unread, a notice without one does not.
    const std::vector<Case> cases = {
        {"no files", json(), json(), false},
        {"a notice of status 0", json::array({{{"status", 0}}}), json(), true},
        {"a notice without status does not count", json::array({{{"title", "x"}}}), json(), false},
        {"a mail without status", json(), json::array({{{"title", "x"}}}), true},
        {"read mails and notices", json::array({{{"status", 1}}}), json::array({{{"status", 1}}}), false},
    };
    auto& files = engine::FileUtils::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, content] :
             {std::pair{HallScene::kNoticeMailFile, c.notices}, std::pair{HallScene::kMyMailFile, c.mails}}) {
            const std::string path = files.getWritablePath() + name;
            if (content.is_null()) {
                // The file of an earlier round has to be removed, or a case that says "no file"
                // would read the previous case's contents.
                files.removeFile(path);
            } else {
                ASSERT_TRUE(HallScene::writeJsonFile(name, content));
            }
        }
        // The point starts opposite to the expected state, so in every case CheckNotic itself has
        // to set it.
        hall->msgRedPointSp->setVisible(!c.shown);
        hall->CheckNotic();
        EXPECT_EQ(hall->msgRedPointSp->isVisible(), c.shown);
    }
    // An unreadable file is an empty list.
    ASSERT_TRUE(files.writeStringToFile("{not json", files.getWritablePath() + HallScene::kMyMailFile));
    EXPECT_EQ(HallScene::readJsonListFile(HallScene::kMyMailFile), json::array());
}

// --- Activity icons and the first-recharge offer ---------------------------------------------------------

std::shared_ptr<engine::Node> stripItem(const HallScene& hall, size_t i) {
    auto strip = std::dynamic_pointer_cast<engine::ScrollView>(hall._AreaTop->getChildByName("scrollView"));
    const auto& items = strip->getInnerContainer()->getChildren();
    // Gives null past the end, which lets a test check that an item is absent. The items are
    // children of the scroll view's inner container, not of the view itself.
    return i < items.size() ? items[i] : nullptr;
}

TEST_F(HallTest, ActivityIconsTakeTheirPlacesByTheOffersPresentAndARebuildKeepsOneOfEach) {
    enterHall();
    // An offer counts as present with true as well as with 1. The phone gift is false, so the
    // strip gets one item, while the check-in icon goes directly on the top area.
    const json reply = {{"code", 0},
                        {"data", {{"CheckIn", true}, {"RechargeGift", 1}, {"bindPhoneGift", false}}}};
    hall->onActivityReply(true, reply);
    // The second identical reply makes the hall build its icons again; the old ones must go first,
    // or each would stand there twice.
    hall->onActivityReply(true, reply);
    size_t checkins = 0;
    for (const auto& child : hall->_AreaTop->getChildren()) {
        // The comparison adds 0 or 1, so this counts the children of that name.
        checkins += child->getName() == "checkinGiftIcon";
    }
    EXPECT_EQ(checkins, 1u);
    auto strip = hall->_AreaTop->getChildByName("scrollView");
    auto recharge = stripItem(*hall, 0);
    ASSERT_TRUE(recharge);
    EXPECT_FALSE(stripItem(*hall, 1));
    // The item stands 300 left of the strip's right edge: in a strip 1000 wide its x is 700.
    EXPECT_EQ(recharge->getPositionX(), strip->getContentSize().width - 300); // second offer present
    EXPECT_EQ(recharge->getChildren().front()->getScale(), 0.9f);
    // The recharge gift's button opens the shop through the hall's button handler.
    auto button = recharge->getChildren().front()->getChildByName("btn");
    EXPECT_EQ(button->getTag(), HallScene::BT_EXCHANGE);
    // Without data, or with a failed reply, nothing changes.
    hall->onActivityReply(true, json{{"code", 0}});
    hall->onActivityReply(false, json());
    EXPECT_TRUE(stripItem(*hall, 0));
}

// One offer and the label expected for it.
struct OfferCase {
    double reward;
    double minimum;
    std::string bonus;
};

// The label is the reward as a share of the minimum in percent, with fractions rounded up: 7 of 30
// is 23.33 and shows 24, 33.3 of 100 shows 34. Whole results stay as they are, so 10 of 100 shows
// 10 and not 11.
TEST_F(HallTest, TheFirstRechargeOfferShowsItsBonusRoundedUp) {
    enterHall();
    for (const auto& c : {OfferCase{50, 100, "+50% Bouns"}, OfferCase{33.3, 100, "+34% Bouns"},
                          OfferCase{100, 100, "+100% Bouns"}, OfferCase{10, 100, "+10% Bouns"},
                          OfferCase{7, 30, "+24% Bouns"}}) {
        SCOPED_TRACE(c.bonus);
        hall->onActivityReply(
            true,
            json{{"code", 0},
                 {"data",
                  {{"firstRecharge", {{"endTime", 3600}, {"mimAmount", c.minimum}, {"reward", c.reward}}}}}});
        auto list = leftList(*hall);
        // The size stays 1 through all five replies, so each new offer takes the place of the one
        // before it.
        ASSERT_EQ(list->getItems().size(), 1u);
        auto node = list->getItem(0)->getChildren().front();
        EXPECT_EQ(textOf(node->getChildByName("text_bouns")), c.bonus);
        EXPECT_EQ(textOf(node->getChildByName("text_time")), "01:00:00");
    }
}

TEST_F(HallTest, TheFirstRechargeCountdownRunsInPlaceAndRemovesTheOfferAtZero) {
    enterHall();
    hall->onActivityReply(
        true, json{{"code", 0},
                   {"data", {{"firstRecharge", {{"endTime", "2"}, {"mimAmount", 100}, {"reward", 50}}}}}});
    auto list = leftList(*hall);
    ASSERT_EQ(list->getItems().size(), 1u);
    // The record is held from here on, so the countdown can be seen to change this same object
    // instead of replacing it.
    auto record = hall->firstRechargeData;
    ASSERT_TRUE(record);
    auto node = list->getItem(0)->getChildren().front();
    EXPECT_EQ(textOf(node->getChildByName("text_time")), "00:00:02");
    // The shine's picture moved into a clip of the icon's shape.
    auto shine = node->getChildByName<engine::ClippingNode>("shine");
    ASSERT_TRUE(shine);
    EXPECT_EQ(shine->getAlphaThreshold(), 0.8f);
    EXPECT_TRUE(shine->getChildByName("img"));

    // The extra 0.02 seconds put each check just after a tick and not on its edge.
    director.advance(1.02);
    EXPECT_EQ(textOf(node->getChildByName("text_time")), "00:00:01");
    EXPECT_EQ((*record)["endTime"], 1.0); // the record the shop and the offer popup read
    director.advance(1.0);
    // After 2.02 seconds the two seconds are used up, but the offer is still in the list; the tick
    // after that, at 3 seconds, removes it.
    EXPECT_EQ(list->getItems().size(), 1u);
    director.advance(1.0);
    EXPECT_EQ(list->getItems().size(), 0u);

    // No offer with an end time of 0: the record goes.
    hall->onActivityReply(true, json{{"code", 0}, {"data", {{"firstRecharge", {{"endTime", 0}}}}}});
    EXPECT_FALSE(hall->firstRechargeData);
    EXPECT_EQ(list->getItems().size(), 0u);
}

// --- Rooms ----------------------------------------------------------------------------------------------

json httpRoom(int kind, int sort, int server) {
    return json{{"wKindID", kind}, {"wSortID", sort},   {"wServerID", server},         {"szServerName", "r"},
                {"lCellScore", 1}, {"lEnterScore", 10}, {"szServerAddr", "127.0.0.1"}, {"wServerPort", 9000}};
}

TEST_F(HallTest, TheRoomListIsSortedPerKindAndEachGameTakesItsRooms) {
    enterHall();
    auto entry = hall->getGameInfo(201);
    hall->gameInfo = entry;
    // The rooms come in the order 3, 1, 2 and with an entry that is no object. The hall must sort
    // them by wSortID and leave the odd entry out, so three rooms remain, led by server 11.
    hall->onRoomListReply(true, json{{"code", 0},
                                     {"data", json::array({httpRoom(201, 3, 13), httpRoom(201, 1, 11),
                                                           httpRoom(201, 2, 12), json("not a room")})}});
    const auto rooms = GlobalUserItem().GetGameRoom(201);
    ASSERT_EQ(rooms.size(), 3u);
    EXPECT_EQ(rooms[0].wServerID, 11);
    // The index counts from 1 in the sorted order, so server 11, second in the reply, gets 1, and
    // server 13, first in the reply, gets 3.
    EXPECT_EQ(rooms[0]._nRoomIndex, 1);
    EXPECT_EQ(rooms[2].wServerID, 13);
    EXPECT_EQ(rooms[2]._nRoomIndex, 3);
    // The game list's entries, and the copy the hall keeps as gameInfo, see the new rooms.
    EXPECT_EQ(HallScene::roomsOf(app->_gameList[0]).size(), 3u);
    EXPECT_EQ(HallScene::roomsOf(*entry).size(), 3u);
    EXPECT_EQ(HallScene::roomsOf(*entry)[1].wServerID, 12);
    // A kind without rooms in the reply: an empty list.
    EXPECT_EQ(HallScene::roomsOf(app->_gameList[1]).size(), 0u);
    // A game without rooms gets an empty array and not a missing list, which keeps "no rooms"
    // apart from "not asked yet".
    ASSERT_TRUE(app->_gameList[1].roomls);
    EXPECT_TRUE(app->_gameList[1].roomls->is_array());

    // A reply with another code or a failure changes nothing.
    hall->onRoomListReply(true, json{{"code", 1}, {"data", json::array()}});
    hall->onRoomListReply(false, json());
    // The reply with code 1 carried an empty list. Had it been taken, the three rooms would be
    // gone.
    EXPECT_EQ(GlobalUserItem().GetGameRoom(201).size(), 3u);
}

TEST_F(HallTest, TheRoomPageAsksForTheRoomListAgain) {
    enterHall();
    // The list is emptied by hand, so rooms that appear again can only come from a request made
    // after the page change.
    GlobalUserItem().roomlist.clear();
    hall->onChangeShowMode(YL::SCENE_ROOM, {}, hall->getGameInfo(201));
    ASSERT_TRUE(env.pumpUntil([] { return !GlobalUserItem().roomlist.empty(); }));
}

TEST_F(HallTest, ASecondPayChannelRequestIsNotSentWhileTheChannelsAreKnown) {
    enterHall();
    auto known = client::yl().payChannel;
    // The test rests on the channels having arrived while the hall was entered; without them the
    // call below would rightly send a request.
    ASSERT_TRUE(known && !known->empty());
    platform.httpFaults().setRoute("getpaylist", localplatform::RouteFault::FailureReply);
    hall->getPayChannel();
    // The condition is never met, so this is a plain wait that would give a request sent by
    // mistake the time to do its damage. The result is ignored on purpose.
    env.pumpUntil([] { return false; }, 200);
    // The pointer is compared, so even a new list with the same channels would show that a reply
    // was taken.
    EXPECT_EQ(client::yl().payChannel, known);
    platform.httpFaults().clear();
}

// --- Marquee bars for game views ------------------------------------------------------------------------

TEST_F(HallTest, EachGameViewGetsItsOwnBarAndMarquee) {
    enterHall();
    auto view = engine::Layer::create();
    auto [marquee, bar] = hall->createLaba(view);
    ASSERT_TRUE(marquee && bar);
    EXPECT_EQ(hall->gamebroadcast, marquee);
    // The marquee refers to its view weakly, so it does not keep a closed game view alive; lock
    // gives the view while it exists.
    EXPECT_EQ(marquee->scene.lock(), view);
    EXPECT_TRUE(marquee->m_tabSystemNotice->empty());
    auto image = std::dynamic_pointer_cast<engine::ImageView>(bar);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getImage().name, "public/gamelababg.png");
    EXPECT_EQ(bar->getContentSize().width, 800); // the new picture's size
    // The new bar is a copy of the hall's with its own measures: the trumpet stands 90 further
    // left than in the hall's bar.
    EXPECT_EQ(bar->getChildByName("btn_trumpet")->getPositionX(),
              hall->_notify->getChildByName("btn_trumpet")->getPositionX() - 90);
    auto clip = bar->getChildByName<engine::ClippingNode>("laba_clip");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->getContentSize().width, 700);
    size_t clips = 0;
    for (const auto& child : bar->getChildren()) {
        clips += child->getName() == "laba_clip";
    }
    EXPECT_EQ(clips, 1u); // the hall's own clip is not copied

    auto view2 = engine::Layer::create();
    auto second = hall->createLaba(view2);
    // gamebroadcast follows the latest call, so after the second view it points to that view's
    // marquee and no longer to the first.
    EXPECT_EQ(hall->gamebroadcast, second.first);
    EXPECT_NE(second.second, bar);
}

TEST_F(HallTest, TheHallBarStaysHiddenWhateverTheMarqueeReportsWhileItsSwitchIsOff) {
    enterHall();
    // Both values are tried, because with the switch off neither showing nor hiding the marquee
    // may bring the bar up.
    for (bool show : {true, false}) {
        hall->setLabaVisible(show);
        EXPECT_FALSE(hall->_notify->isVisible());
    }
    // With every switch on (no table for the user type) it follows the page and the marquee.
    client::GlobalSwitch().setIndex(7);
    hall->setLabaVisible(false);
    EXPECT_TRUE(hall->_notify->isVisible()); // the game list is in the page container
    hall->onChangeShowMode(YL::SCENE_SHOP);
    director.advance(0.3);
    // The shop was opened first and the game list is then taken out by hand, so that the page no
    // longer holds the bar up. From here the marquee's report alone decides: false hides the bar,
    // true shows it.
    hall->getPage(YL::SCENE_ROOMLIST)->removeFromParent();
    hall->setLabaVisible(false);
    EXPECT_FALSE(hall->_notify->isVisible());
    hall->setLabaVisible(true);
    EXPECT_TRUE(hall->_notify->isVisible());
}

} // namespace

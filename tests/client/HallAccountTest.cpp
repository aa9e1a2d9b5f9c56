// The hall's account, notice and settings screens in the hall against localplatform: the screens are
// the product's, the rest of the hall's screens stand-ins.

#include "HallAccountSupport.h"

#include "base/app/models/Version.h"
#include "client/plaza/views/layer/plaza/CheckinLayer.h"
#include "client/plaza/views/layer/plaza/NoticeLayerEx.h"
#include "engine/TableView.h"
#include "client/plaza/views/layer/plaza/SettingLayer.h"

namespace {

using namespace hallaccount;
using client::GlobalUserItem;

TEST_F(HallAccountTest, TheSettingsButtonShowsTheHallsVersionsAndLogsOutUnlessAGameDownloads) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    tap(top("btn_setting"));
    auto popup = childOf<client::SettingLayer>(hall);
    ASSERT_TRUE(popup);
    const auto versions = app->getVersionMgr();
    const std::string expected = "Versions:1." + base::numberToText(versions->getBaseVersion().value_or(0)) + "." +
                                 base::numberToText(versions->getClientVersion().value_or(0)) + ".1";
    EXPECT_EQ(textOf(popup->node_item->getChildByName("text_versions")), expected);
    auto logout = popup->node_item->getChildByName("btn_logout");
    ASSERT_TRUE(logout && logout->isVisible());

    GlobalUserItem().bIsGameListDownload = true;
    tap(logout);
    director.advance(1.1);
    EXPECT_TRUE(toasted(client::yl().getLanguage("update_game_tip2")));
    EXPECT_TRUE(popup->getParent()) << "the popup stays";
    EXPECT_FALSE(journal().has("create logon scene"));

    GlobalUserItem().bIsGameListDownload = false;
    tap(logout);
    director.advance(1.1);
    EXPECT_TRUE(journal().has("create logon scene"));
}

} // namespace

namespace {

using namespace hallaccount;
using client::CheckinLayer;

class HallCheckinTest : public HallAccountTest {
protected:
    // Opens the check-in popup with the hall's icon and waits for it to draw its state.
    std::shared_ptr<CheckinLayer> openCheckin() {
        auto button = child(hall->_AreaTop, {"checkinGiftIcon", "btn"});
        EXPECT_TRUE(button);
        if (!button) {
            return nullptr;
        }
        director.advance(1.1); // past the hall's one-second guard of the button
        tap(button);
        auto popup = childOf<CheckinLayer>(hall);
        EXPECT_TRUE(popup);
        replies();
        EXPECT_TRUE(popup && popup->node_item) << "the state arrived";
        return popup && popup->node_item ? popup : nullptr;
    }
    static int number(const std::shared_ptr<CheckinLayer>& popup, const char* key) {
        return popup->checkinData.value(key, -1);
    }
};

TEST_F(HallCheckinTest, ADayOneCheckInIsPaidOnceAndTheCountdownOpensTheNextDay) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    const double before = storedScore();
    auto popup = openCheckin();
    ASSERT_TRUE(popup);
    EXPECT_EQ(number(popup, "today"), 1);
    EXPECT_EQ(number(popup, "completedDay"), 0);
    EXPECT_TRUE(popup->btn_checkin->isVisible());
    EXPECT_EQ(textOf(child(popup->btn_checkin, {"text_gold"})), "₹1");

    tap(popup->btn_checkin);
    replies();
    EXPECT_EQ(number(popup, "completedDay"), 1);
    EXPECT_TRUE(child(popup->node_item, {"btn_item_1", "img_select"})->isVisible());
    EXPECT_FALSE(popup->btn_checkin->isVisible());
    EXPECT_EQ(textOf(popup->txt_next_time), "12:00:00") << "the platform's clock stands at noon";
    EXPECT_EQ(storedScore(), before + 1);

    // The same day again: refused, and nothing changes.
    popup->sendCheckinData(1);
    replies();
    EXPECT_TRUE(toasted(CheckinLayer::kCheckinFailed));
    EXPECT_EQ(number(popup, "completedDay"), 1);
    EXPECT_EQ(storedScore(), before + 1);

    // Two seconds before midnight a new popup counts down 2 s, then asks again and opens day 2.
    popup->removeFromParent();
    advancePlatform(12 * 3600 - 2);
    popup = openCheckin();
    ASSERT_TRUE(popup);
    EXPECT_EQ(textOf(popup->txt_next_time), "00:00:02");
    advancePlatform(3);
    director.advance(3.05);
    replies();
    EXPECT_EQ(number(popup, "today"), 2);
    EXPECT_EQ(number(popup, "completedDay"), 1);
    EXPECT_FALSE(popup->node_time->isVisible());
    EXPECT_TRUE(popup->btn_checkin->isVisible());
    auto day2 = child(popup->node_item, {"btn_item_2"});
    tap(day2);
    replies();
    EXPECT_EQ(number(popup, "completedDay"), 2) << "today's cell checks in like the button";
    EXPECT_EQ(storedScore(), before + 1 + 2);
}

TEST_F(HallCheckinTest, AMissedDayStartsTheRunAgainAndTheShopButtonOpensTheShop) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    auto popup = openCheckin();
    ASSERT_TRUE(popup);
    tap(popup->btn_checkin);
    replies();
    ASSERT_EQ(number(popup, "completedDay"), 1);
    popup->removeFromParent();

    advancePlatform(2 * 86400);
    popup = openCheckin();
    ASSERT_TRUE(popup);
    EXPECT_EQ(number(popup, "today"), 1);
    EXPECT_EQ(number(popup, "completedDay"), 0);
    EXPECT_FALSE(child(popup->node_item, {"btn_item_1", "img_select"})->isVisible());

    tap(popup->btn_shop);
    director.advance(0.3);
    EXPECT_FALSE(popup->getParent());
    EXPECT_EQ(hall->topPage(), client::YL::SCENE_SHOP);
    EXPECT_TRUE(journal().has("create client.plaza.views.layer.plaza.ShopLayerEx"));
}

TEST_F(HallCheckinTest, ARefusedFirstRequestRemovesThePopupWithItsToast) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    platform.httpFaults().setRoute("GetSignInInfo", localplatform::RouteFault::CodeNotZero, 1);
    director.advance(1.1);
    tap(child(hall->_AreaTop, {"checkinGiftIcon", "btn"}));
    ASSERT_TRUE(childOf<CheckinLayer>(hall));
    replies();
    EXPECT_FALSE(childOf<CheckinLayer>(hall));
    EXPECT_TRUE(toasted(CheckinLayer::kInfoFailed));
}

} // namespace

namespace {

using namespace hallaccount;
using client::NoticeLayer;
using nlohmann::json;

class MailboxTest : public HallAccountTest {
protected:
    std::shared_ptr<NoticeLayer> openMailbox() {
        director.advance(1.1);
        tap(bottom("btn_notic"));
        director.advance(0.3);
        auto page = std::dynamic_pointer_cast<NoticeLayer>(hall->getPage(client::YL::SCENE_GAMENOTICE));
        EXPECT_TRUE(page);
        return page;
    }
    // The row of the table's index.
    std::shared_ptr<engine::Node> row(const std::shared_ptr<NoticeLayer>& page, long idx) {
        auto cell = page->mail_listview->cellAtIndex(idx);
        return cell ? cell->getChildByName("mail_row") : nullptr;
    }
    json& hallMails() { return *hall->m_tabSystemNotice->emaillist; }
    json savedFile() {
        return json::parse(testsupport::readFile(env.writable() + "myMail.txt"), nullptr, false);
    }
    int64_t serverStatus(int64_t mailId) {
        auto statement = platform.store().prepare("SELECT status FROM mails WHERE mail_id = ?1");
        statement.bind(1, mailId);
        return statement.step() ? statement.integer(0) : -1;
    }
    bool shown(const std::shared_ptr<NoticeLayer>& page, const char* name) {
        return page->listPanel()->getChildByName(name)->isVisible();
    }
};

TEST_F(MailboxTest, AMailTappedIsReadOnTheScreenInTheFileAndOnTheServer) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    auto page = openMailbox();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->mail_tab, hall->m_tabSystemNotice->emaillist) << "the page works on the hall's list";
    ASSERT_EQ(hallMails().size(), 2u) << "a new player has the welcome mails";
    EXPECT_FALSE(shown(page, "nomailsp"));
    EXPECT_TRUE(shown(page, "deletmail"));
    auto first = row(page, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(textOf(first->getChildByName("mailContent")), hallMails()[0]["title"]);
    EXPECT_EQ(textOf(first->getChildByName("send_text")), "Sender：System");
    EXPECT_TRUE(first->getChildByName("weidu_img")->isVisible());
    EXPECT_FALSE(first->getChildByName("yidu_img")->isVisible());

    const int64_t id = client::json::integer(hallMails()[0], "idx", 0, 1LL << 40).value_or(0);
    const std::string content = hallMails()[0]["content"];
    tap(first);
    EXPECT_TRUE(first->getChildByName("yidu_img")->isVisible());
    EXPECT_EQ(hallMails()[0]["status"], 1);
    EXPECT_TRUE(page->mailView()->isVisible());
    EXPECT_EQ(textOf(child(page->mailView(), {"anima_panel", "content_text"})), "   " + content);
    const json saved = savedFile();
    ASSERT_TRUE(saved.is_array()) << saved.dump();
    EXPECT_EQ(saved[0]["status"], 1);
    EXPECT_EQ(saved[0]["idx"], id);
    replies();
    EXPECT_EQ(serverStatus(id), 1);

    tap(child(page->mailView(), {"anima_panel", "closebt"}));
    EXPECT_FALSE(page->mailView()->isVisible());
    // Closing with one unread mail left shows the hall's red point.
    hall->msgRedPointSp->setVisible(false);
    tap(page->listPanel()->getChildByName("btn_close"));
    director.advance(0.3);
    EXPECT_TRUE(hall->msgRedPointSp->isVisible());
    EXPECT_FALSE(hall->getPage(client::YL::SCENE_GAMENOTICE));
}

TEST_F(MailboxTest, DeletingRemovesTheReadMailsAndSortsTheRestWhileNothingReadChangesNothing) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    hallMails() = json::array({{{"idx", 3}, {"title", "a"}, {"status", 0}},
                               {{"idx", 5}, {"title", "b"}, {"status", 1}},
                               {{"idx", 9}, {"title", "c"}},
                               {{"idx", 1}, {"title", "d"}, {"status", 1}}});
    auto page = openMailbox();
    ASSERT_TRUE(page);
    tap(page->listPanel()->getChildByName("deletmail"));
    EXPECT_TRUE(toasted(client::yl().getLanguage("mail_tips_1")));
    ASSERT_EQ(hallMails().size(), 2u);
    EXPECT_EQ(hallMails()[0]["idx"], 9);
    EXPECT_EQ(hallMails()[1]["idx"], 3);
    EXPECT_EQ(page->mail_listview->getNumberOfCells(), 2);

    director.advance(3.1); // the toast goes
    tap(page->listPanel()->getChildByName("deletmail"));
    EXPECT_TRUE(toasted(client::yl().getLanguage("mail_tips_2")));
    EXPECT_EQ(hallMails().size(), 2u);

    // Reading both and deleting leaves an empty list: the empty-list picture stays hidden until the
    // list is saved.
    tap(row(page, 0));
    tap(child(page->mailView(), {"anima_panel", "closebt"}));
    tap(row(page, 1));
    tap(child(page->mailView(), {"anima_panel", "closebt"}));
    director.advance(3.1);
    tap(page->listPanel()->getChildByName("deletmail"));
    EXPECT_TRUE(hallMails().empty());
    EXPECT_FALSE(shown(page, "nomailsp"));

    // Closing with no unread mail hides the red point; the empty list is saved as "{}", and a hall
    // that starts over it shows no red point.
    hall->msgRedPointSp->setVisible(true);
    tap(page->listPanel()->getChildByName("btn_close"));
    director.advance(0.3);
    EXPECT_FALSE(hall->msgRedPointSp->isVisible());
    EXPECT_EQ(testsupport::readFile(env.writable() + "myMail.txt"), "{}");
    hall->msgRedPointSp->setVisible(true);
    hall->CheckNotic();
    EXPECT_FALSE(hall->msgRedPointSp->isVisible());
}

TEST_F(MailboxTest, LeavingByTheBackKeySortsUnreadFirstAndSavesWithoutTouchingTheRedPoint) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    hallMails() = json::array({{{"idx", 7}, {"title", "absent"}},
                               {{"idx", 9}, {"title", "zero"}, {"status", 0}},
                               {{"idx", 8}, {"title", "read"}, {"status", 1}}});
    auto page = openMailbox();
    ASSERT_TRUE(page);
    hall->msgRedPointSp->setVisible(false);
    director.pressBack();
    director.step(0);
    director.advance(0.3);
    EXPECT_FALSE(hall->getPage(client::YL::SCENE_GAMENOTICE));
    EXPECT_FALSE(hall->msgRedPointSp->isVisible()) << "the back key leaves the red point as it was";
    const json saved = savedFile();
    ASSERT_TRUE(saved.is_array() && saved.size() == 3) << saved.dump();
    EXPECT_EQ(saved[0]["idx"], 9);
    EXPECT_EQ(saved[1]["idx"], 7);
    EXPECT_FALSE(saved[1].contains("status")) << "a field the mail lacks is left out";
    EXPECT_EQ(saved[2]["idx"], 8);
    // The file is what a hall that starts again reads.
    hall->CheckNotic();
    EXPECT_TRUE(hall->msgRedPointSp->isVisible());
}

TEST_F(MailboxTest, AMailPushedWhileThePageIsOpenShowsAtTheTop) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    hallMails() = json::array();
    auto page = openMailbox();
    ASSERT_TRUE(page);
    EXPECT_NE(page->mail_tab, hall->m_tabSystemNotice->emaillist) << "an empty hall list is not taken";
    EXPECT_TRUE(shown(page, "nomailsp"));
    ASSERT_TRUE(platform.logon().pushMail(userId(), "Hello", "A pushed mail"));
    ASSERT_TRUE(env.pumpUntil([&] { return page->mail_listview->getNumberOfCells() == 1; }));
    EXPECT_EQ(page->mail_tab, hall->m_tabSystemNotice->emaillist);
    EXPECT_EQ(textOf(row(page, 0)->getChildByName("mailContent")), "Hello");
    EXPECT_TRUE(shown(page, "nomailsp")) << "until a mail is opened or the page is left";
    EXPECT_FALSE(shown(page, "deletmail"));
    tap(row(page, 0));
    EXPECT_FALSE(shown(page, "nomailsp"));
    EXPECT_TRUE(shown(page, "deletmail"));
}

} // namespace

// The hall's account, notice and settings screens in the hall against localplatform: the screens are
// the product's, the rest of the hall's screens stand-ins.

#include "HallAccountSupport.h"

#include "base/app/models/Version.h"
#include "client/plaza/views/layer/plaza/CheckinLayer.h"
#include "client/plaza/views/layer/plaza/NoticeLayerEx.h"
#include "engine/TableView.h"
#include "client/plaza/views/layer/plaza/SettingLayer.h"
#include "client/plaza/views/layer/plaza/BindingLayer.h"
#include "client/plaza/models/JsonFields.h"
#include "native/Digest.h"
#include "host/Bridge.h"
#include "host/ScriptedHost.h"
#include "engine/ScrollView.h"
#include "client/plaza/views/layer/plaza/ChangeHeadLayerEx.h"
#include "client/plaza/views/layer/plaza/ModifyNickNameLayer.h"
#include "client/plaza/views/layer/plaza/UserInfoLayerEx.h"
#include "client/external/HeadSprite.h"
#include "engine/EditBox.h"
#include "engine/SpriteFrameCache.h"

namespace {

using namespace hallaccount;
using client::GlobalUserItem;

// The same tap on btn_logout is made twice, and bIsGameListDownload alone decides its outcome:
// set, the tap ends in a toast and the popup stays; cleared, it leads to the logon scene.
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

    // The flag is set by hand on the shared user object, so no real download has to run. It is set
    // after the popup was opened, which shows that the popup reads it when the button is tapped
    // and not when it is made.
    GlobalUserItem().bIsGameListDownload = true;
    tap(logout);
    director.advance(1.1);
    EXPECT_TRUE(toasted(client::yl().getLanguage("update_game_tip2")));
    EXPECT_TRUE(popup->getParent()) << "the popup stays";
    // The absence has to be checked here, before the second tap: it makes sure that the entry
    // found at the end comes from that tap.
    EXPECT_FALSE(journal().has("create logon scene"));

    GlobalUserItem().bIsGameListDownload = false;
    tap(logout);
    // Both halves wait the same 1.1 seconds, so the scene missing after the first tap cannot be
    // put down to a shorter wait.
    director.advance(1.1);
    EXPECT_TRUE(journal().has("create logon scene"));
}

} // namespace

namespace {

using namespace hallaccount;
using client::CheckinLayer;

// Drives the check-in popup with real replies of the platform. Two clocks matter here:
// director.advance runs the client's timers and advancePlatform moves the platform's day, so a
// test that lets the countdown cross midnight has to move both.
class HallCheckinTest : public HallAccountTest {
protected:
    // Opens the check-in popup with the hall's icon and waits for it to draw its state.
    std::shared_ptr<CheckinLayer> openCheckin() {
        auto button = child(hall->_AreaTop, {"checkinGiftIcon", "btn"});
        // EXPECT with an early return is used because gtest's ASSERT macros can stand only in
        // functions that return void. The caller stops on the null pointer with an ASSERT of its
        // own.
        EXPECT_TRUE(button);
        if (!button) {
            return nullptr;
        }
        director.advance(1.1); // past the hall's one-second guard of the button
        tap(button);
        auto popup = childOf<CheckinLayer>(hall);
        EXPECT_TRUE(popup);
        // The popup exists right after the tap, but node_item and the buttons drawn from the state
        // come with the platform's answer. Without this call the callers would touch members that
        // are not there yet.
        replies();
        EXPECT_TRUE(popup && popup->node_item) << "the state arrived";
        // A popup that has not drawn its state is handed back as null, so one check by the caller
        // covers both the popup and its node_item.
        return popup && popup->node_item ? popup : nullptr;
    }
    // A missing key reads as -1, a value no test here expects, so an absent completedDay cannot
    // pass for a day count of 0.
    static int number(const std::shared_ptr<CheckinLayer>& popup, const char* key) {
        return popup->checkinData.value(key, -1);
    }
};

TEST_F(HallCheckinTest, ADayOneCheckInIsPaidOnceAndTheCountdownOpensTheNextDay) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    // The score is taken before the first check-in and later ones are compared as differences, so
    // the amount a new guest starts with does not matter.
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
    // The button is hidden by now, so the second request was made by calling sendCheckinData
    // directly. That way the refusal comes from the platform and not from a button that cannot be
    // tapped.
    EXPECT_TRUE(toasted(CheckinLayer::kCheckinFailed));
    EXPECT_EQ(number(popup, "completedDay"), 1);
    EXPECT_EQ(storedScore(), before + 1);

    // Two seconds before midnight a new popup counts down 2 s, then asks again and opens day 2.
    popup->removeFromParent();
    // The platform stands at noon, and 12 * 3600 - 2 = 43198 seconds later it is 23:59:58, which
    // leaves the two seconds the new popup shows.
    advancePlatform(12 * 3600 - 2);
    popup = openCheckin();
    ASSERT_TRUE(popup);
    EXPECT_EQ(textOf(popup->txt_next_time), "00:00:02");
    // The platform goes first, from 23:59:58 to 00:00:01. In the other order the countdown would
    // run out and the popup would ask again while the platform was still in day 1.
    advancePlatform(3);
    director.advance(3.05);
    replies();
    EXPECT_EQ(number(popup, "today"), 2);
    // The new day is opened but not checked in: today moves to 2 while completedDay stays at 1,
    // and this difference is what brings the button back in place of the countdown.
    EXPECT_EQ(number(popup, "completedDay"), 1);
    EXPECT_FALSE(popup->node_time->isVisible());
    EXPECT_TRUE(popup->btn_checkin->isVisible());
    auto day2 = child(popup->node_item, {"btn_item_2"});
    tap(day2);
    replies();
    EXPECT_EQ(number(popup, "completedDay"), 2) << "today's cell checks in like the button";
    // Day 1 paid 1 and day 2 pays 2, so the score ends 3 above the start. Paying the first day's
    // amount again would give 2.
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

    // Two full days lead from noon of day 1 to noon of day 3, so day 2 passes without a check-in
    // and the run falls back to day 1. A jump of one day would continue the run with day 2
    // instead.
    advancePlatform(2 * 86400);
    popup = openCheckin();
    ASSERT_TRUE(popup);
    EXPECT_EQ(number(popup, "today"), 1);
    EXPECT_EQ(number(popup, "completedDay"), 0);
    // The first cell was checked in two days ago, but its mark follows completedDay, which is 0
    // again.
    EXPECT_FALSE(child(popup->node_item, {"btn_item_1", "img_select"})->isVisible());

    tap(popup->btn_shop);
    // The hall needs a moment to finish a page change; topPage is read after it.
    director.advance(0.3);
    EXPECT_FALSE(popup->getParent());
    EXPECT_EQ(hall->topPage(), client::YL::SCENE_SHOP);
    EXPECT_TRUE(journal().has("create client.plaza.views.layer.plaza.ShopLayerEx"));
}

TEST_F(HallCheckinTest, ARefusedFirstRequestRemovesThePopupWithItsToast) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    // The fault is set before the tap, because the popup asks for its state as soon as it is
    // opened.
    platform.httpFaults().setRoute("GetSignInInfo", localplatform::RouteFault::CodeNotZero, 1);
    director.advance(1.1);
    // openCheckin is not used here: it expects a drawn state and would report a failure for the
    // very case under test.
    tap(child(hall->_AreaTop, {"checkinGiftIcon", "btn"}));
    // Finding the popup before the reply is handled shows that its later absence is a removal and
    // not a popup that never opened.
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

// A mail's status lives in three places: the hall's list in memory, myMail.txt in the writable
// folder and the platform's mails table. hallMails, savedFile and serverStatus read one each, so a
// test can tell which of them an action has reached.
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
        // Null is passed on when the table has no cell at the index. Tests that use the row
        // without a check have made sure of the number of mails first.
        return cell ? cell->getChildByName("mail_row") : nullptr;
    }
    // Gives a reference into the list the hall shares with the page. Assigning to it replaces the
    // contents but keeps the same list object, so pointers to it stay equal. The hall must have
    // its notice record already, so enterHall comes first.
    json& hallMails() { return *hall->m_tabSystemNotice->emaillist; }
    json savedFile() {
        // With exceptions turned off a broken file gives a discarded value instead of throwing,
        // and the tests' is_array check then fails and prints it.
        return json::parse(testsupport::readFile(env.writable() + "myMail.txt"), nullptr, false);
    }
    int64_t serverStatus(int64_t mailId) {
        auto statement = platform.store().prepare("SELECT status FROM mails WHERE mail_id = ?1");
        statement.bind(1, mailId);
        // -1 stands for a mail the platform does not have, apart from 0 for unread and 1 for read.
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
    // The pointers are compared, not the contents. Because the page changes the hall's list in
    // place, hallMails() can be used below to see what a tap did.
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

    // The id and the text are taken before the tap, so the same mail can be found afterwards in
    // the file, on the server and in the opened view.
    const int64_t id = client::json::integer(hallMails()[0], "idx", 0, 1LL << 40).value_or(0);
    const std::string content = hallMails()[0]["content"];
    tap(first);
    EXPECT_TRUE(first->getChildByName("yidu_img")->isVisible());
    EXPECT_EQ(hallMails()[0]["status"], 1);
    EXPECT_TRUE(page->mailView()->isVisible());
    EXPECT_EQ(textOf(child(page->mailView(), {"anima_panel", "content_text"})), "   " + content);
    // The file is read before any reply is handled, which shows that the tap itself saves it and
    // does not wait for the server to answer.
    const json saved = savedFile();
    ASSERT_TRUE(saved.is_array()) << saved.dump();
    EXPECT_EQ(saved[0]["status"], 1);
    EXPECT_EQ(saved[0]["idx"], id);
    // The server's row is checked after this call, since the request has to reach the platform
    // first.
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
    // Mails 5 and 1 have status 1 and are deleted. Mail 3 with status 0 and mail 9 without a
    // status both count as unread and stay. They come back as 9, 3, the larger idx first, which is
    // the reverse of their order here, so the sort is seen too.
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
    // With no read mail left, the second tap answers with the other toast and leaves both mails
    // where they are.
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
    // The point is shown by hand again, so finding it hidden is the work of CheckNotic reading
    // "{}" and not a leftover of the closing above.
    hall->msgRedPointSp->setVisible(true);
    hall->CheckNotic();
    EXPECT_FALSE(hall->msgRedPointSp->isVisible());
}

TEST_F(MailboxTest, LeavingByTheBackKeySortsUnreadFirstAndSavesWithoutTouchingTheRedPoint) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    // Unread mails come first and each group runs from the larger idx down: 9 and 7, then 8. Mail
    // 8 is last although its idx lies between the other two, so sorting by idx alone would not
    // pass.
    hallMails() = json::array({{{"idx", 7}, {"title", "absent"}},
                               {{"idx", 9}, {"title", "zero"}, {"status", 0}},
                               {{"idx", 8}, {"title", "read"}, {"status", 1}}});
    auto page = openMailbox();
    ASSERT_TRUE(page);
    // The point is hidden although 9 and 7 are unread. Closing with btn_close would show it in
    // this state, so a point that stays hidden tells the two ways out apart.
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
    // Two of the three saved mails are unread, so the point that the back key left hidden appears
    // as soon as the file is read.
    EXPECT_TRUE(hall->msgRedPointSp->isVisible());
}

TEST_F(MailboxTest, AMailPushedWhileThePageIsOpenShowsAtTheTop) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    // The list has to be emptied before the page opens, because the page decides at its start
    // whether it takes the hall's list or works on one of its own.
    hallMails() = json::array();
    auto page = openMailbox();
    ASSERT_TRUE(page);
    EXPECT_NE(page->mail_tab, hall->m_tabSystemNotice->emaillist) << "an empty hall list is not taken";
    EXPECT_TRUE(shown(page, "nomailsp"));
    ASSERT_TRUE(platform.logon().pushMail(userId(), "Hello", "A pushed mail"));
    // The pump waits for the page's own row count and not for the hall's list, so the table has
    // been redrawn when the checks below read it.
    ASSERT_TRUE(env.pumpUntil([&] { return page->mail_listview->getNumberOfCells() == 1; }));
    // The push joins the two: the page began with a list of its own and now holds the hall's
    // pointer, so later changes show in both.
    EXPECT_EQ(page->mail_tab, hall->m_tabSystemNotice->emaillist);
    EXPECT_EQ(textOf(row(page, 0)->getChildByName("mailContent")), "Hello");
    EXPECT_TRUE(shown(page, "nomailsp")) << "until a mail is opened or the page is left";
    EXPECT_FALSE(shown(page, "deletmail"));
    // Opening the mail brings the two panel parts up to date: the empty-list picture goes and the
    // delete button comes.
    tap(row(page, 0));
    EXPECT_FALSE(shown(page, "nomailsp"));
    EXPECT_TRUE(shown(page, "deletmail"));
}

} // namespace

namespace {

using namespace hallaccount;
using client::UserInfoLayer;

// Checks a change of the profile on both sides, in the client's user object and screens and in the
// platform's account, and whether the hall's waiting popup ends with it.
class HallProfileTest : public HallAccountTest {
protected:
    std::shared_ptr<UserInfoLayer> openProfile() {
        director.advance(1.1);
        tap(top("bt_person"));
        // The profile is a named child of the hall and not one of its pages, so it is looked up by
        // name and cast to the product's class.
        auto popup = std::dynamic_pointer_cast<UserInfoLayer>(hall->getChildByName("userinfolayer"));
        EXPECT_TRUE(popup);
        return popup;
    }
    // The account is dereferenced without a check, so the guest must have logged on with enterHall
    // before.
    std::string serverNickname() { return platform.accounts().find(userId())->nickname; }
    bool waiting() const { return hall->_popWait != nullptr; }
};

TEST_F(HallProfileTest, TheProfileIsMadeOnceHiddenByItsCloseButtonAndShownAgainAsItWas) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    auto popup = openProfile();
    ASSERT_TRUE(popup);
    EXPECT_EQ(textOf(popup->panel()->getChildByName("text_id")), "ID:" + std::to_string(GlobalUserItem().dwGameID));
    tap(popup->panel()->getChildByName("btn_close"));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(popup->getParent(), hall.get()) << "closing only hides it";
    auto again = openProfile();
    // The same object comes back: the button shows the hidden popup again and makes no second one.
    EXPECT_EQ(again, popup);
    EXPECT_TRUE(again->isVisible());
    // A success result for a nickname popup that was never opened only takes one count of the wait.
    hall->showPopWait(std::nullopt, 1); // counted waits without a time-out
    // Two waits are counted so that each of the two results below can take one: 2, then 1 after
    // the nickname result, then 0 after the face result.
    hall->showPopWait(std::nullopt, 1);
    const std::string name = GlobalUserItem().szNickName;
    popup->onChangeCallBack(client::SUB_GP_INDIVIDUAL_RESULT, {{"bSuccessed", true}});
    EXPECT_EQ(client::HallScene::GlobalPopWaitCount(), 1);
    EXPECT_EQ(GlobalUserItem().szNickName, name);
    // A refused change has to give its wait back just like a successful one; otherwise the count
    // would stay at 1 and the hall would go on waiting.
    popup->onChangeCallBack(client::SUB_GP_USER_FACE_INFO, {{"bSuccessed", false}});
    EXPECT_TRUE(toasted(client::yl().getLanguage("change_fail")));
    EXPECT_EQ(client::HallScene::GlobalPopWaitCount(), 0);
}

TEST_F(HallProfileTest, ANicknameTooWideOrFilteredIsNotSentAndAGoodOneIsStoredOnTheServer) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    const std::string before = serverNickname();
    auto popup = openProfile();
    ASSERT_TRUE(popup);
    tap(popup->panel()->getChildByName("btn_modyname"));
    auto editor = popup->modlayer;
    ASSERT_TRUE(editor && editor->getParent());
    auto sure = child(editor->getChildren().front(), {"Panel_1", "bg", "btn_sure"});

    // Thirteen letters are too wide. The check comes before the request, so no reply is pumped
    // here and the absence of a wait is enough to show that nothing was sent.
    editor->tf_newname->typeText("abcdefghijklm");
    tap(sure);
    EXPECT_TRUE(toasted(client::yl().getLanguage("nickname_tips_6")));
    EXPECT_FALSE(waiting()) << "a name too wide is not sent";

    director.advance(4);
    // The four escaped bytes between the two words are dropped by the box. The last escape ends at
    // the K because K is no hex digit; a word starting with a letter from A to F would be read as
    // part of it.
    editor->tf_newname->typeText("Ace\xF0\x9F\x83\x8FKing", true);
    EXPECT_TRUE(toasted(client::yl().getLanguage("nickname_tips_3")));
    EXPECT_EQ(editor->tf_newname->getText(), "AceKing") << "the box keeps the allowed characters";

    tap(sure);
    EXPECT_TRUE(waiting()) << "the name goes behind the hall's wait";
    // The client's own nickname changes with the platform's answer, so it is the sign to wait for
    // before the server and the texts are compared.
    ASSERT_TRUE(env.pumpUntil([&] { return GlobalUserItem().szNickName == "AceKing"; }));
    director.step(0);
    EXPECT_EQ(serverNickname(), "AceKing");
    EXPECT_NE(serverNickname(), before);
    EXPECT_EQ(textOf(popup->panel()->getChildByName("text_nickname")), "AceKing");
    EXPECT_EQ(textOf(hall->nickNameText), "AceKing");
    EXPECT_FALSE(editor->getParent());
    EXPECT_FALSE(waiting());
}

TEST_F(HallProfileTest, AChosenFaceIsStoredOnTheServerAndShownByBothHeads) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    auto popup = openProfile();
    ASSERT_TRUE(popup);
    tap(popup->panel()->getChildByName("btn_head"));
    auto chooser = popup->mname;
    ASSERT_TRUE(chooser && chooser->getParent());
    // The number in the head's name is one above the face id: head7 gives face 6, and its picture
    // is Avatar6.png.
    tap(child(chooser->panel(), {"head7", "btn"}));
    tap(chooser->panel()->getChildByName("closebt"));
    // The stored face is read on both sides after the chooser has left the tree.
    ASSERT_TRUE(env.pumpUntil([&] { return !chooser->getParent(); }));
    EXPECT_EQ(GlobalUserItem().wFaceID, 6);
    EXPECT_EQ(platform.accounts().find(userId())->faceId, 6);
    ASSERT_TRUE(hall->_head && hall->_head->m_spRender);
    // The head is compared with the cache's own frame, so the check is about the picture drawn and
    // not just the id stored.
    EXPECT_EQ(hall->_head->m_spRender->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance().getSpriteFrame("Avatar6.png"));
}

} // namespace

namespace {

using namespace hallaccount;
using client::BindingLayer;

// Binds a mobile number to a guest through the gift popup. issuedCode stands in for the text
// message: it reads the code the platform stored, so the test can type the right one or a wrong
// one on purpose.
class HallBindingTest : public HallAccountTest {
protected:
    std::shared_ptr<BindingLayer> openGift() {
        director.advance(1.1);
        auto strip = std::dynamic_pointer_cast<engine::ScrollView>(child(hall->_AreaTop, {"scrollView"}));
        std::shared_ptr<engine::Node> button;
        // The binding-gift icon's button in the top bar's activity strip.
        EXPECT_TRUE(strip);
        // A missing strip gives an empty list, so after the failed EXPECT the loop is skipped and
        // the function ends with null instead of dereferencing it.
        for (const auto& box : strip ? strip->getInnerContainer()->getChildren() : std::vector<engine::Node::Ptr>{}) {
            for (const auto& node : box->getChildren()) {
                // The button is found by its tag, because an icon's place in the strip depends on
                // the offers present. Nodes without a child named "btn" are passed over.
                if (auto b = node->getChildByName("btn"); b && b->getTag() == client::HallScene::BT_BINGDINGMOBILEGIFT) {
                    button = b;
                }
            }
        }
        EXPECT_TRUE(button);
        if (!button) {
            return nullptr;
        }
        tap(button);
        auto popup = std::dynamic_pointer_cast<BindingLayer>(hall->getChildByTag(client::YL::SCENE_BINGDINGMOBILEGIFT));
        EXPECT_TRUE(popup);
        return popup;
    }
    std::string issuedCode(const std::string& mobile) {
        auto statement = platform.store().prepare("SELECT code FROM verify_codes WHERE mobile = ?1 AND purpose = 0");
        statement.bind(1, mobile);
        // An empty text means that no code was issued for the number; the length check in the test
        // catches it before the code is typed.
        return statement.step() ? statement.text(0) : "";
    }
    // A null node, or one that is not a widget, counts as disabled.
    bool enabled(const std::shared_ptr<engine::Node>& node) {
        auto widget = std::dynamic_pointer_cast<engine::Widget>(node);
        return widget && widget->isEnabled();
    }
    static std::string upperMd5(const std::string& text) {
        std::string digest = native::md5(text);
        for (auto& c : digest) {
            // toupper is defined for values of unsigned char and EOF, and a plain char may be
            // negative, hence the inner cast. Digits stay as they are: "ab12" becomes "AB12".
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return digest;
    }
};

TEST_F(HallBindingTest, AWrongCodeAndAnExpiredOneAreRefusedAndTheRightOneBindsAndSavesTheAccount) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    auto popup = openGift();
    ASSERT_TRUE(popup);
    EXPECT_EQ(textOf(popup->registerBg->getChildByName("txtAtlas_gold")),
              client::json::text(app->serverConfig(), "bindMobileGrantGold").value_or("?"));
    // Gives ten digits for any user: the remainder lies between 0 and 799999999, so the sum keeps
    // nine digits after the 9. User 5 gets 9100000005.
    const std::string mobile = "9" + std::to_string(100000000 + userId() % 800000000);
    // The number is typed with a space after its fifth digit, while the code is looked up and the
    // account compared without it, so the space must be gone before the number is sent.
    popup->edit_Account->typeText(mobile.substr(0, 5) + " " + mobile.substr(5));
    tap(popup->yanzhenbtn);
    // The button is disabled by the tap itself, before the platform has answered, so a second tap
    // cannot ask for another code meanwhile.
    EXPECT_FALSE(enabled(popup->yanzhenbtn));
    replies();
    EXPECT_TRUE(toasted(client::yl().getLanguage("code_send_sucess")));
    EXPECT_EQ(textOf(child(popup->yanzhenbtn, {"text"})), "60");
    const std::string code = issuedCode(mobile);
    ASSERT_EQ(code.size(), 4u);
    const double scoreBefore = storedScore();

    // The wrong code is chosen against the real one, so it stays wrong even if the platform
    // happened to issue "0000".
    popup->edit_code->typeText(code == "0000" ? "1111" : "0000");
    popup->edit_pwd1->typeText("secret12");
    tap(popup->querenbt);
    EXPECT_TRUE(hall->_popWait) << "the binding runs behind the hall's wait";
    replies();
    EXPECT_TRUE(toasted("Wrong or expired verification code"));
    EXPECT_TRUE(popup->getParent()) << "a refused binding keeps the popup";
    EXPECT_TRUE(enabled(popup->querenbt));
    EXPECT_FALSE(hall->_popWait);

    // The right code, five minutes later: expired.
    advancePlatform(301);
    // The same toast text is expected a second time, so the first one needs time to go; otherwise
    // it could be taken for the new one.
    director.advance(4);
    popup->edit_code->typeText(code);
    tap(popup->querenbt);
    replies();
    EXPECT_TRUE(toasted("Wrong or expired verification code"));
    // Neither refusal may leave the number on the account.
    EXPECT_EQ(platform.accounts().find(userId())->mobile, "");

    // The countdown ends a minute after the code was sent; a new code binds.
    director.advance(60);
    EXPECT_EQ(textOf(child(popup->yanzhenbtn, {"text"})), "OTP");
    ASSERT_TRUE(enabled(popup->yanzhenbtn));
    tap(popup->yanzhenbtn);
    replies();
    // The code is read again from the platform, since the expired one would be refused once more.
    popup->edit_code->typeText(issuedCode(mobile));
    tap(popup->querenbt);
    replies();
    EXPECT_FALSE(popup->getParent()) << "a binding removes the popup";
    EXPECT_FALSE(popup->schedulerCode) << "and stops its countdown";

    const auto& user = GlobalUserItem();
    // The guest has become a named account on the client: the number is now its account name, the
    // visitor flag is gone, and the number and password stand in the list of saved accounts.
    EXPECT_EQ(user.szAccount, mobile);
    EXPECT_EQ(user.szMobilePhone, mobile);
    EXPECT_EQ(user.szPassword, "secret12");
    EXPECT_FALSE(user.bVistor);
    EXPECT_TRUE(user.bAutoLogon && user.bSavePassword);
    EXPECT_TRUE(engine::UserDefault::getInstance().getBool("isBingdingAccount", false));
    const auto saved = user.getAccountListData();
    EXPECT_NE(std::find(saved.begin(), saved.end(), client::SavedAccount{mobile, "secret12"}), saved.end());
    const auto account = platform.accounts().find(userId());
    EXPECT_EQ(account->mobile, mobile);
    // The platform is asked with the uppercase MD5 digest of the password, while the client's
    // fields above hold the typed text.
    EXPECT_TRUE(platform.accounts().passwordMatches(userId(), upperMd5("secret12")))
        << "the number logs on with the new password";
    EXPECT_GT(storedScore(), scoreBefore) << "the binding reward";
}

TEST_F(HallBindingTest, ClosingDuringTheCountdownStopsItAndANewPopupStartsReady) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    auto popup = openGift();
    ASSERT_TRUE(popup);
    popup->edit_Account->typeText("9123456780");
    tap(popup->yanzhenbtn);
    replies();
    ASSERT_TRUE(popup->schedulerCode);
    // The entry is copied before closing because the popup clears schedulerCode when it ends the
    // countdown. With the copy the scheduler itself can be asked whether the timer still runs.
    const auto entry = *popup->schedulerCode;
    director.advance(1.0);
    EXPECT_EQ(textOf(child(popup->yanzhenbtn, {"text"})), "59");
    tap(popup->registerBg->getChildByName("btn_close"));
    EXPECT_FALSE(popup->getParent());
    EXPECT_FALSE(director.getScheduler().isScheduled(entry));

    auto again = openGift();
    ASSERT_TRUE(again);
    // The first popup was closed with 59 seconds left, and none of that carries over: the new one
    // offers a code at once.
    EXPECT_TRUE(enabled(again->yanzhenbtn));
    EXPECT_EQ(textOf(child(again->yanzhenbtn, {"text"})), "OTP");
}

} // namespace

namespace {

using namespace hallaccount;

// The Facebook binding needs the phone's host: an Android host that answers the social logon.
class HallFacebookTest : public HallAccountTest {
protected:
    // The installed host outlasts the fixture's objects, so it is taken out before the base class
    // tears down; a later test would otherwise find it still answering.
    void TearDown() override {
        host::uninstallHost();
        HallAccountTest::TearDown();
    }
    std::shared_ptr<client::UserInfoLayer> profileOnAndroid(const std::string& logonResult) {
        // The platform and the host are set before the profile is opened, so the popup is made
        // under the conditions of a phone.
        director.setTargetPlatform(engine::TargetPlatform::Android);
        auto scripted = std::make_shared<host::ScriptedHost>();
        scripted->script("thirdLogin", host::ScriptedHost::Script::answers(logonResult));
        host::installHost(scripted);
        director.advance(1.1);
        tap(top("bt_person"));
        return std::dynamic_pointer_cast<client::UserInfoLayer>(hall->getChildByName("userinfolayer"));
    }
};

TEST_F(HallFacebookTest, ABoundFacebookAccountIsStoredAndItsButtonGoes) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    auto popup = profileOnAndroid(R"({"code":0,"msg":"","id":"fb-4242","name":"Ace"})");
    ASSERT_TRUE(popup);
    auto facebook = popup->panel()->getChildByName("btn_facebook");
    ASSERT_TRUE(facebook->isVisible());
    tap(facebook);
    // The host's answer supplies the id, which is then sent to the platform, so one tap leads
    // through two steps, each behind a wait of its own.
    replies();
    EXPECT_EQ(GlobalUserItem().szFaceBook, "fb-4242");
    EXPECT_FALSE(facebook->isVisible());
    EXPECT_FALSE(popup->panel()->getChildByName("Text_1")->isVisible());
    EXPECT_EQ(platform.accounts().binding(userId(), "facebook"), "fb-4242");
    EXPECT_FALSE(hall->_popWait) << "both waits ended";
}

// The code 4 differs from the 0 of a successful logon, so the host's message is shown as it stands
// and no binding follows. The button stays, and the guest can try again.
TEST_F(HallFacebookTest, AFailedFacebookLogonShowsItsMessageAndBindsNothing) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    auto popup = profileOnAndroid(R"({"code":4,"msg":"Facebook logon cancelled"})");
    ASSERT_TRUE(popup);
    tap(popup->panel()->getChildByName("btn_facebook"));
    replies();
    EXPECT_TRUE(toasted("Facebook logon cancelled"));
    EXPECT_EQ(GlobalUserItem().szFaceBook, "");
    EXPECT_TRUE(popup->panel()->getChildByName("btn_facebook")->isVisible());
    EXPECT_FALSE(hall->_popWait);
}

} // namespace

// The hall after a guest logon against localplatform: what it builds and loads, its buttons and their
// debounce, the page stack with its back key and the way out, and the counted waiting popup.

#include "client/app/views/layer/other/PopWait.h"
#include "client/external/HeadSprite.h"
#include "client/external/Utils.h"
#include "client/plaza/views/layer/plaza/LoadingLayer.h"
#include "engine/FileUtils.h"
#include "engine/ListView.h"
#include "engine/ScrollView.h"
#include "engine/UserDefault.h"
#include "tests/client/HallSupport.h"

#include <fmt/format.h>

namespace {

using namespace halltest;
using client::screens::NoticeLayer;
using client::screens::RoomListLayer;
using client::screens::ShopLayer;

// Each test drives one hall through taps, back-key presses and direct calls, then reads the hall's
// own fields and the journal of what was created. Setup that the hall must see while it is built,
// such as the review switch or the exchange count, comes before enterHall. Slides, fades, the
// button debounce and the popup timers pass through director.advance, so the seconds given there
// decide which side of a limit a check falls on. Two tests run tables on a single hall: a
// page-stack step starts from the stack the step before left, while the popup table drains its
// counter after each case.
std::string module(const char* relative) {
    return std::string("client.") + relative;
}

TEST_F(HallTest, AfterAGuestLogonTheTopBarShowsTheWalletAndTheHallDataIsLoaded) {
    // The other tests here take the default argument; this one passes false and closes the notice
    // popup itself further down.
    enterHall(false);
    const auto& user = GlobalUserItem();
    const auto wallet = platform.accounts().wallet(userId());
    // The label carries two decimals, so a wallet of 1000 must read 1000.00. The amount is asked
    // of the platform, which keeps the test independent of what a new guest is given.
    EXPECT_EQ(textOf(hall->_gold), fmt::format("{:.2f}", wallet.score));
    EXPECT_EQ(textOf(hall->playIDText), "ID:" + std::to_string(user.dwGameID));
    EXPECT_EQ(textOf(hall->nickNameText), client::Utils::stringFormat(user.szNickName, 10));

    // The game list is the first page, and the only one.
    EXPECT_EQ(hall->_sceneRecord, std::vector<int>{YL::SCENE_ROOMLIST});
    ASSERT_TRUE(hall->getPage(YL::SCENE_ROOMLIST));
    EXPECT_EQ(journal().count("create " + module(RoomListLayer)), 1u);

    // Mails: the platform's welcome mails, unread, so the notice button shows its red point.
    ASSERT_TRUE(hall->m_tabSystemNotice->emaillist);
    // A reference into the hall's own list, so it may be taken only after the assertion above has
    // shown that the list exists.
    const auto& mails = *hall->m_tabSystemNotice->emaillist;
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_TRUE(hall->msgRedPointSp->isVisible());
    EXPECT_FALSE(hall->mail_bubble->isVisible());

    // The notice marked to pop up shows over the game list; the one marked to scroll is the marquee's.
    auto pop = hall->getChildByName("quindalo_pop");
    ASSERT_TRUE(pop);
    EXPECT_EQ(textOf(pop->getChildByName("Image_bg")->getChildByName("Text_1")),
              "Play the free practice tables to learn the game, then join a cash table when you are ready.");
    // Closing removes the notice from the hall instead of hiding it: the lookup by name then finds
    // nothing.
    tap(pop->getChildByName("Image_bg")->getChildByName("closebt"));
    EXPECT_FALSE(hall->getChildByName("quindalo_pop"));
    // One entry: the notice that popped up must not turn up in the marquee as well.
    ASSERT_EQ(hall->broadcast->m_tabSystemNotice->size(), 1u);
    // The marquee's text is expected without spaces, while the popup's text above keeps them.
    EXPECT_EQ((*hall->broadcast->m_tabSystemNotice)[0]["content"],
              "Checkineveryday:sevendaysinarowbringthebiggestreward.");
    // The bar's switch is off in this edition: the marquee runs behind a hidden bar.
    EXPECT_FALSE(hall->_notify->isVisible());

    // Rooms of kind 201 by sort id, indexed from 1, in the user's room list and the game list entry.
    const auto rooms = user.GetGameRoom(201);
    // An assertion, not an expectation: the fixed subscripts below would read past the end of a
    // shorter list.
    ASSERT_EQ(rooms.size(), 3u);
    for (size_t i = 0; i < rooms.size(); ++i) {
        EXPECT_EQ(rooms[i]._nRoomIndex, static_cast<int>(i) + 1);
    }
    EXPECT_EQ(rooms[1].wServerID, 102);
    const auto entry = hall->getGameInfo(201);
    ASSERT_TRUE(entry);
    // The game list entry holds its rooms apart from the user's room list. Both must give the same
    // order, index and address, or a room picked from one would lead to another server in the
    // other.
    const auto listed = HallScene::roomsOf(*entry);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2].wServerID, 103);
    EXPECT_EQ(listed[2]._nRoomIndex, 3);
    EXPECT_EQ(listed[2].szServerAddr, rooms[2].szServerAddr);

    // Pay channels, the custom head id, the referral link, the withdrawable score, the head.
    EXPECT_TRUE(client::yl().payChannel->is_array());
    // The referral link carries the game id shown in the top bar, not the user id the wallet is
    // looked up with.
    EXPECT_EQ(base::appdf().SPREAD_URL, base::appdf().HTTP_OPSS + "/?g=" + std::to_string(user.dwGameID));
    ASSERT_TRUE(hall->_head);
    EXPECT_EQ(hall->_head->getParent(), top("bt_person").get());
    // The activity icons: check-in where the placeholder is, binding and recharge gifts in the strip.
    EXPECT_FALSE(top("giftNode")->isVisible());
    // The hidden placeholder still serves as the anchor: the check-in icon takes its position.
    EXPECT_EQ(top("checkinGiftIcon")->getPosition(), top("giftNode")->getPosition());
    auto strip = std::dynamic_pointer_cast<engine::ScrollView>(top("scrollView"));
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->getInnerContainer()->getChildrenCount(), 2u);
}

TEST_F(HallTest, BubblesHideTwentySecondsAfterTheHallIsBuilt) {
    enterHall();
    // Shown by hand, because the mail bubble may be hidden after the logon and the test would then
    // prove nothing.
    hall->mail_bubble->setVisible(true);
    hall->kefu_bubble->setVisible(true);
    director.advance(17.5); // 1.05 s have passed in enterHall
    EXPECT_TRUE(hall->mail_bubble->isVisible());
    // The two sides of the limit: 1.05 + 17.5 = 18.55 s is short of 20 s, and another 1.5 s makes
    // 20.05 s.
    director.advance(1.5);
    EXPECT_FALSE(hall->mail_bubble->isVisible());
    EXPECT_FALSE(hall->kefu_bubble->isVisible());
}

TEST_F(HallTest, APressOfTheSameButtonWithinASecondIsIgnoredAndOtherButtonsStillAct) {
    enterHall();
    auto person = top("bt_person");
    tap(person);
    auto profile = hall->getChildByName("userinfolayer");
    ASSERT_TRUE(profile);
    EXPECT_EQ(journal().count("create " + module(client::screens::UserInfoLayer)), 1u);

    // The hidden profile is the probe: an accepted press shows it again, an ignored one leaves it
    // hidden.
    profile->setVisible(false);
    director.advance(0.9);
    tap(person); // within 1 s of the accepted press
    EXPECT_FALSE(profile->isVisible());

    // The debounce is kept per button, so this press counts although it follows the ignored one at
    // once.
    tap(bottom("btn_addCash")); // another button: it acts
    EXPECT_EQ(hall->topPage(), YL::SCENE_SHOP);

    director.advance(0.3); // the shop has slid in: the touch filter is gone
    tap(person);           // 1.2 s after the accepted press
    EXPECT_TRUE(profile->isVisible());
    // Still one creation: the second accepted press shows the existing profile again instead of
    // making another.
    EXPECT_EQ(journal().count("create " + module(client::screens::UserInfoLayer)), 1u);
}

TEST_F(HallTest, BubbleButtonsStoreTodayAndHide) {
    enterHall();
    auto& store = engine::UserDefault::getInstance();
    // Taken from the engine's clock, which the tests control, and not from the machine's date.
    const int today = engine::Clock::instance().localTime().day;
    struct Case {
        std::shared_ptr<engine::Node> bubble;
        const char* key;
    };
    for (const Case& c : {Case{hall->mail_bubble, HallScene::kMailBubbleDay},
                          Case{hall->kefu_bubble, HallScene::kKefuBubbleDay}}) {
        SCOPED_TRACE(c.key);
        // A value stored earlier could satisfy the check although the tap wrote nothing. With the
        // key deleted, a missing write reads as the default 0.
        store.deleteKey(c.key);
        c.bubble->setVisible(true);
        tap(c.bubble);
        EXPECT_FALSE(c.bubble->isVisible());
        EXPECT_EQ(store.getInt(c.key, 0), today);
    }
}

// One step of the page-stack walk: what to do, the stack after it, and what else must hold.
struct PageStep {
    const char* what;
    std::function<void(HallTest&)> act;
    // Bottom page first, the page on top last.
    std::vector<int> stack;
    std::function<void(HallTest&)> check;
};

TEST_F(HallTest, ThePageStackPushesCutsBackGoesBackAndLeavesTheHall) {
    enterHall();
    // Held for the whole walk, so a later comparison tells the same layer from a new one: while
    // this pointer lives, no other layer can take its address.
    const auto gameList = hall->getPage(YL::SCENE_ROOMLIST);
    // The journal is not cleared between steps, so these counts add up over the whole walk.
    auto count = [](const char* relative) {
        return journal().count("create " + module(relative));
    };
    const auto game201 = hall->getGameInfo(201);

    const std::vector<PageStep> steps = {
        {"a new page slides in from the right",
         [](HallTest& t) { t.hall->onChangeShowMode(YL::SCENE_SHOP); },
         {YL::SCENE_ROOMLIST, YL::SCENE_SHOP},
         [&](HallTest& t) {
             auto shop = t.hall->getPage(YL::SCENE_SHOP);
             // A failed assertion inside a lambda leaves that lambda only; the walk still goes on
             // with the next step.
             ASSERT_TRUE(shop);
             EXPECT_EQ(shop->getPosition(), (engine::Vec2{0, 0}));
             EXPECT_TRUE(journal().has("slid " + module(ShopLayer)));
             EXPECT_FALSE(gameList->isVisible());
             // A covered page is hidden and parked one screen width to the left.
             EXPECT_EQ(gameList->getPositionX(), -static_cast<float>(YL::WIDTH));
         }},
        {"the page on top again does nothing",
         [](HallTest& t) { t.hall->onChangeShowMode(YL::SCENE_SHOP); },
         {YL::SCENE_ROOMLIST, YL::SCENE_SHOP},
         [&](HallTest&) {
             EXPECT_EQ(count(ShopLayer), 1u);
         }},
        {"a second page",
         [](HallTest& t) { t.hall->onChangeShowMode(YL::SCENE_GAMENOTICE); },
         {YL::SCENE_ROOMLIST, YL::SCENE_SHOP, YL::SCENE_GAMENOTICE},
         [&](HallTest& t) {
             EXPECT_TRUE(t.hall->getPage(YL::SCENE_GAMENOTICE));
         }},
        {"a page lower in the stack cuts it back; the left page slides out and goes",
         [](HallTest& t) { t.hall->onChangeShowMode(YL::SCENE_SHOP); },
         {YL::SCENE_ROOMLIST, YL::SCENE_SHOP},
         [&](HallTest& t) {
             EXPECT_FALSE(t.hall->getPage(YL::SCENE_GAMENOTICE));
             EXPECT_EQ(count(ShopLayer), 2u); // returned to: made anew
             // The game list and the remade shop. The notice page and the first shop layer must
             // both be gone from the panel.
             EXPECT_EQ(t.hall->panel->getChildrenCount(), 2u);
         }},
        {"the back key pops to the game list, which is the same layer again",
         [](HallTest& t) { t.director.pressBack(); },
         {YL::SCENE_ROOMLIST},
         [&](HallTest& t) {
             EXPECT_FALSE(t.hall->getPage(YL::SCENE_SHOP));
             EXPECT_EQ(t.hall->getPage(YL::SCENE_ROOMLIST), gameList);
             EXPECT_TRUE(gameList->isVisible());
             EXPECT_EQ(gameList->getPosition(), (engine::Vec2{0, 0}));
             // Unlike the shop, the game list survives being covered and is not made a second
             // time.
             EXPECT_EQ(count(RoomListLayer), 1u);
         }},
        {"the room page is made for the game entry",
         [&](HallTest& t) { t.hall->onChangeShowMode(YL::SCENE_ROOM, {}, game201); },
         {YL::SCENE_ROOMLIST, YL::SCENE_ROOM},
         [&](HallTest& t) {
             EXPECT_TRUE(journal().has("with game 201"));
             EXPECT_EQ(t.hall->gameInfo, game201);
             EXPECT_TRUE(t.hall->getPage(YL::SCENE_ROOM)->isVisible());
         }},
        {"back on the room page goes to the game list and hides the room page",
         [](HallTest& t) { t.director.pressBack(); },
         {YL::SCENE_ROOMLIST},
         [&](HallTest& t) {
             auto room = t.hall->getPage(YL::SCENE_ROOM);
             ASSERT_TRUE(room);
             // The room page stays in the panel when it is left, hidden, where the shop was
             // removed.
             EXPECT_FALSE(room->isVisible());
         }},
        {"a page without a layer leaves the hall",
         [](HallTest& t) { t.hall->onChangeShowMode(YL::SCENE_FRIEND); },
         {YL::SCENE_ROOMLIST, YL::SCENE_FRIEND},
         [&](HallTest& t) {
             // The page is on the stack although no layer could be made for it. This step has to
             // stay last, since the hall is on its way out afterwards.
             EXPECT_TRUE(t.logged("dst_layer is nil"));
             EXPECT_TRUE(journal().has("create logon scene"));
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*this);
        // Long enough for a slide to finish, so the checks see pages at rest and the next step
        // does not start in the middle of one.
        director.advance(0.3);
        EXPECT_EQ(hall->_sceneRecord, step.stack);
        step.check(*this);
    }
}

TEST_F(HallTest, BackWithOnlyTheGameListLeavesForTheLogonSceneWithAFade) {
    enterHall();
    // Room index and enter info are filled in first, so the checks below show that leaving clears
    // them.
    GlobalUserItem().nCurRoomIndex = 2;
    hall->updateEnterGameInfo(hall->getGameInfo(201));
    director.pressBack();
    // Steps of zero length run frames without using up any of the fade.
    director.step(0);
    director.step(0);
    EXPECT_TRUE(journal().has("create logon scene"));
    EXPECT_TRUE(director.isInTransition());
    EXPECT_EQ(GlobalUserItem().nCurRoomIndex, -1);
    EXPECT_FALSE(GlobalUserItem().m_tabEnterGame);
    EXPECT_FALSE(client::yl().CAN_JUMP_LOGONSCENE);
    director.advance(0.9);
    // The fade lasts one second: at 0.9 s the hall still runs beneath it, at 1.1 s it has stopped.
    EXPECT_TRUE(hall->isRunning());
    director.advance(0.2);
    EXPECT_FALSE(hall->isRunning());
}

TEST_F(HallTest, LeavingIsRefusedWhileAGameDownloads) {
    enterHall();
    GlobalUserItem().bIsGameListDownload = true;
    hall->ExitClient();
    director.step(0);
    EXPECT_FALSE(journal().has("create logon scene"));
    EXPECT_FALSE(director.isInTransition());
    EXPECT_EQ(hall->_sceneRecord, std::vector<int>{YL::SCENE_ROOMLIST});
}

// A logon scene that cannot be entered leaves the player in the hall with the back key working.
TEST_F(HallTest, AFailedEntryToTheLogonSceneLeavesTheBackKeyOn) {
    enterHall();
    // With a page above the game list, a working back key has a visible effect that does not
    // itself leave the hall.
    hall->onChangeShowMode(YL::SCENE_SHOP);
    director.advance(0.3);
    base::ModuleRegistry::instance().remove(kLogonSceneModule);
    hall->ExitClient();
    director.step(0);
    EXPECT_FALSE(director.isInTransition());
    director.pressBack();
    director.advance(0.3);
    EXPECT_EQ(hall->topPage(), YL::SCENE_ROOMLIST);
}

TEST_F(HallTest, TheBackKeyIsIgnoredWhileTheWaitingPopupShows) {
    enterHall();
    hall->onChangeShowMode(YL::SCENE_SHOP);
    director.advance(0.3);
    hall->showPopWait();
    // The popup's own timer of 10 s is far off, so it is still up when the key is handled.
    director.pressBack();
    director.advance(0.3);
    EXPECT_EQ(hall->topPage(), YL::SCENE_SHOP);
    hall->dismissPopWait();
    // The same press now pops the shop, which shows that the popup was what held the key back.
    director.pressBack();
    director.advance(0.3);
    EXPECT_EQ(hall->topPage(), YL::SCENE_ROOMLIST);
}

// One waiting-popup case: what is done (calls with optional waits between them), then the popup and
// the counter, and, after `later` more seconds, whether the popup is still there.
struct WaitCase {
    const char* what;
    std::function<void(HallTest&)> act;
    bool shown;
    // The expected number of open waits, which can differ from the number of shows made.
    int count;
    // Seconds counted from the end of the act, so time already passed inside it has to be added
    // when comparing with a timer.
    double later;
    bool shownLater;
};

TEST_F(HallTest, TheWaitingPopupCountsOverlappingWaitsAndDismissesItself) {
    enterHall();
    const std::vector<WaitCase> cases = {
        {"two shows with a timer and one dismissal: gone",
         [](HallTest& t) {
             // The first show counts 1. The second finds a timer pending, takes that count back to
             // 0 and counts 1 again, so a single dismissal reaches 0.
             t.hall->showPopWait();
             t.hall->showPopWait();
             t.hall->dismissPopWait();
         },
         false, 0, 0, false},
        {"the default self-dismissal after 10 s", [](HallTest& t) { t.hall->showPopWait(); }, true, 1, 10.05,
         false},
        {"a second show restarts the one timer",
         [](HallTest& t) {
             // Shown at 0 s and again at 6 s, the popup is now due at 16 s. It is still there at
             // 12 s, where the first timer would have ended it, and gone at 16.1 s.
             t.hall->showPopWait();
             t.director.advance(6);
             t.hall->showPopWait();
             t.director.advance(6);
         },
         true, 1, 4.1, false},
        {"a timeout of 3 s",
         [](HallTest& t) {
             // Checked at 2.9 s and again at 3.1 s, on both sides of the timeout.
             t.hall->showPopWait(3.0);
             t.director.advance(2.9);
         },
         true, 1, 0.2, false},
        {"a show for a game kind has no timer",
         [](HallTest& t) {
             // Without a timer the popup outlives the default 10 s by far: it still shows after 11
             // + 30 = 41 s.
             t.hall->showPopWait(std::nullopt, 201);
             t.director.advance(11);
         },
         true, 1, 30, true},
        {"dismissals without a popup leave the counter at 0",
         [](HallTest& t) {
             t.hall->dismissPopWait();
             t.hall->dismissPopWait();
             t.hall->dismissPopWait();
         },
         false, 0, 0, false},
        {"an enter callback of -1 counts down",
         [](HallTest& t) {
             t.hall->showPopWait();
             t.hall->enterCallFun(-1);
         },
         false, 0, 0, false},
        {"the game-loading event counts one wait down, the timer the other",
         [](HallTest& t) {
             // The show for a kind counts 1 and starts no timer, so the second show has nothing to
             // take back and makes 2. The event brings it to 1, and the timer ends the rest after
             // 10 s.
             t.hall->showPopWait(std::nullopt, 201);
             t.hall->showPopWait();
             t.hall->enterCallFun(1);
         },
         true, 1, 10.05, false},
        {"a show with a timer pending takes the pending count back, so one event ends both",
         [](HallTest& t) {
             // The reverse order of the case above: the timed show counts 1, the show for a kind
             // takes it back and counts 1 again, and the event reaches 0.
             t.hall->showPopWait();
             t.hall->showPopWait(std::nullopt, 201);
             t.hall->enterCallFun(1);
         },
         false, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act(*this);
        director.step(0);
        EXPECT_EQ(hall->_popWait != nullptr, c.shown);
        EXPECT_EQ(HallScene::GlobalPopWaitCount(), c.count);
        if (c.shown) {
            EXPECT_EQ(hall->_popWait->getParent(), hall.get());
        }
        director.advance(c.later);
        EXPECT_EQ(hall->_popWait != nullptr, c.shownLater);
        // Clean up for the next case.
        while (HallScene::GlobalPopWaitCount() > 0) {
            hall->dismissPopWait();
        }
        // One more dismissal at a count of 0 is harmless, as a case above shows.
        hall->dismissPopWait();
        // Longer than the default 10 s, so a timer left over from this case cannot end the popup
        // of the next one.
        director.advance(11);
    }
}

TEST_F(HallTest, TheWaitingPopupDimsWithoutAGameKindAndShowsTheGamePictureWithOne) {
    enterHall();
    // Reads the popup that is up at the time of the call, so it may be called only between a show
    // and its dismissal.
    auto overlay = [&] {
        for (const auto& child : hall->_popWait->getChildren()) {
            if (auto layer = std::dynamic_pointer_cast<client::LoadingLayer>(child)) {
                return layer;
            }
        }
        return std::shared_ptr<client::LoadingLayer>();
    };
    hall->showPopWait();
    ASSERT_TRUE(overlay());
    EXPECT_EQ(overlay()->getOpacity(), 180);
    hall->dismissPopWait();
    hall->showPopWait(std::nullopt, 201);
    ASSERT_TRUE(overlay());
    EXPECT_EQ(overlay()->getOpacity(), 0);
    hall->dismissPopWait();
    EXPECT_FALSE(hall->_popWait);
}

// The store-review switch table and the configuration's exchange count move the bottom bar's buttons.
TEST_F(HallTest, TheStoreReviewEditionHidesTheCustomerServiceButton) {
    // Set before the hall is built, because the bottom bar is laid out then.
    client::GlobalSwitch().setIndex(1);
    enterHall();
    auto kefu = bottom("btn_kefu");
    EXPECT_FALSE(kefu->isVisible());
    // Hidden and disabled as well, so the button takes no presses.
    EXPECT_FALSE(std::dynamic_pointer_cast<engine::Widget>(kefu)->isEnabled());
    // The layout's places: notice (120, 60), rule (270, 60), customer service (1020, 60).
    EXPECT_EQ(bottom("btn_notic")->getPosition(), (engine::Vec2{270, 54}));
    // The two remaining buttons each move up one place: notice from x 120 to 270, where it sits at
    // y 54, and rule from x 270 to 1020, the place customer service gave up.
    EXPECT_EQ(bottom("btn_rule")->getPosition(), (engine::Vec2{1020, 60}));
}

TEST_F(HallTest, AnExchangeCountAboveTheStoredRechargesShiftsTheCustomerServiceButton) {
    // With no recharge stored the comparison is 1 > 0, which sets the flag and moves the button
    // 330 to the left, to x 690.
    app->serverConfig()["exchange"] = 1;
    enterHall();
    EXPECT_TRUE(GlobalUserItem().safeChannle);
    EXPECT_EQ(bottom("btn_kefu")->getPositionX(), 1020 - 330);
    // With a recharge stored, the next visit of the game list puts it back.
    engine::UserDefault::getInstance().setInt(HallScene::kHasRechargeCount, 1);
    // Asking for the page already on top does nothing, so the shop is opened in between to make
    // the return a real visit. The comparison is then 1 > 1, which clears the flag.
    hall->onChangeShowMode(YL::SCENE_SHOP);
    director.advance(0.3);
    hall->onChangeShowMode(YL::SCENE_ROOMLIST);
    EXPECT_FALSE(GlobalUserItem().safeChannle);
    EXPECT_EQ(bottom("btn_kefu")->getPositionX(), 1020);
}

} // namespace

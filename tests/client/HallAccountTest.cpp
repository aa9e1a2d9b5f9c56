// The hall's account, notice and settings screens in the hall against localplatform: the screens are
// the product's, the rest of the hall's screens stand-ins.

#include "HallAccountSupport.h"

#include "base/app/models/Version.h"
#include "client/plaza/views/layer/plaza/CheckinLayer.h"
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

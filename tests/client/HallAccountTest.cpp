// The hall's account, notice and settings screens in the hall against localplatform: the screens are
// the product's, the rest of the hall's screens stand-ins.

#include "HallAccountSupport.h"

#include "base/app/models/Version.h"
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

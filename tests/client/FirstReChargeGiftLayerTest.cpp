// The first-recharge popup opened from the hall's offer icon: its texts, its own countdown that closes
// it, and its way into the shop.

#include "client/plaza/views/layer/plaza/FirstReChargeGiftLayer.h"
#include "client/plaza/views/layer/plaza/ShopLayerEx.h"
#include "tests/client/WalletSupport.h"

namespace wallettest {
namespace {

using client::FirstReChargeGiftLayer;

class FirstRechargeTest : public WalletTest {
public:
    // Gives the hall the offer and taps its icon.
    std::shared_ptr<FirstReChargeGiftLayer> openOffer(double endTime, double amount = 100, double reward = 10) {
        // The reply has the shape of the server's activity answer; the times and amounts below are
        // the whole record the popup works from.
        hall->onActivityReply(true, json{{"code", 0},
                                         {"data",
                                          {{"firstRecharge",
                                            {{"endTime", endTime}, {"mimAmount", amount}, {"reward", reward}}}}}});
        auto list = hall->panel_left->getChildByName<engine::ListView>("listView");
        // Without an icon there is nothing to tap. The null result makes the caller's ASSERT_TRUE
        // end the test there.
        if (!list || list->getItems().empty()) {
            return nullptr;
        }
        // Takes the first entry of the list, so the offer has to be the first icon the hall shows.
        auto icon = list->getItem(0)->getChildren().front();
        tap(icon->getChildByName("btn"));
        // The popup was made in the input phase: its countdown starts with the next action pass.
        director.step(0);
        return hallChild<FirstReChargeGiftLayer>();
    }
    static std::shared_ptr<engine::Node> item(const std::shared_ptr<FirstReChargeGiftLayer>& popup,
                                              const std::string& name) {
        // The popup's first child is the loaded layout, and the texts and buttons sit under its
        // node_item. A gap anywhere on that path gives null rather than a crash.
        auto csb = popup->getChildren().empty() ? nullptr : popup->getChildren().front();
        auto node = csb ? csb->getChildByName("node_item") : nullptr;
        return node ? node->getChildByName(name) : nullptr;
    }
    // Hours, minutes and seconds in this order, each as the text on screen.
    static std::vector<std::string> clock(const std::shared_ptr<FirstReChargeGiftLayer>& popup) {
        return {textOf(item(popup, "atlasLabel_1")), textOf(item(popup, "atlasLabel_2")),
                textOf(item(popup, "atlasLabel_3"))};
    }
};

TEST_F(FirstRechargeTest, ThePopupShowsTheOfferWithTheBonusItPays) {
    enterHall();
    // 3661 seconds are 3600 + 60 + 1, so each of the three fields shows 01.
    auto popup = openOffer(3661);
    ASSERT_TRUE(popup);
    EXPECT_EQ(textOf(item(popup, "text_3")), "100");
    EXPECT_EQ(textOf(item(popup, "text_4")), "₹100");
    // The total credited: the amount of 100 plus the reward of 10.
    EXPECT_EQ(textOf(item(popup, "text_1")), "110");
    EXPECT_EQ(textOf(item(popup, "text_2")), "₹100");
    // The percentage of the bonus paid: 10 on 100 is +10 %, as on the hall's icon.
    EXPECT_EQ(textOf(item(popup, "text_6")), "+10%");
    EXPECT_EQ(clock(popup), (std::vector<std::string>{"01", "01", "01"}));
    tap(item(popup, "btn_close"));
    EXPECT_FALSE(hallChild<FirstReChargeGiftLayer>());
}

TEST_F(FirstRechargeTest, TheCountdownRunsOnItsOwnCopyAndClosesThePopup) {
    enterHall();
    auto popup = openOffer(2);
    ASSERT_TRUE(popup);
    EXPECT_EQ(clock(popup), (std::vector<std::string>{"00", "00", "02"}));
    director.advance(1);
    EXPECT_EQ(clock(popup), (std::vector<std::string>{"00", "00", "01"}));
    director.advance(1);
    // Zero is shown for a full second before the popup closes, so an offer of 2 seconds stays up
    // for 3.
    EXPECT_EQ(clock(popup), (std::vector<std::string>{"00", "00", "00"}));
    EXPECT_TRUE(hallChild<FirstReChargeGiftLayer>());
    director.advance(1);
    EXPECT_FALSE(hallChild<FirstReChargeGiftLayer>());
}

TEST_F(FirstRechargeTest, HoursAreNotWrappedAndARecordWithoutTimeRunsNoCountdown) {
    enterHall();
    // 90000 seconds are more than a day: the hours field shows 25 and does not start again at 01.
    auto popup = openOffer(25 * 3600);
    ASSERT_TRUE(popup);
    EXPECT_EQ(clock(popup), (std::vector<std::string>{"25", "00", "00"}));
    popup->removeFromParent();

    // Built directly from a record, without the hall's icon. An end time of 0 hides the clock and
    // must not count as already expired, or the popup would close during the three seconds below.
    // A reward of 50 on 50 gives +100%.
    auto still = FirstReChargeGiftLayer::create(hall, json{{"endTime", 0}, {"mimAmount", 50}, {"reward", 50}});
    hall->addChild(still);
    EXPECT_FALSE(item(still, "atlasLabel_1")->isVisible());
    EXPECT_EQ(textOf(item(still, "text_6")), "+100%");
    director.advance(3);
    EXPECT_TRUE(still->getParent());
}

TEST_F(FirstRechargeTest, RechargeOpensTheShopAndClosesThePopup) {
    enterHall();
    auto popup = openOffer(600);
    ASSERT_TRUE(popup);
    tap(item(popup, "btn_recharge"));
    // The popup has to be gone straight after the tap, before any time passes; the shop is looked
    // for 0.3 seconds later.
    EXPECT_FALSE(hallChild<FirstReChargeGiftLayer>());
    director.advance(0.3);
    EXPECT_EQ(hall->topPage(), std::optional<int>(YL::SCENE_SHOP));
    // The page number alone would not show which class was built for it, so the type is checked
    // too.
    EXPECT_TRUE(std::dynamic_pointer_cast<client::ShopLayer>(hall->getPage(YL::SCENE_SHOP)));
}

} // namespace
} // namespace wallettest

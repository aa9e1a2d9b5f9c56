// The relief popup against localplatform: a guest is refused, a poor registered player is paid once,
// and a day whose claims are used up sends nothing.

#include "base/NumberText.h"
#include "client/plaza/views/layer/plaza/FreeGoldLayer.h"
#include "engine/Clock.h"
#include "engine/UserDefault.h"
#include "localplatform/Accounts.h"
#include "tests/client/WalletSupport.h"

#include <fmt/format.h>

namespace wallettest {
namespace {

using client::FreeGoldLayer;

class ReliefTest : public WalletTest {
public:
    // Goes through the hall's own entry point and finds the popup by its node name. The same name
    // serves below to tell that the popup has gone.
    std::shared_ptr<FreeGoldLayer> openRelief() {
        hall->openFreeGoldLayer();
        return std::dynamic_pointer_cast<FreeGoldLayer>(hall->getChildByName("freegold"));
    }
    static std::shared_ptr<engine::Node> inPanel(const std::shared_ptr<FreeGoldLayer>& popup, const std::string& name) {
        auto csb = popup->getChildren().empty() ? nullptr : popup->getChildren().front();
        auto bg = csb ? csb->getChildByName("bg2_1") : nullptr;
        return bg ? bg->getChildByName(name) : nullptr;
    }
    // The day of the month in two digits, the form in which the hall stores the day of the last
    // claim.
    static std::string today() { return fmt::format("{:02d}", engine::Clock::instance().localTime().day); }
    // The expected values are read from the server's configuration, so the tests hold when its
    // amounts change.
    double config(const char* key) { return app->serverConfig()[key].get<double>(); }
};

TEST_F(ReliefTest, AGuestIsToldToRegisterAndNothingIsSent) {
    enterHall();
    ASSERT_TRUE(GlobalUserItem().bVistor);
    const auto before = storeWallet();
    auto popup = openRelief();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->getLocalZOrder(), 5);
    EXPECT_EQ(textOf(inPanel(popup, "limit")), base::numberToText(config("subsistenceCondition")));
    EXPECT_EQ(textOf(inPanel(popup, "getcount")), base::numberToText(config("subsistenceGold")));
    tap(inPanel(popup, "togetBtn"));
    EXPECT_TRUE(toasted(FreeGoldLayer::kGuestRefused));
    // The refusal leaves no trace on either side: the hall does not start waiting for a reply, the
    // platform counts no claim and the wallet keeps its score.
    EXPECT_FALSE(hall->_popWait);
    settle();
    EXPECT_EQ(platform.bank().reliefCount(userId(), platform.calendar().today()), 0);
    EXPECT_EQ(storeWallet().score, before.score);
    tap(inPanel(popup, "btn_close"));
    EXPECT_FALSE(hall->getChildByName("freegold"));
}

TEST_F(ReliefTest, APoorRegisteredPlayerIsPaidOnceAndThePopupGoes) {
    localplatform::AccountSpec spec;
    // Static, so that a repeated run in the same process gets a new account name: relief1, then
    // relief2.
    static int made = 0;
    spec.account = "relief" + std::to_string(++made);
    spec.password = "secret12";
    // An empty wallet makes the player poor enough to claim, and lets the final score be compared
    // with the relief amount alone.
    spec.score = 0;
    const auto account = platform.accounts().create(spec);
    logonAsAccount(spec.account, spec.password);
    enterHallLoggedOn();
    ASSERT_FALSE(GlobalUserItem().bVistor);
    // A claim of an earlier day of the month does not count today.
    engine::UserDefault::getInstance().setString(client::HallScene::kFreegoldDay, "00");
    // The stored day 00 matches no day of a month, so this count of 2 is stale. The popup offers
    // the full number of claims, and the paid claim leaves the count at 1, not 3.
    GlobalUserItem().TodayAlmsCount = 2;
    auto popup = openRelief();
    ASSERT_TRUE(popup);
    EXPECT_EQ(textOf(inPanel(popup, "cangettime")), base::numberToText(config("subsistenceNumber")));
    tap(inPanel(popup, "togetBtn"));
    EXPECT_TRUE(hall->_popWait);
    const double gold = config("subsistenceGold");
    // The popup goes only once the reply has come in, so the platform's wallet, the client's copy
    // and the stored day are read after this wait.
    ASSERT_TRUE(env.pumpUntil([&] { return !hall->getChildByName("freegold"); }));
    EXPECT_EQ(platform.accounts().wallet(account.userId).score, gold);
    EXPECT_EQ(GlobalUserItem().lUserScore, gold);
    EXPECT_EQ(GlobalUserItem().TodayAlmsCount, 1);
    EXPECT_EQ(engine::UserDefault::getInstance().getString(client::HallScene::kFreegoldDay), today());
    EXPECT_FALSE(hall->_popWait);
}

TEST_F(ReliefTest, ADayWhoseClaimsAreUsedShowsNoneLeftAndSendsNothing) {
    enterHall();
    // Changes the client's flag only, so that the tap gets past the guest refusal and reaches the
    // check of claims left.
    GlobalUserItem().bVistor = false;
    engine::UserDefault::getInstance().setString(client::HallScene::kFreegoldDay, today());
    // With today stored as the day, the count is valid and equals the daily limit, so limit minus
    // count leaves 0.
    GlobalUserItem().TodayAlmsCount = static_cast<int32_t>(config("subsistenceNumber"));
    auto popup = openRelief();
    ASSERT_TRUE(popup);
    EXPECT_EQ(textOf(inPanel(popup, "cangettime")), "0");
    tap(inPanel(popup, "togetBtn"));
    EXPECT_TRUE(toasted(FreeGoldLayer::kNoneLeft));
    EXPECT_FALSE(hall->_popWait);
    settle();
    EXPECT_EQ(platform.bank().reliefCount(userId(), platform.calendar().today()), 0);
}

} // namespace
} // namespace wallettest

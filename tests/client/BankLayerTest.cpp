// The bank safe against localplatform: deposits and takes move exactly the typed amounts between the
// carried score and the bank, in the store and on the page; amounts that fail a check send nothing.

#include "client/plaza/views/HallScript.h"
#include "client/plaza/views/layer/plaza/BankLayer.h"
#include "engine/ScriptRunner.h"
#include "engine/Slider.h"
#include "tests/client/WalletSupport.h"

namespace wallettest {
namespace {

using client::BankLayer;

class BankTest : public WalletTest {
public:
    std::shared_ptr<BankLayer> openBank() {
        enterHall();
        auto page = std::dynamic_pointer_cast<BankLayer>(openPage(YL::SCENE_BANK));
        EXPECT_TRUE(page);
        return page;
    }
    static std::shared_ptr<engine::Node> in(const BankLayer::Panel& panel, const std::string& name) {
        return panel.node ? panel.node->getChildByName(name) : nullptr;
    }
    static std::string shown(const BankLayer::Panel& panel, const std::string& name) {
        return textOf(in(panel, name));
    }
    // Waits until the store and the client both hold the balances.
    bool settledAt(double score, double insure) {
        return env.pumpUntil([&] {
            const auto w = storeWallet();
            const auto& user = GlobalUserItem();
            return w.score == score && w.insure == insure && user.lUserScore == score && user.lUserInsure == insure;
        });
    }
};

TEST_F(BankTest, ADepositAndATakeMoveExactlyTheTypedAmounts) {
    auto bank = openBank();
    ASSERT_TRUE(bank);
    const auto before = storeWallet();
    ASSERT_EQ(before.score, GlobalUserItem().lUserScore);
    ASSERT_GE(before.score, 300);
    const auto& cun = bank->depositPanel();
    const auto& qu = bank->takePanel();
    EXPECT_TRUE(cun.node->isVisible());
    EXPECT_FALSE(qu.node->isVisible());

    type(cun.box, "300");
    tap(in(cun, "cunok_btn"));
    EXPECT_TRUE(hall->_popWait);
    EXPECT_EQ(cun.box->getText(), "");
    ASSERT_TRUE(settledAt(before.score - 300, before.insure + 300));
    director.step(0);
    EXPECT_FALSE(hall->_popWait);
    EXPECT_EQ(shown(cun, "Text_2_1"), base::numberToText(before.score - 300));
    EXPECT_EQ(shown(cun, "Text_2_1_0"), base::numberToText(before.insure + 300));

    auto main = qu.node->getParent();
    tap(main->getChildByName("Button_2_0"));
    EXPECT_TRUE(qu.node->isVisible());
    EXPECT_FALSE(cun.node->isVisible());
    type(qu.box, "120");
    tap(in(qu, "quok_btn"));
    ASSERT_TRUE(settledAt(before.score - 180, before.insure + 180));
    director.step(0);
    EXPECT_EQ(shown(qu, "Text_2_1"), base::numberToText(before.score - 180));
    EXPECT_EQ(shown(qu, "Text_2_1_0"), base::numberToText(before.insure + 180));
    // The hall's top bar follows the wealth notice.
    EXPECT_EQ(textOf(hall->_gold), fmt::sprintf("%.2f", before.score - 180));
}

TEST_F(BankTest, AllOnTheDepositPanelSendsExactlyTheCarriedBalance) {
    auto bank = openBank();
    ASSERT_TRUE(bank);
    const auto before = storeWallet();
    const auto& cun = bank->depositPanel();
    tap(in(cun, "all"));
    EXPECT_EQ(cun.box->getText(), base::numberToText(before.score));
    EXPECT_EQ(cun.slider->getPercent(), 100);
    tap(in(cun, "cunok_btn"));
    ASSERT_TRUE(settledAt(0, before.insure + before.score));
}

struct RefusedCase {
    bool deposit;
    std::string typed;
    std::string toast;
};

TEST_F(BankTest, AmountsThatFailACheckSendNothingAndEmptyTheBox) {
    auto bank = openBank();
    ASSERT_TRUE(bank);
    const auto before = storeWallet();
    const std::string overCarried = base::numberToText(before.score + 1);
    const RefusedCase cases[] = {
        {true, "", BankLayer::kNoAmount},
        {true, ",", BankLayer::kNoAmount},
        {true, "0", BankLayer::kSaveZero},
        {true, overCarried, BankLayer::kSaveTooMuch},
        // A typed decimal or sign is no amount: 12.5 is never read as its digits 125.
        {true, "12.5", BankLayer::kBadAmount},
        {true, "-5", BankLayer::kBadAmount},
        {true, "abc", BankLayer::kBadAmount},
        {false, "", BankLayer::kNoAmount},
        {false, "0", BankLayer::kTakeZero},
        {false, "1", BankLayer::kTakeTooMuch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        clearToasts();
        const auto& panel = c.deposit ? bank->depositPanel() : bank->takePanel();
        bank->depositPanel().node->setVisible(c.deposit);
        bank->takePanel().node->setVisible(!c.deposit);
        type(panel.box, c.typed);
        tap(in(panel, c.deposit ? "cunok_btn" : "quok_btn"));
        EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
        EXPECT_EQ(panel.box->getText(), "");
        EXPECT_FALSE(hall->_popWait);
    }
    settle();
    const auto after = storeWallet();
    EXPECT_EQ(after.score, before.score);
    EXPECT_EQ(after.insure, before.insure);
}

TEST_F(BankTest, TheSliderAndTheReturnKeyFollowTheBalanceOfTheirPanel) {
    auto bank = openBank();
    ASSERT_TRUE(bank);
    auto& user = GlobalUserItem();
    const auto& cun = bank->depositPanel();
    const auto& qu = bank->takePanel();
    auto bubbleText = [](const BankLayer::Panel& p) {
        return textOf(p.slider->getChildByName("ats_bg")->getChildByName("slider_ats"));
    };

    // 50 of a bank of 300 is 16.67 %, brought to 17.
    user.lUserInsure = 300;
    type(qu.box, "50", true);
    EXPECT_EQ(qu.slider->getPercent(), 17);
    EXPECT_EQ(bubbleText(qu), "17/");
    EXPECT_FLOAT_EQ(qu.slider->getChildByName("ats_bg")->getPositionX(), qu.slider->getBarWidth() * 0.17f);
    EXPECT_EQ(qu.box->getText(), "50");
    // More than the balance is lowered to it.
    type(qu.box, "900", true);
    EXPECT_EQ(qu.box->getText(), "300");
    EXPECT_EQ(qu.slider->getPercent(), 100);

    // A drag to the middle of a bank of 333 shows the whole part of 166.5.
    user.lUserInsure = 333;
    const auto size = qu.slider->getContentSize();
    const auto middle = qu.slider->convertToWorldSpace({size.width / 2, size.height / 2});
    bank->takePanel().node->setVisible(true);
    director.touchDown(middle.x, middle.y);
    director.step(0);
    director.touchUp(middle.x, middle.y);
    director.step(0);
    EXPECT_EQ(qu.slider->getPercent(), 50);
    EXPECT_EQ(qu.box->getText(), "166");
    bank->takePanel().node->setVisible(false);

    // A typed decimal on the deposit panel counts as its value, whole part shown.
    user.lUserScore = 1000;
    type(cun.box, "12.5", true);
    EXPECT_EQ(cun.box->getText(), "12");
    // With nothing carried any amount comes back as 0 with the slider at 0.
    user.lUserScore = 0;
    type(cun.box, "40", true);
    EXPECT_EQ(cun.box->getText(), "0");
    EXPECT_EQ(cun.slider->getPercent(), 0);

    // A tab switch empties both boxes and puts both sliders back to 0.
    type(cun.box, "7");
    qu.slider->setPercent(40);
    tap(qu.node->getParent()->getChildByName("Button_2_0"));
    EXPECT_EQ(cun.box->getText(), "");
    EXPECT_EQ(qu.box->getText(), "");
    EXPECT_EQ(qu.slider->getPercent(), 0);
    EXPECT_EQ(cun.slider->getPercent(), 0);
}

TEST_F(BankTest, AFailedResultShowsTheServersTextAndKeepsTheBalances) {
    auto bank = openBank();
    ASSERT_TRUE(bank);
    auto& user = GlobalUserItem();
    const double score = user.lUserScore;
    hall->showPopWait();
    hall->onLogonCallBack(client::SUB_GP_USER_TAKE_RESULT,
                          json{{"bSuccess", false}, {"lUserScore", 1}, {"lUserInsure", 2}, {"szError", "Bank closed"}});
    EXPECT_TRUE(toasted("Bank closed"));
    EXPECT_EQ(user.lUserScore, score);
    EXPECT_FALSE(hall->_popWait);
}

TEST_F(BankTest, WithoutALinkADepositIsReportedAndNeverSentAfterTheReconnection) {
    auto bank = openBank();
    ASSERT_TRUE(bank);
    const auto before = storeWallet();
    logon().onCloseSocket();
    const auto& cun = bank->depositPanel();
    type(cun.box, "100");
    tap(in(cun, "cunok_btn"));
    EXPECT_TRUE(toasted(client::yl().getLanguage("network_fail")));
    // The connection comes back and logs on again; the deposit's wait is gone with the reconnection's.
    ASSERT_TRUE(env.pumpUntil([&] {
        return !platform.logon().sessionsOf(userId()).empty() && !hall->_popWait && logon().isConnected();
    }));
    // A query sent now is answered after anything held would have gone out.
    GlobalUserItem().TradableScore = -1;
    hall->sendTradableScore();
    ASSERT_TRUE(env.pumpUntil([] { return GlobalUserItem().TradableScore != -1; }));
    const auto after = storeWallet();
    EXPECT_EQ(after.score, before.score);
    EXPECT_EQ(after.insure, before.insure);
    EXPECT_EQ(GlobalUserItem().lUserScore, before.score);
}

} // namespace
} // namespace wallettest

namespace wallettest {
namespace {

// The script verb that presses a button id of the hall (the bank's and the relief's have no widget).
TEST_F(BankTest, TheScriptVerbHallbuttonRunsTheHallsButtonHandler) {
    engine::ScriptRunner refused;
    client::addHallScriptCommands(refused);
    std::string error;
    EXPECT_FALSE(refused.parse("hallbutton nine\n", &error));
    EXPECT_NE(error.find("hallbutton takes one whole number"), std::string::npos) << error;

    engine::ScriptRunner early;
    client::addHallScriptCommands(early);
    ASSERT_TRUE(early.parse("hallbutton 9\n", &error)) << error;
    early.onFrame();
    EXPECT_TRUE(early.failed()) << "no hall runs yet";

    enterHall();
    engine::ScriptRunner script;
    client::addHallScriptCommands(script);
    ASSERT_TRUE(script.parse("hallbutton 9\n", &error)) << error;
    script.onFrame();
    EXPECT_FALSE(script.failed());
    director.advance(0.3);
    EXPECT_TRUE(std::dynamic_pointer_cast<BankLayer>(hall->getPage(YL::SCENE_BANK)));
}

} // namespace
} // namespace wallettest

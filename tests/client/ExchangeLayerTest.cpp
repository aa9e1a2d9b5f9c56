// The withdrawal page against localplatform: the payout checks, the account form and its binding on
// the server, the bank picker, and a payout stored once with the balances it moved.

#include "client/header/Protocol.h"
#include "client/plaza/views/layer/plaza/ExchangeLayerEx.h"
#include "engine/Slider.h"
#include "tests/client/WalletSupport.h"

namespace wallettest {
namespace {

using client::ExchangeLayer;

// Fixture for the withdrawal page. Tests that open it call enterHall() before openExchange(), then
// compare the page's texts with GlobalUserItem() and the platform's store.
class ExchangeTest : public WalletTest {
public:
    std::shared_ptr<ExchangeLayer> openExchange() {
        auto page = std::dynamic_pointer_cast<ExchangeLayer>(openPage(YL::SCENE_Recharge));
        EXPECT_TRUE(page);
        return page;
    }
    // Goes from the page's first child to img_exchangebg and then to the named layer, giving null
    // when the first child or the background is absent. bankPanel() dereferences the result
    // unchecked, so it relies on layer_bank being there.
    static std::shared_ptr<engine::Node> layer(const std::shared_ptr<ExchangeLayer>& page, const std::string& name) {
        auto csb = page->getChildren().empty() ? nullptr : page->getChildren().front();
        auto bg = csb ? csb->getChildByName("img_exchangebg") : nullptr;
        return bg ? bg->getChildByName(name) : nullptr;
    }
    static std::shared_ptr<engine::Node> bankPanel(const std::shared_ptr<ExchangeLayer>& page, const std::string& name) {
        return layer(page, "layer_bank")->getChildByName(name);
    }
    std::string toastOf(const std::string& key) { return client::yl().getLanguage(key); }

    // Fills the account form; the bank is taken from the picker by a tap on its row.
    void fillForm(const std::shared_ptr<ExchangeLayer>& page, const std::vector<std::string>& values, bool pickBank) {
        using B = ExchangeLayer;
        // The boxes follow the order of FormCase::values. The texts are indexed without a size
        // check, so a caller passes at least six.
        const B::Box order[] = {B::ACCOUNT, B::USER_NAME, B::PHONE, B::IFSC, B::BRANCH, B::EMAIL};
        for (size_t i = 0; i < std::size(order); ++i) {
            page->box(order[i])->setText(values[i]);
        }
        // One page serves many cases, so a bank picked for an earlier case is wiped; otherwise a
        // case with pickBank false would still carry it.
        page->box(B::BANK_NAME)->setText("");
        if (pickBank) {
            tap(layer(page, "layer_account")->getChildByName("img_bankName")->getChildByName("btn"));
            EXPECT_TRUE(layer(page, "layer_bank_pop")->isVisible());
            auto row = page->bankList()->getItem(1);
            tap(row->getChildren().front()); // the left bank of the second row
        }
    }
    // COUNT(*) yields a row even for a user without orders, so 0 means no payout and -1 means that
    // the query itself gave nothing.
    int64_t cashOrders() {
        auto row = platform.store().prepare("SELECT COUNT(*) FROM cash_orders WHERE user_id = ?1");
        row.bind(1, static_cast<int64_t>(userId()));
        return row.step() ? row.integer(0) : -1;
    }
};

TEST_F(ExchangeTest, WithoutABoundAccountNoPayoutGoesOut) {
    enterHall();
    auto page = openExchange();
    ASSERT_TRUE(page);
    auto bank = bankPanel(page, "txt_bank");
    EXPECT_EQ(textOf(bank), toastOf("banding_bank_tips"));
    EXPECT_EQ(bank->getOpacity(), 127);
    tap(bankPanel(page, "btn_sure"));
    EXPECT_TRUE(toasted(toastOf("change_tips_2")));
    EXPECT_FALSE(hall->_popWait);
}

TEST_F(ExchangeTest, TheMaskShowsTheEndsOfTheAccount) {
    // The mask is the first four characters, ten asterisks and the last four. Below eight
    // characters the two ends overlap: "12345" gives 1234 and 2345, and "123", shorter than one
    // end, is shown whole on both sides. Empty text stays empty and gets no asterisks.
    for (const auto& [account, shown] : std::vector<std::pair<std::string, std::string>>{
             {"", ""},
             {"1234567890123456", "1234**********3456"},
             {"123", "123**********123"},
             {"12345", "1234**********2345"}}) {
        EXPECT_EQ(ExchangeLayer::limitAcountLen(account), shown);
    }
}

struct FormCase {
    std::vector<std::string> values; // account, holder, phone, IFSC, branch, e-mail
    bool pickBank;
    std::string key;
};

TEST_F(ExchangeTest, TheAccountFormChecksNamesThenMailThenPhone) {
    enterHall();
    auto page = openExchange();
    ASSERT_TRUE(page);
    tap(bankPanel(page, "btn_bindcard"));
    EXPECT_TRUE(layer(page, "layer_account")->isVisible());
    EXPECT_FALSE(layer(page, "layer_bank")->isVisible());
    // The second case has a bad mail as well as no bank, yet the missing bank is what is named.
    // The last one gets as far as the phone check, so an address inside longer text passes the
    // mail check. The phones fail in three ways: 5876543210 by its first digit, 98765432101 with
    // eleven digits, 987654321 with nine.
    const FormCase cases[] = {
        // An empty IFSC box is named first, even with the mail and phone wrong too.
        {{"1234567890", "Asha", "512", "", "Pune", "nomail"}, true, "input_error_name"},
        {{"1234567890", "Asha", "9876543210", "IFSC01", "Pune", "a@b.c"}, false, "input_error_name"},
        {{"1234567890", "Asha", "9876543210", "IFSC01", "Pune", "asha@mail"}, true, "input_error_mail"},
        {{"1234567890", "Asha", "9876543210", "IFSC01", "Pune", "asha@mail.c"}, true, "input_error_mail"},
        {{"1234567890", "Asha", "5876543210", "IFSC01", "Pune", "asha@mail.com"}, true, "input_error_phone"},
        {{"1234567890", "Asha", "98765432101", "IFSC01", "Pune", "asha@mail.com"}, true, "input_error_phone"},
        {{"1234567890", "Asha", "987654321", "IFSC01", "Pune", "mail me at asha@mail.com please"}, true,
         "input_error_phone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " " + c.values[5]);
        // The whole list of toasts is compared below, so those of the previous case must go first.
        clearToasts();
        fillForm(page, c.values, c.pickBank);
        tap(layer(page, "layer_account")->getChildByName("btn_save"));
        EXPECT_EQ(toasts(), std::vector<std::string>{toastOf(c.key)});
        EXPECT_FALSE(hall->_popWait);
    }
    settle();
    EXPECT_EQ(platform.accounts().binding(userId(), "bank"), "");
}

TEST_F(ExchangeTest, ThePickerChoosesOnATapAndScrollsOnADrag) {
    enterHall();
    auto page = openExchange();
    ASSERT_TRUE(page);
    page->showLayer(3);
    auto pop = layer(page, "layer_bank_pop");
    auto bankName = page->box(ExchangeLayer::BANK_NAME);
    EXPECT_FALSE(bankName->isEnabled());
    tap(layer(page, "layer_account")->getChildByName("img_bankName")->getChildByName("btn"));
    ASSERT_TRUE(pop->isVisible());
    EXPECT_EQ(page->bankList()->getItemCount(), 12u);
    // A drag of more than 30 points over a bank chooses nothing.
    auto button = page->bankList()->getItem(0)->getChildren().front();
    const auto at = centreOf(button);
    director.touchDown(at.x, at.y);
    director.step(0);
    director.touchMove(at.x, at.y - 40);
    director.step(0);
    director.touchUp(at.x, at.y - 40);
    director.step(0);
    EXPECT_TRUE(pop->isVisible());
    EXPECT_EQ(bankName->getText(), "");
    // A tap on the right bank of the first row takes it.
    tap(page->bankList()->getItem(0)->getChildren().at(2));
    EXPECT_FALSE(pop->isVisible());
    // Child 0 of a row belongs to its left bank and child 2 to its right one. The result is
    // kBanks[1], so the table fills the rows from left to right.
    EXPECT_EQ(bankName->getText(), ExchangeLayer::kBanks[1]);
    // The backdrop hides the picker.
    tap(layer(page, "layer_account")->getChildByName("img_bankName")->getChildByName("btn"));
    ASSERT_TRUE(pop->isVisible());
    const auto corner = pop->convertToWorldSpace({10, 10});
    director.tap(corner.x, corner.y);
    director.step(0);
    EXPECT_FALSE(pop->isVisible());
}

TEST_F(ExchangeTest, AGoodAccountIsBoundAndAGoodPayoutIsStoredOnce) {
    enterHall();
    auto page = openExchange();
    ASSERT_TRUE(page);
    tap(bankPanel(page, "btn_bindcard"));
    fillForm(page, {"1234567890123456", "Asha Rao", "9876543210", "IFSC0001", "Pune Camp", "asha@mail.com"}, true);
    tap(layer(page, "layer_account")->getChildByName("btn_save"));
    EXPECT_TRUE(hall->_popWait);
    // Saving is a round trip, so the binding is waited for. The server and GlobalUserItem() hold
    // the full number afterwards, while the page shows the mask.
    ASSERT_TRUE(env.pumpUntil([&] { return page->isBindBank; }));
    EXPECT_EQ(platform.accounts().binding(userId(), "bank"), "1234567890123456");
    EXPECT_EQ(GlobalUserItem().bankid, "1234567890123456");
    EXPECT_TRUE(layer(page, "layer_bank")->isVisible());
    EXPECT_EQ(textOf(bankPanel(page, "txt_bank")), "1234**********3456");
    EXPECT_FALSE(hall->_popWait);

    // Nothing chosen yet.
    clearToasts();
    tap(bankPanel(page, "btn_sure"));
    EXPECT_TRUE(toasted(toastOf("change_tips_3")));

    // Winnings make part of the carried score withdrawable.
    const auto before = storeWallet();
    // addTradable() changes the server's side alone; the page learns the new amount through
    // sendTradableScore() and its reply, hence the wait.
    platform.bank().addTradable(userId(), 500.5);
    hall->sendTradableScore();
    ASSERT_TRUE(env.pumpUntil([&] { return textOf(bankPanel(page, "txt_withdrawable")) == "500.5"; }));
    tap(bankPanel(page, "btn_maxvalue"));
    // Payouts are in whole units: all of 500.5 gives 500, and 50 percent, 250.25, gives 250.
    EXPECT_EQ(textOf(bankPanel(page, "txt_amount")), "500");
    page->onBtnMaxClick(50);
    EXPECT_EQ(textOf(bankPanel(page, "txt_amount")), "250");
    tap(bankPanel(page, "btn_sure"));
    EXPECT_TRUE(hall->_popWait);
    // The store can change before the reply reaches the client, so the page is waited for
    // separately: 500.5 less 250 leaves 250.5. The checks of GlobalUserItem(), the balance text
    // and the cleared amount depend on that second wait.
    ASSERT_TRUE(env.pumpUntil([&] { return storeWallet().score == before.score - 250; }));
    ASSERT_TRUE(env.pumpUntil([&] { return textOf(bankPanel(page, "txt_withdrawable")) == "250.5"; }));
    EXPECT_EQ(cashOrders(), 1);
    EXPECT_EQ(GlobalUserItem().lUserScore, before.score - 250);
    EXPECT_EQ(textOf(bankPanel(page, "txt_balance")), base::numberToText(before.score - 250));
    EXPECT_EQ(textOf(bankPanel(page, "txt_amount")), "0");
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Slider>(bankPanel(page, "slider_percent"))->getPercent(), 0);
    EXPECT_FALSE(toasts().empty());
    EXPECT_FALSE(hall->_popWait);
}

TEST_F(ExchangeTest, APayoutAboveTheCarriedScoreIsRefusedBeforeItIsSent) {
    enterHall();
    auto page = openExchange();
    ASSERT_TRUE(page);
    auto& user = GlobalUserItem();
    // Puts a bound account into the page without the server. Without it the tap would end at the
    // missing account, change_tips_2, and never reach the amount check.
    page->reSetBindingInfo(json{{"type", 2}, {"bindid", "9999000011112222"}});
    // The withdrawable sum is set 100 above the carried score, so taking 100 percent stays within
    // the one limit and breaks the other.
    user.TradableScore = user.lUserScore + 100;
    page->onBtnMaxClick(100);
    tap(bankPanel(page, "btn_sure"));
    EXPECT_TRUE(toasted(toastOf("change_tips_4")));
    EXPECT_FALSE(hall->_popWait);
    settle();
    EXPECT_EQ(cashOrders(), 0);
}

TEST_F(ExchangeTest, AFailedPayoutShowsWhyAndKeepsTheAmount) {
    enterHall();
    auto page = openExchange();
    ASSERT_TRUE(page);
    GlobalUserItem().TradableScore = 40;
    page->onBtnMaxClick(100);
    // No request is sent in this test: the wait is raised by hand and the failed reply, given
    // straight to the hall, has to lower it. With szError empty the toast falls back to
    // change_bank_tips_2. The amount stays at 40, where a successful payout resets it to 0.
    hall->showPopWait();
    hall->onLogonCallBack(client::SUB_GP_EXCHANGESCORE_RESULT,
                          json{{"bSuccess", false}, {"lUserScore", 0}, {"lUserInsure", 0}, {"szError", ""}});
    EXPECT_TRUE(toasted(toastOf("change_bank_tips_2")));
    EXPECT_EQ(textOf(bankPanel(page, "txt_amount")), "40");
    EXPECT_FALSE(hall->_popWait);
}

} // namespace
} // namespace wallettest

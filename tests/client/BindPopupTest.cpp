// The payout-binding popups against localplatform: the account checks of each, the confirmation panel,
// and a binding stored on the server with what the popup sent.

#include "client/plaza/views/layer/plaza/BindAlipayLayer.h"
#include "client/plaza/views/layer/plaza/BindBankLayer.h"
#include "tests/client/WalletSupport.h"

namespace wallettest {
namespace {

using client::BankBankLayer;
using client::BindAliPayLayer;
using client::BindPopup;

// Adds to the wallet fixture what the popups need: opening one, finding its widgets in the node
// tree, and reading the stored row behind a binding. enterHall() has to run before open(), because
// the popup is made for the hall and added to it.
class BindPopupTest : public WalletTest {
public:
    // A popup made through the module table, added to the hall in place of its opener.
    template <class T>
    std::shared_ptr<T> open(const char* module) {
        // The cast gives null when the module makes another type; then nothing is added to the
        // hall, so callers assert on the result before using it.
        auto popup = std::dynamic_pointer_cast<T>(client::createScreen(client::clientModule(module), hall));
        if (popup) {
            hall->addChild(popup);
        }
        return popup;
    }
    // Looks for "bg" two levels below the popup, under each root of each holder, and returns the
    // first match. Callers use the result without a check, so a layout that moves "bg" to another
    // depth breaks them.
    static std::shared_ptr<engine::Node> bgOf(const std::shared_ptr<BindPopup>& popup) {
        for (const auto& holder : popup->getChildren()) {
            for (const auto& root : holder->getChildren()) {
                if (auto bg = root->getChildByName("bg")) {
                    return bg;
                }
            }
        }
        return nullptr;
    }
    // Finds a named panel under the first child of the confirmation. Null as long as no
    // confirmation is open.
    static std::shared_ptr<engine::Node> tipsPanel(const std::shared_ptr<BindPopup>& popup, const char* name) {
        auto tips = popup->tipsPanel();
        return tips && !tips->getChildren().empty() ? tips->getChildren().front()->getChildByName(name) : nullptr;
    }
    // Reads the store directly, past the client's copy, so it shows what the server really kept.
    // Gives an empty string when the user has no binding of that kind.
    std::string storedDetails(const std::string& kind) {
        auto row = platform.store().prepare("SELECT details FROM bindings WHERE user_id = ?1 AND kind = ?2");
        row.bind(1, static_cast<int64_t>(userId()));
        row.bind(2, kind);
        return row.step() ? row.text(0) : "";
    }
};

// The toasts are compared as a whole list, so their number and order count as well as their texts.
struct WalletCase {
    std::string account;
    std::string payee;
    std::vector<std::string> toasts; // none for one that reaches the confirmation
    std::string left;                // what the account box holds afterwards
};

TEST_F(BindPopupTest, TheEWalletAccountIsCheckedAtReturnAndAtConfirm) {
    enterHall();
    auto popup = open<BindAliPayLayer>(client::screens::BindAlipayLayer);
    ASSERT_TRUE(popup);
    // A digits-only account and a full mail address pass, while "name@mail" without a dot after
    // the @ does not. A good account with an empty payee is still stopped at confirm.
    const WalletCase cases[] = {
        {"lettersonly", "Li", {BindAliPayLayer::kWrongAccount}, "lettersonly"},
        {"name@mail", "Li", {BindAliPayLayer::kWrongAccount}, "name@mail"},
        // Emptied at the return key; the account last checked still counts as wrong at confirm.
        {"账号1", "Li", {BindAliPayLayer::kWrongAccount, BindAliPayLayer::kIllegalCharacters}, ""},
        {"-12345", "Li", {BindAliPayLayer::kBadFirstCharacter}, "-12345"},
        {"13800001111", "", {BindPopup::kWrongInfo}, "13800001111"},
        {"13800001111", "Li", {}, "13800001111"},
        {"li@mail.com", "Li", {}, "li@mail.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        clearToasts();
        // One popup serves all cases. A confirmation left open by an earlier case would make the
        // last check of the next one meaningless.
        if (auto tips = popup->tipsPanel()) {
            tips->removeFromParent();
        }
        // The last argument presses the return key, which runs the account's first check; the tap
        // on confirm below runs the second.
        type(popup->accountBox(), c.account, true);
        type(popup->payeeBox(), c.payee);
        tap(bgOf(popup)->getChildByName("btn_confirm"));
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_EQ(popup->accountBox()->getText(), c.left);
        // The confirmation opens exactly when no toast is expected.
        EXPECT_EQ(static_cast<bool>(popup->tipsPanel()), c.toasts.empty());
    }
}

TEST_F(BindPopupTest, AConfirmedEWalletIsBoundOnTheServer) {
    enterHall();
    auto popup = open<BindAliPayLayer>(client::screens::BindAlipayLayer);
    ASSERT_TRUE(popup);
    type(popup->accountBox(), "li@mail.com", true);
    // The outer spaces are there to be cut off: the confirmation shows "Li Wei", with the inner
    // space kept.
    type(popup->payeeBox(), " Li Wei ");
    tap(bgOf(popup)->getChildByName("btn_confirm"));
    EXPECT_EQ(textOf(tipsPanel(popup, "ali_Panel")->getChildByName("aliaccount")), "支付宝账号：li@mail.com");
    EXPECT_EQ(textOf(tipsPanel(popup, "ali_Panel")->getChildByName("aliname")), "收款人姓名：Li Wei");
    // One confirmation view holds the panels of both kinds and shows the one that fits.
    EXPECT_FALSE(tipsPanel(popup, "bank_Panel")->isVisible());
    tap(tipsPanel(popup, "ali_Panel")->getChildByName("ok_btn"));
    // A successful binding takes the popup out of the hall. The pointer held here keeps the object
    // alive, so its parent can still be asked for.
    ASSERT_TRUE(env.pumpUntil([&] { return !popup->getParent(); }));
    EXPECT_EQ(platform.accounts().binding(userId(), "alipay"), "li@mail.com");
    EXPECT_EQ(GlobalUserItem().szAliPayAcccount, "li@mail.com");
    EXPECT_TRUE(toasted(BindPopup::kAliPayBound));
}

TEST_F(BindPopupTest, ABankCardNeedsABankFromTheListAndIsBoundWithItsAddress) {
    enterHall();
    auto popup = open<BankBankLayer>(client::screens::BindBankLayer);
    ASSERT_TRUE(popup);
    type(popup->cardBox(), "6222020000001111");
    type(popup->payeeBox(), "王芳");
    type(popup->branchBox(), "西湖支行");
    auto confirm = bgOf(popup)->getChildByName("btn_confirm");
    // Card, payee and branch are all filled in, so the bank not yet chosen is the one thing that
    // can stop this first try.
    tap(confirm);
    EXPECT_TRUE(toasted(BindPopup::kWrongInfo));
    EXPECT_FALSE(popup->tipsPanel());

    auto list = popup->bankList();
    tap(bgOf(popup)->getChildByName("selectbankBtn"));
    ASSERT_TRUE(list->isVisible());
    // Gives the opened list 0.25 s of frames before an item in it is tapped.
    director.advance(0.25);
    tap(list->getItem(2));
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(textOf(bgOf(popup)->getChildByName("selectbankBtn")->getChildByName("Text_21")), "中国银行");

    tap(confirm);
    ASSERT_TRUE(popup->tipsPanel());
    // The chosen item has two forms: the button and the confirmation show the name 中国银行, while the
    // popup keeps the code BOC.
    EXPECT_EQ(popup->bandingInfo["bankname"], "BOC");
    auto panel = tipsPanel(popup, "bank_Panel");
    EXPECT_EQ(textOf(panel->getChildByName("bankname")), "开户银行：中国银行");
    EXPECT_EQ(textOf(panel->getChildByName("subbankname")), "开户支行：西湖支行");
    tap(panel->getChildByName("ok_btn"));
    ASSERT_TRUE(env.pumpUntil([&] { return !popup->getParent(); }));
    EXPECT_EQ(platform.accounts().binding(userId(), "bank"), "6222020000001111");
    EXPECT_EQ(GlobalUserItem().bankid, "6222020000001111");
    // The bank's name and the branch are stored as one address, joined by a comma. If no row was
    // stored, parsing the empty string throws and the test fails here.
    EXPECT_EQ(json::parse(storedDetails("bank")).value("BankAddress", ""), "中国银行,西湖支行");
}

// The title is part of the popup but lies outside the list, so the touch closes the list without
// choosing a bank.
TEST_F(BindPopupTest, AnOpenListClosesOnATouchOutsideIt) {
    enterHall();
    auto popup = open<BankBankLayer>(client::screens::BindBankLayer);
    ASSERT_TRUE(popup);
    auto list = popup->bankList();
    tap(bgOf(popup)->getChildByName("selectbankBtn"));
    director.advance(0.25);
    ASSERT_TRUE(list->isVisible());
    tap(bgOf(popup)->getChildByName("title"));
    EXPECT_FALSE(list->isVisible());
}

TEST_F(BindPopupTest, AFailedBindingKeepsThePopupAndItsBoxes) {
    enterHall();
    // Set before the tap on ok, which is what sends the binding, so the server answers that
    // request with a failure.
    platform.httpFaults().setRoute("bindzfb", localplatform::RouteFault::FailureReply, 1);
    auto popup = open<BindAliPayLayer>(client::screens::BindAlipayLayer);
    ASSERT_TRUE(popup);
    type(popup->accountBox(), "13800001111", true);
    type(popup->payeeBox(), "Li");
    tap(bgOf(popup)->getChildByName("btn_confirm"));
    tap(tipsPanel(popup, "ali_Panel")->getChildByName("ok_btn"));
    ASSERT_TRUE(env.pumpUntil([&] { return toasted(BindPopup::kBindFailed); }));
    // Success would have removed the popup. After a failure it stays with the typed account, so
    // the user can try again without typing it anew.
    EXPECT_TRUE(popup->getParent());
    EXPECT_EQ(popup->accountBox()->getText(), "13800001111");
    EXPECT_EQ(platform.accounts().binding(userId(), "alipay"), "");
}

} // namespace
} // namespace wallettest

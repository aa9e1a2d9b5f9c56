// The recharge shop against localplatform: the amount grid (its columns and entries, the first-recharge
// entry), the channel picker, each way a pay order goes on (browser, web panel, host hand-off), the
// payer form, and the failure report of the host.

#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/views/layer/plaza/ShopLayerEx.h"
#include "engine/CheckBox.h"
#include "engine/ImageView.h"
#include "engine/UrlOpener.h"
#include "engine/WebView.h"
#include "host/Bridge.h"
#include "host/ScriptedHost.h"
#include "localplatform/HttpServer.h"
#include "tests/client/WalletSupport.h"

namespace wallettest {
namespace {

using client::ShopLayer;

// Each test enters the hall, opens the shop page and drives it by taps, then reads the outcome
// from the page itself, the toasts, the URL opener, the scripted host or the local platform's
// store. A changed catalogue has to be set up with offerAmounts() before openShop(), because the
// page asks for it on opening. openShop() returns once that request is over, and order() goes from
// an amount to the finished pay request. Requests run while the environment is pumped, so
// server-side results are waited for and not read straight after a tap.
class ShopTest : public WalletTest {
public:
    // The URL opener and the installed host are process-wide, so a refusal set with
    // setAnswer(false) or a scripted host would otherwise reach the next test. Both go before the
    // base fixture takes down the rest.
    void TearDown() override {
        engine::UrlOpener::getInstance().reset();
        host::uninstallHost();
        WalletTest::TearDown();
    }
    // The catalogue's amounts and bonuses for the next catalogue request.
    void offerAmounts(json amounts, json gifts) {
        // The lambda holds its own copies of both lists because it runs later, when the request is
        // served and the parameters are gone. It overwrites two fields and leaves the rest of the
        // reply as the server built it.
        platform.httpFaults().setRouteEdit(
            "getpaylist",
            [amounts, gifts](json& reply) {
                reply["Config"]["Amount"] = amounts;
                reply["Config"]["Gift"] = gifts;
            },
            1);
    }
    // Waits on getpaylistFlag, which is set after a failed catalogue request too, so an empty shop
    // can be opened the same way. The checks are EXPECT because a fatal gtest assertion can't be
    // used in a function that returns a value; callers must therefore test the result for null.
    std::shared_ptr<ShopLayer> openShop() {
        auto shop = std::dynamic_pointer_cast<ShopLayer>(openPage(YL::SCENE_SHOP));
        EXPECT_TRUE(shop);
        if (shop) {
            EXPECT_TRUE(env.pumpUntil([&] { return shop->getpaylistFlag; }));
            director.step(0);
        }
        return shop;
    }
    // The entries of a grid column, upper place first.
    static std::vector<std::shared_ptr<engine::Node>> column(const std::shared_ptr<ShopLayer>& shop, size_t k) {
        // Sorted by height because the order of the children need not be their order on screen.
        // The sort works on a copy, so the grid item keeps its own child order.
        auto item = shop->grid()->getItem(k);
        std::vector<std::shared_ptr<engine::Node>> out(item->getChildren().begin(), item->getChildren().end());
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->getPositionY() > b->getPositionY(); });
        return out;
    }
    static std::string amountOf(const std::shared_ptr<engine::Node>& entry) { return textOf(entry->getChildByName("text_2")); }
    // The entry must have an ImageView child named img; the cast is used without a null check.
    static std::string imageOf(const std::shared_ptr<engine::Node>& entry) {
        return std::dynamic_pointer_cast<engine::ImageView>(entry->getChildByName("img"))->getImage().name;
    }
    // The entry showing the amount, anywhere in the grid.
    static std::shared_ptr<engine::Node> entryFor(const std::shared_ptr<ShopLayer>& shop, const std::string& shown) {
        // The text must match exactly, sign included: "100" does not find an entry showing "₹100".
        // With equal amounts the first one in grid order is returned, and null when there is none.
        for (const auto& item : shop->grid()->getItems()) {
            for (const auto& entry : item->getChildren()) {
                if (amountOf(entry) == shown) {
                    return entry;
                }
            }
        }
        return nullptr;
    }
    // The picker spreads its buttons over rows, so the tag, kChannelTag plus the channel's index,
    // is looked for in each row in turn.
    static std::shared_ptr<engine::Node> channelButton(const std::shared_ptr<ShopLayer>& shop, int index) {
        for (const auto& row : shop->channels()->getItems()) {
            if (auto button = row->getChildByTag(ShopLayer::kChannelTag + index)) {
                return button;
            }
        }
        return nullptr;
    }
    static std::shared_ptr<engine::Node> nextStep(const std::shared_ptr<ShopLayer>& shop) {
        return shop->panel("panel_payment")->getChildByName("img_payment")->getChildByName("btn_nextStep");
    }
    // Chooses the amount and the channel and asks for the pay order; waits for its reply.
    void order(const std::shared_ptr<ShopLayer>& shop, const std::string& shown, int channel) {
        // The payment panel hides as soon as the next step is accepted, while the reply comes
        // later; the end of the hall's wait marks it. A failed ASSERT here leaves only this
        // helper, and the calling test goes on.
        tap(entryFor(shop, shown));
        ASSERT_TRUE(shop->panel("panel_payment")->isVisible());
        tap(channelButton(shop, channel));
        tap(nextStep(shop));
        EXPECT_FALSE(shop->panel("panel_payment")->isVisible());
        ASSERT_TRUE(env.pumpUntil([&] { return !hall->_popWait; }));
        settle();
    }
    // The store is held while a statement lives: each read ends before the test goes on.
    std::string payerPhone() {
        // An empty text means that no payer is stored for the user yet.
        auto row = platform.store().prepare("SELECT phone FROM payer_details WHERE user_id = ?1");
        row.bind(1, static_cast<int64_t>(userId()));
        return row.step() ? row.text(0) : "";
    }
    // COUNT(*) gives a row even for an empty table, so -1 stands apart from a true count of 0.
    int64_t payFailures() {
        auto row = platform.store().prepare("SELECT COUNT(*) FROM pay_failures");
        return row.step() ? row.integer(0) : -1;
    }
    int64_t ordersOfUser() { return static_cast<int64_t>(platform.orders().ofUser(userId(), "shop").size()); }
    std::string toastOf(const std::string& key) { return client::yl().getLanguage(key); }
};

// One catalogue and the grid it must give, with an inner list for each column from left to right.
struct GridCase {
    json amounts;
    std::vector<std::vector<std::string>> columns; // the amounts shown, upper place first
};

// With an odd count the upper row gets the extra amount: five amounts put 100, 200 and 300 above
// and 400 and 500 below, so the third column holds 300 alone. Six split evenly into three and
// three.
TEST_F(ShopTest, TheFirstHalfOfTheAmountsFillsTheUpperRow) {
    enterHall();
    const GridCase cases[] = {
        {json{100, 200, 300, 400, 500}, {{"₹100", "₹400"}, {"₹200", "₹500"}, {"₹300"}}},
        {json{100, 200, 300, 400, 500, 600}, {{"₹100", "₹400"}, {"₹200", "₹500"}, {"₹300", "₹600"}}},
    };
    // Without an offer, ₹100 is laid out as an ordinary entry.
    hall->firstRechargeData = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amounts.dump());
        offerAmounts(c.amounts, json::array());
        auto shop = openShop();
        ASSERT_TRUE(shop);
        ASSERT_EQ(shop->grid()->getItemCount(), c.columns.size());
        for (size_t k = 0; k < c.columns.size(); ++k) {
            std::vector<std::string> shown;
            for (const auto& entry : column(shop, k)) {
                shown.push_back(amountOf(entry));
            }
            EXPECT_EQ(shown, c.columns[k]);
        }
        EXPECT_EQ(shop->minPay, std::optional<double>(100));
        // Leaves the page so that the next case opens a fresh shop, which asks for the catalogue
        // again and gets that case's amounts.
        hall->onKeyBack();
        director.advance(0.3);
        settle();
    }
}

// Gifts are percentages matched to amounts by position: 500 with 10 shows 500 + 50 = 550 coins.
// The list is shorter than the amounts, and 501 and 100, which have no gift, show no bonus just
// like 499 with its 0. The picture follows the amount and not the place: 499 and 100 share the
// first, exactly 500 has the second and 501 the third.
TEST_F(ShopTest, AnEntryShowsItsCoinsPictureAndBonus) {
    enterHall();
    hall->firstRechargeData = nullptr;
    offerAmounts(json{499, 500, 501, 100}, json{0, 10});
    auto shop = openShop();
    ASSERT_TRUE(shop);
    struct Look {
        std::string shown;
        std::string coins;
        std::string image;
        std::string badge; // "" when hidden
    };
    for (const auto& l : {Look{"₹499", "499", "Shop/img_1_1.png", ""}, Look{"₹500", "550", "Shop/img_1_2.png", "+10%"},
                          Look{"₹501", "501", "Shop/img_1_3.png", ""}, Look{"₹100", "100", "Shop/img_1_1.png", ""}}) {
        SCOPED_TRACE(l.shown);
        auto entry = entryFor(shop, l.shown);
        ASSERT_TRUE(entry);
        EXPECT_EQ(textOf(entry->getChildByName("text_1")), l.coins);
        EXPECT_EQ(imageOf(entry), l.image);
        auto badge = entry->getChildByName("img_extra");
        EXPECT_EQ(badge->isVisible(), !l.badge.empty());
        if (!l.badge.empty()) {
            EXPECT_EQ(textOf(badge->getChildByName("text_percent")), l.badge);
        }
    }
}

// The offer is matched to the catalogue by its amount of 100. Its reward of 10 replaces the gift
// of 5, so the entry shows 110 coins and not 105.
TEST_F(ShopTest, TheOffersAmountIsTheFirstRechargeEntryWithItsOwnCountdown) {
    enterHall();
    hall->firstRechargeData = std::make_shared<json>(json{{"mimAmount", 100}, {"reward", 10}, {"endTime", 2}});
    offerAmounts(json{100, 200}, json{5, 2});
    auto shop = openShop();
    ASSERT_TRUE(shop);
    auto entry = entryFor(shop, "₹100");
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->getChildByName("text_time")) << "the first-recharge template";
    // The bonus the offer pays, not the catalogue's 5 %.
    EXPECT_EQ(textOf(entry->getChildByName("text_1")), "110");
    EXPECT_EQ(textOf(entry->getChildByName("img_extra")->getChildByName("text_percent")), "+10%");
    EXPECT_EQ(imageOf(entry), "Shop/img_2_1.png");
    EXPECT_EQ(textOf(entry->getChildByName("text_time")), "00:00:02");
    director.step(0);
    director.advance(1);
    EXPECT_EQ(textOf(entry->getChildByName("text_time")), "00:00:01");
    // Four seconds have now passed on a countdown of two; it stops at zero and does not go
    // negative.
    director.advance(3);
    EXPECT_EQ(textOf(entry->getChildByName("text_time")), "00:00:00");
    // An amount other than the offer's keeps the ordinary template, which has no countdown.
    EXPECT_FALSE(entryFor(shop, "₹200")->getChildByName("text_time"));
}

// Covers both templates: 100 is the first-recharge entry and 200 an ordinary one. As entryFor()
// compares whole texts, a sign left on either would make the lookup return null.
TEST_F(ShopTest, WithoutTheRupeeSwitchNoEntryShowsTheSign) {
    enterHall();
    client::GlobalSwitch().setIndex(1LL);
    hall->firstRechargeData = std::make_shared<json>(json{{"mimAmount", 100}, {"reward", 10}, {"endTime", 60}});
    offerAmounts(json{100, 200}, json::array());
    auto shop = openShop();
    ASSERT_TRUE(shop);
    EXPECT_TRUE(entryFor(shop, "100"));
    EXPECT_TRUE(entryFor(shop, "200"));
}

TEST_F(ShopTest, ABrowserPaymentOpensThePayPageAndSaysSoWhenItCannot) {
    enterHall();
    auto shop = openShop();
    ASSERT_TRUE(shop);
    // Orders are compared with this count, so the test does not depend on what the user had
    // before.
    const auto before = ordersOfUser();
    // The first channel is chosen when the picker is built.
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::CheckBox>(channelButton(shop, 0)->getChildByName("checkBox"))->isSelected());
    order(shop, "₹100", 0);
    EXPECT_EQ(ordersOfUser(), before + 1);
    const auto opened = engine::UrlOpener::getInstance().requests();
    ASSERT_EQ(opened.size(), 1u);
    // Only the path and the parameter name are checked; the server's address and the order number
    // are left open.
    EXPECT_NE(opened[0].find("/pay/checkout?order="), std::string::npos);

    // From here the opener reports that it could not open the page, which the shop must turn into
    // a toast.
    engine::UrlOpener::getInstance().setAnswer(false);
    order(shop, "₹100", 0);
    EXPECT_TRUE(toasted(ShopLayer::kBrowserFailed));
}

// What is typed into the three boxes, and the language key of the one toast expected for it.
struct PayerCase {
    std::string name, phone, email, key;
};

// The first order on this channel brings up the payer form in place of the shop's main panel. Once
// the details are stored, the same order goes through to the web panel without asking again.
TEST_F(ShopTest, TheServerAsksForThePayerOnceAndThenTheWebPanelOpens) {
    enterHall();
    auto shop = openShop();
    ASSERT_TRUE(shop);
    order(shop, "₹100", 1);
    EXPECT_TRUE(shop->panel("panel_recharge")->isVisible());
    EXPECT_FALSE(shop->panel("bg")->isVisible());
    EXPECT_FALSE(toasts().empty());

    auto form = shop->panel("panel_recharge");
    // Each case has one bad field: an empty name, a mail address ending in a single letter, a
    // phone number starting with 5, and one of eleven digits. The third also shows that an address
    // inside other text is accepted, since the complaint is about the phone.
    const PayerCase cases[] = {
        {"", "9876543210", "ram@mail.com", "input_error_name"},
        {"Ram", "9876543210", "ram@mail.c", "input_error_mail"},
        {"Ram", "5876543210", "pay ram@mail.com now", "input_error_phone"},
        {"Ram", "98765432101", "ram@mail.com", "input_error_phone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The check below compares the whole toast list, so the toast from the order and those of
        // earlier cases must be gone.
        clearToasts();
        shop->formBox(0)->setText(c.name);
        shop->formBox(1)->setText(c.phone);
        shop->formBox(2)->setText(c.email);
        tap(form->getChildByName("btn_ok"));
        EXPECT_EQ(toasts(), std::vector<std::string>{toastOf(c.key)});
    }
    shop->formBox(0)->setText("Ram Kumar");
    shop->formBox(1)->setText(" 9876543210 ");
    shop->formBox(2)->setText("pay ram@mail.com now");
    tap(form->getChildByName("btn_ok"));
    ASSERT_TRUE(env.pumpUntil([&] { return !form->isVisible(); }));
    EXPECT_TRUE(shop->panel("bg")->isVisible());
    // Read back from the server's store: the blanks typed around the number were not kept.
    EXPECT_EQ(payerPhone(), "9876543210");

    // On this desktop build a web payment shows the empty web panel only.
    order(shop, "₹100", 1);
    auto web = shop->panel("panel_web");
    EXPECT_TRUE(web->isVisible());
    EXPECT_TRUE(web->getChildByName("panel")->getChildren().empty());
    tap(web->getChildByName("btn_close"));
    EXPECT_FALSE(web->isVisible());
}

// The view stays hidden behind the hall's wait until the page reports that it has finished
// loading. The page can then speak to the client by navigating to an address with the script
// scheme; the close message removes the view but not the panel around it.
TEST_F(ShopTest, OnAPhoneTheWebPanelShowsThePayPageOnceItHasLoaded) {
    enterHall();
    auto shop = openShop();
    ASSERT_TRUE(shop);
    // Must come before showWebView(), which creates a view for a phone but leaves the panel empty
    // on the desktop.
    engine::Director::getInstance().setTargetPlatform(engine::TargetPlatform::Android);
    shop->showWebView("http://127.0.0.1/pay/checkout?order=T1");
    auto view = shop->m_webView;
    ASSERT_TRUE(view);
    EXPECT_EQ(view->getLoadRequests(), std::vector<std::string>{"http://127.0.0.1/pay/checkout?order=T1"});
    EXPECT_EQ(view->getJavascriptInterfaceScheme(), ShopLayer::kScriptScheme);
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(hall->_popWait);
    view->simulateDidFinish(view->getURL());
    director.step(0);
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(hall->_popWait);
    view->simulateNavigation(std::string(ShopLayer::kScriptScheme) + "://urlBtn:close");
    director.step(0);
    EXPECT_FALSE(view->getParent());
    EXPECT_TRUE(shop->panel("panel_web")->isVisible()) << "the panel stays until its close button";
}

TEST_F(ShopTest, TheHostTakesThePayDataAndItsFailureReportReachesTheServer) {
    enterHall();
    auto shop = openShop();
    ASSERT_TRUE(shop);
    // This desktop build has no host bridge.
    order(shop, "₹100", 2);
    EXPECT_TRUE(toasted(toastOf("shop_tips_4")));

    engine::Director::getInstance().setTargetPlatform(engine::TargetPlatform::Android);
    // The order matters: the target platform changes first, then the bridge object is reset, then
    // the host is installed, so that the next pay order meets the scripted host under Android.
    client::MultiPlatform::reset();
    auto scripted = std::make_shared<host::ScriptedHost>();
    scripted->script("shopCallBack", host::ScriptedHost::Script::answers(R"({"orderId":"T9","reason":"cancelled"})"));
    host::installHost(scripted);
    // The desktop order above left the very toast whose absence is checked below.
    clearToasts();
    order(shop, "₹100", 2);
    ASSERT_EQ(scripted->callsOf("shopCallBack").size(), 1u);
    EXPECT_FALSE(toasted(toastOf("shop_tips_4")));
    // The report travels from the host through the client to the server, so the table is polled.
    // Each poll prepares its own statement, which ends with the lambda and frees the store for the
    // server to write.
    ASSERT_TRUE(env.pumpUntil([&] {
        auto row = platform.store().prepare("SELECT report FROM pay_failures WHERE report LIKE '%T9%'");
        return row.step() && json::parse(row.text(0)).value("reason", "") == "cancelled";
    }));
}

// The refused texts are an empty one, one that does not parse, and a bare number, string and
// boolean.
TEST_F(ShopTest, AHostReportThatIsNoObjectOrListIsNotSent) {
    enterHall();
    for (const char* text : {"", "not json", "12", "\"text\"", "true"}) {
        ShopLayer::onHostPayResult(text);
    }
    const auto before = payFailures();
    // A list is accepted and stored as an object keyed by position from 1, so "late" is found
    // under "2". Its arrival also serves as a marker: after settle() the count may have grown by
    // this one report alone, which shows that none of the five texts before it was sent.
    ShopLayer::onHostPayResult(R"(["T7","late"])");
    ASSERT_TRUE(env.pumpUntil([&] {
        auto row = platform.store().prepare("SELECT report FROM pay_failures WHERE report LIKE '%T7%'");
        return row.step() && json::parse(row.text(0)).value("2", "") == "late";
    }));
    settle();
    EXPECT_EQ(payFailures(), before + 1);
}

TEST_F(ShopTest, AnOrderNeedsAnAmountOfAtLeastTheSmallestOffered) {
    enterHall();
    auto shop = openShop();
    ASSERT_TRUE(shop);
    const auto before = ordersOfUser();
    // Opens the payment panel without tapping an entry, so no amount has been chosen.
    shop->isVisiblePayment(true);
    tap(nextStep(shop));
    EXPECT_TRUE(toasted(toastOf("shop_tips_5")));
    clearToasts();
    // 50 is under the catalogue's smallest amount, 100, and the toast names that limit. Neither
    // refusal may start a wait or leave an order on the server.
    shop->setCoin(50);
    tap(nextStep(shop));
    EXPECT_TRUE(toasted(toastOf("shop_tips_2") + "100"));
    EXPECT_FALSE(hall->_popWait);
    settle();
    EXPECT_EQ(ordersOfUser(), before);
}

// The two failures differ for the player: with no reply the grid is empty and the shop adds no
// toast, while a reply lacking the Amount field gives the same empty grid and a message.
TEST_F(ShopTest, AFailedCatalogueLeavesTheShopEmptyAndOneWithoutAmountsSaysSo) {
    enterHall();
    platform.httpFaults().setRoute("getpaylist", localplatform::RouteFault::NoReply, 1);
    auto shop = openShop();
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->grid()->getItemCount(), 0u);
    EXPECT_TRUE(toasts().empty());
    hall->onKeyBack();
    director.advance(0.3);
    settle();

    platform.httpFaults().setRouteEdit("getpaylist", [](json& reply) { reply["Config"].erase("Amount"); }, 1);
    shop = openShop();
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->grid()->getItemCount(), 0u);
    EXPECT_TRUE(toasted(toastOf("shop_tips_1")));
}

TEST_F(ShopTest, TheCloseButtonAsksForTheOffersAgainAndGoesBack) {
    enterHall();
    auto shop = openShop();
    ASSERT_TRUE(shop);
    // Cleared after the shop has opened, so a value found here later can only come from a request
    // made on closing.
    hall->firstRechargeData = nullptr;
    tap(shop->panel("bg")->getChildByName("btn_close"));
    director.advance(0.3);
    EXPECT_EQ(hall->topPage(), std::optional<int>(YL::SCENE_ROOMLIST));
    ASSERT_TRUE(env.pumpUntil([&] { return hall->firstRechargeData != nullptr; }));
}

} // namespace
} // namespace wallettest

// The real program in the hall's money screens, as a player taps: a new guest opens the bank safe
// (through its button id, which no widget of this edition carries), deposits and takes, opens the
// relief popup (also by its button id), the withdrawal page, the shop from each of its three buttons
// and from the not-enough-gold dialog, and the first-recharge offer; the store shows the amounts typed
// and the hall is the running scene throughout.

#include "tests/program/ProgramFixture.h"

namespace {

using nlohmann::json;
using programtest::ProgramTest;

class WalletRoad : public ProgramTest {
protected:
    // The first node of that kind, depth first.
    static const json* findKind(const json& tree, const std::string& kind) {
        return findNode(tree, [&](const json& n) { return n.value("kind", "") == kind; });
    }
};

TEST_F(WalletRoad, AGuestMovesMoneyThroughTheBankAndOpensEveryWalletScreen) {
    const auto run = runScript(R"(# the wallet screens from the hall
wait btn_visitor 60
tap btn_visitor
wait btn_setting 30
whenever closebt
sleep 2
# the Teen Patti tile: the first taps download its game, a later one opens its room page; back to the
# game list, and the toasts of the download, which take the taps over the upper half of the screen, run
# out
wait btn_1 30
whenever btn_1
wait btn_enter 180
whenever btn_1 off
sleep 1
back
sleep 4
# the bank safe: a deposit and a take (pages slide in behind a touch filter, popups pop in: each is
# given a second before it is tapped)
hallbutton 9
wait cunok_btn
sleep 1
type cunTemp_field 900
tap cunok_btn
sleep 3
tap Button_2_0
wait quok_btn
type quTemp_field 120
tap quok_btn
sleep 3
dump @OUT@/bank.json
tap Button_2
sleep 1
# the relief popup: a guest is told to register
hallbutton 24
wait togetBtn
sleep 1
tap togetBtn
dump @OUT@/relief.json
# the toast list over the upper half of the screen takes taps while it shows
sleep 4
tap btn_close
sleep 1
# the withdrawal page
tap btn_exchange
wait btn_sure
sleep 1
dump @OUT@/withdrawal.json
back
sleep 1
# the shop from its three buttons; its grid entries show once the catalogue has come. The back key
# does nothing while the hall's wait shows or a page slides in.
tap btn_addCash
wait btn_item 30
sleep 1
dump @OUT@/shop-addcash.json
back
sleep 1
tap btn_add
wait btn_item 30
sleep 1
dump @OUT@/shop-add.json
back
sleep 1
tap btn_pay
wait btn_item 30
sleep 1
dump @OUT@/shop-pay.json
back
sleep 1
# the first-recharge offer from its icon (the topmost button named btn: the left panel's)
tap btn
wait btn_recharge
sleep 1
dump @OUT@/offer.json
tap btn_close
sleep 1
# a room above the carried gold: the dialog's confirm opens the shop
tap btn_1
wait btn_enter 30
sleep 1
tap btn_enter
wait btn_confirm
sleep 1
dump @OUT@/dialog.json
tap btn_confirm
wait btn_item 30
sleep 1
dump @OUT@/shop-dialog.json
quit 0
)",
                               300);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    struct Seen {
        const char* dump;
        const char* screen;
    };
    for (const auto& s : {Seen{"bank.json", "BankLayer"}, Seen{"relief.json", "FreeGoldLayer"},
                          Seen{"withdrawal.json", "ExchangeLayer"}, Seen{"shop-addcash.json", "ShopLayer"},
                          Seen{"shop-add.json", "ShopLayer"}, Seen{"shop-pay.json", "ShopLayer"},
                          Seen{"offer.json", "FirstReChargeGiftLayer"}, Seen{"dialog.json", "QueryDialog"},
                          Seen{"shop-dialog.json", "ShopLayer"}}) {
        SCOPED_TRACE(s.dump);
        const auto tree = readJson(s.dump);
        EXPECT_NE(tree.value("name", "").find("HallScene"), std::string::npos) << "the hall runs";
        const auto* screen = findKind(tree, s.screen);
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(screen->value("visible", false));
    }
    // The bank page showed the balances the server sent back.
    const auto bank = readJson("bank.json");
    const auto* carried = findShown(bank, "Text_2_1");
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->value("text", ""), "220");

    // The one account of the run, the guest, holds what was typed: 1000 given at registration, 900 into
    // the bank and 120 back.
    int64_t guest = 0;
    {
        auto row = platform.store().prepare("SELECT user_id FROM accounts WHERE is_guest = 1 ORDER BY user_id DESC");
        ASSERT_TRUE(row.step());
        guest = row.integer(0);
    }
    const auto wallet = platform.accounts().wallet(guest);
    EXPECT_EQ(wallet.score, 220);
    EXPECT_EQ(wallet.insure, 780);
}

} // namespace

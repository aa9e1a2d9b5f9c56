// The real program at a Teen Patti table, tapped as a player would: a guest logs on, taps the Teen Patti
// tile until the game is installed, enters a room, bets whenever the bet button shows, plays three
// hands against the table's bots and leaves to the game list. The guest's wallet holds what the hands
// settled.

#include "tests/program/TableRoad.h"

namespace {

using programtest::TableRoadTest;

class TeenPattiRoadTest : public TableRoadTest {
protected:
    TeenPattiRoadTest() : TableRoadTest(201) {}
};

TEST_F(TeenPattiRoadTest, AGuestPlaysThreeHandsAndLeavesToTheGameList) {
    const auto run = runScript(programtest::guestToRoomScript("btn_1") +
                                   "# at the table, on my first turn\n"
                                   "wait btn_bet 120\n"
                                   "dump @OUT@/table.json\n" +
                                   threeHandsScript("btn_1"),
                               300);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // Every hand the guest played is booked in its wallet.
    expectWalletHoldsTheHands(3);

    // At the table on the guest's turn: the seats, the guest's three cards and the pot.
    const auto table = readJson("table.json");
    const auto* view = findShown(table, "GameViewLayer");
    ASSERT_NE(view, nullptr);
    int seats = 0;
    for (int seat = 1; seat <= 5; ++seat) {
        seats += findShown(*view, "Panel" + std::to_string(seat)) ? 1 : 0;
    }
    EXPECT_GE(seats, 2) << "the guest and the bots";
    const auto* cards = findShown(*view, "area3");
    ASSERT_NE(cards, nullptr);
    for (int i = 1; i <= 3; ++i) {
        const auto* card = findShown(*cards, "card" + std::to_string(i));
        ASSERT_NE(card, nullptr) << i;
        const auto* side = findNode(*card, [](const nlohmann::json& n) {
            return n.value("visible", false) && n.value("image", "").rfind("poker_", 0) == 0;
        });
        EXPECT_NE(side, nullptr) << "card " << i << " shows its back or its face";
    }
    EXPECT_NE(findShown(*view, "btn_bet"), nullptr);
    const auto* pot = findShown(*view, "text_totalcount");
    ASSERT_NE(pot, nullptr);
    EXPECT_NE(pot->value("text", ""), "0");

    // Back at the game list.
    const auto list = readJson("list.json");
    EXPECT_NE(findShown(list, "btn_1"), nullptr);
    EXPECT_EQ(findShown(list, "GameViewLayer"), nullptr);
}

} // namespace

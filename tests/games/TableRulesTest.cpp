// The table's betting rules as its bottom panel shows them: the stake of a bet, the x1 and x2 choice
// with its limits, and the Show / Side show button. The controller of a seated player is put into each
// state directly; the panel is read as the player sees it.

#include "tests/games/TableSupport.h"

namespace {

using namespace tabletest;
using S = uint8_t;

// Short names that keep the case tables readable. BLIND and SEEN are the two states that count as
// active; they differ in whether the player has looked at the cards.
constexpr S FREE = tp201::PLAYER_FREE;
constexpr S BLIND = tp201::PLAYER_PLAY;
constexpr S SEEN = tp201::PLAYER_LOOK;
constexpr S PACKED = tp201::PLAYER_GIVEUP;
constexpr S LOST = tp201::PLAYER_COMPARE_FAIL;
// Not active and not seen, yet still in the hand: the search for the next player stops at an
// all-in chair, while it passes PACKED and LOST.
constexpr S ALLIN = tp201::PLAYER_ALLIN;

// Seats a real player at a practice table, then overwrites the controller's fields through state()
// and reads the panel, so that a rule can be checked without playing a hand up to it.
class TableRulesTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        practice().setTablePlayers(1);
        sitDown(roomtest::kPracticeIndex, 100000);
        // The tests write into the controller, so the scene data has to have arrived first.
        ASSERT_TRUE(play([&] { return !layer->gameSceneData.empty(); }));
    }

    // My status and those of the chairs after mine in rising order, the hand's last stake, minimum,
    // cell score and chaal limit; my turn.
    void state(S mine, std::array<S, 4> next, double last, double minimum, double cell, double limit) {
        const uint16_t me = myChair();
        layer->m_cbPlayStatus[me] = mine;
        for (int i = 0; i < 4; ++i) {
            // The chairs wrap at 5: from chair 3, next[0] to next[3] go to chairs 4, 0, 1 and 2.
            layer->m_cbPlayStatus[(me + 1 + i) % 5] = next[static_cast<size_t>(i)];
        }
        layer->lAddScoreCount = last;
        layer->min_gold = minimum;
        layer->m_lCellScore = cell;
        layer->lChaalLimit = limit;
        layer->m_wCurrentUser = me;
        // Has to come last: the panel is worked out from the fields set above.
        layer->updateControl();
    }

    std::string bet() const { return text(table()->btn_bet_text); }
    bool plus() const { return table()->btn_add->isEnabled(); }
    bool minus() const { return table()->btn_sub->isEnabled(); }
    // Calls the handler by tag and not through the button, so a press also gets through while the
    // button is disabled. Two tests below rely on this.
    void press(int tag) { table()->OnButtonClickedEvent(tag, nullptr); }
};

TEST_F(TableRulesTest, TheStakeFollowsTheLastBetAndTheNextPlayerInTheHand) {
    struct Case {
        const char* what;
        S mine;
        std::array<S, 4> next;
        double last, minimum, cell, limit;
        std::string stake;
    };
    // The floor is minimum times cell: half of 10 is 5, but 1 x 8 lifts it to 8. The ceiling is
    // the limit: twice 100 is cut to 128. In the last case, skipping the all-in chair would reach
    // the seen one and give 10 instead of 20.
    const Case cases[] = {
        {"no bet yet: the minimum times the cell score", BLIND, {BLIND, FREE, FREE, FREE}, 0, 1, 10, 1280, "10"},
        {"next blind, I am seen: twice the last", SEEN, {BLIND, FREE, FREE, FREE}, 10, 1, 1, 128, "20"},
        {"next blind, I am blind: the last", BLIND, {BLIND, FREE, FREE, FREE}, 10, 1, 1, 128, "10"},
        {"next seen, I am seen: the last", SEEN, {SEEN, FREE, FREE, FREE}, 10, 1, 1, 128, "10"},
        {"next seen, I am blind: half the last", BLIND, {SEEN, FREE, FREE, FREE}, 10, 1, 1, 128, "5"},
        {"half never below the minimum", BLIND, {SEEN, FREE, FREE, FREE}, 10, 1, 8, 1024, "8"},
        {"half of an odd stake", BLIND, {SEEN, FREE, FREE, FREE}, 7, 1, 1, 128, "3.5"},
        {"twice never above the chaal limit", SEEN, {BLIND, FREE, FREE, FREE}, 100, 1, 1, 128, "128"},
        {"packed and lost chairs are skipped", SEEN, {PACKED, LOST, SEEN, FREE}, 10, 1, 1, 128, "10"},
        {"an all-in chair counts as not seen", SEEN, {ALLIN, SEEN, FREE, FREE}, 10, 1, 1, 128, "20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state(c.mine, c.next, c.last, c.minimum, c.cell, c.limit);
        EXPECT_TRUE(myTurn());
        EXPECT_EQ(bet(), c.stake);
        // Checked in both directions: See is visible for a blind player and hidden for one who has
        // looked.
        EXPECT_EQ(shown(table()->btn_see), c.mine == BLIND) << "See is offered to a blind player";
    }
}

// The limit is 100 throughout. A blind player's x1 stake is tested against half of it, 50, and a
// seen player's against the whole.
TEST_F(TableRulesTest, PlusAndMinusDoubleAndHalveWithinTheChaalLimit) {
    struct Case {
        const char* what;
        S mine;
        double last; // the stake, with the next player as blind as I am
        std::vector<int> taps;
        std::string shown;
        bool plus, minus;
    };
    // At 40 blind, plus gives 80 and goes off. At 50 blind it starts off, yet after plus and minus
    // the stake is 50 again with plus on. At 70 seen, doubling to 140 is cut to 100.
    const Case cases[] = {
        {"blind at 40: x1", BLIND, 40, {}, "40", true, false},
        {"blind at 40: plus doubles", BLIND, 40, {GameViewLayer::BT_ADD}, "80", false, true},
        {"blind at 40: plus, then minus", BLIND, 40, {GameViewLayer::BT_ADD, GameViewLayer::BT_SUB}, "40", true,
         false},
        {"blind at half the limit: both off", BLIND, 50, {}, "50", false, false},
        {"blind at half the limit: minus lifts the half test", BLIND, 50,
         {GameViewLayer::BT_ADD, GameViewLayer::BT_SUB}, "50", true, false},
        {"seen at 70: plus stops at the limit", SEEN, 70, {GameViewLayer::BT_ADD}, "100", false, true},
        {"seen at the limit: both off", SEEN, 100, {}, "100", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The next chair gets my own status, so the stake starts as the last bet, neither halved
        // nor doubled.
        state(c.mine, {c.mine, FREE, FREE, FREE}, c.last, 1, 1, 100);
        for (int tag : c.taps) {
            press(tag);
        }
        EXPECT_EQ(bet(), c.shown);
        EXPECT_EQ(plus(), c.plus);
        EXPECT_EQ(minus(), c.minus);
    }
}

TEST_F(TableRulesTest, TheShowButtonOffersAShowOfTwoAndASideShowOnlyBetweenSeenPlayers) {
    struct Case {
        const char* what;
        S mine;
        std::array<S, 4> next;
        bool sideShow, enabled;
    };
    const Case cases[] = {
        {"two active: a show, also for a blind player", BLIND, {BLIND, FREE, FREE, FREE}, false, true},
        {"two active, seen", SEEN, {BLIND, PACKED, FREE, FREE}, false, true},
        {"three active, the next seen", SEEN, {SEEN, BLIND, FREE, FREE}, true, true},
        {"three active, the next blind", SEEN, {BLIND, SEEN, FREE, FREE}, true, false},
        {"three active, I am blind", BLIND, {SEEN, SEEN, FREE, FREE}, true, false},
        {"nobody else active, the next all in", SEEN, {ALLIN, PACKED, FREE, FREE}, true, false},
        {"nobody else in the hand: the search ends at me", SEEN, {PACKED, LOST, FREE, FREE}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state(c.mine, c.next, 10, 1, 1, 128);
        const auto& image = table()->btn_show->getNormalImage().name;
        EXPECT_EQ(image, c.sideShow ? "image/btn_sideshow2.png" : "image/btn_show1.png");
        EXPECT_EQ(table()->btn_show->isEnabled(), c.enabled);
    }
    // A show with no other active chair sends nothing.
    state(SEEN, {PACKED, LOST, FREE, FREE}, 10, 1, 1, 128);
    // Recording starts once the state is set, so what it holds comes from the press.
    recordRequests(practice());
    press(GameViewLayer::BT_COMPARE);
    // Gives a request time to go out before the list is expected to be empty.
    run(0.5);
    EXPECT_TRUE(requests().empty());
}

// Two refusals, each with a single cause: first it is my turn but 5 does not cover a bet of 10,
// then 1000 covers it but the turn has passed to the next chair.
TEST_F(TableRulesTest, ABetAboveMyScoreIsRefusedAtTheTable) {
    recordRequests(practice());
    state(SEEN, {SEEN, FREE, FREE, FREE}, 10, 1, 1, 128);
    layer->m_lUserCurScore = 5;
    layer->addScore(10);
    layer->m_wCurrentUser = static_cast<uint16_t>((myChair() + 1) % 5);
    // The score is raised so that only the turn can stop the second bet.
    layer->m_lUserCurScore = 1000;
    layer->addScore(10);
    run(0.5);
    EXPECT_TRUE(requests().empty()) << "too little, then out of turn: nothing sent";
    EXPECT_TRUE(toasted("Your balance is too low for this bet.")) << "the game's own text";
}

} // namespace

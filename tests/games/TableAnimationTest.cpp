// The table's animations against the engine clock: the deal, the chips of a bet and of the pot, the
// show's VS, the result floats and the action tips. They run on the view of a seated player's table.

#include "tests/games/TableSupport.h"

#include "engine/Armature.h"
#include "engine/AudioEngine.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"

#include <cmath>
#include <map>

namespace {

using namespace tabletest;

// Seats one player at a table, calls the view's methods directly and moves the director's clock to
// moments just before and just after each expected change. What is checked is state that can be
// read back: positions, opacity, child nodes, image names and the audio engine's call log. Seats
// and card numbers count from 1 while the arrays behind them count from 0, hence the many "- 1".
// Time only adds up within a test, so the checks must stay in order, and most waits carry an extra
// frame or part of one because an action starts a frame after it is run.
constexpr double kFrame = engine::Director::kFrameSeconds;

class TableAnimationTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        practice().setTablePlayers(1);
        sitDown(roomtest::kPracticeIndex, 1000);
        // The scene data has to arrive before a test touches the view; the assertion stops the
        // test here if it never does.
        ASSERT_TRUE(play([&] { return !layer->gameSceneData.empty(); }));
        client::GlobalUserItem().bSoundAble = true;
        // Cleared last, so that played() counts only the effects of the test body and not those of
        // sitting down.
        engine::AudioEngine::getInstance().clearCallLog();
    }

    // Engine time alone: these animations wait for nothing outside.
    void advance(double seconds) { director.advance(seconds); }

    // Counts starts of one effect by its exact path: "bipai" matches only "sound_res/bipai.mp3".
    // The log keeps growing, so a test that counts per case must clear it between cases.
    int played(const std::string& sound) const {
        int n = 0;
        for (const auto& call : engine::AudioEngine::getInstance().getCallLog()) {
            n += call.op == "playEffect" && call.path == "sound_res/" + sound + ".mp3" ? 1 : 0;
        }
        return n;
    }

    // Both numbers count from 1; a 0 would index before the start of the array.
    game201::TPoker& card(uint16_t seat, int index) const { return *table()->userCard[seat - 1].card[index - 1]; }
    // Whether the card stands at its place in the layout.
    bool atPlace(uint16_t seat, int index) const {
        // The comparison is exact, without a tolerance, so a card one frame short of its place
        // does not count as landed.
        const auto& place = table()->userCard[seat - 1].place[index - 1];
        const auto& c = card(seat, index);
        return c.getPosition() == place.position && c.getScaleX() == place.scaleX && c.getRotation() == place.rotation;
    }
    // Lists the chips in child order, which the bet test compares with the order of the split. The
    // cast is unchecked, so the pool may hold nothing but sprites.
    std::vector<std::string> chipFrames() const {
        std::vector<std::string> out;
        for (const auto& chip : table()->nodeChipPool->getChildren()) {
            out.push_back(std::static_pointer_cast<engine::Sprite>(chip)->getImageName());
        }
        return out;
    }
};

// Deals the seats as the controller does: card 1 to every seat, then 2, then 3.
int deal(GameViewLayer& view, const std::vector<uint16_t>& seats, int* completions) {
    int order = 0;
    // The card number is the outer loop, so the order runs across the seats: for seats 3 and 4,
    // orders 1 and 2 are their first cards and orders 5 and 6 their third.
    for (int index = 1; index <= 3; ++index) {
        for (uint16_t seat : seats) {
            // Every card gets the callback, though the test expects a single call per deal. It
            // keeps the bare pointer, so the counter must outlive the running actions.
            view.SendCard(seat, index, true, index == 3, ++order, [completions] { ++*completions; });
        }
    }
    return order;
}

TEST_F(TableAnimationTest, TheDealFliesEachCardFromTheDeckInTurnAndCallsBackAfterASecond) {
    struct Case {
        const char* what;
        std::vector<uint16_t> seats;
        double lastLanding;
    };
    // Cards leave 0.1 s apart and fly 0.25 s. Two players get 6 cards, so the last lands at 0.6 +
    // 0.25 = 0.85 s; five get 15, so it lands at 1.5 + 0.25 = 1.75 s.
    const Case cases[] = {
        {"two players", {3, 4}, 0.85},
        {"five players", {4, 5, 1, 2, 3}, 1.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        table()->OnResetView();
        int completions = 0;
        const int cards = deal(*table(), c.seats, &completions);
        // On the deck before any card leaves: a stack whose top card, the first, leaves first.
        EXPECT_EQ(card(c.seats[0], 1).getPosition(),
                  table()->userCard[c.seats[0] - 1].area->convertToNodeSpace({667, 543}));
        EXPECT_EQ(card(c.seats[0], 1).getLocalZOrder(), 99);
        EXPECT_FALSE(card(c.seats[0], 1).beopen) << "face down";
        // Engine time since the deal; an action starts in the first frame after it is run, so every
        // moment below comes a frame later.
        double now = 0;
        // Takes a time since the deal, not a duration, and moves the clock by the difference. The
        // times passed must therefore rise from call to call: until(1 - kFrame) leaves the clock
        // at exactly 1 s.
        auto until = [&](double at) {
            advance(at + kFrame - now);
            now = at + kFrame;
        };
        until(0.35 + kFrame / 2);
        EXPECT_TRUE(atPlace(c.seats[0], 1)) << "the first card left at 0.1 s and flew 0.25 s";
        EXPECT_FALSE(atPlace(c.seats[1], 1)) << "the second left 0.1 s later";
        const uint16_t lastSeat = c.seats.back();
        auto lastLands = [&] {
            until(c.lastLanding - 2 * kFrame);
            EXPECT_FALSE(atPlace(lastSeat, 3)) << "the last card still flies";
            until(c.lastLanding + kFrame / 2);
            EXPECT_TRUE(atPlace(lastSeat, 3));
        };
        // The clock cannot go back, so the last landing is checked before the one-second mark for
        // two players (0.85 s) and after it for five (1.75 s).
        if (c.lastLanding < 1) {
            lastLands();
        }
        until(1 - kFrame);
        EXPECT_EQ(completions, 0);
        until(1 + kFrame / 2);
        // The callback is timed from the deal and not from the landing: with five players the
        // local third card is dealt fifteenth and is still to fly when it comes.
        EXPECT_EQ(completions, 1) << "one completion, a second after the deal, for the local third card";
        if (c.lastLanding > 1) {
            lastLands();
        }
        // A landed card gives up its place in the deck's stack and takes its own number as its
        // order, so later cards of a hand lie over earlier ones.
        EXPECT_EQ(card(lastSeat, 3).getLocalZOrder(), 3);
        // The area's order is 3 in both cases although the last seat differs, 4 and then 3, so it
        // follows the card number and not the seat.
        EXPECT_EQ(table()->userCard[lastSeat - 1].area->getLocalZOrder(), 3);
        EXPECT_EQ(played("SEND_CARD"), cards);
        engine::AudioEngine::getInstance().clearCallLog();
    }
}

TEST_F(TableAnimationTest, ABetIsSplitIntoChipsLargestFirstAtMost51) {
    struct Case {
        const char* what;
        double cell;
        double amount;
        std::vector<std::string> chips;
    };
    // The number in the image name is a rank and not a value: images 4, 3, 2 and 1 stand for 10,
    // 5, 2 and 1 cells.
    const std::string c10 = "ui_chip_bet_4.png", c5 = "ui_chip_bet_3.png", c2 = "ui_chip_bet_2.png",
                      c1 = "ui_chip_bet_1.png";
    // The split works on the amount in cells: 17 gives 10 + 5 + 2, and 2.5 gives a 2 with 0.5 left
    // over, which is rounded up to a 1. An amount of 600 would need 60 tens and is cut at 51.
    const Case cases[] = {
        {"17 cells", 1, 17, {c10, c5, c2}},
        {"2.5 cells: the rest takes a whole 1-cell chip", 1, 2.5, {c2, c1}},
        {"600 cells: 51 chips", 1, 600, std::vector<std::string>(51, c10)},
        {"a cell score of 0: 51 chips of 0", 0, 5, std::vector<std::string>(51, c10)},
        {"no amount", 1, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        table()->CleanAllJettons();
        // Set before the bet, because the split is counted in cells of this score.
        table()->SetCellScore(c.cell);
        table()->PlayerJetton(kMySeat, c.amount, false);
        EXPECT_EQ(chipFrames(), c.chips);
    }
    // A chip flies from the seat's chip point to a point of the pot area in 0.2 s.
    table()->CleanAllJettons();
    table()->SetCellScore(1);
    table()->PlayerJetton(1, 1, false);
    // A bet of 1 at a cell score of 1 makes a single chip, so the first child is the one to
    // follow.
    auto chip = table()->nodeChipPool->getChildren().front();
    EXPECT_EQ(chip->getPosition(), table()->nodeChipPool->convertToNodeSpace(GameViewLayer::chipPoints()[0]));
    advance(0.2 + kFrame);
    auto pot = table()->node_bet->getChildByName("panel_bet");
    // The panel's position is taken as its centre, and the area reaches one unit past its right
    // and upper edges. The test asks only that the chip lands inside, not at which point.
    const engine::Rect area{pot->getPositionX() - pot->getContentSize().width / 2,
                            pot->getPositionY() - pot->getContentSize().height / 2, pot->getContentSize().width + 1,
                            pot->getContentSize().height + 1};
    EXPECT_TRUE(area.containsPoint(chip->getPosition()));
    const auto label = std::static_pointer_cast<engine::Label>(chip->getChildren().front());
    EXPECT_EQ(label->getString(), "1");
}

TEST_F(TableAnimationTest, ThePotGoesToTheWinnersByTheirShares) {
    struct Case {
        const char* what;
        int chips;
        std::vector<GameViewLayer::Winner> winners;
        std::map<uint16_t, int> expected; // seat -> chips
    };
    // Each share is rounded down and the last winner takes what is left: 11 chips by thirds give 3
    // and 3, and the remaining 5 go to seat 4.
    const Case cases[] = {
        {"two equal winners, 10 chips", 10, {{1, 5, 0.5}, {4, 5, 0.5}}, {{1, 5}, {4, 5}}},
        {"three equal winners, 11 chips", 11, {{1, 1, 1.0 / 3}, {2, 1, 1.0 / 3}, {4, 1, 1.0 / 3}},
         {{1, 3}, {2, 3}, {4, 5}}},
        {"one winner takes all", 7, {{5, 9, 1}}, {{5, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        table()->CleanAllJettons();
        table()->SetCellScore(1);
        // One call per chip: a single bet of 10 would become one 10-cell chip and leave nothing to
        // share out.
        for (int i = 0; i < c.chips; ++i) {
            table()->PlayerJetton(kMySeat, 1, true);
        }
        // A copy of the list, which keeps the chips alive after the pool drops them, so their
        // addresses stay valid as keys of the map below.
        const auto chips = table()->nodeChipPool->getChildren();
        table()->WinTheChip(c.winners);
        // Where each chip was last seen before it went: the seat it flew to.
        std::map<const engine::Node*, engine::Vec2> last;
        // Steps of 1 ms keep the last recorded position close to the landing point, as a chip
        // leaves the pool when it arrives. The limit of 400 steps, 0.4 s, ends the loop if a chip
        // stays behind.
        for (int step = 0; step < 400 && table()->nodeChipPool->getChildrenCount() > 0; ++step) {
            director.advance(0.001, 0.001);
            for (const auto& chip : table()->nodeChipPool->getChildren()) {
                last[chip.get()] = chip->getPosition();
            }
        }
        EXPECT_EQ(table()->nodeChipPool->getChildrenCount(), 0u) << "every chip landed and went";
        std::map<uint16_t, int> got;
        for (const auto& chip : chips) {
            uint16_t nearest = 0;
            float best = 1e9f;
            for (const auto& w : c.winners) {
                // The seat's panel and the chips have different parents, so the seat goes through
                // world space into the pool's space before distances are measured.
                const auto seat = table()->nodeChipPool->convertToNodeSpace(
                    table()->node_player->convertToWorldSpace(table()->nodePlayer[w.viewid - 1].panel->getPosition()));
                const auto at = last[chip.get()];
                const float d = std::hypot(at.x - seat.x, at.y - seat.y);
                if (d < best) {
                    best = d;
                    nearest = w.viewid;
                }
            }
            EXPECT_LT(best, 10) << "a chip ends at its winner's seat";
            ++got[nearest];
        }
        // A winner who got no chip would have no entry in the map, so the comparison catches that
        // too.
        EXPECT_EQ(got, c.expected);
    }
    // With 51 chips the pot is empty after 0.7 s.
    table()->CleanAllJettons();
    table()->PlayerJetton(kMySeat, 600, true);
    table()->WinTheChip({{1, 600, 1}});
    advance(0.7 + 2 * kFrame);
    EXPECT_EQ(table()->nodeChipPool->getChildrenCount(), 0u);
}

TEST_F(TableAnimationTest, AShowsVsRunsItsStepsOnTheClockAndMarksTheLoser) {
    auto v = table();
    // No hand was dealt here, so the cards are shown by hand; otherwise the check that the VS
    // hides them could pass with nothing to hide.
    for (uint16_t seat : {3, 4}) {
        v->userCard[seat - 1].area->setVisible(true);
        v->nodePlayer[seat - 1].panel->setVisible(true);
    }
    GameViewLayer::CompareRecord r;
    // The first seat stands on the left and the second on the right, so a winner of 4 makes the
    // left player the loser.
    r.chairid = {3, 4};
    r.winside = 4;
    // The pictures expected below show how a card is coded: 0x31 is "poker_4_1.png" and 0x0D is
    // "poker_1_13.png", so the upper half plus one is the suit and the lower half the value. A 0
    // is a card that is not shown.
    r.carddata = std::array<game201::GameLogic::CardList, 2>{game201::GameLogic::CardList{0x31, 0x21, 0x11},
                                                            game201::GameLogic::CardList{0x0D, 0, 0x1D}};
    v->toCompareCard(r);
    // 0 s: the heads on the stage with the hands face up, the seats' cards hidden.
    EXPECT_TRUE(v->inCompareCard);
    ASSERT_TRUE(v->left_head && v->right_head);
    EXPECT_EQ(v->left_head->node->getPosition(), (engine::Vec2{210, 385}));
    EXPECT_EQ(v->right_head->node->getPosition(), (engine::Vec2{1084, 345}));
    auto face = [](const game201::TPoker::Ptr& c) { return c->beopen ? c->FrontSpr->getImageName() : ""; };
    EXPECT_EQ(face(v->left_head->card[0]), "poker_4_1.png");
    EXPECT_EQ(face(v->left_head->card[2]), "poker_2_1.png");
    EXPECT_EQ(face(v->right_head->card[0]), "poker_1_13.png");
    EXPECT_EQ(face(v->right_head->card[1]), "") << "a hidden card stays face down";
    EXPECT_FALSE(v->userCard[2].area->isVisible());
    EXPECT_FALSE(v->userCard[3].area->isVisible());
    EXPECT_TRUE(v->armatureLayer->getChildByName("VSvs"));
    EXPECT_EQ(played("bipai"), 1);
    // 2.5 s: win and lose, the left player marked as the loser.
    advance(2.5 - kFrame);
    EXPECT_FALSE(v->armatureLayer->getChildByName("VSwin"));
    // The clock now stands one and a half frames past 2.5 s.
    advance(2.5 * kFrame);
    auto win = v->armatureLayer->getChildByName<engine::Armature>("VSwin");
    ASSERT_TRUE(win);
    EXPECT_EQ(win->getPosition(), (engine::Vec2{1084, 435}));
    EXPECT_EQ(win->getAnimation()->getSpeedScale(), 2);
    ASSERT_TRUE(v->armatureLayer->getChildByName("VSlose"));
    EXPECT_TRUE(v->left_head->card[0]->ingray);
    EXPECT_FALSE(v->right_head->card[0]->ingray);
    bool marked = false;
    // The mark is looked up by its image among all the head's children; the checked cast passes
    // over those that are not sprites.
    for (const auto& child : v->left_head->node->getChildren()) {
        if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(child)) {
            marked = marked || sprite->getImageName() == "cmp_lose.png";
        }
    }
    EXPECT_TRUE(marked);
    // 4.5 s: the heads go back to the seats in 0.5 s; 5 s: the stage is cleared and the cards return.
    advance(2 + 0.25 - kFrame / 2);
    EXPECT_LT(v->left_head->node->getPositionY(), 385.0f) << "on its way back to seat 3";
    EXPECT_GT(v->left_head->node->getPositionY(), GameViewLayer::seatPoints()[2].y);
    // (The move starts a frame after the step that asks for it.)
    advance(0.25 + 2 * kFrame);
    EXPECT_EQ(v->armatureLayer->getChildrenCount(), 0u);
    EXPECT_TRUE(v->userCard[2].area->isVisible());
    EXPECT_EQ(played("bplk"), 1);
    // The flag outlasts the cleared stage by a second, so an empty stage does not yet mean that
    // the VS is over.
    EXPECT_TRUE(v->inCompareCard);
    // 6 s: over.
    advance(1);
    EXPECT_FALSE(v->inCompareCard);
}

TEST_F(TableAnimationTest, AResetCutsAVsShortAndTheResultPlaysWithoutItsDelay) {
    auto v = table();
    GameViewLayer::CompareRecord r;
    r.chairid = {3, 1};
    r.winside = 3;
    // The record carries no cards this time, and the VS starts all the same.
    v->toCompareCard(r);
    advance(1);
    v->gameEndScoreChange(3, 20);
    EXPECT_FALSE(v->armatureLayer2->getChildByName("WIINAnimation1")) << "waits 1.5 s while a VS runs";
    v->OnResetView();
    EXPECT_FALSE(v->inCompareCard);
    EXPECT_EQ(v->armatureLayer->getChildrenCount(), 0u);
    // Six seconds pass both the 1.5 s delay and the full length of the VS, so any step that
    // survived the reset would have shown itself.
    advance(6);
    EXPECT_FALSE(v->armatureLayer2->getChildByName("WIINAnimation1")) << "the delayed effect went with the reset";
    EXPECT_FALSE(v->userCard[2].area->isVisible()) << "the cards stay hidden until the next deal";
    v->gameEndScoreChange(3, 20);
    EXPECT_TRUE(v->armatureLayer2->getChildByName("WIINAnimation1")) << "no VS: at once";
    // A count of one also proves that the cancelled effect made no sound.
    EXPECT_EQ(played("win"), 1);
}

TEST_F(TableAnimationTest, ResultFloatsRiseHoldAndFade) {
    auto v = table();
    struct Case {
        uint16_t seat;
        double change;
        std::string text, digits, background;
    };
    // The text carries no sign: -3 becomes "/3:", and only the images tell a loss from a win.
    // Neither seat is the local one, whose result has effects of its own.
    const Case cases[] = {
        {4, 12.5, "/12.5:", "image/ui_win_count.png", "image/shuzi3.png"},
        {1, -3, "/3:", "image/ui_lose_count.png", "image/shuzi4.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        v->gameEndScoreChange(c.seat, c.change);
        auto layerNode = v->m_UserHead[c.seat - 1].aniLayer;
        auto background = layerNode->getChildByName<engine::Sprite>("score_float");
        ASSERT_TRUE(background);
        EXPECT_EQ(background->getImageName(), c.background);
        auto atlas = std::static_pointer_cast<engine::LabelAtlas>(background->getChildren().front());
        EXPECT_EQ(atlas->getString(), c.text);
        // Read before the clock moves, as the rise is measured from the starting height.
        const float y = background->getPositionY();
        advance(0.8 + kFrame);
        EXPECT_FLOAT_EQ(background->getPositionY(), y + 55);
        EXPECT_EQ(background->getOpacity(), 255);
        // Together with the 0.8 s of the rise this makes the 2.8 s after which the float has
        // removed itself.
        advance(2);
        EXPECT_EQ(layerNode->getChildrenCount(), 0u) << "gone after 2.8 s";
    }
    v->gameEndScoreChange(2, 0);
    EXPECT_EQ(v->m_UserHead[1].aniLayer->getChildrenCount(), 0u) << "no change, no float";
    // A loss of the local player shows the lose image, fading out over 2 s.
    v->gameEndScoreChange(3, -5);
    auto lose = v->armatureLayer2->getChildByName("lose_img");
    ASSERT_TRUE(lose);
    advance(2 + kFrame);
    EXPECT_EQ(lose->getOpacity(), 0);
}

TEST_F(TableAnimationTest, AnActionTipHoldsASecondAndFadesInTheNext) {
    auto v = table();
    v->runAddTimesAnimate(4, "tip_add");
    const auto& head = v->m_UserHead[3];
    EXPECT_TRUE(head.tip_bg->isVisible());
    EXPECT_EQ(head.tip_lab->getImageName(), "tip_add.png");
    advance(1);
    EXPECT_EQ(head.tip_lab->getOpacity(), 255);
    advance(1 + kFrame);
    EXPECT_EQ(head.tip_lab->getOpacity(), 0);
    EXPECT_EQ(head.tip_bg->getOpacity(), 0);
    // Nothing is checked after this call; the test only needs it to return for a seat that does
    // not exist.
    v->runAddTimesAnimate(client::INVALID_CHAIR, "tip_add");
}

} // namespace

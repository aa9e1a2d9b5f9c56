// The package's VS overlay and result board on their own, drawn from the game's sheets, against the
// clock.

#include "download/201/views/layer/CompareView.h"
#include "download/201/views/layer/GameEndView.h"

#include "client/external/HeadSprite.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

namespace {

using game201::CompareView;
using game201::GameEndView;

// Runs the two overlay views without a table or a server: the constructor loads the card and chip
// sheets and starts an empty scene, and a test adds a view to it and moves time by hand with
// director.advance. Both suites below are aliases of this fixture.
class OverlayTest : public ::testing::Test {
protected:
    OverlayTest() {
        testsupport::useStagedPackages();
        // The sheet names below are relative to this directory, so the path has to be added before
        // the frames are loaded.
        engine::FileUtils::getInstance().addSearchPath("download/201/res/");
        auto& frames = engine::SpriteFrameCache::getInstance();
        frames.addSpriteFrames("game_res/poker.plist");
        frames.addSpriteFrames("game_res/bet_chip.plist");
        director.runWithScene(scene);
    }
    // The frame cache is shared by the whole process, so the sheets are dropped here instead of
    // leaking into the next test.
    ~OverlayTest() override { engine::SpriteFrameCache::getInstance().removeSpriteFrames(); }

    static client::UserItemPtr user(const std::string& nickname, uint32_t id = 7) {
        auto u = std::make_shared<client::ClientUserItem>();
        u->dwUserID = id;
        u->szNickName = nickname;
        return u;
    }
    // Reads a hand as image names, with "-" for a hidden card, so that one comparison covers both
    // the picture and its visibility.
    static std::vector<std::string> images(const std::array<std::shared_ptr<engine::Sprite>, 3>& cards) {
        std::vector<std::string> out;
        for (const auto& c : cards) {
            out.push_back(c->isVisible() ? c->getImageName() : "-");
        }
        return out;
    }

    // Members are built in this order before the constructor body runs and are destroyed in
    // reverse, so env is there before the director is fetched and outlives the scene.
    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
    // Cuts long names to fit. It is made for CompareView's font and size, and the result board
    // tests pass the same one to GameEndView.
    const std::optional<client::EllipsisConfig> config = client::getConfig(CompareView::kFont, CompareView::kFontSize);
};

using CompareViewTest = OverlayTest;

// Steps through one comparison at 0.65, 1.15, 1.3, 1.65, 2.0 and 2.1 s after CompareCard. Each
// pair of steps lies on either side of a change, so a phase that starts early or late fails at the
// nearest check.
TEST_F(CompareViewTest, TheClashTheMarkAndTheCallbackFollowTheClockAndTheLoserSide) {
    auto view = CompareView::create(config);
    scene->addChild(view);
    EXPECT_FALSE(view->clash->isVisible() || view->loseMark->isVisible() || view->balls[0]->isVisible());
    const std::vector<std::string> backs(3, "card_back.png");
    const std::vector<std::string> broken(3, "card_break.png");
    struct Case {
        bool firstWins;
        engine::Vec2 mark;
        // Index into view->cards: 1 when the first player wins, otherwise 0. The mark moves with
        // it, to x 916 over the second hand or x 416 over the first.
        size_t loser;
    };
    // One overlay for both: a new comparison starts over from face-down hands.
    for (const Case& c : {Case{true, {916, 315}, 1}, Case{false, {416, 315}, 0}}) {
        SCOPED_TRACE(c.firstWins);
        // The callback holds a reference to this round's counter, so it has to have run before the
        // round ends.
        int calls = 0;
        view->CompareCard(user("Asha"), user("Bharat", 8), 5, 6, c.firstWins, [&] { ++calls; });
        // In the second round this also shows the reset: the first round left cards[1] broken.
        EXPECT_EQ(images(view->cards[0]), backs);
        EXPECT_EQ(images(view->cards[1]), backs);
        EXPECT_EQ(view->names[0]->getString(), "Asha");
        EXPECT_EQ(view->names[1]->getString(), "Bharat");
        EXPECT_TRUE(view->isVisible());

        // The sheet holds six clash frames: 1.2 s of clash with the balls pulsing.
        director.advance(0.65);
        EXPECT_TRUE(view->clash->isVisible());
        // Two runs of six frames in 1.2 s make 0.1 s a frame. The first run ends at 0.6 s, so at
        // 0.65 s the first frame is up again.
        EXPECT_EQ(view->clash->getImageName(), "game_ani_vs1.png") << "the second run is at its start";
        EXPECT_TRUE(view->balls[0]->isVisible() && view->balls[1]->isVisible());
        EXPECT_LT(view->balls[0]->getScale(), 1.0f);
        // Now at 1.15 s, just before the clash ends at 1.2 s.
        director.advance(0.5);
        EXPECT_TRUE(view->clash->isVisible());
        EXPECT_FALSE(view->loseMark->isVisible());

        // The mark lands over the loser from three times its size, fading in.
        director.advance(0.15);
        // At 1.3 s the clash is 0.1 s past its end and the mark is still landing, which is why its
        // scale and opacity are checked as ranges and not as exact values.
        EXPECT_FALSE(view->clash->isVisible() || view->balls[0]->isVisible() || view->balls[1]->isVisible());
        ASSERT_TRUE(view->loseMark->isVisible());
        EXPECT_EQ(view->loseMark->getPosition(), c.mark);
        EXPECT_GT(view->loseMark->getScale(), 1.0f);
        EXPECT_LT(view->loseMark->getOpacity(), 255);
        director.advance(0.35);
        EXPECT_FLOAT_EQ(view->loseMark->getScale(), 1.0f);
        EXPECT_EQ(view->loseMark->getOpacity(), 255);
        // 1 - loser is the other hand. The winner's cards stay face down: the overlay tells who
        // lost without showing a card.
        EXPECT_EQ(images(view->cards[c.loser]), broken);
        EXPECT_EQ(images(view->cards[1 - c.loser]), backs);

        // The callback half a second after the break: 2 s after the start.
        director.advance(0.35);
        // The steps add up to 2.0 s here and the callback is still due; the next 0.1 s brings it.
        EXPECT_EQ(calls, 0);
        director.advance(0.1);
        EXPECT_EQ(calls, 1);
        // Two more seconds would show a callback that repeats.
        director.advance(2);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(view->isVisible()) << "the host hides the overlay";
    }
}

// Stopping has to cancel the steps still to come as well as hide the parts: at 1.3 s the mark is
// visible and the callback is 0.7 s away.
TEST_F(CompareViewTest, AStoppedComparisonHidesItsPartsAndNeverCallsBack) {
    auto view = CompareView::create(config);
    scene->addChild(view);
    int calls = 0;
    view->CompareCard(user("Asha"), nullptr, 0, 0, true, [&] { ++calls; });
    director.advance(1.3); // the mark is on its way
    view->StopCompareCard();
    EXPECT_FALSE(view->clash->isVisible() || view->loseMark->isVisible() || view->balls[0]->isVisible());
    // This reaches 4.3 s, well past the time of the callback, so a step left running would show up
    // in the count or bring the mark back.
    director.advance(3);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(view->loseMark->isVisible());

    // Without a callback a comparison just ends.
    view->CompareCard(nullptr, nullptr, 0, 0, false, nullptr);
    director.advance(3);
    // firstWins is false, so the first hand is the one that breaks. It also shows that a
    // comparison runs to its end after an earlier one was stopped.
    EXPECT_EQ(images(view->cards[0]), std::vector<std::string>(3, "card_break.png"));
}

TEST_F(CompareViewTest, NamesAreCutAndAMissingUserIsAPlayer) {
    auto view = CompareView::create(config);
    scene->addChild(view);
    struct Case {
        client::UserItemPtr first;
        // Empty means that the name is cut. Where the cut falls depends on the font's widths, so
        // the test checks the properties of the result and not a fixed text.
        std::string shown;
    };
    const Case cases[] = {
        {user("Asha"), "Asha"},
        {nullptr, "gamePlayer"},
        {user(""), "..."},
        {user("Rajalakshmi Venkataraman"), ""}, // cut: checked below
    };
    // No time passes between the cases: each call replaces a comparison that has just begun and
    // has to overwrite its names and heads.
    for (const auto& c : cases) {
        view->CompareCard(c.first, nullptr, 0, 0, true, nullptr);
        // The head follows the user; a missing one is an empty user's, not the last comparison's.
        EXPECT_EQ(view->heads[0]->m_useritem->dwUserID.value_or(0), c.first ? c.first->dwUserID : 0);
        const std::string name = view->names[0]->getString();
        EXPECT_EQ(view->names[1]->getString(), "gamePlayer");
        // Only the long name has an empty expectation, so c.first is not null in this branch. The
        // user with an empty nickname expects "..." and goes the other way.
        if (c.shown.empty()) {
            EXPECT_LT(name.size(), c.first->szNickName.size());
            EXPECT_EQ(name.substr(name.size() - 3), "...");
            EXPECT_LE(view->names[0]->getContentSize().width, CompareView::kNameWidth);
        } else {
            EXPECT_EQ(name, c.shown);
        }
    }
}

using GameEndViewTest = OverlayTest;

TEST_F(GameEndViewTest, TheHostFillsTheRowsOfAWinALossAndASplit) {
    // The first five fields are what the host passes in, the rest what the column has to show for
    // them. Columns count from 1.
    struct Row {
        int column;
        client::UserItemPtr user;
        // The face image carries the card byte in decimal, padded to two digits: 0x3D is
        // card_player_61.png and 0x01 is card_player_01.png.
        std::vector<uint8_t> cards;
        // The label image is numbered one lower than the type: type 6 shows card_type_5.png. Type
        // 0 has no label.
        int type;
        double change;
        // what the column shows
        std::string flag, score;
        engine::Color3B colour;
        std::vector<std::string> faces;
        std::string label; // "" hidden
    };
    struct Result {
        const char* name;
        std::vector<Row> rows;
    };
    const engine::Color3B gain{250, 250, 0};
    const engine::Color3B loss{88, 255, 88};
    const std::vector<Result> results = {
        {"win",
         {{3, user("me"), {0x3D, 0x2D, 0x1D}, 6, 120, "game_end_flagwin.png", "+120", gain,
           {"card_player_61.png", "card_player_45.png", "card_player_29.png"}, "card_type_5.png"},
          {4, user("bot"), {0x01, 0x12, 0x23}, 4, -120, "game_end_flaglose.png", "-120", loss,
           {"card_player_01.png", "card_player_18.png", "card_player_35.png"}, "card_type_3.png"}}},
        {"loss",
         {{3, user("me"), {0x05, 0x16, 0x28}, 1, -12.5, "game_end_flaglose.png", "-12.5", loss,
           {"card_player_05.png", "card_player_22.png", "card_player_40.png"}, "card_type_0.png"},
          {1, user("bot"), {0x0C, 0x1C, 0x03}, 2, 12.5, "game_end_flagwin.png", "+12.5", gain,
           {"card_player_12.png", "card_player_28.png", "card_player_03.png"}, "card_type_1.png"}}},
        {"split",
         {{3, user("me"), {0x0A, 0x0B, 0x0C}, 4, 50.25, "game_end_flagwin.png", "+50.25", gain,
           {"card_player_10.png", "card_player_11.png", "card_player_12.png"}, "card_type_3.png"},
          {5, user("bot"), {0x1A, 0x1B, 0x1C}, 4, 50.25, "game_end_flagwin.png", "+50.25", gain,
           {"card_player_26.png", "card_player_27.png", "card_player_28.png"}, "card_type_3.png"},
          {2, user("packer"), {0x02, 0x13, 0x35}, 0, 0, "game_end_flaglose.png", "0", loss,
           {"card_player_02.png", "card_player_19.png", "card_player_53.png"}, ""}}},
    };
    auto board = GameEndView::create(config);
    scene->addChild(board);
    for (const auto& result : results) {
        SCOPED_TRACE(result.name);
        // Without the reset, column 4 of the win would still be visible in the loss, which fills 3
        // and 1, and the count below would be 3 instead of 2.
        board->ReSetData();
        for (const auto& row : result.rows) {
            board->SetUserInfo(row.column, row.user);
            board->SetUserCard(row.column, row.cards, row.type, false);
            // A change of 0 is not a win: the packer in the split gets the lose flag, the score
            // "0" without a sign and the loss colour.
            board->SetWinFlag(row.column, row.change > 0);
            board->SetUserScore(row.column, row.change);
        }
        int shownColumns = 0;
        for (int column = 1; column <= 5; ++column) {
            // A visible name stands for a column in use. The array counts from 0, hence column -
            // 1.
            shownColumns += board->columns[column - 1].name->isVisible() ? 1 : 0;
        }
        EXPECT_EQ(shownColumns, static_cast<int>(result.rows.size())) << "a new result clears the last";
        for (const auto& row : result.rows) {
            SCOPED_TRACE(row.column);
            const auto& col = board->columns[static_cast<size_t>(row.column - 1)];
            EXPECT_TRUE(col.head->isVisible());
            EXPECT_EQ(col.name->getString(), row.user->szNickName);
            EXPECT_EQ(col.flag->getImageName(), row.flag);
            EXPECT_EQ(col.score->getString(), row.score);
            EXPECT_EQ(col.score->getTextColor().rgb(), row.colour);
            EXPECT_EQ(images(col.cards), row.faces);
            EXPECT_EQ(col.cardType->isVisible() ? col.cardType->getImageName() : "", row.label);
            EXPECT_FLOAT_EQ(col.cards[0]->getScale(), 0.7f);
            // The first card sits 30 to the left of the column's x.
            EXPECT_FLOAT_EQ(col.cards[0]->getPositionX(), GameEndView::kColumnX[row.column - 1] - 30);
        }
    }
    EXPECT_TRUE(board->board->isVisible() && board->btnContinue->isVisible());
}

TEST_F(GameEndViewTest, CardsWithoutAFaceShowBacksOrBreaksAndOnlyTypesOneToSixHaveALabel) {
    auto board = GameEndView::create(config);
    scene->addChild(board);
    struct Case {
        std::optional<std::vector<uint8_t>> cards;
        int type;
        // Picks the picture for a card without a face: the break image if true, the back if false.
        // A card with a face keeps it, as 0x01 does in the third case.
        bool broken;
        std::vector<std::string> faces;
        std::string label;
    };
    // 0 and 0xFF have no face, and a list that is short or absent is filled up to three cards.
    // Types 0 and 7 lie just outside the labelled range, 1 and 5 inside it.
    const Case cases[] = {
        {std::vector<uint8_t>{0x21, 0, 0xFF}, 5, false, {"card_player_33.png", "card_back.png", "card_back.png"},
         "card_type_4.png"},
        {std::nullopt, 0, true, {"card_break.png", "card_break.png", "card_break.png"}, ""},
        {std::vector<uint8_t>{0x01}, 7, true, {"card_player_01.png", "card_break.png", "card_break.png"}, ""},
        {std::nullopt, 1, false, {"card_back.png", "card_back.png", "card_back.png"}, "card_type_0.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        board->SetUserCard(2, c.cards, c.type, c.broken);
        const auto& col = board->columns[1];
        EXPECT_EQ(images(col.cards), c.faces);
        EXPECT_EQ(col.cardType->isVisible() ? col.cardType->getImageName() : "", c.label);
    }
    // A column's head follows its user; without one it is an empty user's, not the last result's.
    board->SetUserInfo(2, user("asha", 41));
    EXPECT_EQ(board->columns[1].head->m_useritem->dwUserID.value_or(0), 41u);
    board->SetUserInfo(2, nullptr);
    EXPECT_EQ(board->columns[1].head->m_useritem->dwUserID.value_or(0), 0u);
    EXPECT_EQ(board->columns[1].name->getString(), "gamePlayer");
    // A column outside 1 to 5 is left alone.
    board->SetUserScore(6, 10);
    // Column 0 would give index -1 and column 6 index 5, both outside the five columns.
    board->SetUserInfo(0, user("x"));
}

TEST_F(GameEndViewTest, TheChangeTableButtonIsAbsentInAnAntiCheatRoom) {
    // The local name hides the fixture's user() helper in this test.
    auto& user = client::GlobalUserItem();
    for (const bool antiCheat : {false, true}) {
        SCOPED_TRACE(antiCheat);
        // The rule is set before create, and each round makes a new board, because the buttons are
        // checked straight after creation.
        user.dwServerRule = antiCheat ? client::SR_ALLOW_AVERT_CHEAT_MODE : 0;
        auto board = GameEndView::create(config);
        EXPECT_EQ(board->btnChangeTable != nullptr, !antiCheat);
        ASSERT_TRUE(board->btnContinue);
        EXPECT_EQ(board->btnContinue->getPosition(), GameEndView::kContinuePos);
    }
    // GlobalUserItem is shared state, so the rule is put back for the tests that follow.
    user.dwServerRule = 0;
}

} // namespace

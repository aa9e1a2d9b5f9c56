// The shared card sprite: faces built from parts, and the quick turn and emphasised reveal on virtual
// time.

#include "client/public/Poker.h"

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "tests/client/SheetSupport.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

namespace {

using client::TPoker;

// One drawn piece of a face. Equality compares the floats exactly, which works because the
// expected values are written as the same literals that the card is given.
struct Part {
    std::string frame;
    engine::Vec2 place;
    float scale;
    bool operator==(const Part&) const = default;
};

// Lets GoogleTest print a differing part as its name, place and scale instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Part& p) {
    return out << p.frame << " at (" << p.place.x << ", " << p.place.y << ") x" << p.scale;
}

class PokerTest : public ::testing::Test {
protected:
    PokerTest() {
        // The frame cache is shared by all tests in the process; frames left in it could supply
        // the glyph that is left out here on purpose.
        engine::SpriteFrameCache::getInstance().reset();
        // Every part but the red seven's glyph.
        std::vector<std::string> frames = {
            "poker_bk.png",     "poker_zmbj.png",   "poker_mht.png",    "poker_mhx.png",
            "poker_myh.png",    "poker_mfk.png",    "poker_141_bk.png", "poker_142_bk.png",
            "poker_141.png",    "poker_142.png",    "poker_111_bk.png", "poker_112_bk.png",
            "poker_121_bk.png", "poker_122_bk.png", "poker_131_bk.png", "poker_132_bk.png"};
        // The value comes first in the name and a 1 or 2 follows it: "poker_11.png" is value 1 and
        // "poker_111.png" is value 11. In the faces below, suits 4 and 2 use the 1 and suits 3 and
        // 1 use the 2.
        for (int v = 1; v <= 13; ++v) {
            frames.push_back("poker_" + std::to_string(v) + "1.png");
            if (v != 7) {
                frames.push_back("poker_" + std::to_string(v) + "2.png");
            }
        }
        // The sheet has to be written before its plist can be loaded, and both must happen before
        // a test calls SetCard, which leaves out parts that the cache does not hold.
        sheettest::writeSheet(env.resources(), "poker/cards", frames);
        engine::SpriteFrameCache::getInstance().addSpriteFrames(env.resources() + "poker/cards.plist");
        director.runWithScene(scene);
        card = TPoker::create();
        card->setPosition(300, 200);
        scene->addChild(card);
    }
    ~PokerTest() override { engine::SpriteFrameCache::getInstance().reset(); }

    // Lists the face's children in their stored order, so a wrong drawing order fails as well. A
    // child that is not a sprite appears as "?" and cannot match an expected part.
    std::vector<Part> parts() const {
        std::vector<Part> out;
        for (const auto& child : card->face()->getChildren()) {
            auto sprite = std::dynamic_pointer_cast<engine::Sprite>(child);
            out.push_back({sprite ? sprite->getImageName() : "?", child->getPosition(), child->getScale()});
        }
        return out;
    }

    // Declared first, so the environment is built before the scene and the card and is destroyed
    // after them.
    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
    TPoker::Ptr card;
};

TEST_F(PokerTest, ACardStartsOnItsBackAboveAnEmptyFace) {
    EXPECT_EQ(client::CC_DIAMONDS, 1);
    EXPECT_EQ(client::CC_CLUBS, 2);
    EXPECT_EQ(client::CC_HEARTS, 3);
    EXPECT_EQ(client::CC_SPADES, 4);
    EXPECT_EQ(client::CC_WANG, 5);
    EXPECT_EQ(card->getOpacity(), 0);
    EXPECT_FLOAT_EQ(card->getScale(), 0.38f);
    EXPECT_EQ(card->getAnchorPoint(), (engine::Vec2{0, 0}));
    EXPECT_EQ(card->back()->getImageName(), "poker_bk.png");
    EXPECT_TRUE(card->back()->hasImage());
    EXPECT_TRUE(card->back()->isVisible());
    EXPECT_EQ(card->back()->getPosition(), (engine::Vec2{0, 0}));
    // The back is drawn above the face, so a face can be built while the card is closed without
    // showing.
    EXPECT_GT(card->back()->getLocalZOrder(), card->face()->getLocalZOrder());
    EXPECT_TRUE(parts().empty());
}

TEST_F(PokerTest, FacesAreBuiltFromTheirParts) {
    const Part blank{"poker_zmbj.png", {0, 0}, 1};
    struct Case {
        int suit;
        int value;
        std::vector<Part> expected;
    };
    // The value picks the glyph, and values 11 to 13 add a picture at (70, -92). Suit 5 draws only
    // values 14 and 15. Suit 5 with value 3, or suit 0, leaves just the blank card.
    const Case cases[] = {
        {4, 1, {blank, {"poker_mht.png", {-90, 25}, 0.7f}, {"poker_11.png", {-95, 120}, 0.866f}}},
        {3,
         12,
         {blank,
          {"poker_mhx.png", {-90, 25}, 0.7f},
          {"poker_122_bk.png", {70, -92}, 0.7f},
          {"poker_122.png", {-95, 120}, 0.866f}}},
        {2,
         13,
         {blank,
          {"poker_myh.png", {-90, 25}, 0.7f},
          {"poker_131_bk.png", {70, -92}, 0.7f},
          {"poker_131.png", {-95, 120}, 0.866f}}},
        {1,
         11,
         {blank,
          {"poker_mfk.png", {-90, 25}, 0.7f},
          {"poker_112_bk.png", {70, -92}, 0.7f},
          {"poker_112.png", {-95, 120}, 0.866f}}},
        {5, 14, {blank, {"poker_141_bk.png", {0, 0}, 0.7f}, {"poker_141.png", {-110, 40}, 0.866f}}},
        {5, 15, {blank, {"poker_142_bk.png", {0, 0}, 0.7f}, {"poker_142.png", {-110, 40}, 0.866f}}},
        {5, 3, {blank}},
        {0, 5, {blank}},
        // The red seven's glyph is not in the cache: it is left out, the rest is drawn.
        {3, 7, {blank, {"poker_mhx.png", {-90, 25}, 0.7f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "suit " << c.suit << " value " << c.value);
        // The same card is used for all the cases, so the comparison also shows that SetCard
        // removes the parts of the face before.
        card->SetCard(c.suit, c.value);
        EXPECT_EQ(parts(), c.expected);
        EXPECT_TRUE(card->back()->isVisible()) << "a closed card keeps its back above the face";
    }
}

TEST_F(PokerTest, TheQuickTurnShowsTheBackTurningAwayAndTheFaceTurningIn) {
    card->SetCard(4, 1);
    // The argument is the time of one half turn: the default total of 0.3 is twice 0.15, and 0.2
    // gives 0.4.
    EXPECT_DOUBLE_EQ(
        std::dynamic_pointer_cast<engine::FiniteTimeAction>(card->GetOpenAction())->getDuration(), 0.3);
    EXPECT_DOUBLE_EQ(
        std::dynamic_pointer_cast<engine::FiniteTimeAction>(card->GetOpenAction(0.2))->getDuration(), 0.4);

    // Without animation the sides change at once, with no step of the director.
    card->open(false);
    EXPECT_TRUE(card->face()->isVisible());
    EXPECT_FALSE(card->back()->isVisible());

    card->close();
    // The face is set again because close() empties it.
    card->SetCard(4, 1);
    card->open(true);
    EXPECT_FALSE(card->face()->isVisible());
    director.step(0);
    director.step(0.075);
    EXPECT_TRUE(card->back()->isVisible());
    // 0.075 s is half of the first 0.15 s, so the back has turned half of its 90 degrees.
    EXPECT_FLOAT_EQ(card->back()->getOrbitState().angleZ, 45);
    EXPECT_FALSE(card->face()->isVisible());
    director.step(0.1);
    EXPECT_FALSE(card->back()->isVisible());
    EXPECT_TRUE(card->face()->isVisible());
    // After 0.175 s in all, the face is 0.025 s into its own half. It turns from 270 to 360
    // degrees, which puts it at 285.
    EXPECT_NEAR(card->face()->getOrbitState().angleZ, 270 + 90 * (0.025 / 0.15), 1e-3);

    // Opened again while turning: the turn starts over from the back.
    card->open(true);
    EXPECT_FALSE(card->face()->isVisible());
    director.step(0);
    director.step(0.03);
    EXPECT_TRUE(card->back()->isVisible());
    // 0.03 of 0.15 s is a fifth of 90 degrees. Had the earlier turn gone on, the back would be
    // hidden by now.
    EXPECT_NEAR(card->back()->getOrbitState().angleZ, 18, 1e-3);
    director.step(0.3);
    EXPECT_FALSE(card->back()->isVisible());
    EXPECT_TRUE(card->face()->isVisible());
    EXPECT_FLOAT_EQ(card->face()->getOrbitState().angleZ, 360);
    EXPECT_EQ(card->getNumberOfRunningActions(), 0u);
}

TEST_F(PokerTest, TheRevealGrowsTurnsAndSettlesAndCloseGoesBackToTheFlatBack) {
    card->SetCard(3, 12);
    // The total is 0.4 s of growing, two half turns of 0.3 s, 0.2 s of waiting and 0.15 s of
    // shrinking. The steps below stop at the borders of these phases or inside them.
    EXPECT_DOUBLE_EQ(
        std::dynamic_pointer_cast<engine::FiniteTimeAction>(card->GetOpenAction2())->getDuration(), 1.35);
    card->open2(true);
    director.step(0);
    director.step(0.4);
    EXPECT_FLOAT_EQ(card->back()->getScale(), 1.3f);
    EXPECT_TRUE(card->back()->isVisible());
    director.step(0.15);
    // At 0.55 s the back is 0.15 s into its half turn of 0.3 s, again the middle at 45 degrees.
    EXPECT_FLOAT_EQ(card->back()->getOrbitState().angleZ, 45);
    EXPECT_FLOAT_EQ(card->back()->getOrbitState().angleX, 2) << "seen 2 degrees off the axis";
    director.step(0.2);
    EXPECT_FALSE(card->back()->isVisible());
    EXPECT_TRUE(card->face()->isVisible());
    EXPECT_FLOAT_EQ(card->face()->getScale(), 1.3f);
    director.step(0.25); // 1.0 s: the face lies flat and waits 0.2 s
    EXPECT_FLOAT_EQ(card->face()->getOrbitState().angleZ, 360);
    director.step(0.2);
    // At 1.2 s the wait has just ended, so the face still has its full size of 1.3.
    EXPECT_FLOAT_EQ(card->face()->getScale(), 1.3f);
    director.step(0.15);
    EXPECT_FLOAT_EQ(card->face()->getScale(), 1);
    EXPECT_EQ(card->getNumberOfRunningActions(), 0u);

    card->close();
    EXPECT_TRUE(parts().empty());
    EXPECT_TRUE(card->back()->isVisible());
    EXPECT_FLOAT_EQ(card->back()->getScale(), 1);
    EXPECT_FLOAT_EQ(card->back()->getOrbitState().angleZ, 0);
    EXPECT_FLOAT_EQ(card->back()->getOrbitState().angleX, 0);

    // Closed in the middle of a reveal: the reveal does not come back to hide the back.
    card->SetCard(3, 12);
    card->open2(true);
    director.step(0);
    director.step(0.5);
    card->close();
    // At 0.5 s the reveal had 0.85 s left. Advancing by 1.5 s passes its end, so an action that
    // close() had not stopped would have hidden the back by now.
    director.advance(1.5);
    EXPECT_TRUE(card->back()->isVisible());
    EXPECT_FLOAT_EQ(card->back()->getScale(), 1);
    EXPECT_FLOAT_EQ(card->back()->getOrbitState().angleZ, 0);
}

} // namespace

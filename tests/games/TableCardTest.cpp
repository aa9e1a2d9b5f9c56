// The table's card: its faces, the flip, closing, greying and the mask.

#include "download/201/models/Poker.h"

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

namespace {

using game201::TPoker;

// Puts one card into a running scene and checks its visible state after each call: which frames
// the face holds, which side is shown, and the flags for open, opening and grey. SetCard fills the
// face, open turns it up at once or by a timed flip, and close empties it, so a closed card needs
// a new face before it is opened again. The timed tests move the director's clock by hand, which
// works because the card is part of the scene.
class TableCardTest : public ::testing::Test {
protected:
    TableCardTest() {
        testsupport::useStagedPackages();
        // The search path comes before the frames, because the plist is named relative to it.
        engine::FileUtils::getInstance().addSearchPath("download/201/res/");
        engine::SpriteFrameCache::getInstance().addSpriteFrames("game_res/poker.plist");
        director.runWithScene(scene);
        scene->addChild(card);
    }
    // The frame cache is shared by the whole process, so it is emptied for the next test.
    ~TableCardTest() override { engine::SpriteFrameCache::getInstance().removeSpriteFrames(); }

    // The frames the face shows, lowest first.
    std::vector<std::string> face() const {
        std::vector<std::string> names;
        for (const auto& child : card->FronFace->getChildren()) {
            if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(child)) {
                names.push_back(sprite->getImageName());
            }
        }
        return names;
    }
    bool showsFace() const { return card->FronFace->isVisible() && !card->BackSpr->isVisible(); }

    // Members are built in this order and destroyed in reverse, so the environment is there before
    // the director, scene and card and outlives them.
    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
    TPoker::Ptr card = TPoker::create();
};

TEST_F(TableCardTest, FacesAreTheBlankAndTheCardsPicture) {
    struct Case {
        int suit, value;
        std::string picture;
    };
    // The value 15 gives the same picture with either suit, so for it the suit does not count; 14
    // and 15 map to 141 and 142.
    const Case cases[] = {
        {game201::CC_SPADES, 1, "poker_4_1.png"},
        {game201::CC_DIAMONDS, 13, "poker_1_13.png"},
        {game201::CC_WANG, 14, "poker_141_bk.png"},
        {game201::CC_WANG, 15, "poker_142_bk.png"},
        {game201::CC_HEARTS, 15, "poker_142_bk.png"},
    };
    for (const auto& c : cases) {
        // The same card is used for every case, so this also shows that a new face replaces the
        // old frames instead of adding to them.
        card->SetCard(c.suit, c.value);
        EXPECT_EQ(face(), (std::vector<std::string>{"poker_zm.png", c.picture})) << c.picture;
    }
    EXPECT_TRUE(card->BackSpr->isVisible()) << "a new card shows its back over the face";
    EXPECT_GT(card->BackSpr->getLocalZOrder(), card->FronFace->getLocalZOrder());
}

TEST_F(TableCardTest, TheFlipTakesTwoHalfTurnsAndCallsBackOnce) {
    card->SetCard(game201::CC_HEARTS, 5);
    int calls = 0;
    card->open(true, [&] { ++calls; });
    EXPECT_TRUE(card->inopen);
    EXPECT_FALSE(card->FronFace->isVisible());
    // An action starts in the first frame after it is run, so each half ends a frame later.
    director.advance(0.15 + 1.0 / 60);
    EXPECT_FALSE(card->BackSpr->isVisible()) << "the back is edge-on and hidden after the first half";
    EXPECT_FALSE(card->beopen);
    // Each half takes 0.15 s, so the whole flip is done 0.3 s and one frame after the call.
    director.advance(0.15);
    EXPECT_TRUE(card->beopen);
    EXPECT_FALSE(card->inopen);
    EXPECT_TRUE(showsFace());
    EXPECT_EQ(calls, 1);
    // The face ends on a full turn, which leaves it flat and not mirrored.
    EXPECT_FLOAT_EQ(card->FronFace->getOrbitState().angleZ, -360);

    card->open(true, [&] { ++calls; });
    EXPECT_EQ(calls, 2) << "an open card calls back at once";
    EXPECT_EQ(card->getNumberOfRunningActions(), 0u) << "and does not flip again";
}

TEST_F(TableCardTest, AnInstantOpenShowsTheFaceWithoutItsCallback) {
    card->SetCard(game201::CC_CLUBS, 9);
    bool called = false;
    card->open(false, [&] { called = true; });
    EXPECT_TRUE(showsFace());
    EXPECT_TRUE(card->beopen);
    // The wait shows that the callback is dropped and not merely late.
    director.advance(1);
    EXPECT_FALSE(called);

    // A new face on an open card shows at once; closing brings the back again over an empty face.
    card->SetCard(game201::CC_SPADES, 12);
    EXPECT_TRUE(showsFace());
    EXPECT_EQ(face().back(), "poker_4_12.png");
    card->close();
    EXPECT_TRUE(face().empty());
    EXPECT_TRUE(card->BackSpr->isVisible());
    EXPECT_FALSE(card->beopen);
    card->SetCard(game201::CC_SPADES, 3);
    card->open(false);
    EXPECT_TRUE(showsFace());
}

TEST_F(TableCardTest, AnAnimatedOpenStopsTheCardsFlight) {
    card->setPosition(0, 0);
    card->runAction(engine::MoveTo::create(1, {100, 0}));
    director.advance(0.5);
    // The position is read and not assumed to be 50, since the start of the move costs a frame.
    const float x = card->getPositionX();
    card->SetCard(game201::CC_HEARTS, 1);
    card->open(true);
    // Long enough for the rest of the flight: had the move gone on, the card would stand at 100.
    director.advance(1);
    EXPECT_FLOAT_EQ(card->getPositionX(), x);
}

TEST_F(TableCardTest, GreyStaysWithNewFacesUntilRestored) {
    card->SetCard(game201::CC_HEARTS, 2);
    card->gray();
    // The new face brings new sprites, so the grey has to be applied to them again from the card's
    // mark.
    card->SetCard(game201::CC_HEARTS, 3);
    card->open(false);
    for (const auto& child : card->FronFace->getChildren()) {
        EXPECT_TRUE(std::static_pointer_cast<engine::Sprite>(child)->isGray());
    }
    EXPECT_TRUE(card->BackSpr->isGray());
    card->normal();
    EXPECT_FALSE(card->ingray);
    for (const auto& child : card->FronFace->getChildren()) {
        EXPECT_FALSE(std::static_pointer_cast<engine::Sprite>(child)->isGray());
    }
    // Greyed again because normal() has just cleared the mark, and the check on close() needs it
    // set.
    card->gray();
    card->close();
    EXPECT_FALSE(card->ingray) << "closing clears the mark";
}

TEST_F(TableCardTest, TheMaskLiesUnderThePictureAndGoesWithTheNextFace) {
    card->SetCard(game201::CC_WANG, 15);
    card->cardMask();
    // The list runs from the lowest frame up, so the mask covers the blank but not the picture.
    EXPECT_EQ(face(), (std::vector<std::string>{"poker_zm.png", "poker_mask.png", "poker_142_bk.png"}));
    card->SetCard(game201::CC_SPADES, 1);
    EXPECT_EQ(face(), (std::vector<std::string>{"poker_zm.png", "poker_4_1.png"}));
}

} // namespace

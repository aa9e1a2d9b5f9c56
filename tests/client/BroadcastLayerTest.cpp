// The marquee: system notices in a cycle, plain and rich, game-win broadcasts queued between them, the
// constant-speed scroll and who shows or hides the bar.

#include "client/plaza/views/layer/plaza/BroadcastLayer.h"

#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using client::BroadcastLayer;
using nlohmann::json;

// An owner that decides about its bar and records what the marquee reports.
class Owner : public engine::Node, public client::LabaOwner {
public:
    // Returning true tells the marquee that the owner has dealt with the request, and the marquee
    // then leaves the bar alone. A plain node as owner has no such method, and the marquee shows
    // and hides the bar itself.
    bool setLabaVisible(bool show) override {
        reports.push_back(show);
        return true;
    }
    std::vector<bool> reports;
};

// Puts a bar 700 wide into a running scene and hangs the marquee under it. The director's time
// moves only when a test steps or advances it, so scroll positions can be worked out exactly.
class BroadcastLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useStagedPackages();
        // These objects are global and outlive a test, so they are put back to a known state
        // before the marquee reads them.
        client::GlobalUserItem().reset();
        client::yl().reset();
        client::yl().load();
        bar->setContentSize({700, 44});
        // Starts hidden, so that a visible bar later on is the marquee's doing.
        bar->setVisible(false);
        scene->addChild(bar);
        director.runWithScene(scene);
    }
    void TearDown() override { client::yl().reset(); }

    // The owner is held weakly, so the test has to keep it alive: plainOwner is a member, and a
    // test with its own Owner keeps it in a local variable.
    BroadcastLayer::Ptr make(std::weak_ptr<engine::Node> owner) {
        auto marquee = BroadcastLayer::create(std::move(owner), bar);
        bar->addChild(marquee);
        director.step(0);
        return marquee;
    }
    static std::shared_ptr<json> list(std::initializer_list<const char*> contents) {
        auto notices = std::make_shared<json>(json::array());
        for (const char* c : contents) {
            notices->push_back(json{{"content", c}});
        }
        return notices;
    }
    // Ten seconds plus one for every 172 units of width: an item 344 wide takes 12 seconds, an
    // empty one exactly 10. It reads the width of the item now shown, so it must be worked out
    // before the next item replaces it.
    static double duration(const BroadcastLayer& m) { return 10.0 + m.itemWidth() / 172.0; }
    // Runs the scroll now under way to its end: its first update comes a frame after it starts.
    void finishScroll(const BroadcastLayer& m) { director.advance(duration(m) + 2.0 / 60); }
    // Lists the children of the label in order, with atlas digits in brackets and sprites as
    // <image>. The label's own string is not included: a rich notice keeps its first text there,
    // whereas a broadcast leaves it empty and puts all its pieces in children.
    static std::vector<std::string> pieceTexts(const BroadcastLayer& m) {
        std::vector<std::string> out;
        for (const auto& child : m._notifyText->getChildren()) {
            if (auto label = std::dynamic_pointer_cast<engine::Label>(child)) {
                out.push_back(label->getString());
            } else if (auto atlas = std::dynamic_pointer_cast<engine::LabelAtlas>(child)) {
                out.push_back("[" + atlas->getString() + "]");
            } else if (std::dynamic_pointer_cast<engine::Sprite>(child)) {
                out.push_back("<image>");
            }
        }
        return out;
    }
    static json win(int card, double gold = 1234.5) {
        return json{{"game_id", 201}, {"card_type", card}, {"gold", gold}, {"name", "Asha"}};
    }

    // Declared first, so it is built before the scene nodes and destroyed after them.
    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
    std::shared_ptr<engine::Node> bar = engine::Node::create();
    std::shared_ptr<engine::Node> plainOwner = engine::Node::create();
};

TEST_F(BroadcastLayerTest, APlainNoticeMovesFromTheDesignWidthToMinusItsWidthAtConstantSpeedAndRepeats) {
    auto m = make(plainOwner);
    m->setNoticeData(list({"Welcome to the tables"}));
    // Blanks are removed from inside a plain notice too, not just at its ends.
    EXPECT_EQ(m->_notifyText->getString(), "Welcometothetables");
    const float w = m->itemWidth();
    ASSERT_GT(w, 100);
    EXPECT_EQ(m->startX(), 1334);
    EXPECT_TRUE(bar->isVisible());
    director.step(0); // the move's first update
    const double t = duration(*m);
    director.advance(t / 2);
    // Halfway in time is halfway along the path from 1334 to -w. With a width of 344 the path is
    // 1678 long, and the middle lies at 1334 - 839 = 495.
    EXPECT_NEAR(m->_notifyText->getPositionX(), 1334 - (1334 + w) / 2, 3);
    director.advance(t / 2 - 0.05);
    // About 0.05 seconds are left, so the label may be short of its end by that much travel. The
    // tolerance allows the distance of 0.1 seconds.
    EXPECT_NEAR(m->_notifyText->getPositionX(), -w, (1334 + w) / t * 0.1);
    // A one-notice list starts its notice again.
    director.advance(0.1);
    EXPECT_GT(m->_notifyText->getPositionX(), 1200);
    EXPECT_EQ(m->_sysIndex, 1);
    EXPECT_TRUE(m->finishSystemNotice);
}

TEST_F(BroadcastLayerTest, ANoticeOfBlanksScrollsAnEmptyLineForTenSeconds) {
    auto m = make(plainOwner);
    m->setNoticeData(list({"   ", "next"}));
    // A width of 0 gives 10 + 0 / 172 = 10 seconds, which is why the checks sit at 9.9 and 10.1. A
    // notice of blanks keeps its turn, unlike one that is empty from the start, which ends the
    // cycle.
    EXPECT_EQ(m->itemWidth(), 0);
    EXPECT_EQ((*m->m_tabSystemNotice)[0]["content"], "");
    director.advance(9.9);
    EXPECT_EQ(m->_notifyText->getString(), "");
    director.advance(0.2);
    EXPECT_EQ(m->_notifyText->getString(), "next");
}

TEST_F(BroadcastLayerTest, ARichNoticeShowsEachTextInItsColourWithoutImages) {
    auto m = make(plainOwner);
    // Split at the carets, each piece is a text, a colour and an empty field. The first piece
    // becomes the label itself and the second a child of it.
    m->setNoticeData(list({"Hi^255,0,0^^there^0,255,0^"}));
    EXPECT_EQ(m->_notifyText->getString(), "Hi");
    EXPECT_EQ(m->_notifyText->getColor(), (engine::Color3B{255, 0, 0}));
    ASSERT_EQ(pieceTexts(*m), std::vector<std::string>{"there"});
    auto there = std::dynamic_pointer_cast<engine::Label>(m->_notifyText->getChildren().front());
    EXPECT_EQ(there->getColor(), (engine::Color3B{0, 255, 0}));
    // A child's position counts from its parent's corner, so an x equal to the parent's width puts
    // the second text directly behind the first.
    EXPECT_EQ(there->getPositionX(), m->_notifyText->getContentSize().width);
    EXPECT_FLOAT_EQ(m->itemWidth(), m->_notifyText->getContentSize().width + there->getContentSize().width);
    EXPECT_EQ(m->startX(), 700); // rich notices start at the bar's width
    // A missing colour component takes 255, 250 and 255.
    m->setNoticeData(list({"A^10^^B^^"}));
    EXPECT_EQ(m->_notifyText->getColor(), (engine::Color3B{10, 250, 255}));
}

TEST_F(BroadcastLayerTest, AWinBroadcastFillsTheTemplateWithNameCardGameAndAmountAfterTheCoin) {
    auto m = make(plainOwner);
    m->setGameNoticeData(win(6));
    // The slots are fixed: the name is piece 1, the card name 3, the game 5, the coin 7 and the
    // amount 8. The empty text after the amount is a piece as well. The checks below index into
    // this order.
    EXPECT_EQ(pieceTexts(*m),
              (std::vector<std::string>{"Congratulations! ", "Asha", " got ", "Trail", " in ", "TeenPatti",
                                        " and won ", "<image>", "[1234.5]", ""}));
    EXPECT_EQ(m->startX(), 700);
    auto name = std::dynamic_pointer_cast<engine::Label>(m->_notifyText->getChildren()[1]);
    EXPECT_TRUE(name->isSystemFont()); // any character of a nickname shows
    // Card type 0: an empty name in its slot.
    m->removeGamenotice();
    m->setNoticeData(list({}));
    // An unnamed card type keeps its slot, so the amount is still piece 8. A whole amount is
    // written without decimals.
    m->setGameNoticeData(win(0, 10));
    EXPECT_EQ(pieceTexts(*m)[3], "");
    EXPECT_EQ(pieceTexts(*m)[8], "[10]");
}

TEST_F(BroadcastLayerTest, ABroadcastQueuedDuringANoticeGoesNextAndTheCycleResumesWithTheNextNotice) {
    auto m = make(plainOwner);
    m->setNoticeData(list({"first", "second"}));
    director.advance(1);
    m->setGameNoticeData(win(2));
    EXPECT_EQ(m->_notifyText->getString(), "first"); // waits for the scroll to end
    // One second of the first notice has already passed, so only the rest is advanced, plus two
    // frames for the start and the change of item.
    director.advance(duration(*m) - 1 + 2.0 / 60);
    EXPECT_EQ(m->_notifyText->getString(), "");
    EXPECT_FALSE(pieceTexts(*m).empty());
    finishScroll(*m);
    EXPECT_EQ(m->_notifyText->getString(), "second");
    EXPECT_TRUE(pieceTexts(*m).empty());
}

// The list takes over at once, without waiting for the broadcast to scroll out. Three more rounds
// show that the interrupted broadcast is not put back in the queue.
TEST_F(BroadcastLayerTest, ANewNoticeListStopsAScrollingBroadcastForGood) {
    auto m = make(plainOwner);
    m->setGameNoticeData(win(1));
    director.advance(2);
    m->setNoticeData(list({"news"}));
    EXPECT_EQ(m->_notifyText->getString(), "news");
    for (int i = 0; i < 3; ++i) {
        finishScroll(*m);
        EXPECT_EQ(m->_notifyText->getString(), "news");
    }
}

TEST_F(BroadcastLayerTest, BroadcastsQueuedBeforeANoticeListWaitForItsLastNotice) {
    auto m = make(plainOwner);
    m->setGameNoticeData(win(1));
    m->setGameNoticeData(win(2)); // queued behind the first
    m->setNoticeData(list({"one", "two"}));
    // While this flag is false, queued broadcasts are held back until the list has run through
    // once. That is the difference from a broadcast that arrives during a notice, which goes next
    // even if the list has more to show.
    EXPECT_FALSE(m->finishSystemNotice);
    finishScroll(*m);
    EXPECT_EQ(m->_notifyText->getString(), "two");
    finishScroll(*m);
    EXPECT_TRUE(pieceTexts(*m).size() > 1); // the queued broadcast, at last
    EXPECT_EQ(m->_notifyText->getString(), "");
}

TEST_F(BroadcastLayerTest, AnEmptyNoticeInTheListEndsTheCycleUntilABroadcastComes) {
    auto owner = std::make_shared<Owner>();
    auto m = make(owner);
    // The empty second notice stops the cycle, so "three" is never reached.
    m->setNoticeData(list({"one", "", "three"}));
    EXPECT_EQ(owner->reports, std::vector<bool>{true});
    finishScroll(*m);
    EXPECT_EQ(owner->reports, (std::vector<bool>{true, false}));
    EXPECT_EQ(m->_sysIndex, 1);
    EXPECT_FALSE(m->_notifyText->getActionByTag(BroadcastLayer::kScrollTag));
    // Thirty seconds is long enough for further notices to have started if the cycle were still
    // running.
    director.advance(30);
    EXPECT_EQ(m->_notifyText->getString(), "");
    // A broadcast runs; after it the turn passes to notice 2, which is empty again.
    m->setGameNoticeData(win(3));
    EXPECT_EQ(owner->reports.back(), true);
    finishScroll(*m);
    // The index is 1 here as it was after the first stop, so the empty notice is met again and the
    // bar is reported hidden a second time.
    EXPECT_EQ(m->_sysIndex, 1);
    EXPECT_EQ(owner->reports.back(), false);
    EXPECT_FALSE(bar->isVisible()); // the owner decides: the marquee never touched the bar
}

TEST_F(BroadcastLayerTest, WithoutNoticesTheBarHidesAfterTheLastBroadcast) {
    auto m = make(plainOwner);
    m->setGameNoticeData(win(4));
    EXPECT_TRUE(bar->isVisible());
    // With no broadcast queued and no notices to return to, the end of this scroll hides the bar
    // and starts no new one.
    finishScroll(*m);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(m->_notifyText->getActionByTag(BroadcastLayer::kScrollTag));
    // An empty list: the label empties and the bar stays hidden.
    m->setNoticeData(list({}));
    EXPECT_EQ(m->_notifyText->getString(), "");
    EXPECT_FALSE(bar->isVisible());
}

} // namespace

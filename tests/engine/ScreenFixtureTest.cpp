#include "LayoutTestSupport.h"
#include "engine/Button.h"
#include "engine/CSLoader.h"
#include "engine/ListView.h"
#include "engine/TextAtlas.h"

#include <gmock/gmock.h>

namespace {

using namespace engine;
using testing::ElementsAre;
using testing::IsEmpty;
using widgettest::LayoutTest;

// The hand-written fixture screen: it loads, plays its opening animation and takes touches.
TEST_F(LayoutTest, AHandWrittenScreenLoadsPlaysAndTakesTouches) {
    const auto root = CSLoader::createNode("layouts/demo_screen.csb");
    const auto timeline = CSLoader::createTimeline("layouts/demo_screen.csb");
    ASSERT_TRUE(root);
    ASSERT_TRUE(timeline);
    scene->addChild(root);

    const auto frame = root->getChildByName("frame");
    const auto backdrop = root->getChildByName("backdrop");
    const auto score = frame->getChildByName<TextAtlas>("score");
    const auto rooms = frame->getChildByName<ListView>("rooms");
    const auto enter = frame->getChildByName<Button>("btn_enter");
    ASSERT_TRUE(frame && backdrop && score && rooms && enter);
    EXPECT_EQ(score->getContentSize(), Size(80, 24));
    EXPECT_THAT(score->getLabelAtlas().getCells(), ElementsAre(1, 2, 5, 0));
    EXPECT_EQ(rooms->getItemCount(), 4u);
    EXPECT_EQ(rooms->getInnerContainerSize(), Size(300, 252));

    std::vector<std::string> clicks;
    for (const auto& item : rooms->getItems()) {
        std::static_pointer_cast<Button>(item)->addClickEventListener(
            [&](Widget* sender) { clicks.push_back(sender->getName()); });
    }
    enter->addClickEventListener(
        [&](Widget* sender) { clicks.push_back("enter " + std::to_string(sender->getTag())); });

    std::vector<double> ends;
    timeline->setLastFrameCallFunc([&] { ends.push_back(now()); });
    root->runAction(timeline);
    ASSERT_TRUE(timeline->play("open", false));

    director().step(0.05); // the first pass reads frame 0
    EXPECT_FLOAT_EQ(frame->getScale(), 0.7f);
    EXPECT_EQ(backdrop->getOpacity(), 0);
    EXPECT_FALSE(enter->isVisible());
    for (int i = 0; i < 5; ++i) {
        director().step(0.05);
    }
    EXPECT_EQ(timeline->getCurrentFrame(), 15);
    EXPECT_FLOAT_EQ(frame->getScale(), 0.85f);

    // While the enter button is hidden a tap on its place lands on the backdrop (delivered in a step
    // that takes no time, so the animation's timing stays round).
    record(*std::static_pointer_cast<Widget>(backdrop), "backdrop");
    director().tap(667, 250);
    director().step(0);
    EXPECT_THAT(clicks, IsEmpty());
    EXPECT_THAT(takeEvents(), ElementsAre("backdrop:began", "backdrop:ended", "backdrop:click"));

    director().advance(0.5, 0.05);
    EXPECT_THAT(ends, ElementsAre(testing::DoubleEq(0.55)));
    EXPECT_FALSE(timeline->isPlaying());
    EXPECT_FLOAT_EQ(frame->getScale(), 1.0f);
    EXPECT_EQ(backdrop->getOpacity(), 180);
    EXPECT_TRUE(enter->isVisible());

    // The frame spans 467..867 x 225..525; the list 517..817 x 285..445 shows its top: room 1 at
    // y 385..445, room 2 at 321..381.
    tap(667, 250);
    tap(667, 420);
    tap(667, 350);
    EXPECT_THAT(clicks, ElementsAre("enter 101", "room_1", "room_2"));

    // A drag on a room scrolls the list instead of pressing the room.
    clicks.clear();
    down(667, 350);
    move(667, 400);
    up(667, 400);
    EXPECT_THAT(clicks, IsEmpty());
    EXPECT_EQ(rooms->getContentOffset(), Vec2(0, -42));
    tap(667, 300); // room 4 has come into view at the bottom
    EXPECT_THAT(clicks, ElementsAre("room_4"));
}

} // namespace

/*
 * Checks how a list places its items, by comparing the items' bounding boxes in the inner
 * container with text written out by hand. The fixture puts one 200 x 300 list into the scene, and
 * each test fills it, changes it and reads the boxes back straight away, with no layout call in
 * between. y grows upwards here, so the first item of a vertical list has the largest y. Later
 * tests add touches, a mirrored list and cloning on top of the same placement rules.
 */
#include "engine/ListView.h"

#include "WidgetTestSupport.h"
#include "engine/Button.h"
#include "engine/Layout.h"

#include <gmock/gmock.h>

namespace {

using namespace engine;
using testing::ElementsAre;
using widgettest::WidgetTest;

// Builds a named item of a fixed size; the name is what boxes() prints, so it identifies the item
// in the expected lists.
std::shared_ptr<Layout> item(const std::string& name, Size size) {
    auto l = Layout::create();
    l->setName(name);
    l->setContentSize(size);
    return l;
}

// Bounding boxes of the items in the inner container, as "name x,y wxh".
std::vector<std::string> boxes(const ListView& list) {
    // The result follows the list's item order, not the positions, so a comparison checks both. %g
    // prints whole numbers without decimals, which keeps the expected strings short.
    std::vector<std::string> out;
    for (const auto& i : list.getItems()) {
        const Rect r = i->getBoundingBox();
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s %g,%g %gx%g", i->getName().c_str(), r.origin.x, r.origin.y,
                      r.size.width, r.size.height);
        out.emplace_back(buf);
    }
    return out;
}

class ListViewTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        list = ListView::create();
        list->setContentSize({200, 300});
        scene->addChild(list);
    }
    std::shared_ptr<ListView> list;
};

TEST_F(ListViewTest, VerticalItemsStackFromTheTopWithMarginAndGravity) {
    list->setItemsMargin(10);
    list->pushBackCustomItem(item("a", {100, 50}));
    auto b = Button::create(); // anchored at its centre: placed by its box all the same
    b->setName("b");
    b->setContentSize({60, 40});
    list->pushBackCustomItem(b);
    // Stacking starts at the view's top: a is at 300 - 50 = 250, and b at 250 - 10 - 40 = 200. The
    // margin goes between items and not above the first.
    EXPECT_THAT(boxes(*list), ElementsAre("a 0,250 100x50", "b 0,200 60x40"));

    // Gravity moves items across the stacking direction and leaves y alone. Centred, a starts at
    // (200 - 100) / 2 = 50 and b at (200 - 60) / 2 = 70; to the right they start at 100 and 140.
    list->setGravity(ListView::Gravity::CenterHorizontal);
    EXPECT_THAT(boxes(*list), ElementsAre("a 50,250 100x50", "b 70,200 60x40"));
    list->setGravity(ListView::Gravity::Right);
    EXPECT_THAT(boxes(*list), ElementsAre("a 100,250 100x50", "b 140,200 60x40"));
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 300)); // never smaller than the view
}

TEST_F(ListViewTest, EveryChangeRelaysTheListAtOnce) {
    list->pushBackCustomItem(item("a", {200, 100}));
    list->pushBackCustomItem(item("b", {200, 100}));
    list->insertCustomItem(item("c", {200, 100}), 0);
    list->insertCustomItem(item("d", {200, 100}), 99); // past the end appends
    EXPECT_THAT(boxes(*list),
                ElementsAre("c 0,300 200x100", "a 0,200 200x100", "b 0,100 200x100", "d 0,0 200x100"));
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 400));
    // The offset is the inner container's position in the view: 300 - 400 = -100 lines up the two
    // top edges.
    EXPECT_EQ(list->getContentOffset(), Vec2(0, -100)); // showing the top

    // Index 1 is a, because c was inserted in front of it. The items below close the gap.
    list->removeItem(1);
    EXPECT_THAT(boxes(*list), ElementsAre("c 0,200 200x100", "b 0,100 200x100", "d 0,0 200x100"));
    list->removeLastItem();
    EXPECT_THAT(boxes(*list), ElementsAre("c 0,200 200x100", "b 0,100 200x100"));
    EXPECT_EQ(list->getItem(1)->getName(), "b");
    EXPECT_EQ(list->getItem(2), nullptr);
    EXPECT_EQ(list->getIndex(list->getItem(1).get()), 1);

    // An item removed by other means drops out at the next change.
    list->getItem(0)->removeFromParent();
    // This push lays the list out again without c, so b moves up to 300 - 100 = 200 and e follows
    // at 150.
    list->pushBackCustomItem(item("e", {200, 50}));
    EXPECT_THAT(boxes(*list), ElementsAre("b 0,200 200x100", "e 0,150 200x50"));

    list->removeAllItems();
    EXPECT_EQ(list->getItemCount(), 0u);
    EXPECT_EQ(list->getInnerContainer()->getChildrenCount(), 0u);
}

TEST_F(ListViewTest, HorizontalItemsStackFromTheLeft) {
    list->setDirection(ScrollView::Direction::Horizontal);
    list->setItemsMargin(5);
    list->pushBackCustomItem(item("a", {150, 100}));
    list->pushBackCustomItem(item("b", {150, 300}));
    // Items run along x, so b starts at 150 + 5 = 155. Across that direction the default gravity
    // is the top, which puts the 100 high a at y 200.
    EXPECT_THAT(boxes(*list), ElementsAre("a 0,200 150x100", "b 155,0 150x300"));
    list->setGravity(ListView::Gravity::CenterVertical);
    EXPECT_THAT(boxes(*list), ElementsAre("a 0,100 150x100", "b 155,0 150x300"));
    EXPECT_EQ(list->getInnerContainerSize(), Size(305, 300));
    // The content is 150 + 5 + 150 = 305 wide in a view of 200, so its right edge shows at 200 -
    // 305 = -105.
    list->jumpToRight();
    EXPECT_EQ(list->getContentOffset(), Vec2(-105, 0));
}

TEST_F(ListViewTest, AFlippedListHangsItsNewestItemLowest) {
    // The toast list: flipped vertically, item 0 inserted each time, items scaled back upright.
    list->setScaleY(-1);
    list->setPosition(0, 300);
    for (const char* name : {"old", "new"}) {
        auto toast = item(name, {200, 40});
        toast->setScaleY(-1);
        list->insertCustomItem(toast, 0);
    }
    // In the list's own space the first item is at the top; on screen it is the lowest.
    EXPECT_THAT(boxes(*list), ElementsAre("new 0,260 200x40", "old 0,220 200x40"));
    // An item scaled by -1 has its local origin at the top of its box: 300 for new and 260 for
    // old. The list's own flip reverses that order, so new ends up 40 lower.
    const float newY = list->getItem(0)->convertToWorldSpace({0, 0}).y;
    const float oldY = list->getItem(1)->convertToWorldSpace({0, 0}).y;
    EXPECT_LT(newY, oldY);
}

TEST_F(ListViewTest, DraggingAnItemScrollsTheListAndCancelsTheItemsPress) {
    for (int i = 0; i < 6; ++i) {
        auto b = Button::create();
        b->setName("b" + std::to_string(i));
        b->setContentSize({200, 100});
        list->pushBackCustomItem(b);
    }
    auto first = std::static_pointer_cast<Button>(list->getItem(0));
    record(*first, "b0");
    // Six buttons of 100 make 600 of content in a 300 high view, so b0 covers y 200 to 300 and the
    // press lands on it. The drag takes the touch over, and the release gives no ended or click.
    down(100, 250);
    move(100, 300);
    up(100, 300);
    EXPECT_THAT(takeEvents(), ElementsAre("b0:began", "b0:canceled"));
    EXPECT_EQ(list->getContentOffset(), Vec2(0, -250)); // from -300, 50 up
    tap(100, 280);                                      // b0 now shows from 250 up to the view's top at 300
    EXPECT_THAT(takeEvents(), ElementsAre("b0:began", "b0:ended", "b0:click"));
}

TEST_F(ListViewTest, CloneKeepsTheItemsInTheirOrder) {
    list->setItemsMargin(4);
    list->setGravity(ListView::Gravity::CenterHorizontal);
    // The insertion at 0 makes the order b, a, which differs from the order of creation, so a copy
    // that lost the item order would show up in the boxes.
    list->pushBackCustomItem(item("a", {100, 50}));
    list->insertCustomItem(item("b", {100, 50}), 0);
    auto copy = std::dynamic_pointer_cast<ListView>(list->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getItemsMargin(), 4);
    EXPECT_EQ(copy->getGravity(), ListView::Gravity::CenterHorizontal);
    EXPECT_EQ(boxes(*copy), boxes(*list));
    EXPECT_NE(copy->getItem(0), list->getItem(0));
    // A lookup on the list reaches its items, which are children of the copy's own inner container
    // and not of the list node.
    EXPECT_EQ(copy->getChildByName("a")->getParent(), copy->getInnerContainer());
}

} // namespace

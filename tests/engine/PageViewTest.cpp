/*
 * Runs a PageView of three 300 by 200 pages and checks where the pages lie, when a turn is
 * reported, where a drag comes to rest and how the current index follows inserted and removed
 * pages. The fixture's listener stores the index the view holds at each event in turns, and the
 * tests advance the director's clock to let scrolling finish.
 */
#include "engine/PageView.h"

#include "WidgetTestSupport.h"
#include "engine/Layout.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;
using widgettest::WidgetTest;

std::shared_ptr<Layout> page(const std::string& name) {
    auto l = Layout::create();
    l->setName(name);
    return l;
}

class PageViewTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        view = PageView::create();
        view->setContentSize({300, 200});
        view->setPosition(100, 100);
        scene->addChild(view);
        view->addEventListener([this](PageView* sender, PageView::EventType) {
            turns.push_back(sender->getCurrentPageIndex());
        });
        // Added after the listener, so a turn reported for a first page would break the check for
        // empty turns below.
        for (const char* name : {"a", "b", "c"}) {
            view->addPage(page(name));
        }
    }
    std::shared_ptr<PageView> view;
    std::vector<long> turns;
};

TEST_F(PageViewTest, PagesLieSideBySideAtTheViewsSize) {
    ASSERT_EQ(view->getPageCount(), 3u);
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    EXPECT_EQ(view->getInnerContainerSize(), (Size{900, 200}));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(view->getPages()[i]->getContentSize(), (Size{300, 200}));
        EXPECT_FLOAT_EQ(view->getPages()[i]->getPositionX(), 300.0f * static_cast<float>(i));
    }
    view->setDirection(ScrollView::Direction::Vertical);
    EXPECT_EQ(view->getDirection(), ScrollView::Direction::Horizontal);
}

TEST_F(PageViewTest, ScrollingToAPageTurnsOnceItIsInPlace) {
    view->scrollToPage(2);
    director().advance(0.2);
    EXPECT_TRUE(turns.empty());
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    director().advance(0.2);
    EXPECT_EQ(turns, std::vector<long>{2});
    EXPECT_FLOAT_EQ(view->getContentOffset().x, -600);
    // Page 2 is already shown, yet the jump is reported again, hence the second 2.
    view->setCurrentPageIndex(7); // past the end: the last page
    view->setCurrentPageIndex(0);
    EXPECT_EQ(turns, (std::vector<long>{2, 2, 0}));
    EXPECT_FLOAT_EQ(view->getContentOffset().x, 0);
}

TEST_F(PageViewTest, ADragSettlesOnTheNearestPage) {
    struct Case {
        float dragTo; // where the touch that began at x 350 is let go
        long page;
    };
    // Half a page is 150: drags of 200 and 170 to the left turn the page, 50 falls back, and a
    // pull to the right has no page to reach.
    for (const auto& c : {Case{150, 1}, Case{180, 1}, Case{300, 0}, Case{380, 0}}) {
        view->setCurrentPageIndex(0);
        turns.clear();
        down(350, 200);
        move(340, 200);
        move(c.dragTo, 200);
        up(c.dragTo, 200);
        director().advance(0.5);
        EXPECT_EQ(view->getCurrentPageIndex(), c.page) << c.dragTo;
        EXPECT_FLOAT_EQ(view->getContentOffset().x, -300.0f * static_cast<float>(c.page)) << c.dragTo;
    }
}

TEST_F(PageViewTest, InsertingAndRemovingKeepTheShownPage) {
    view->setCurrentPageIndex(1);
    view->insertPage(page("z"), 0);
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    EXPECT_EQ(view->getPages()[2]->getName(), "b");
    // The pages are z, a, b, c. Removing c leaves the index alone; removing the shown b, by then
    // the last, moves it to a.
    view->removePageAtIndex(3);
    view->removePageAtIndex(2);
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    view->removeAllPages();
    EXPECT_EQ(view->getPageCount(), 0u);
    EXPECT_EQ(view->getCurrentPageIndex(), -1);
    view->scrollToPage(1); // nothing to scroll to
}

} // namespace

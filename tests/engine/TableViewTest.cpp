/*
 * Checks a table view that builds only the rows in view and reuses their cells as it scrolls. The
 * fixture installs a data source and a delegate that write into one log; a test reloads, scrolls
 * or touches the table, then takes the log and compares its exact order. Rows run down from the
 * top while y grows upward, so with 20 rows the content offset starts at 200 - 1000 = -800.
 * Nothing is built before reloadData is called.
 */
#include "engine/TableView.h"

#include "WidgetTestSupport.h"
#include "engine/Button.h"

#include <gmock/gmock.h>

namespace {

using namespace engine;
using testing::ElementsAre;
using testing::IsEmpty;
using widgettest::WidgetTest;

// A 300 x 200 table at the origin with rows of 50: four rows fill the view. Every data-source and
// delegate call is logged: "row 4 <- c0" (row 4 built with the reused cell c0), "row 5 <- new c4",
// "recycle 2", "touched 1".
class TableViewTest : public WidgetTest {
protected:
    void SetUp() override {
        // Must come first: the scene that the table joins below belongs to the base fixture.
        WidgetTest::SetUp();
        TableView::DataSource source;
        source.numberOfCells = [this](TableView*) {
            return rows;
        };
        source.cellSize = [](TableView*, long) {
            return Size{300, 50};
        };
        source.cellAtIndex = [this](TableView* t, long idx) {
            // With no recycled cell to hand out this gives null, and a new cell gets the next
            // name, which it keeps through later reuse. The row number is not set here; the table
            // gives it to the cell.
            auto cell = t->dequeueCell();
            std::string how;
            if (!cell) {
                cell = TableViewCell::create();
                cell->setName("c" + std::to_string(made++));
                how = "new ";
            }
            log.push_back("row " + std::to_string(idx) + " <- " + how + cell->getName());
            return cell;
        };
        table = TableView::create(source, {300, 200});
        TableView::Delegate delegate;
        delegate.cellWillRecycle = [this](TableView* t, TableViewCell* cell) {
            // Still shown and still carrying its row while it is told.
            EXPECT_EQ(cell->getParent(), t->getInnerContainer());
            log.push_back("recycle " + std::to_string(cell->getIdx()));
        };
        delegate.cellTouched = [this](TableView*, TableViewCell* cell) {
            log.push_back("touched " + std::to_string(cell->getIdx()));
        };
        table->setDelegate(delegate);
        scene->addChild(table);
    }
    std::vector<std::string> take() {
        auto out = std::move(log);
        log.clear();
        return out;
    }
    std::vector<long> shown() const {
        std::vector<long> out;
        for (const auto& c : table->getShownCells()) {
            out.push_back(c->getIdx());
        }
        return out;
    }
    // Scrolls so that the viewport's top is `fromTop` below the content top.
    void scrollTo(float fromTop) {
        // With 20 rows, 75 from the top gives 200 - 1000 + 75 = -725, and 0 gives the starting
        // -800.
        table->setContentOffset(
            {0, table->getViewSize().height - table->getInnerContainerSize().height + fromTop});
    }

    long rows = 20;
    int made = 0;
    std::vector<std::string> log;
    std::shared_ptr<TableView> table;
};

TEST_F(TableViewTest, CellsAreBuiltAndRecycledInAFixedOrder) {
    EXPECT_THAT(take(), IsEmpty()); // nothing before the first reload
    table->reloadData();
    EXPECT_THAT(take(),
                ElementsAre("row 0 <- new c0", "row 1 <- new c1", "row 2 <- new c2", "row 3 <- new c3"));

    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> calls;
        std::vector<long> shownAfter;
    };
    // Each step starts from the scroll position and the recycled cells that the one before left,
    // so their order matters. In the first, the view covers 75 to 275 from the top, which touches
    // rows 1 to 5; row 4 takes the freed c0, no recycled cell is left, and row 5 needs the new c4.
    const std::vector<Step> steps = {
        {"down 75: row 0 leaves, rows 4 and 5 enter",
         [&] { scrollTo(75); },
         {"recycle 0", "row 4 <- c0", "row 5 <- new c4"},
         {1, 2, 3, 4, 5}},
        {"down 200 more: four leave first, then four enter, reusing first-recycled first",
         [&] { scrollTo(275); },
         {"recycle 1", "recycle 2", "recycle 3", "recycle 4", "row 6 <- c1", "row 7 <- c2", "row 8 <- c3",
          "row 9 <- c0"},
         {5, 6, 7, 8, 9}},
        {"a move within the shown rows builds nothing", [&] { scrollTo(280); }, {}, {5, 6, 7, 8, 9}},
        {"back up: rows that leave at the bottom go first, in rising order",
         [&] { scrollTo(170); },
         {"recycle 8", "recycle 9", "row 3 <- c3", "row 4 <- c0"},
         {3, 4, 5, 6, 7}},
        {"reload recycles every shown row, then builds the rows in view",
         [&] { table->reloadData(); },
         {"recycle 3", "recycle 4", "recycle 5", "recycle 6", "recycle 7", "row 3 <- c3", "row 4 <- c0",
          "row 5 <- c4", "row 6 <- c1", "row 7 <- c2"},
         {3, 4, 5, 6, 7}},
        {"reload with fewer rows keeps the distance from the top, clamped",
         [&] {
             // Six rows are 300 high, so the view can start at most 100 down. The old distance of
             // 170 is clamped to 100, which shows rows 2 to 5; four of the five recycled cells are
             // reused and c2 is left over.
             rows = 6;
             table->reloadData();
         },
         {"recycle 3", "recycle 4", "recycle 5", "recycle 6", "recycle 7", "row 2 <- c3", "row 3 <- c0",
          "row 4 <- c4", "row 5 <- c1"},
         {2, 3, 4, 5}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(take(), s.calls);
        EXPECT_EQ(shown(), s.shownAfter);
    }
}

TEST_F(TableViewTest, RowsFillFromTheTopOfTheView) {
    table->reloadData();
    EXPECT_EQ(table->getInnerContainerSize(), Size(300, 1000));
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -800));
    // A cell's origin is its lower left corner, so row 0, which spans 150 to 200, reports 150.
    EXPECT_EQ(table->cellAtIndex(0)->convertToWorldSpace({0, 0}), Vec2(0, 150));
    EXPECT_EQ(table->cellAtIndex(3)->convertToWorldSpace({0, 0}), Vec2(0, 0));
    EXPECT_EQ(table->indexAtPoint({10, 199}), 0);
    EXPECT_EQ(table->indexAtPoint({10, 1}), 3);
    EXPECT_EQ(table->indexAtPoint({10, 250}), -1); // outside the view

    rows = 2; // fewer rows than the view holds: still from the top
    table->reloadData();
    // Two rows need only 100, but the container is kept as high as the view. The rows stay at its
    // top, and the lower 100 belong to no row.
    EXPECT_EQ(table->getInnerContainerSize(), Size(300, 200));
    EXPECT_EQ(table->cellAtIndex(0)->convertToWorldSpace({0, 0}), Vec2(0, 150));
    EXPECT_EQ(table->indexAtPoint({10, 20}), -1); // below the last row
}

TEST_F(TableViewTest, ATouchThatBeginsAndEndsOnOneCellWithoutADragReportsIt) {
    table->reloadData();
    take();
    tap(100, 175);
    EXPECT_THAT(take(), ElementsAre("touched 0"));

    // Small moves are not a drag.
    down(100, 120);
    move(104, 126);
    up(104, 126);
    EXPECT_THAT(take(), ElementsAre("touched 1"));

    // Ends on another row.
    down(100, 104);
    // Crosses the border at 100 between rows 1 and 2. The 8 units do not scroll the table either,
    // since row 4 would then enter and be logged.
    move(100, 96);
    up(100, 96);
    EXPECT_THAT(take(), IsEmpty());

    // A drag scrolls, reports no touch, and the rows entering are built.
    down(100, 20);
    // Moving 60 up puts the view at 60 to 260 from the top, so row 0 leaves and rows 4 and 5
    // enter.
    move(100, 80);
    up(100, 80);
    EXPECT_THAT(take(), ElementsAre("recycle 0", "row 4 <- c0", "row 5 <- new c4"));
    EXPECT_EQ(shown(), (std::vector<long>{1, 2, 3, 4, 5}));
}

TEST_F(TableViewTest, AButtonInACellTakesItsTapButDragsStillScrollTheTable) {
    table->reloadData();
    take();
    auto button = Button::create();
    button->setContentSize({100, 40});
    button->setPosition(150, 25);
    table->cellAtIndex(1)->addChild(button); // on screen: 100..200 x 105..145
    record(*button, "btn");

    tap(150, 125);
    EXPECT_THAT(takeEvents(), ElementsAre("btn:began", "btn:ended", "btn:click"));
    EXPECT_THAT(take(), IsEmpty()); // the button swallowed it

    down(150, 125);
    move(150, 185); // 60 up: the table scrolls though the button holds the touch
    up(150, 185);
    // The table takes the touch over, so the button gets a cancel in place of its end and click.
    EXPECT_THAT(takeEvents(), ElementsAre("btn:began", "btn:canceled"));
    EXPECT_THAT(take(), ElementsAre("recycle 0", "row 4 <- c0", "row 5 <- new c4"));
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -740));
}

} // namespace

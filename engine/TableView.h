#pragma once

#include "engine/ScrollView.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class TableView;

// One row of a table view; the table sets its index and places it (anchor and origin at the row's
// bottom left in the table's inner container).
class TableViewCell : public Node {
public:
    static std::shared_ptr<TableViewCell> create();

    long getIdx() const { return idx_; }
    void setIdx(long idx) { idx_ = idx; }
    // Back to no index (done as the cell enters the reuse queue).
    void reset() { idx_ = -1; }

protected:
    Ptr cloneSelf() const override;

private:
    long idx_ = -1;
};

// A vertical list of rows built on demand, filled from the top: only the rows meeting the viewport
// exist as cells; rows that leave it are recycled into a reuse queue for dequeueCell().
//
// Build order (paging depends on it):
// - reloadData() recycles every shown cell (rising index), then asks for the cells meeting the
//   viewport, rising index;
// - an offset change recycles the cells that left the viewport (rising index; cellWillRecycle is
//   called before each enters the reuse queue), then asks for the cells that entered (rising index);
// - a touch that begins and ends on one cell, without turning into a scroll, reports that cell.
//
// The table asks for nothing until the first reloadData(). reloadData keeps the distance scrolled from
// the top (clamped to the new rows). The data source and delegate are functions; the ones left empty
// are skipped (an empty row count or size counts as none).
class TableView : public ScrollView {
public:
    struct DataSource {
        std::function<Size(TableView* table, long idx)> cellSize;
        std::function<std::shared_ptr<TableViewCell>(TableView* table, long idx)> cellAtIndex;
        std::function<long(TableView* table)> numberOfCells;
    };
    struct Delegate {
        std::function<void(TableView* table, TableViewCell* cell)> cellTouched;
        std::function<void(TableView* table, TableViewCell* cell)> cellWillRecycle;
    };

    static std::shared_ptr<TableView> create(DataSource dataSource, Size viewSize);
    TableView();

    void setDataSource(DataSource dataSource) { dataSource_ = std::move(dataSource); }
    void setDelegate(Delegate delegate) { delegate_ = std::move(delegate); }

    void setViewSize(Size size) { setContentSize(size); }
    Size getViewSize() const { return getContentSize(); }

    void reloadData();
    // A recycled cell to fill again (first recycled, first out), or null.
    std::shared_ptr<TableViewCell> dequeueCell();

    // The shown cell of a row, or null.
    std::shared_ptr<TableViewCell> cellAtIndex(long idx) const;
    // Shown cells by rising index.
    std::vector<std::shared_ptr<TableViewCell>> getShownCells() const;
    // The row under a world point inside the viewport, or -1.
    long indexAtPoint(Vec2 worldPoint) const;
    // The row count as of the last reloadData().
    long getNumberOfCells() const { return static_cast<long>(sizes_.size()); }

    // Only vertical tables are built.
    void setDirection(Direction direction) override;
    // A copy of the table's own state, without rows, data source or delegate.
    Ptr clone() const override { return cloneSelf(); }

protected:
    void onContentSizeChanged() override;
    void onContentOffsetChanged() override;
    bool onTouchBegan(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;
    Ptr cloneSelf() const override;

private:
    void recycle(const std::shared_ptr<TableViewCell>& cell);
    void updateCells();
    void placeCell(TableViewCell& cell) const;
    // Rows meeting the viewport: [first, last], or first > last when none.
    std::pair<long, long> visibleRange() const;

    DataSource dataSource_;
    Delegate delegate_;
    std::vector<float> sizes_;   // row heights
    std::vector<float> offsets_; // distance of each row's top from the content top; one extra at the end
    std::vector<std::shared_ptr<TableViewCell>> used_; // by rising index
    std::deque<std::shared_ptr<TableViewCell>> freed_;
    bool loaded_ = false;
    bool reloading_ = false;
    long touchedIdx_ = -1;
};

} // namespace engine

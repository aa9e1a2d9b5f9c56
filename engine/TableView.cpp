/*
 * Builds table rows lazily on top of a scroll view. reloadData measures every row into sizes_ and
 * running sums in offsets_, then calls updateCells, which also runs when the offset or view size
 * changes. updateCells compares visibleRange with the cells in used_, recycles those outside it
 * and asks the data source for the rows that lack one. Row distances are measured down from the
 * content top while node y grows upward, so placement and hit tests convert between the two. The
 * touch handlers remember the row where a touch began and report it only if the touch ends there.
 */
#include "engine/TableView.h"

#include "engine/Guard.h"
#include "engine/Log.h"

#include <algorithm>

namespace engine {

std::shared_ptr<TableViewCell> TableViewCell::create() {
    return std::make_shared<TableViewCell>();
}

Node::Ptr TableViewCell::cloneSelf() const {
    auto c = std::make_shared<TableViewCell>();
    c->copyNodeState(*this);
    c->idx_ = idx_;
    return c;
}

std::shared_ptr<TableView> TableView::create(DataSource dataSource, Size viewSize) {
    auto t = std::make_shared<TableView>();
    t->setDataSource(std::move(dataSource));
    t->setViewSize(viewSize);
    return t;
}

TableView::TableView() {
    // The base version is called by name because this class's override never changes the
    // direction.
    ScrollView::setDirection(Direction::Vertical);
}

void TableView::setDirection(Direction direction) {
    if (direction != Direction::Vertical) {
        log(LogLevel::Warn, "TableView: only vertical tables are built");
    }
}

// ---- Rows --------------------------------------------------------------------------------------

void TableView::reloadData() {
    // While this is set updateCells returns at once, so a callback or offset change in the middle
    // cannot build cells from half-filled row tables.
    reloading_ = true;
    // The list is moved out first, so the loop walks a local copy that delegate code cannot change
    // through the table.
    const auto shown = std::move(used_);
    used_.clear();
    for (const auto& cell : shown) {
        recycle(cell);
    }
    long count = 0;
    if (dataSource_.numberOfCells) {
        guarded("table view row count", [&] { count = dataSource_.numberOfCells(this); });
    }
    sizes_.assign(static_cast<size_t>(std::max(0L, count)), 0.0f);
    // The extra last element is the total height, and it exists even with no rows. Heights 40, 0
    // and 60 give offsets 0, 40, 40 and 100.
    offsets_.assign(sizes_.size() + 1, 0.0f);
    for (size_t i = 0; i < sizes_.size(); ++i) {
        Size s;
        if (dataSource_.cellSize) {
            guarded("table view row size", [&] { s = dataSource_.cellSize(this, static_cast<long>(i)); });
        }
        sizes_[i] = std::max(0.0f, s.height);
        offsets_[i + 1] = offsets_[i] + sizes_[i];
    }
    loaded_ = true;
    setInnerContainerSize({getContentSize().width, offsets_.back()});
    reloading_ = false;
    updateCells();
}

std::shared_ptr<TableViewCell> TableView::dequeueCell() {
    if (freed_.empty()) {
        return nullptr;
    }
    auto cell = freed_.front();
    freed_.pop_front();
    return cell;
}

std::shared_ptr<TableViewCell> TableView::cellAtIndex(long idx) const {
    for (const auto& cell : used_) {
        if (cell->getIdx() == idx) {
            return cell;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::getShownCells() const {
    return used_;
}

void TableView::recycle(const std::shared_ptr<TableViewCell>& cell) {
    if (delegate_.cellWillRecycle) {
        // The function is copied so that the delegate may be replaced from inside the call. The
        // callback still sees the cell's index and parent, since both are cleared only afterwards.
        const auto fn = delegate_.cellWillRecycle;
        guarded("table view will-recycle", [&] { fn(this, cell.get()); });
    }
    cell->removeFromParent(true);
    cell->reset();
    freed_.push_back(cell);
}

std::pair<long, long> TableView::visibleRange() const {
    const long count = getNumberOfCells();
    if (count == 0) {
        // first > last marks an empty range, so updateCells recycles every shown cell and requests
        // none.
        return {0, -1};
    }
    const float innerHeight = getInnerContainerSize().height;
    const float viewHeight = getContentSize().height;
    // The viewport as distances from the content top.
    const float top = innerHeight + getContentOffset().y - viewHeight;
    const float bottom = top + viewHeight;
    // First row whose bottom is below the viewport top; rows of zero height never meet it.
    const auto firstIt = std::upper_bound(offsets_.begin() + 1, offsets_.end(), top);
    // offsets_[i + 1] is the bottom of row i, hence the minus one. With ten rows of 100, a view
    // height of 300 and offset y -700, top is 0 and bottom 300, which gives first 0 and last 2.
    long first = static_cast<long>(firstIt - offsets_.begin()) - 1;
    // Last row whose top is above the viewport bottom.
    const auto lastIt = std::lower_bound(offsets_.begin(), offsets_.end() - 1, bottom);
    long last = static_cast<long>(lastIt - offsets_.begin()) - 1;
    // Rows without height are trimmed from both ends only; one lying between visible rows stays in
    // the range.
    while (first <= last && sizes_[static_cast<size_t>(first)] <= 0) {
        ++first;
    }
    while (last >= first && sizes_[static_cast<size_t>(last)] <= 0) {
        --last;
    }
    return {first, std::min(last, count - 1)};
}

void TableView::placeCell(TableViewCell& cell) const {
    const auto i = static_cast<size_t>(cell.getIdx());
    // The cell's origin is its bottom edge, so the row's bottom distance is used: in a container
    // 1000 high, a first row of 100 sits at y 900. The index must be set before this call.
    cell.setPosition(0, getInnerContainerSize().height - offsets_[i + 1]);
}

void TableView::updateCells() {
    if (!loaded_ || reloading_) {
        return;
    }
    // Holds the table alive in case a callback below drops the last outside reference to it.
    const Ptr keep = weak_from_this().lock();
    const auto [first, last] = visibleRange();
    std::vector<std::shared_ptr<TableViewCell>> leaving;
    std::vector<std::shared_ptr<TableViewCell>> staying;
    for (const auto& cell : used_) {
        (cell->getIdx() < first || cell->getIdx() > last ? leaving : staying).push_back(cell);
    }
    // used_ is already without the leaving cells when their callbacks run, and both lists keep the
    // rising order.
    used_ = std::move(staying);
    for (const auto& cell : leaving) {
        recycle(cell);
    }
    // Staying cells are placed again because their y depends on the container height, which may
    // have changed.
    for (auto& cell : used_) {
        placeCell(*cell);
    }
    for (long idx = first; idx <= last; ++idx) {
        if (cellAtIndex(idx) || !dataSource_.cellAtIndex) {
            continue;
        }
        std::shared_ptr<TableViewCell> cell;
        guarded("table view cell", [&] { cell = dataSource_.cellAtIndex(this, idx); });
        if (!cell) {
            log(LogLevel::Warn, "TableView: no cell for a row");
            continue;
        }
        if (cell->getParent() && cell->getParent() != getInnerContainer()) {
            log(LogLevel::Error, "TableView: a row's cell already has another parent");
            continue;
        }
        // Accepting the cell would overwrite its index and take it away from the row it already
        // shows.
        if (std::find(used_.begin(), used_.end(), cell) != used_.end()) {
            log(LogLevel::Error, "TableView: one cell given for two rows");
            continue;
        }
        // The source may return a cell that is still queued; left there, it could be dequeued
        // later while on show.
        std::erase(freed_, cell);
        cell->setIdx(idx);
        placeCell(*cell);
        if (!cell->getParent()) {
            getInnerContainer()->addChild(cell);
        }
        // Inserts before the first higher index to keep used_ sorted: row 2 entering above rows 3
        // and 4 goes to the front.
        const auto at =
            std::find_if(used_.begin(), used_.end(),
                         [idx](const std::shared_ptr<TableViewCell>& c) { return c->getIdx() > idx; });
        used_.insert(at, cell);
    }
}

void TableView::onContentSizeChanged() {
    ScrollView::onContentSizeChanged();
    if (loaded_ && !offsets_.empty()) {
        setInnerContainerSize({getContentSize().width, offsets_.back()});
        updateCells();
    }
}

void TableView::onContentOffsetChanged() {
    updateCells();
}

long TableView::indexAtPoint(Vec2 worldPoint) const {
    if (!hitTestWidget(worldPoint) || getNumberOfCells() == 0) {
        return -1;
    }
    const Vec2 p = getInnerContainer()->convertToNodeSpace(worldPoint);
    const float fromTop = getInnerContainerSize().height - p.y;
    if (fromTop < 0 || fromTop >= offsets_.back()) {
        return -1;
    }
    // Finds the last row whose top is at or above the point, so a shared edge belongs to the lower
    // row. With offsets 0, 40, 40 and 100, a distance of 40 gives row 2, passing over the empty
    // row 1.
    const auto it = std::upper_bound(offsets_.begin(), offsets_.end(), fromTop);
    return static_cast<long>(it - offsets_.begin()) - 1;
}

// ---- Touch -------------------------------------------------------------------------------------

bool TableView::onTouchBegan(const Touch& touch) {
    if (!ScrollView::onTouchBegan(touch)) {
        return false;
    }
    touchedIdx_ = indexAtPoint(touch.getLocation());
    return true;
}

void TableView::onTouchEnded(const Touch& touch) {
    // The scroll state and start row are read before the base class handles the end of the touch,
    // which may change them.
    const bool scrolled = isScrolling();
    const long began = touchedIdx_;
    touchedIdx_ = -1;
    const Ptr keep = weak_from_this().lock();
    ScrollView::onTouchEnded(touch);
    if (scrolled || began < 0 || indexAtPoint(touch.getLocation()) != began) {
        return;
    }
    if (const auto cell = cellAtIndex(began); cell && delegate_.cellTouched) {
        const auto fn = delegate_.cellTouched;
        guarded("table view cell touched", [&] { fn(this, cell.get()); });
    }
}

void TableView::onTouchCancelled(const Touch& touch) {
    touchedIdx_ = -1;
    ScrollView::onTouchCancelled(touch);
}

Node::Ptr TableView::cloneSelf() const {
    auto t = std::make_shared<TableView>();
    // loaded_ stays false in the copy, so it builds no cells until its own reloadData.
    t->copyScrollState(*this);
    return t;
}

} // namespace engine

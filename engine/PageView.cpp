/*
 * Lays equally sized pages side by side in a scroll view and snaps to one of them. Page i sits at
 * x = width × i in the inner container and is shown by the offset −width × i. Adding, removing or
 * resizing lays the pages out again and then reapplies the current page's offset, without calling
 * the listener. When scrolling ends, the nearest page is chosen and scrolled to, and turnTo() then
 * records it and calls the listener. A negative current_ means there is no current page.
 */
#include "engine/PageView.h"

#include "engine/Actions.h"
#include "engine/Guard.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr int kTurnTag = 0x9A6E;
}

std::shared_ptr<PageView> PageView::create() {
    return std::make_shared<PageView>();
}

PageView::PageView() {
    ScrollView::setDirection(Direction::Horizontal);
}

void PageView::setDirection(Direction) {
    // Pages lie side by side: the view scrolls horizontally only.
    ScrollView::setDirection(Direction::Horizontal);
}

void PageView::addPage(const Ptr& page) {
    insertPage(page, pages_.size());
}

void PageView::insertPage(const Ptr& page, size_t index) {
    if (!page) {
        return;
    }
    index = std::min(index, pages_.size());
    pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(index), page);
    getInnerContainer()->addChild(page);
    relayout();
    // The first page becomes current. A page inserted at or before the current one pushes it
    // along: with current_ 1, inserting at 0 makes it 2, so the same page stays in view.
    if (current_ < 0) {
        current_ = 0;
    } else if (static_cast<long>(index) <= current_ && pages_.size() > 1) {
        ++current_;
    }
    applyOffset(offsetOf(static_cast<size_t>(current_)));
}

void PageView::removePageAtIndex(size_t index) {
    if (index >= pages_.size()) {
        return;
    }
    // A copy, not a reference: the erase below would invalidate a reference before removeChild()
    // uses it.
    const Ptr page = pages_[index];
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(index));
    getInnerContainer()->removeChild(page);
    relayout();
    if (pages_.empty()) {
        current_ = -1;
        return;
    }
    // Removing the last of three pages while it is current gives min(2, 1) = 1, the new last page.
    current_ = std::min<long>(current_, static_cast<long>(pages_.size()) - 1);
    applyOffset(offsetOf(static_cast<size_t>(current_)));
}

void PageView::removeAllPages() {
    for (const auto& page : pages_) {
        getInnerContainer()->removeChild(page);
    }
    pages_.clear();
    current_ = -1;
    relayout();
}

void PageView::relayout() {
    const Size view = getContentSize();
    // Counts at least one page, so an empty view keeps an inner container of its own size.
    setInnerContainerSize({view.width * static_cast<float>(std::max<size_t>(pages_.size(), 1)), view.height});
    for (size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->setContentSize(view);
        pages_[i]->setAnchorPoint({0, 0});
        pages_[i]->setPosition(view.width * static_cast<float>(i), 0);
    }
}

Vec2 PageView::offsetOf(size_t index) const {
    return {-getContentSize().width * static_cast<float>(index), 0};
}

void PageView::setCurrentPageIndex(size_t index) {
    if (pages_.empty()) {
        return;
    }
    index = std::min(index, pages_.size() - 1);
    stopAutoScroll();
    applyOffset(offsetOf(index));
    turnTo(static_cast<long>(index));
}

void PageView::scrollToPage(size_t index, double seconds) {
    if (pages_.empty()) {
        return;
    }
    index = std::min(index, pages_.size() - 1);
    scrollToOffset(offsetOf(index), seconds);
    if (seconds <= 0) {
        turnTo(static_cast<long>(index));
        return;
    }
    // The page counts as turned once it is in place.
    stopActionByTag(kTurnTag);
    // The node holds its running actions, so a strong pointer here would form a cycle.
    std::weak_ptr<Node> weak = shared_from_this();
    auto done = Sequence::create(DelayTime::create(seconds), CallFunc::create([weak, index] {
                                     if (auto self = std::static_pointer_cast<PageView>(weak.lock())) {
                                         self->turnTo(static_cast<long>(index));
                                     }
                                 }));
    // The tag lets a later timed scroll cancel this pending turn.
    done->setTag(kTurnTag);
    runAction(done);
}

void PageView::onScrollEnded() {
    const float width = getContentSize().width;
    if (pages_.empty() || width <= 0) {
        return;
    }
    // At width 300, offset −470 gives 1.57 and so page 2; overscroll to 200 gives −1, clamped to
    // 0.
    const long nearest = std::lround(-getContentOffset().x / width);
    scrollToPage(static_cast<size_t>(std::clamp<long>(nearest, 0, static_cast<long>(pages_.size()) - 1)));
}

void PageView::turnTo(long index) {
    current_ = index;
    if (callback_) {
        // The copy keeps the function alive if the listener replaces callback_ during the call.
        const EventCallback callback = callback_;
        guarded("page view listener", [&] { callback(this, EventType::Turning); });
    }
}

void PageView::onContentSizeChanged() {
    ScrollView::onContentSizeChanged();
    relayout();
    if (current_ >= 0) {
        applyOffset(offsetOf(static_cast<size_t>(current_)));
    }
}

Node::Ptr PageView::cloneSelf() const {
    auto p = std::make_shared<PageView>();
    p->copyScrollState(*this);
    return p;
}

Node::Ptr PageView::clone() const {
    // Subclasses must override cloneSelf() to return a PageView for this cast to hold.
    auto copy = std::static_pointer_cast<PageView>(cloneSelf());
    for (const auto& page : pages_) {
        copy->addPage(page->clone());
    }
    if (current_ >= 0) {
        copy->setCurrentPageIndex(static_cast<size_t>(current_));
    }
    return copy;
}

} // namespace engine

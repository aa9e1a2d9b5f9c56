#pragma once

#include "engine/ScrollView.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

// A horizontal row of pages, each the size of the view, shown one at a time. The shown page changes by
// scrollToPage (over `seconds`, 0.3 s unless given), by setCurrentPageIndex (at once), or by a drag,
// which on release settles on the page nearest to where it was let go. Every change of the current page
// is reported to the event listener as Turning once the page is in place.
class PageView : public ScrollView {
public:
    enum class EventType { Turning };
    using EventCallback = std::function<void(PageView* sender, EventType type)>;

    static constexpr double kScrollSeconds = 0.3;

    static std::shared_ptr<PageView> create();
    PageView();

    // Pages are sized to the view and laid side by side.
    void addPage(const Ptr& page);
    void insertPage(const Ptr& page, size_t index);
    void removePageAtIndex(size_t index);
    void removeAllPages();
    const std::vector<Ptr>& getPages() const { return pages_; }
    size_t getPageCount() const { return pages_.size(); }

    long getCurrentPageIndex() const { return current_; }
    // An index past the last page takes the last page.
    void setCurrentPageIndex(size_t index);
    void scrollToPage(size_t index, double seconds = kScrollSeconds);

    void addEventListener(EventCallback callback) { callback_ = std::move(callback); }

    void setDirection(Direction direction) override;
    Ptr clone() const override;

protected:
    void onContentSizeChanged() override;
    void onScrollEnded() override;
    Ptr cloneSelf() const override;

private:
    void relayout();
    Vec2 offsetOf(size_t index) const;
    void turnTo(long index);

    std::vector<Ptr> pages_;
    long current_ = -1;
    EventCallback callback_;
};

} // namespace engine

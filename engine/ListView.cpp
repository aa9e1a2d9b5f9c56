/*
 * Keeps a list of item nodes in its own order and stacks them along one axis inside the scroll
 * view's inner container. Changes to items, gravity, margin, direction or size end in
 * refreshView(), which sizes the container first and then moves the items to fit it. The item list
 * lives beside the container's own child list, so list order does not depend on z order. Because
 * items can leave the container without the list being told, the list is pruned against each
 * item's parent before it is read or relaid.
 */
#include "engine/ListView.h"

#include "engine/Log.h"

#include <algorithm>

namespace engine {

std::shared_ptr<ListView> ListView::create() {
    return std::make_shared<ListView>();
}

ListView::ListView() = default;

void ListView::setGravity(Gravity gravity) {
    gravity_ = gravity;
    refreshView();
}

void ListView::setDirection(Direction direction) {
    ScrollView::setDirection(direction);
    refreshView();
}

void ListView::setItemsMargin(float margin) {
    margin_ = margin;
    refreshView();
}

// ---- Items -------------------------------------------------------------------------------------

void ListView::prune() const {
    // removeFromParent() asks the item's direct parent, the inner container, and so bypasses the
    // list's own removeChild(). Comparing parents here is how such an item is noticed. The method
    // is const because the getters call it, hence the mutable list.
    const Node* inner = getInnerContainer();
    std::erase_if(items_, [inner](const Ptr& item) { return item->getParent() != inner; });
}

// Returns the live list, not a copy: adding or removing items while looping over it disturbs the
// loop.
const std::vector<Node::Ptr>& ListView::getItems() const {
    prune();
    return items_;
}

Node::Ptr ListView::getItem(size_t index) const {
    const auto& items = getItems();
    return index < items.size() ? items[index] : nullptr;
}

long ListView::getIndex(const Node* item) const {
    const auto& items = getItems();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].get() == item) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

void ListView::pushBackCustomItem(const Ptr& item) {
    insertCustomItem(item, getItems().size());
}

// The item's index counts live items only, so pruning comes before the insertion. An index past
// the end is clamped: 9 in a list of 3 becomes 3.
void ListView::insertCustomItem(const Ptr& item, size_t index) {
    if (!item || item->getParent()) {
        log(LogLevel::Error, "ListView: an item needs to be a node without a parent");
        return;
    }
    prune();
    ScrollView::insertChild(item);
    // The base insertion can refuse the node, for instance when it is an ancestor; then it must
    // not enter the item list.
    if (item->getParent() != getInnerContainer()) {
        return;
    }
    items_.insert(items_.begin() + static_cast<long>(std::min(index, items_.size())), item);
    refreshView();
}

void ListView::insertChild(const Ptr& child) {
    insertCustomItem(child, getItems().size());
}

void ListView::removeItem(size_t index) {
    prune();
    if (index >= items_.size()) {
        return;
    }
    // This reference keeps the item alive between leaving the list and leaving the container.
    const Ptr item = items_[index];
    items_.erase(items_.begin() + static_cast<long>(index));
    ScrollView::removeChild(item, true);
    refreshView();
}

void ListView::removeLastItem() {
    prune();
    if (!items_.empty()) {
        removeItem(items_.size() - 1);
    }
}

void ListView::removeAllItems() {
    items_.clear();
    ScrollView::removeAllChildren(true);
    refreshView();
}

void ListView::removeAllChildren(bool cleanup) {
    items_.clear();
    ScrollView::removeAllChildren(cleanup);
    refreshView();
}

void ListView::removeChild(const Ptr& child, bool cleanup) {
    std::erase(items_, child);
    ScrollView::removeChild(child, cleanup);
    refreshView();
}

// ---- Layout ------------------------------------------------------------------------------------

void ListView::onContentSizeChanged() {
    ScrollView::onContentSizeChanged();
    refreshView();
}

// Works in two passes: the first sums the lengths to size the container, the second places the
// items. It has to run again after an item changes its size, since nothing here watches the items.
void ListView::refreshView() {
    Layout* inner = getInnerContainer();
    if (!inner) {
        return;
    }
    prune();
    const bool vertical = getDirection() != Direction::Horizontal;
    const Size view = getContentSize();
    float total = 0;
    for (const auto& item : items_) {
        const Rect box = item->getBoundingBox();
        total += vertical ? box.size.height : box.size.width;
    }
    if (items_.size() > 1) {
        total += margin_ * static_cast<float>(items_.size() - 1);
    }
    setInnerContainerSize(vertical ? Size{view.width, total} : Size{total, view.height});
    // Read back rather than reusing the total, because the container may be larger than the stack
    // and a vertical list starts at its top edge.
    const Size innerSize = inner->getContentSize();

    // With a container 100 high, items 30 high and a margin of 10, the cursor goes 100, 60, 20:
    // the first item covers 70 to 100, the second 30 to 60.
    float cursor = vertical ? innerSize.height : 0;
    for (const auto& item : items_) {
        const Rect box = item->getBoundingBox();
        Vec2 p = item->getPosition();
        if (vertical) {
            // Shifts the position by the gap between the box's present edge and the wanted one, so
            // anchor, scale and rotation need no handling of their own.
            p.y += cursor - box.getMaxY();
            cursor -= box.size.height + margin_;
            switch (gravity_) {
            case Gravity::Right:
                p.x += innerSize.width - box.getMaxX();
                break;
            case Gravity::CenterHorizontal:
                p.x += innerSize.width / 2 - box.getMidX();
                break;
            // A gravity meant for the other axis lands here too, so a vertical list set to Top
            // aligns left.
            default:
                p.x -= box.getMinX();
                break;
            }
        } else {
            p.x += cursor - box.getMinX();
            cursor += box.size.width + margin_;
            switch (gravity_) {
            case Gravity::Bottom:
                p.y -= box.getMinY();
                break;
            case Gravity::CenterVertical:
                p.y += innerSize.height / 2 - box.getMidY();
                break;
            default:
                p.y += innerSize.height - box.getMaxY();
                break;
            }
        }
        item->setPosition(p);
    }
}

// ---- Copying -----------------------------------------------------------------------------------

Node::Ptr ListView::cloneSelf() const {
    auto l = std::make_shared<ListView>();
    l->copyScrollState(*this);
    l->gravity_ = gravity_;
    l->margin_ = margin_;
    return l;
}

// Items are cloned through the list's own insertion, so the copy has both its item list and its
// layout. cloneSelf() of a derived class must return a ListView for the cast to hold.
Node::Ptr ListView::clone() const {
    auto copy = std::static_pointer_cast<ListView>(cloneSelf());
    for (const auto& item : getItems()) {
        copy->pushBackCustomItem(item->clone());
    }
    return copy;
}

} // namespace engine

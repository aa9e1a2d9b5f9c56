#pragma once

#include "engine/ScrollView.h"

#include <memory>
#include <vector>

namespace engine {

// A scroll view whose items stack in one line: from the top down (vertical) or from the left
// (horizontal), item margin apart, each placed by its bounding box. The gravity places items across
// the line: left, right or centre for a vertical list; top, bottom or centre for a horizontal one.
// The inner container takes the stacked length (never less than the view), and the list is relaid at
// once after every change made through it. After resizing an item, call refreshView().
//
// Items are nodes of any kind. An item removed from the list by other means (removeFromParent) drops
// out at the next change or refreshView().
class ListView : public ScrollView {
public:
    enum class Gravity { Left, Right, CenterHorizontal, Top, Bottom, CenterVertical };

    static std::shared_ptr<ListView> create();
    ListView();

    void setGravity(Gravity gravity);
    Gravity getGravity() const { return gravity_; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return margin_; }

    void pushBackCustomItem(const Ptr& item);
    // Index past the end appends.
    void insertCustomItem(const Ptr& item, size_t index);
    void removeItem(size_t index);
    void removeLastItem();
    void removeAllItems();

    // Null when out of range.
    Ptr getItem(size_t index) const;
    const std::vector<Ptr>& getItems() const;
    size_t getItemCount() const { return getItems().size(); }
    // Index of an item, or -1.
    long getIndex(const Node* item) const;

    // Restacks the items (and sizes the inner container).
    void refreshView();

    void removeAllChildren(bool cleanup = true) override;
    void removeChild(const Ptr& child, bool cleanup = true) override;
    Ptr clone() const override;

    void setDirection(Direction direction) override;

protected:
    void insertChild(const Ptr& child) override;
    void onContentSizeChanged() override;
    Ptr cloneSelf() const override;

private:
    void prune() const;

    mutable std::vector<Ptr> items_;
    Gravity gravity_ = Gravity::Left;
    float margin_ = 0;
};

} // namespace engine

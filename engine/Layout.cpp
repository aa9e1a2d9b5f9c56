/*
 * Implements the panel's background settings and copying, and the layout pass that turns stored
 * percentages into sizes and positions. The percent setters only record values in a node's layout
 * data; nothing moves until doLayoutTree() runs over an ancestor. The pass works from parent to
 * child, because each child is measured against its parent's content size.
 */
#include "engine/Layout.h"

#include "engine/LayoutPass.h"
#include "engine/ListView.h"

#include <algorithm>

namespace engine {

std::shared_ptr<Layout> Layout::create() {
    return std::make_shared<Layout>();
}

Layout::Layout() {
    setAnchorPoint({0, 0});
}

void Layout::setBackGroundColor(Color3B color) {
    bgColor_ = color;
    colorType_ = BackgroundColorType::Solid;
}

void Layout::setBackGroundColorOpacity(int opacity) {
    // Clamping comes before the narrowing, so 300 becomes 255 instead of wrapping to 44.
    bgOpacity_ = static_cast<uint8_t>(std::clamp(opacity, 0, 255));
}

void Layout::setBackGroundImage(const std::string& name, ImageSource source) {
    bgImage_ = resolveWidgetImage(name, source);
}

void Layout::doLayout() {
    doLayoutTree(*this);
}

Node::Ptr Layout::cloneSelf() const {
    auto l = std::make_shared<Layout>();
    l->copyLayoutState(*this);
    return l;
}

// A background or clipping field added to the class must be added here too, or clones lose it.
void Layout::copyLayoutState(const Layout& o) {
    copyWidgetState(o);
    colorType_ = o.colorType_;
    bgColor_ = o.bgColor_;
    bgOpacity_ = o.bgOpacity_;
    bgImage_ = o.bgImage_;
    bgScale9_ = o.bgScale9_;
    bgInsets_ = o.bgInsets_;
    clipping_ = o.clipping_;
}

// ---- Layout pass -------------------------------------------------------------------------------

namespace {

// Percentages are stored as fractions: 0.5 of a parent 200 wide gives 100. An axis without one
// keeps its current value.
void applyPercent(Node& node, Size parent) {
    const NodeLayoutData& d = node.layoutData();
    if (d.percentWidth || d.percentHeight) {
        Size s = node.getContentSize();
        if (d.percentWidth) {
            s.width = parent.width * *d.percentWidth;
        }
        if (d.percentHeight) {
            s.height = parent.height * *d.percentHeight;
        }
        node.setContentSize(s);
    }
    if (d.percentX || d.percentY) {
        Vec2 p = node.getPosition();
        if (d.percentX) {
            p.x = parent.width * *d.percentX;
        }
        if (d.percentY) {
            p.y = parent.height * *d.percentY;
        }
        node.setPosition(p);
    }
}

} // namespace

void doLayoutTree(Node& root) {
    // This is a copy of the list, so changes to root's children during the pass do not disturb the
    // loop.
    const auto children = root.getChildren();
    for (const auto& c : children) {
        // The child gets its size before its own children are visited: with 0.5 at both levels
        // under a root 200 wide, the child is 100 and the grandchild 50. Root's own percentages
        // are not applied.
        applyPercent(*c, root.getContentSize());
        doLayoutTree(*c);
    }
    // A list is refreshed last, once its children have their final sizes.
    if (auto* list = dynamic_cast<ListView*>(&root)) {
        list->refreshView();
    }
}

// An empty value clears the percentage for that axis, and the next pass then leaves it alone.
void setPercentPosition(Node& node, std::optional<float> x, std::optional<float> y) {
    node.layoutData().percentX = x;
    node.layoutData().percentY = y;
}

void setPercentSize(Node& node, std::optional<float> width, std::optional<float> height) {
    node.layoutData().percentWidth = width;
    node.layoutData().percentHeight = height;
}

} // namespace engine

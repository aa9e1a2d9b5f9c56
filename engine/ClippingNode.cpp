/*
 * Decides whether a world point shows through the stencil by carrying the point into the stencil's
 * own coordinates and testing the shape there.
 */
#include "engine/ClippingNode.h"

#include "engine/DrawNode.h"

namespace engine {

ClippingNode::Ptr ClippingNode::create() {
    return std::make_shared<ClippingNode>();
}

ClippingNode::Ptr ClippingNode::create(Node::Ptr stencil) {
    auto node = create();
    node->setStencil(std::move(stencil));
    return node;
}

bool ClippingNode::isPointVisible(Vec2 worldPoint) const {
    bool inside = false;
    if (stencil_ && stencil_->isVisible()) {
        // The stencil is not a child, so its transform is chained by hand: stencil to this node,
        // then this node to world.
        const AffineTransform toWorld = getNodeToWorldTransform() * stencil_->getNodeToParentTransform();
        // A transform without an inverse, such as one with zero scale, leaves the point outside.
        if (const auto toStencil = toWorld.inverse()) {
            const Vec2 local = toStencil->apply(worldPoint);
            if (const auto* draw = dynamic_cast<const DrawNode*>(stencil_.get())) {
                inside = draw->containsPoint(local);
            } else {
                inside = Rect({0, 0}, stencil_->getContentSize()).containsPoint(local);
            }
        }
    }
    return inside != inverted_;
}

Node::Ptr ClippingNode::cloneSelf() const {
    auto copy = std::make_shared<ClippingNode>();
    copy->copyNodeState(*this);
    // Cloned rather than shared, so that each clipping node owns its stencil.
    copy->stencil_ = stencil_ ? stencil_->clone() : nullptr;
    copy->alphaThreshold_ = alphaThreshold_;
    copy->inverted_ = inverted_;
    return copy;
}

} // namespace engine

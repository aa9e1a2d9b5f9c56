#pragma once

#include "engine/Node.h"

#include <memory>

namespace engine {

// A node whose children would be drawn only where its stencil covers (or, inverted, where it does
// not). Drawing is not simulated: the node records the stencil, the alpha threshold and the inverted
// flag, and answers whether a point falls inside the clipped area. The stencil is not a child: it sits
// in the clipping node's coordinates, like a child, but gets no life-cycle events of its own.
class ClippingNode : public Node {
public:
    using Ptr = std::shared_ptr<ClippingNode>;

    static Ptr create();
    static Ptr create(Node::Ptr stencil);

    void setStencil(Node::Ptr stencil) { stencil_ = std::move(stencil); }
    const Node::Ptr& getStencil() const { return stencil_; }
    // Stencil pixels with alpha above the threshold clip; 1 (the default) means every drawn pixel.
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    float getAlphaThreshold() const { return alphaThreshold_; }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }

    // Whether children drawn at this world point would show: inside the stencil (a DrawNode's filled
    // shapes, or any other node's content rectangle), or outside it when inverted. Without a stencil
    // nothing shows (everything, when inverted).
    bool isPointVisible(Vec2 worldPoint) const;

protected:
    Node::Ptr cloneSelf() const override;

private:
    Node::Ptr stencil_;
    float alphaThreshold_ = 1;
    bool inverted_ = false;
};

} // namespace engine

#pragma once

#include "engine/Math.h"
#include "engine/render/DrawList.h"

namespace engine {
class Node;
}

namespace engine::render {

// Turns the node tree into a draw list. It only reads the nodes: what each kind shows (images and
// sheet frames, nine-slice, text from the faces the labels were measured with, widgets in their looks,
// bars, timers, shapes, clipping) under the node's transform, opacity and colour, in drawing order.
class SceneDrawer {
public:
    explicit SceneDrawer(DrawList& out)
        : out_(out) {}

    // The director's running scene, and the scene change in progress, with the design size stretched
    // over width x height pixels.
    void drawDirector(int width, int height);

    // A subtree, with `parentToDevice` mapping its parent's coordinates to pixels (y down).
    struct Parent {
        AffineTransform toDevice;
        uint8_t opacity = 255;
        Color3B color = Color3B::white();
        bool cascadeOpacity = false;
        bool cascadeColor = false;
    };
    void drawTree(Node& node, const Parent& parent);

    // Design coordinates (y up) to pixels (y down) for a frame of width x height pixels.
    static AffineTransform designToDevice(int width, int height);

private:
    struct Look {
        AffineTransform m; // node to device
        uint8_t opacity = 255;
        Color3B color = Color3B::white();
    };

    void visit(Node& node, const Parent& parent);
    // Pushes the clip a node puts on its children: the number of clips pushed, or -1 when nothing of
    // them can show.
    int beginClipping(Node& node, const Look& look);
    void drawSelf(Node& node, const Look& look);

    DrawList& out_;
    int stencilDepth_ = 0;
};

} // namespace engine::render

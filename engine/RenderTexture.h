#pragma once

#include "engine/DrawNode.h"
#include "engine/Math.h"
#include "engine/Node.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

// A node standing for an off-screen picture. Headless: instead of pixels it records a snapshot, the
// list of nodes visited between begin() and end() with where they were, and saveToFile writes a PNG of
// its size filled with the clear colour (no node is drawn into it).
class RenderTexture : public Node {
public:
    using Ptr = std::shared_ptr<RenderTexture>;

    // One visited node: its name, what it shows, its anchor point and its content rectangle in world
    // coordinates.
    struct SnapshotEntry {
        std::string name;
        std::string kind;  // "Sprite", "Label", "LabelAtlas", "DrawNode" or "Node"
        std::string image; // sprites: the image or frame name
        Vec2 worldPosition;
        Rect worldBounds;
    };

    static Ptr create(int pixelsWide, int pixelsHigh);

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }

    void setClearColor(Color4F color) { clearColor_ = color; }
    Color4F getClearColor() const { return clearColor_; }
    // Starts a new snapshot; the "WithClear" form also sets the clear colour.
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    // Records the node and its visible descendants in drawing order (between begin and end).
    void visitNode(Node& node);
    void end();
    bool isRecording() const { return recording_; }
    const std::vector<SnapshotEntry>& getSnapshot() const { return snapshot_; }

    // Writes the picture as a PNG: a relative name goes under the writable path. False on failure.
    bool saveToFile(const std::string& fileName) const;

protected:
    Node::Ptr cloneSelf() const override;

private:
    int width_ = 0;
    int height_ = 0;
    Color4F clearColor_{0, 0, 0, 0};
    bool recording_ = false;
    std::vector<SnapshotEntry> snapshot_;
};

} // namespace engine

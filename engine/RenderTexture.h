#pragma once

#include "engine/DrawNode.h"
#include "engine/Math.h"
#include "engine/Node.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A node standing for an off-screen picture. It records a snapshot, the list of nodes visited between
// begin() and end() with where they were. Without a drawing back end, saveToFile writes a PNG of its
// size filled with the clear colour; with one (setPainter), the visited nodes are painted into a
// picture that the node shows and saveToFile writes. World coordinates map one unit to one pixel of
// the picture, its bottom left at the world origin.
class RenderTexture : public Node {
public:
    using Ptr = std::shared_ptr<RenderTexture>;

    // What a drawing back end does for render textures.
    struct Painter {
        std::function<void(RenderTexture&)> begin;        // a fresh picture in the clear colour
        std::function<void(RenderTexture&, Node&)> visit; // paints the node and what lies below it
        // The picture as straight RGBA rows from the top; empty when there is none.
        std::function<std::vector<uint8_t>(const RenderTexture&)> pixels;
    };
    static void setPainter(Painter painter);
    static void clearPainter();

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

    // The painted picture, kept by the drawing back end (opaque to the engine).
    void setBackendData(std::shared_ptr<const void> data) { backendData_ = std::move(data); }
    const std::shared_ptr<const void>& getBackendData() const { return backendData_; }

protected:
    Node::Ptr cloneSelf() const override;

private:
    int width_ = 0;
    int height_ = 0;
    Color4F clearColor_{0, 0, 0, 0};
    bool recording_ = false;
    std::vector<SnapshotEntry> snapshot_;
    std::shared_ptr<const void> backendData_;
};

} // namespace engine

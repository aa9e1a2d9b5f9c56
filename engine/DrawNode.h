#pragma once

#include "engine/Math.h"
#include "engine/Node.h"

#include <memory>
#include <vector>

namespace engine {

// A colour with float channels 0..1.
struct Color4F {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
    constexpr bool operator==(const Color4F&) const = default;
};

// One recorded shape of a DrawNode, in the node's own coordinates.
struct DrawShape {
    enum class Kind { SolidRect, Rect, Polygon, Dot, Segment };
    Kind kind = Kind::SolidRect;
    std::vector<Vec2> points; // corners (rectangles and polygons), centre (dot), ends (segment)
    float radius = 0;         // dots and segments
    Color4F fill;             // the fill, or the line colour of outlines and segments
    float borderWidth = 0;
    Color4F border;
    bool filled() const { return kind == Kind::SolidRect || kind == Kind::Polygon || kind == Kind::Dot; }
};

// A node that draws simple shapes; headless, so the shapes are only recorded (a drawing back end or a
// test reads them). Used as a stencil of clipping nodes.
class DrawNode : public Node {
public:
    using Ptr = std::shared_ptr<DrawNode>;
    static Ptr create();

    // Rectangles between two opposite corners.
    void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color);
    void drawRect(Vec2 origin, Vec2 destination, Color4F color);
    void drawPolygon(const std::vector<Vec2>& points, Color4F fill, float borderWidth, Color4F borderColor);
    void drawSolidPoly(const std::vector<Vec2>& points, Color4F color) {
        drawPolygon(points, color, 0, color);
    }
    void drawDot(Vec2 position, float radius, Color4F color);
    void drawSegment(Vec2 from, Vec2 to, float radius, Color4F color);
    void clear() { shapes_.clear(); }

    const std::vector<DrawShape>& getShapes() const { return shapes_; }
    // Whether a point in this node's coordinates lies on a filled shape (edges included).
    bool containsPoint(Vec2 local) const;

protected:
    Node::Ptr cloneSelf() const override;

private:
    std::vector<DrawShape> shapes_;
};

} // namespace engine

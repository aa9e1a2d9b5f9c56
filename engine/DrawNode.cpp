/*
 * Records shapes in a list and answers hit tests against them. The draw methods append one
 * DrawShape each, with rectangles turned into four corner points, so containsPoint can treat
 * rectangles and polygons alike. Points are in the node's own coordinates, and the list grows
 * until it is cleared.
 */
#include "engine/DrawNode.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Walks round the outline, as the polygon test needs: (0,0) and (4,2) give (0,0), (4,0), (4,2),
// (0,2).
std::vector<Vec2> corners(Vec2 a, Vec2 b) {
    return {a, Vec2{b.x, a.y}, b, Vec2{a.x, b.y}};
}

// The cross product is near 0 when p lies on the infinite line through a and b; the bounds check
// then limits it to the stretch between them. The tolerance applies to the cross product, not to a
// distance, so it tightens as the segment gets longer.
bool onSegment(Vec2 p, Vec2 a, Vec2 b) {
    const double cross = double(b.x - a.x) * (p.y - a.y) - double(b.y - a.y) * (p.x - a.x);
    if (std::abs(cross) > 1e-6) {
        return false;
    }
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

// Even-odd rule; points on an edge count as inside.
bool insidePolygon(const std::vector<Vec2>& poly, Vec2 p) {
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge is tested too.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 a = poly[i];
        const Vec2 b = poly[j];
        if (onSegment(p, a, b)) {
            return true;
        }
        // Counting just one end as above makes a shared vertex count once and skips horizontal
        // edges, so the division below never has a zero divisor. For (1,1) in the rectangle (0,0)
        // to (4,2), only the edge at x = 4 lies to the right: one flip, inside.
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + double(p.y - a.y) * (b.x - a.x) / double(b.y - a.y);
            if (p.x < x) {
                inside = !inside;
            }
        }
    }
    return inside;
}

} // namespace

DrawNode::Ptr DrawNode::create() {
    return std::make_shared<DrawNode>();
}

void DrawNode::drawSolidRect(Vec2 origin, Vec2 destination, Color4F color) {
    shapes_.push_back(
        DrawShape{DrawShape::Kind::SolidRect, corners(origin, destination), 0, color, 0, color});
}

void DrawNode::drawRect(Vec2 origin, Vec2 destination, Color4F color) {
    shapes_.push_back(DrawShape{DrawShape::Kind::Rect, corners(origin, destination), 0, color, 1, color});
}

void DrawNode::drawPolygon(const std::vector<Vec2>& points, Color4F fill, float borderWidth,
                           Color4F borderColor) {
    shapes_.push_back(DrawShape{DrawShape::Kind::Polygon, points, 0, fill, borderWidth, borderColor});
}

void DrawNode::drawDot(Vec2 position, float radius, Color4F color) {
    shapes_.push_back(DrawShape{DrawShape::Kind::Dot, {position}, radius, color, 0, color});
}

void DrawNode::drawSegment(Vec2 from, Vec2 to, float radius, Color4F color) {
    shapes_.push_back(DrawShape{DrawShape::Kind::Segment, {from, to}, radius, color, 0, color});
}

// One matching shape is enough. Outlines and segments are skipped, and border width and colour
// alpha play no part.
bool DrawNode::containsPoint(Vec2 local) const {
    for (const DrawShape& s : shapes_) {
        if (!s.filled() || s.points.empty()) {
            continue;
        }
        if (s.kind == DrawShape::Kind::Dot) {
            if (local.distance(s.points.front()) <= s.radius) {
                return true;
            }
        } else if (s.points.size() >= 3 && insidePolygon(s.points, local)) {
            return true;
        }
    }
    return false;
}

Node::Ptr DrawNode::cloneSelf() const {
    auto copy = std::make_shared<DrawNode>();
    copy->copyNodeState(*this);
    copy->shapes_ = shapes_;
    return copy;
}

} // namespace engine

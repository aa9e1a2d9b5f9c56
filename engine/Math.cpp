/*
 * Implements the 2D transforms used to place nodes, plus byte rounding. Transforms are built from
 * single steps and joined by multiplication, with matrix work in double and results narrowed to
 * float when points are mapped.
 */
#include "engine/Math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

float Vec2::length() const {
    return std::hypot(x, y);
}

AffineTransform AffineTransform::translation(double x, double y) {
    return {1, 0, 0, 1, x, y};
}

AffineTransform AffineTransform::rotationDegrees(double degrees) {
    // Exact values for the quarter turns keep cards and flipped lists free of rounding noise.
    const double turns = degrees / 90.0;
    double s = 0;
    double co = 1;
    if (turns == std::floor(turns)) {
        // The double modulo brings negative turns into 0..3: -90 degrees gives -1, then 3, so sine
        // -1 and cosine 0.
        const long q = ((static_cast<long>(turns) % 4) + 4) % 4;
        constexpr double sines[] = {0, 1, 0, -1};
        constexpr double cosines[] = {1, 0, -1, 0};
        s = sines[q];
        co = cosines[q];
    } else {
        const double rad = degrees * std::numbers::pi / 180.0;
        s = std::sin(rad);
        co = std::cos(rad);
    }
    // Clockwise with y up: x' = x·cos + y·sin, y' = −x·sin + y·cos.
    return {co, -s, s, co, 0, 0};
}

AffineTransform AffineTransform::scaling(double sx, double sy) {
    return {sx, 0, 0, sy, 0, 0};
}

AffineTransform AffineTransform::operator*(const AffineTransform& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Vec2 AffineTransform::apply(Vec2 p) const {
    return {static_cast<float>(a * p.x + c * p.y + tx), static_cast<float>(b * p.x + d * p.y + ty)};
}

// All four corners are needed because rotation can make any of them the extreme. A 10 by 4
// rectangle at the origin turned by 90 degrees becomes x 0, y -10, width 4, height 10.
Rect AffineTransform::apply(const Rect& r) const {
    const Vec2 corners[] = {apply(Vec2{r.getMinX(), r.getMinY()}), apply(Vec2{r.getMaxX(), r.getMinY()}),
                            apply(Vec2{r.getMinX(), r.getMaxY()}), apply(Vec2{r.getMaxX(), r.getMaxY()})};
    float minX = corners[0].x;
    float maxX = corners[0].x;
    float minY = corners[0].y;
    float maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

std::optional<AffineTransform> AffineTransform::inverse() const {
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) {
        return std::nullopt;
    }
    const double inv = 1.0 / det;
    // The offset is undone in the inverted axes: scale 2 with tx 10 inverts to scale 0.5 with tx
    // -5.
    return AffineTransform{
        d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

uint8_t roundToByte(double value) {
    // Written as a negated test so that NaN also gives 0. The upper clamp comes before rounding,
    // so 300 gives 255 and 209.1 gives 209.
    if (!(value > 0)) {
        return 0;
    }
    return static_cast<uint8_t>(std::lround(std::min(value, 255.0)));
}

} // namespace engine

#pragma once

// The toolkit's screen-fitting functions: they squeeze or move nodes and points when the visible
// screen is lower (or narrower) than the design size 1334 x 750. With the stretch-to-fit policy the
// visible size equals the design size, so they change nothing; the formulas hold for any visible size.
//
// W, H are the visible width and height, r = H / 750, and sign is -1 when the invert flag is set.
// Unless a comment says otherwise a function does nothing (or returns its input) when r >= 1.
// Point lists are changed in place; indexes into them are 1-based.

#include "engine/Math.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace engine {
class Node;
}

namespace base {

using NodePtr = std::shared_ptr<engine::Node>;

// Moves the node by dy (anchor y 0: height (1 - r) signY factor; anchor y 0.5: 0.4 of that; other
// anchors 0) and, for anchor x 0 or forceX, right by dx = width (1 - r) signX / 2; scales it to r;
// with fixWidth widens the content to width / r. A content height of 0 counts as H.
// Returns {dy, dx}; {0, 0} for a null node.
std::pair<float, float> FixScaleUI(const NodePtr& node, bool invertY = false, bool invertX = false,
                                   float factor = 1, bool fixWidth = false, bool forceX = false);
// Moves y as FixScaleUI (without factor) and sets the content height to height x r; returns dy.
float FixViewHeight(const NodePtr& node, bool invert = false);
// Scale r.
void FixScaleNode(const NodePtr& node);
// Scale W / node width when that ratio is below 1 (its own ratio, not r).
void FixNodeScaleX(const NodePtr& node);
// y += 750 (r - 1), and scale r when asked; for every r.
void FixTopUI(const NodePtr& node, bool scale = false);
// y -= 750 (r - 1) sign / 4.
void FixCenterUI(const NodePtr& node, bool invert = false);
// Content height += 750 (r - 1), for every r; returns the node.
NodePtr FixTopSize(const NodePtr& node);
// y - (750 - H) ratio sign - offset (y: the node's by default; ratio: r by default). With a node the
// value becomes the node's y and nothing is returned; without one it is returned. For H >= 750 the
// y is returned in both cases and nothing moves.
std::optional<float> FixCenterPosY(const NodePtr& node, std::optional<float> y = {},
                                   std::optional<float> ratio = {}, bool invert = false, float offset = 0);
// y - (1 - r) y sign + add.
float FixPointY(float y, bool invert = false, float add = 0);
// y - (1 - r) sign 1.6 - offset.
float FixGridY(float y, float offset = 0, bool invert = false);
// y - (750 - H) r sign.
float FixDeltaPointY(float y, bool invert = false);
// x r.
float FixScalePosX(float x);
// y += dy.
void FixNodeOffsetPointY(const NodePtr& node, float dy);
// y -= (1 - r) y r sign.
void FixNodeDeltaPointY(const NodePtr& node, bool invert = false);
// Every point but the one at skipIndex: y -= (1 - r) y sign + offset. Nothing for a missing list.
void FixScalePoint(std::vector<engine::Vec2>* points, std::optional<size_t> skipIndex = {},
                   bool invert = false, float offset = 0);
// Every point: x -= (1 - W / 1334) x; for every width.
void FixScalePointX(std::vector<engine::Vec2>* points);
// The point at topIndex: x = W / 2 + 10 r, y -= 750 - H; every other point: y *= r.
void FixTopScalePoint(std::vector<engine::Vec2>* points, size_t topIndex);
// The point at index: y -= 750 - H; every other point: y -= (750 - H)(1 - (1 - r) / 2).
void FixCenterScalePoint(std::vector<engine::Vec2>* points, size_t index);
// x += (W / 2 - x)(1 - r) + dx; d = |H / 2 - y| (1 - r), or y (1 - r) fromBottom; y -= d factor - dy.
void FixScaleUIPoint(engine::Vec2& point, float dy = 0, float factor = 1, float dx = 0,
                     bool fromBottom = false);
// 750 (r - 1) / 2 for every r, written to the log.
float getCenterFixY();
// 750 (r - 1) for every r.
float getTopFixY();
// Scale W / design width when the screen is narrower than the design, else H / design height when it
// is lower, else 1, on both axes; returns it (0 for a null node).
float autoScaleUI(const NodePtr& node);

} // namespace base

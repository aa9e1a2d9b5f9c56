/*
 * Adapts positions, sizes and scales made for a 1334 x 750 design to the visible screen. Node
 * functions write to the node, point functions change the caller's points in place, and the float
 * functions hand back a new value. Apart from the width-based functions and autoScaleUI, they work
 * from ratio(), read afresh from the director on each call. Shifts start from the current position
 * unless the caller passes a y, so fitting the same node twice moves it twice.
 */
#include "base/external/ExternalFunFit.h"

#include "base/logger.h"
#include "engine/Director.h"
#include "engine/Node.h"

#include <cmath>

namespace base {
namespace {

constexpr double kDesignHeight = 750;
constexpr double kDesignWidth = 1334;

engine::Size visible() {
    return engine::Director::getInstance().getVisibleSize();
}

// In double, as the script runtime computed it: the log shows 0.8, not 0.800000011920929.
double ratio() {
    return static_cast<double>(visible().height) / kDesignHeight;
}

double signOf(bool invert) {
    return invert ? -1.0 : 1.0;
}

// The label is the same whichever function logs, and FixScalePointX passes the width ratio here.
void logRatio(double r) {
    print{"FixScaleUI>>>>>>", r};
}

// The vertical move of FixScaleUI for the node's anchor.
double verticalShift(const engine::Node& node, double r, double sign, double factor) {
    // A node with no content height is measured as the whole visible screen. The anchor tests are
    // exact: at r = 0.8, sign 1 and factor 1, a height of 100 gives 20 for anchor y 0, 8 for 0.5
    // and 0 for any other anchor, 1 included.
    const float anchorY = node.getAnchorPoint().y;
    double height = node.getContentSize().height;
    if (height == 0) {
        height = visible().height;
    }
    if (anchorY == 0) {
        return height * (1 - r) * sign * factor;
    }
    if (anchorY == 0.5f) {
        return height * (1 - r) * sign * 0.4 * factor;
    }
    return 0;
}

} // namespace

std::pair<float, float> FixScaleUI(const NodePtr& node, bool invertY, bool invertX, float factor,
                                   bool fixWidth, bool forceX) {
    const double r = ratio();
    logRatio(r);
    if (!node || r >= 1) {
        return {0, 0};
    }
    // Size and shift are taken before anything is changed, so the widening below cannot feed back
    // into dx or dy.
    const engine::Size size = node->getContentSize();
    const float dy = verticalShift(*node, r, signOf(invertY), factor);
    float dx = 0;
    if (node->getAnchorPoint().x == 0 || forceX) {
        dx = size.width * (1 - r) * signOf(invertX) / 2;
        node->setPositionX(node->getPositionX() + dx);
    }
    node->setPositionY(node->getPositionY() + dy);
    node->setScale(r);
    // Dividing by r cancels the scale across: at r = 0.8 a width of 800 becomes 1000 and is drawn
    // 800 wide again, while the height still shrinks.
    if (fixWidth) {
        node->setContentSize({static_cast<float>(size.width / r), size.height});
    }
    return {dy, dx};
}

float FixViewHeight(const NodePtr& node, bool invert) {
    const double r = ratio();
    logRatio(r);
    if (!node || r >= 1) {
        return 0;
    }
    // The shift has to come first, as it is measured from the old content height.
    const float dy = verticalShift(*node, r, signOf(invert), 1);
    node->setPositionY(node->getPositionY() + dy);
    const engine::Size size = node->getContentSize();
    node->setContentSize({size.width, static_cast<float>(size.height * r)});
    return dy;
}

void FixScaleNode(const NodePtr& node) {
    const double r = ratio();
    logRatio(r);
    if (node && r < 1) {
        node->setScale(r);
    }
}

void FixNodeScaleX(const NodePtr& node) {
    // An empty width would make the division below meaningless.
    if (!node || node->getContentSize().width <= 0) {
        return;
    }
    const float own = visible().width / node->getContentSize().width;
    if (own < 1) {
        node->setScale(own);
    }
}

void FixTopUI(const NodePtr& node, bool scale) {
    if (!node) {
        return;
    }
    const double r = ratio();
    // Follows the top edge: at a visible height of 600 the node goes down by 150, and above 750 it
    // goes up.
    node->setPositionY(node->getPositionY() + kDesignHeight * (r - 1));
    if (scale) {
        node->setScale(r);
    }
}

void FixCenterUI(const NodePtr& node, bool invert) {
    const double r = ratio();
    if (node && r < 1) {
        // r - 1 is negative here, so the plain call moves the node up, by 37.5 at r = 0.8, and
        // invert moves it down.
        node->setPositionY(node->getPositionY() - kDesignHeight * (r - 1) * signOf(invert) / 4);
    }
}

NodePtr FixTopSize(const NodePtr& node) {
    if (node) {
        const engine::Size size = node->getContentSize();
        node->setContentSize({size.width, size.height + getTopFixY()});
    }
    return node;
}

std::optional<float> FixCenterPosY(const NodePtr& node, std::optional<float> y,
                                   std::optional<float> ratioGiven, bool invert, float offset) {
    const float from = y.value_or(node ? node->getPositionY() : 0.0f);
    const float h = visible().height;
    // On a full-height screen a y passed by the caller is handed back but not applied to the node.
    if (h >= kDesignHeight) {
        return from;
    }
    // With y 300, a visible height of 600 and no ratio, offset or invert: 300 - 150 x 0.8 = 180.
    const double value =
        from -
        (kDesignHeight - h) * (ratioGiven ? static_cast<double>(*ratioGiven) : ratio()) * signOf(invert) -
        offset;
    if (!node) {
        return static_cast<float>(value);
    }
    node->setPositionY(static_cast<float>(value));
    return std::nullopt;
}

float FixPointY(float y, bool invert, float add) {
    const double r = ratio();
    return r < 1 ? y - (1 - r) * y * signOf(invert) + add : y;
}

float FixGridY(float y, float offset, bool invert) {
    const double r = ratio();
    // The shift does not depend on y: at r = 0.8 it is 0.32 plus the offset.
    return r < 1 ? y - (1 - r) * signOf(invert) * 1.6f - offset : y;
}

float FixDeltaPointY(float y, bool invert) {
    const double r = ratio();
    return r < 1 ? y - (kDesignHeight - visible().height) * r * signOf(invert) : y;
}

float FixScalePosX(float x) {
    const double r = ratio();
    logRatio(r);
    return r < 1 ? x * r : x;
}

void FixNodeOffsetPointY(const NodePtr& node, float dy) {
    if (node && ratio() < 1) {
        node->setPositionY(node->getPositionY() + dy);
    }
}

void FixNodeDeltaPointY(const NodePtr& node, bool invert) {
    const double r = ratio();
    if (node && r < 1) {
        const float y = node->getPositionY();
        node->setPositionY(y - (1 - r) * y * r * signOf(invert));
    }
}

void FixScalePoint(std::vector<engine::Vec2>* points, std::optional<size_t> skipIndex, bool invert,
                   float offset) {
    const double r = ratio();
    if (!points || r >= 1) {
        return;
    }
    for (size_t i = 0; i < points->size(); ++i) {
        // skipIndex counts from 1, so 0 skips nothing.
        if (skipIndex && *skipIndex == i + 1) {
            continue;
        }
        auto& p = (*points)[i];
        p.y = p.y - (1 - r) * p.y * signOf(invert) - offset;
    }
}

void FixScalePointX(std::vector<engine::Vec2>* points) {
    const double widthRatio = static_cast<double>(visible().width) / kDesignWidth;
    logRatio(widthRatio);
    if (!points) {
        return;
    }
    for (auto& p : *points) {
        p.x = p.x - (1 - widthRatio) * p.x;
    }
}

void FixTopScalePoint(std::vector<engine::Vec2>* points, size_t topIndex) {
    const double r = ratio();
    if (!points || r >= 1) {
        return;
    }
    const engine::Size v = visible();
    for (size_t i = 0; i < points->size(); ++i) {
        auto& p = (*points)[i];
        if (i + 1 == topIndex) {
            p.x = v.width / 2 + 10 * r;
            p.y = p.y - (kDesignHeight - v.height);
        } else {
            p.y = p.y * r;
        }
    }
}

void FixCenterScalePoint(std::vector<engine::Vec2>* points, size_t index) {
    const double r = ratio();
    if (!points || r >= 1) {
        return;
    }
    const float lost = kDesignHeight - visible().height;
    for (size_t i = 0; i < points->size(); ++i) {
        auto& p = (*points)[i];
        // At a visible height of 600 the chosen point drops by the full 150, the others by 150 x
        // 0.9 = 135.
        p.y = i + 1 == index ? p.y - lost : p.y - lost * (1 - (1 - r) / 2);
    }
}

void FixScaleUIPoint(engine::Vec2& point, float dy, float factor, float dx, bool fromBottom) {
    const double r = ratio();
    if (r >= 1) {
        return;
    }
    const engine::Size v = visible();
    point.x = point.x + (v.width / 2 - point.x) * (1 - r) + dx;
    // The distance to the middle is unsigned, so points above and below it both move down: at
    // height 600 and factor 1, y 100 and y 500 each lose 40. With fromBottom the loss grows with y
    // instead.
    const float d = fromBottom ? point.y * (1 - r) : std::fabs(v.height / 2 - point.y) * (1 - r);
    point.y = point.y - d * factor + dy;
}

float getCenterFixY() {
    const double value = kDesignHeight * (ratio() - 1) / 2;
    print{"getCenterFixY", value};
    return static_cast<float>(value);
}

float getTopFixY() {
    return static_cast<float>(kDesignHeight * (ratio() - 1));
}

float autoScaleUI(const NodePtr& node) {
    if (!node) {
        return 0;
    }
    auto& director = engine::Director::getInstance();
    const engine::Size design = director.getDesignResolutionSize();
    const engine::Size v = director.getVisibleSize();
    float s = 1;
    // Width is tested first and decides alone when both sides are short. The design size comes
    // from the director, not from the constants above.
    if (v.width < design.width) {
        s = v.width / design.width;
    } else if (v.height < design.height) {
        s = v.height / design.height;
    }
    node->setScale(s);
    return s;
}

} // namespace base

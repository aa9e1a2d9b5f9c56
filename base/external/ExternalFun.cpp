/*
 * Collects helpers that screens share: delayed calls, touch-blocking filters, number and address
 * conversion, button states, greying of sprites and searches through the node tree. Most stand
 * alone, but some work in pairs. Touch filters use performWithDelay to remove themselves and a
 * replaceable function to show their message. addGray and removeGray share a set of the nodes
 * greyed so far, and long2ip accepts the signed values that random_longip returns.
 */
#include "base/external/ExternalFun.h"

#include "base/app/models/bit.h"
#include "base/logger.h"
#include "engine/Actions.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/FileUtils.h"
#include "engine/Random.h"
#include "engine/RenderTexture.h"
#include "engine/Scale9Sprite.h"
#include "engine/Sprite.h"
#include "engine/Widget.h"
#include "native/QrNode.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace base {
namespace {

std::function<void(engine::Node*, const std::string&, double)>& filterToast() {
    static std::function<void(engine::Node*, const std::string&, double)> fn;
    return fn;
}

// Compares with the six ASCII blanks directly, so the result does not depend on the locale, and
// bytes of multi-byte UTF-8 characters are not taken for blanks.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

// Milliseconds from the monotonic clock: good for measuring intervals, not for telling the time of
// day.
double currentTime() {
    return static_cast<double>(engine::Clock::instance().monotonicMs());
}

std::shared_ptr<engine::Action> performWithDelay(const std::shared_ptr<engine::Node>& node,
                                                 std::function<void()> fn, double seconds) {
    if (!node) {
        return nullptr;
    }
    // The node owns the action, so the action holds the node only weakly. The wait is an ordinary
    // action on the node, so stopping the node's actions cancels the call.
    std::weak_ptr<engine::Node> weak = node;
    auto call = engine::CallFunc::create([weak, fn = std::move(fn)]() {
        if (weak.lock() && fn) {
            fn();
        }
    });
    return node->runAction(engine::Sequence::create(engine::DelayTime::create(seconds), call));
}

std::string trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && isSpace(text[end - 1])) {
        --end;
    }
    // For text made only of blanks, begin has reached end, and the result is empty.
    return text.substr(begin, end - begin);
}

// Rounds the quotient down, so the result takes the sign of b, unlike std::fmod: mod(-1, 3) is -1
// - (-1 * 3) = 2. A zero b gives NaN.
double mod(double a, double b) {
    return a - std::floor(a / b) * b;
}

double radian2angle(double radians) {
    return radians * 180 / std::numbers::pi;
}

std::shared_ptr<TouchFilter> TouchFilter::create(double msgTime, bool autoRemove,
                                                 std::optional<std::string> message) {
    auto filter = std::make_shared<TouchFilter>();
    filter->setContentSize(engine::Director::getInstance().getVisibleSize());
    filter->m_msgTime = msgTime;
    filter->m_filterMsg = std::move(message);
    // msgTime serves twice: as the filter's lifetime when autoRemove is set, and as the duration
    // passed on with the message. Without autoRemove the filter stays until someone removes it.
    if (autoRemove) {
        std::weak_ptr<TouchFilter> weak = filter;
        performWithDelay(
            filter,
            [weak] {
                if (auto f = weak.lock()) {
                    f->removeFromParent();
                }
            },
            msgTime);
    }
    return filter;
}

// The listener is made on entering and dropped in onExit, so a filter that is not on stage blocks
// nothing.
void TouchFilter::onEnterTransitionFinish() {
    listener_ = engine::EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    std::weak_ptr<engine::Node> weak = shared_from_this();
    listener_->onTouchBegan = [weak](const engine::Touch&) {
        auto self = weak.lock();
        // A filter hidden itself or through a parent does not claim the touch, which then goes on
        // to the nodes below.
        return self && self->isVisibleInTree();
    };
    listener_->onTouchEnded = [this](const engine::Touch&) {
        print{"TouchFilter:onTouchEnded"};
        // The message appears when the finger lifts, and only if there is text and a toast
        // function has been set.
        if (m_filterMsg && !m_filterMsg->empty() && filterToast()) {
            filterToast()(this, *m_filterMsg, m_msgTime);
        }
    };
    engine::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_,
                                                                                                this);
}

void TouchFilter::onExit() {
    if (listener_) {
        engine::Director::getInstance().getEventDispatcher().removeEventListener(listener_);
        listener_.reset();
    }
}

// Without a parent the running scene is used. A filter already there under the same name is
// replaced, so repeated calls do not stack up. With no scene either, the filter is returned
// unattached.
std::shared_ptr<TouchFilter> popupTouchFilter(double msgTime, bool autoRemove,
                                              std::optional<std::string> message, engine::Node* parent) {
    auto filter = TouchFilter::create(msgTime, autoRemove, std::move(message));
    if (!parent) {
        parent = engine::Director::getInstance().getRunningScene().get();
    }
    if (parent) {
        if (auto old = parent->getChildByName(TouchFilter::kNodeName)) {
            old->stopAllActions();
            old->removeFromParent();
        }
        parent->addChild(filter, 0, TouchFilter::kNodeName);
    }
    return filter;
}

// Looks only at the running scene's own child, so a filter put under another parent is not found
// here.
void dismissTouchFilter() {
    auto scene = engine::Director::getInstance().getRunningScene();
    if (!scene) {
        return;
    }
    if (auto filter = scene->getChildByName(TouchFilter::kNodeName)) {
        filter->stopAllActions();
        filter->removeFromParent();
    }
}

void setTouchFilterToast(std::function<void(engine::Node*, const std::string&, double)> fn) {
    filterToast() = std::move(fn);
}

// Highest digit first: Dec2X(5, 4) gives 0, 1, 0, 1, while Dec2X_Rev gives 1, 0, 1, 0.
std::vector<int> Dec2X(double number, int bits) {
    auto digits = Dec2X_Rev(number, bits);
    return {digits.rbegin(), digits.rend()};
}

std::vector<int> Dec2X_Rev(double number, int bits) {
    std::vector<int> digits;
    auto n = static_cast<long long>(std::floor(number));
    for (int i = 0; i < bits; ++i) {
        // In C++ the remainder of a negative odd number is -1; adding 2 and reducing again turns
        // it into 1. The sign is thus lost: -3 gives the same digits as 3. Digits beyond the
        // requested count are cut off, and short numbers are filled up with zeros.
        digits.push_back(static_cast<int>(((n % 2) + 2) % 2));
        n /= 2;
    }
    return digits;
}

// Reads the lowest digit first, as Dec2X_Rev writes it: 1, 0, 1 in base 2 is 1 + 0 + 4 = 5. An
// empty list gives 0.
double numberTable2X(const std::vector<int>& digits, double base) {
    double sum = 0;
    for (size_t i = 0; i < digits.size(); ++i) {
        sum += digits[i] * std::pow(base, static_cast<double>(i));
        print{"numberTable2X", static_cast<int>(i + 1), sum};
    }
    return sum;
}

IpParts long2ip(std::optional<double> number) {
    IpParts ip;
    if (!number) {
        return ip;
    }
    // Adding 2 to the power 32 turns a signed 32-bit value back into its unsigned form: -1 becomes
    // 4294967295, so all four parts are 255. Each mask then keeps one byte, and the shift moves it
    // down to 0 to 255.
    const double n = *number < 0 ? *number + 4294967296.0 : *number;
    ip.p = static_cast<unsigned>(bit::_rshift(bit::_and(n, 4278190080.0), 24));
    ip.m = static_cast<unsigned>(bit::_rshift(bit::_and(n, 16711680.0), 16));
    ip.s = static_cast<unsigned>(bit::_rshift(bit::_and(n, 65280.0), 8));
    ip.b = static_cast<unsigned>(bit::_and(n, 255.0));
    return ip;
}

// Picks one row first and then a value inside it, so each row is equally likely whatever its size.
// A first part of 128 or more sets the top bit and makes the result negative.
double random_longip() {
    struct Range {
        uint32_t low, high;
    };
    auto ip = [](unsigned a, unsigned b, unsigned c, unsigned d) {
        return (a << 24) | (b << 16) | (c << 8) | d;
    };
    const Range ranges[] = {
        {ip(36, 56, 0, 0), ip(36, 63, 255, 255)},     {ip(61, 232, 0, 0), ip(61, 237, 255, 255)},
        {ip(106, 80, 0, 0), ip(106, 95, 255, 255)},   {ip(121, 76, 0, 0), ip(121, 77, 255, 255)},
        {ip(123, 232, 0, 0), ip(123, 235, 255, 255)}, {ip(139, 196, 0, 0), ip(139, 215, 255, 255)},
        {ip(171, 8, 0, 0), ip(171, 15, 255, 255)},    {ip(182, 80, 0, 0), ip(182, 92, 255, 255)},
        {ip(210, 25, 0, 0), ip(210, 47, 255, 255)},   {ip(222, 16, 0, 0), ip(222, 95, 255, 255)},
    };
    auto& random = engine::Random::getInstance();
    // The bounds 0 and 9 match the ten rows above and must change with them.
    const auto& r = ranges[random.integer(0, 9)];
    const auto value = static_cast<uint32_t>(random.integer(r.low, r.high));
    // Addresses of the upper ranges come back as the 32-bit value read as signed.
    return static_cast<double>(static_cast<int32_t>(value));
}

// Returns what follows the last separator: "a/b.png" with '/' gives "b.png". A separator at the
// very end gives an empty string, which differs from the absent result for text without one.
std::optional<std::string> subString(const std::optional<std::string>& text, char separator) {
    if (!text) {
        return std::nullopt;
    }
    const auto pos = text->find_last_of(separator);
    if (pos == std::string::npos) {
        return std::nullopt;
    }
    return text->substr(pos + 1);
}

std::string getOrderID() {
    const auto now = engine::Clock::instance().epochSeconds();
    auto& random = engine::Random::getInstance();
    // This reseeds the shared generator, so later draws elsewhere also continue from this seed.
    random.seed(static_cast<uint64_t>(now));
    // Keeps the first five hex digits of the seconds. For an eight-digit value the three dropped
    // digits span 4096 s, so this part stays the same that long. Five decimal digits follow, ten
    // characters in all.
    std::string id = fmt::format("{:X}", now).substr(0, 5);
    for (int i = 0; i < 5; ++i) {
        id += static_cast<char>('0' + random.integer(0, 9));
    }
    return id;
}

std::map<std::string, int> declarEnumWithTable(int start, const std::vector<std::string>& names) {
    std::map<std::string, int> table;
    for (const auto& name : names) {
        // Numbers run on from start, so start 1 with "A", "B" gives 1 and 2. A repeated name uses
        // up a number and keeps the last one.
        table[name] = start++;
    }
    return table;
}

std::map<std::string, int> declarEnum(int start, std::initializer_list<std::string> names) {
    return declarEnumWithTable(start, std::vector<std::string>(names));
}

// Enabling undoes both ways of disabling, hidden or dimmed, so the caller need not remember which
// was used.
void enableBtn(engine::Widget* button, bool enable, bool hideWhenDisabled) {
    if (!button) {
        return;
    }
    button->setTouchEnabled(enable);
    if (enable) {
        button->setVisible(true);
        button->setOpacity(255);
    } else if (hideWhenDisabled) {
        button->setVisible(false);
    } else {
        button->setOpacity(125);
    }
}

std::optional<bool> visibleWebView(engine::Node* webView, bool visible) {
    if (!webView) {
        return std::nullopt;
    }
    auto& director = engine::Director::getInstance();
    const auto platform = director.getTargetPlatform();
    if (platform == engine::TargetPlatform::IPhone || platform == engine::TargetPlatform::IPad) {
        const auto frame = director.getFrameSize();
        // On these devices, a screen whose longer side is 960 leaves the view's visibility
        // untouched and returns false. An absent view gives no value at all, and true means the
        // visibility was set.
        if (std::max(frame.width, frame.height) == 960) {
            return false;
        }
    }
    webView->setVisible(visible);
    return true;
}

namespace {

// The nodes addGray greyed, so that each is greyed once and removeGray puts back only those.
std::set<std::weak_ptr<engine::Node>, std::owner_less<std::weak_ptr<engine::Node>>>& greyed() {
    // Ordering by owner stays valid after a node has died, which a plain pointer comparison could
    // not offer. The weak entries also keep no node alive.
    static std::set<std::weak_ptr<engine::Node>, std::owner_less<std::weak_ptr<engine::Node>>> nodes;
    return nodes;
}

// The sprite leaves of the tree: a nine-slice sprite stands for its first child when it has one.
void spriteLeaves(const std::shared_ptr<engine::Node>& node,
                  std::vector<std::shared_ptr<engine::Node>>& out) {
    // This test comes first so that a nine-slice sprite is never searched deeper than its first
    // child.
    if (std::dynamic_pointer_cast<engine::Scale9Sprite>(node)) {
        const auto& children = node->getChildren();
        out.push_back(children.empty() ? node : children.front());
        return;
    }
    // A sprite that has children is not collected itself; only the leaves below it are.
    if (node->getChildren().empty()) {
        if (std::dynamic_pointer_cast<engine::Sprite>(node)) {
            out.push_back(node);
        }
        return;
    }
    for (const auto& child : node->getChildren()) {
        spriteLeaves(child, out);
    }
}

} // namespace

void addGray(const std::shared_ptr<engine::Node>& node) {
    if (!node) {
        return;
    }
    std::vector<std::shared_ptr<engine::Node>> leaves;
    spriteLeaves(node, leaves);
    for (const auto& leaf : leaves) {
        // The insert succeeds only for a node not yet in the set, so greying a tree twice converts
        // each leaf once.
        if (greyed().insert(leaf).second) {
            native::convertToGraySprite(leaf);
        }
    }
}

// Walks the tree as it is now: a leaf moved out since addGray stays grey, and one added since is
// left alone.
void removeGray(const std::shared_ptr<engine::Node>& node) {
    if (!node) {
        return;
    }
    std::vector<std::shared_ptr<engine::Node>> leaves;
    spriteLeaves(node, leaves);
    for (const auto& leaf : leaves) {
        if (greyed().erase(leaf) > 0) {
            native::convertToNormalSprite(leaf);
        }
    }
}

std::string saveSpToLocal(const std::string& imageFile) {
    auto sprite = engine::Sprite::create(imageFile);
    const auto size = sprite->getContentSize();
    auto texture = engine::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    // Centres the sprite in a texture of its own size, so the picture fills it. Drawing has to
    // happen between begin and end.
    sprite->setPosition(size.width / 2, size.height / 2);
    texture->begin();
    texture->visitNode(*sprite);
    texture->end();
    const std::string name = std::to_string(engine::Clock::instance().epochSeconds()) + ".png";
    // An empty string tells the caller that saving failed.
    if (!texture->saveToFile(name)) {
        return "";
    }
    return engine::FileUtils::getInstance().getWritablePath() + name;
}

// Checks the node's own children before going deeper, then searches each child's subtree in order.
// A direct child therefore wins over a deeper node of the same name; otherwise the earlier branch
// wins.
std::shared_ptr<engine::Node> getChildByNameRecursive(const std::shared_ptr<engine::Node>& node,
                                                      const std::string& name) {
    if (!node) {
        return nullptr;
    }
    print{"childrenNumber:", static_cast<long long>(node->getChildrenCount())};
    if (auto direct = node->getChildByName(name)) {
        return direct;
    }
    for (const auto& child : node->getChildren()) {
        if (auto found = getChildByNameRecursive(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Sets the flags on the whole subtree, because a node without them would stop opacity and colour
// from reaching what lies below it.
void setCascadeOpacityEnabled(const std::shared_ptr<engine::Node>& node) {
    if (!node) {
        return;
    }
    node->setCascadeOpacityEnabled(true);
    node->setCascadeColorEnabled(true);
    for (const auto& child : node->getChildren()) {
        setCascadeOpacityEnabled(child);
    }
}

void removeSameSearPath() {
    auto& files = engine::FileUtils::getInstance();
    std::vector<std::string> kept;
    for (const auto& path : files.getSearchPaths()) {
        // Keeps the first of equal paths, so the search order stays: a, b, a becomes a, b. The
        // engine's list is replaced only after the loop, not while it is being read.
        if (std::find(kept.begin(), kept.end(), path) != kept.end()) {
            print{"getSearchPaths>>>>>", path};
            continue;
        }
        kept.push_back(path);
    }
    files.setSearchPaths(kept);
}

} // namespace base

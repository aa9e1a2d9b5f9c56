/*
 * Implements the scene tree: ownership and order of children, transforms, inherited look, life
 * cycle events, and the actions, timers and listeners tied to a node. A parent owns its children
 * by shared pointer, while the child's link back is a raw pointer that must be cleared when the
 * tie ends. Life cycle calls run down the subtree and fire children before their parent. Hooks may
 * change the tree at any moment, so these walks go over a copy of the child list, recheck each
 * child's parent, and hold the node itself alive meanwhile.
 */
#include "engine/Node.h"

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/Guard.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"

#include <algorithm>

namespace engine {
namespace {
// Grows with every insertion and z change across all nodes, and breaks ties between siblings of
// equal z order.
uint64_t g_arrival = 0;

bool drawsBefore(const Node::Ptr& a, const Node::Ptr& b, uint64_t arrivalA, uint64_t arrivalB) {
    return a->getLocalZOrder() != b->getLocalZOrder() ? a->getLocalZOrder() < b->getLocalZOrder()
                                                      : arrivalA < arrivalB;
}
} // namespace

const char* nodeEventName(NodeEvent event) {
    switch (event) {
    case NodeEvent::Enter:
        return "enter";
    case NodeEvent::EnterTransitionFinish:
        return "enterTransitionFinish";
    case NodeEvent::ExitTransitionStart:
        return "exitTransitionStart";
    case NodeEvent::Exit:
        return "exit";
    case NodeEvent::Cleanup:
        return "cleanup";
    }
    return "?";
}

std::shared_ptr<Node> Node::create() {
    return std::make_shared<Node>();
}

Node::Node() = default;

// Children may outlive the node through references held elsewhere, so their raw parent pointers
// are cleared. No life cycle event fires from here.
Node::~Node() {
    for (auto& c : children_) {
        if (c->parent_ == this) {
            c->parent_ = nullptr;
        }
    }
    dropOwnedResources();
}

// ---- Tree --------------------------------------------------------------------------------------

void Node::addChild(const Ptr& child) {
    addChild(child, child ? child->localZ_ : 0);
}

void Node::addChild(const Ptr& child, int localZOrder) {
    if (!child || child->parent_) {
        log(LogLevel::Error,
            child ? "addChild: the child already has a parent: " + child->name_ : "addChild: no child");
        return;
    }
    child->localZ_ = localZOrder;
    insertChild(child);
}

void Node::addChild(const Ptr& child, int localZOrder, int tag) {
    // A child that already has a parent is refused by the call below, so its tag is left
    // untouched.
    if (child && !child->parent_) {
        child->tag_ = tag;
    }
    addChild(child, localZOrder);
}

void Node::addChild(const Ptr& child, int localZOrder, const std::string& name) {
    if (child && !child->parent_) {
        child->name_ = name;
    }
    addChild(child, localZOrder);
}

// The point where a child really joins the tree. It repeats the parent check because clone() gets
// here without addChild().
void Node::insertChild(const Ptr& child) {
    if (!child || child.get() == this) {
        log(LogLevel::Error, "addChild: no child, or a node added to itself");
        return;
    }
    if (child->parent_) {
        log(LogLevel::Error, "addChild: the child already has a parent: " + child->name_);
        return;
    }
    // Adding an ancestor would close a loop: walks up the parents would never end, and the shared
    // pointers would keep the loop alive.
    for (const Node* p = parent_; p; p = p->parent_) {
        if (p == child.get()) {
            log(LogLevel::Error, "addChild: the child is an ancestor: " + child->name_);
            return;
        }
    }
    // The arrival number must be set before the sorted insertion, which compares it. The parent
    // link must be set before enterTree(), so that hooks can see where the node sits.
    child->arrival_ = ++g_arrival;
    insertSorted(child);
    child->parent_ = this;
    if (running_) {
        child->enterTree();
        // An enter hook may have removed the child again, hence the second parent check. If this
        // node's own transition is still going on, the child gets the event later through
        // finishEnterTransition().
        if (transitionFinished_ && child->parent_ == this) {
            child->finishEnterTransition();
        }
    }
}

void Node::insertSorted(const Ptr& child) {
    // The child list stays sorted by z order, then arrival. A newcomer goes behind its equals: z 0
    // added to 0, 0, 5 lands at index 2.
    const auto pos =
        std::upper_bound(children_.begin(), children_.end(), child, [](const Ptr& a, const Ptr& b) {
            return drawsBefore(a, b, a->arrival_, b->arrival_);
        });
    children_.insert(pos, child);
}

// Also null when the parent is not held by a shared pointer or is already being destroyed.
Node::Ptr Node::getParentPtr() const {
    return parent_ ? parent_->weak_from_this().lock() : nullptr;
}

void Node::removeFromParent(bool cleanup) {
    if (!parent_) {
        return;
    }
    const Ptr self = weak_from_this().lock();
    if (self) {
        parent_->removeChild(self, cleanup);
    }
}

void Node::removeChild(const Ptr& child, bool cleanup) {
    if (!child || child->parent_ != this) {
        return;
    }
    detachChild(child, cleanup);
}

void Node::detachChild(const Ptr& child, bool cleanup) {
    const Ptr keep = child; // the caller's reference may be the one in children_
    const auto it = std::find(children_.begin(), children_.end(), keep);
    if (it == children_.end()) {
        return; // already being removed (a hook removed it again)
    }
    // Erased before the hooks run, so a hook that removes the child again finds nothing and
    // returns. The parent link stays until the end: hooks can still reach the parent, and
    // addChild() refuses the child until it has fully left.
    children_.erase(it);
    if (keep->running_) {
        keep->startExitTransition();
        keep->exitTree();
    }
    // Without cleanup the node keeps its actions and timers, ready to be added again.
    if (cleanup) {
        keep->cleanupTree();
    }
    if (keep->parent_ == this) {
        keep->parent_ = nullptr;
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (const Ptr child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (const Ptr child = getChildByName(name)) {
        removeChild(child, cleanup);
    }
}

void Node::removeAllChildren(bool cleanup) {
    // Works on a copy, since hooks may add or remove children during the loop. A child added by a
    // hook is not removed.
    const auto kids = children_;
    for (const auto& c : kids) {
        if (c->parent_ == this) {
            detachChild(c, cleanup);
        }
    }
}

Node::Ptr Node::getChildByName(const std::string& name) const {
    for (const auto& c : children_) {
        if (c->name_ == name) {
            return c;
        }
    }
    return nullptr;
}

Node::Ptr Node::getChildByTag(int tag) const {
    for (const auto& c : children_) {
        if (c->tag_ == tag) {
            return c;
        }
    }
    return nullptr;
}

// Searches depth first in child order, so a match deep under the first child wins over a direct
// child that comes later.
Node::Ptr Node::findDescendantByName(const std::string& name) const {
    for (const auto& c : children_) {
        if (c->name_ == name) {
            return c;
        }
        if (Ptr found = c->findDescendantByName(name)) {
            return found;
        }
    }
    return nullptr;
}

Node::Ptr Node::findDescendantByTag(int tag) const {
    for (const auto& c : children_) {
        if (c->tag_ == tag) {
            return c;
        }
        if (Ptr found = c->findDescendantByTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

// A changed z order counts as a new arrival. With siblings A, B, C at 0, setting A to 1 and back
// to 0 leaves B, C, A. Setting the same value again keeps the place.
void Node::setLocalZOrder(int z) {
    if (z == localZ_) {
        return;
    }
    localZ_ = z;
    if (!parent_) {
        return;
    }
    auto& siblings = parent_->children_;
    const auto it =
        std::find_if(siblings.begin(), siblings.end(), [this](const Ptr& p) { return p.get() == this; });
    // Happens while the node is being detached: it has left the child list but still has its
    // parent link.
    if (it == siblings.end()) {
        return;
    }
    // Holds the node while it is out of the list, as the list may own the last reference.
    const Ptr self = *it;
    siblings.erase(it);
    arrival_ = ++g_arrival;
    parent_->insertSorted(self);
}

Scene* Node::getScene() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (auto* scene = dynamic_cast<Scene*>(const_cast<Node*>(n))) {
            return scene;
        }
    }
    return nullptr;
}

// Children with negative z come before the node and the rest after it, which relies on the list
// being sorted: z -1, 0, 3 gives -1, the node, 0, 3. The copy means a child removed by the
// callback is still visited.
void Node::visitInDrawOrder(const std::function<void(Node&)>& fn) {
    const auto kids = children_;
    size_t i = 0;
    for (; i < kids.size() && kids[i]->localZ_ < 0; ++i) {
        kids[i]->visitInDrawOrder(fn);
    }
    fn(*this);
    for (; i < kids.size(); ++i) {
        kids[i]->visitInDrawOrder(fn);
    }
}

// ---- Geometry ----------------------------------------------------------------------------------

void Node::setContentSize(Size size) {
    // Setting an equal size does not call the hook, which spares containers such as ListView a
    // needless relayout.
    if (size == size_) {
        return;
    }
    size_ = size;
    onContentSizeChanged();
}

void Node::setVisible(bool visible) {
    visible_ = visible;
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (!n->visible_) {
            return false;
        }
    }
    return true;
}

// Read from right to left: move the anchor to the origin, scale, rotate, then move to the
// position. The position is thus where the anchor lands. For size 100 by 50, anchor 0.5, 0.5,
// scale 2 and position 200, 100, the corner 0, 0 goes to -50, -25, then -100, -50, then 100, 50.
AffineTransform Node::getNodeToParentTransform() const {
    return AffineTransform::translation(position_.x, position_.y) *
           AffineTransform::rotationDegrees(rotation_) * AffineTransform::scaling(scaleX_, scaleY_) *
           AffineTransform::translation(-anchor_.x * size_.width, -anchor_.y * size_.height);
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) {
        // The parent goes on the left because its transform is applied after the child's.
        t = p->getNodeToParentTransform() * t;
    }
    return t;
}

std::optional<AffineTransform> Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().inverse();
}

// Given in the parent's coordinates, and from the node's own size only: children that stick out do
// not count.
Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(Rect{{0, 0}, size_});
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    const auto inv = getWorldToNodeTransform();
    // A node with a zero scale somewhere above or on it has no inverse and yields 0, 0, which
    // looks like a real point; hitTest() checks for this case instead.
    return inv ? inv->apply(worldPoint) : Vec2{};
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(Vec2 worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(Vec2 nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

// Tests in the node's own space, so a rotated node is hit on its true outline and not on its
// bounding box. Visibility is not considered.
bool Node::hitTest(Vec2 worldPoint) const {
    const auto inv = getWorldToNodeTransform();
    return inv && Rect({0, 0}, size_).containsPoint(inv->apply(worldPoint));
}

// ---- Look --------------------------------------------------------------------------------------

void Node::setOpacity(int opacity) {
    opacity_ = static_cast<uint8_t>(std::clamp(opacity, 0, 255));
}

// Multiplies up the chain for as long as each parent cascades; the first parent that does not ends
// it. Division truncates: 128 under a parent showing 128 gives 64.
uint8_t Node::getDisplayedOpacity() const {
    if (parent_ && parent_->cascadeOpacity_) {
        return static_cast<uint8_t>(opacity_ * parent_->getDisplayedOpacity() / 255);
    }
    return opacity_;
}

void Node::setColor(Color3B color) {
    color_ = color;
}

Color3B Node::getDisplayedColor() const {
    if (parent_ && parent_->cascadeColor_) {
        const Color3B p = parent_->getDisplayedColor();
        return {static_cast<uint8_t>(color_.r * p.r / 255), static_cast<uint8_t>(color_.g * p.g / 255),
                static_cast<uint8_t>(color_.b * p.b / 255)};
    }
    return color_;
}

// ---- Life cycle --------------------------------------------------------------------------------

void Node::fire(NodeEvent event) {
    switch (event) {
    case NodeEvent::Enter:
        guarded("onEnter", [this] { onEnter(); });
        break;
    case NodeEvent::EnterTransitionFinish:
        guarded("onEnterTransitionFinish", [this] { onEnterTransitionFinish(); });
        break;
    case NodeEvent::ExitTransitionStart:
        guarded("onExitTransitionStart", [this] { onExitTransitionStart(); });
        break;
    case NodeEvent::Exit:
        guarded("onExit", [this] { onExit(); });
        break;
    case NodeEvent::Cleanup:
        guarded("onCleanup", [this] { onCleanup(); });
        break;
    }
    if (eventHandler_) {
        const EventHandler handler = eventHandler_; // the handler may replace itself
        guarded("node event handler", [&] { handler(event); });
    }
}

void Node::enterTree() {
    if (running_) {
        return;
    }
    const Ptr keep = weak_from_this().lock();
    // Set before the children are walked: a child added by a hook then enters through
    // insertChild() at once, and the running check keeps it from entering twice.
    running_ = true;
    exitTransitionStarted_ = false;
    const auto kids = children_;
    for (const auto& c : kids) {
        if (c->parent_ == this) {
            c->enterTree();
        }
    }
    fire(NodeEvent::Enter);
}

void Node::finishEnterTransition() {
    if (!running_ || transitionFinished_) {
        return;
    }
    const Ptr keep = weak_from_this().lock();
    transitionFinished_ = true;
    const auto kids = children_;
    for (const auto& c : kids) {
        if (c->parent_ == this) {
            c->finishEnterTransition();
        }
    }
    fire(NodeEvent::EnterTransitionFinish);
}

void Node::startExitTransition() {
    // The flag makes the event fire once per stay in the tree, even when the exit transition was
    // started before detachChild() calls this again.
    if (!running_ || exitTransitionStarted_) {
        return;
    }
    const Ptr keep = weak_from_this().lock();
    exitTransitionStarted_ = true;
    const auto kids = children_;
    for (const auto& c : kids) {
        if (c->parent_ == this) {
            c->startExitTransition();
        }
    }
    fire(NodeEvent::ExitTransitionStart);
}

void Node::exitTree() {
    if (!running_) {
        return;
    }
    const Ptr keep = weak_from_this().lock();
    // Cleared first, so a child added by an exit hook does not enter a tree that is going away.
    running_ = false;
    transitionFinished_ = false;
    const auto kids = children_;
    for (const auto& c : kids) {
        if (c->parent_ == this) {
            c->exitTree();
        }
    }
    if (!listeners_.empty()) {
        Director::getInstance().getEventDispatcher().nodeExited(this);
    }
    fire(NodeEvent::Exit);
    exitTransitionStarted_ = false;
}

// Does not depend on the node running, so it also reaches nodes that were never entered. The event
// fires before the stops below, so an action or timer that the hook starts on this node is dropped
// as well.
void Node::cleanupTree() {
    const Ptr keep = weak_from_this().lock();
    const auto kids = children_;
    for (const auto& c : kids) {
        if (c->parent_ == this) {
            c->cleanupTree();
        }
    }
    fire(NodeEvent::Cleanup);
    // What belongs to the node goes now: a delayed call on a removed node never runs.
    stopAllActions();
    unscheduleAllCallbacks();
    if (!listeners_.empty()) {
        Director::getInstance().getEventDispatcher().removeEventListenersForNode(this);
    }
}

void Node::dropOwnedResources() {
    // Only marks what the node owns, without calling into the director: also safe in the destructor.
    for (auto& a : actions_) {
        a->stop();
        a->owner_ = nullptr;
    }
    actions_.clear();
    // The marks and cleared pointers matter to other holders of these shared entries, which would
    // otherwise keep a pointer to a dead node.
    for (auto& e : timers_) {
        e->removed = true;
        e->node = nullptr;
    }
    timers_.clear();
    for (auto& l : listeners_) {
        l->removed_ = true;
        l->node_ = nullptr;
    }
    listeners_.clear();
}

// Takes the whole subtree out of the running state without firing any node event; parent and child
// links stay as they are.
void Node::abandonTree() {
    running_ = false;
    transitionFinished_ = false;
    exitTransitionStarted_ = false;
    dropOwnedResources();
    for (auto& c : children_) {
        c->abandonTree();
    }
}

// ---- Actions -----------------------------------------------------------------------------------

std::shared_ptr<Action> Node::runAction(std::shared_ptr<Action> action) {
    if (!action) {
        return nullptr;
    }
    if (action->isActive()) {
        action = action->clone(); // one action object runs on one node at a time
    }
    // Resetting the state lets a finished action run again. Callers should keep the returned
    // pointer, because it may be the clone and stopAction() accepts only an action this node owns.
    action->owner_ = this;
    action->started_ = false;
    action->done_ = false;
    action->stopped_ = false;
    actions_.push_back(action);
    Director::getInstance().getActionManager().add(action);
    return action;
}

void Node::stopAction(const std::shared_ptr<Action>& action) {
    if (!action || action->owner_ != this) {
        return;
    }
    action->stop();
    action->owner_ = nullptr;
    forgetAction(action.get());
}

void Node::stopActionByTag(int tag) {
    // Copied because stopAction() erases from the list. Every action with the tag is stopped, not
    // just the first.
    const auto all = actions_;
    for (const auto& a : all) {
        if (a->getTag() == tag) {
            stopAction(a);
        }
    }
}

void Node::stopAllActions() {
    // The list is taken out first, so nothing that happens while stopping can disturb the loop.
    const auto all = std::move(actions_);
    actions_.clear();
    for (const auto& a : all) {
        if (a->owner_ == this) {
            a->stop();
            a->owner_ = nullptr;
        }
    }
}

std::shared_ptr<Action> Node::getActionByTag(int tag) const {
    for (const auto& a : actions_) {
        if (a->getTag() == tag && a->isActive()) {
            return a;
        }
    }
    return nullptr;
}

size_t Node::getNumberOfRunningActions() const {
    return static_cast<size_t>(std::count_if(actions_.begin(), actions_.end(),
                                             [](const std::shared_ptr<Action>& a) { return a->isActive(); }));
}

void Node::forgetAction(const Action* action) {
    std::erase_if(actions_, [action](const std::shared_ptr<Action>& a) { return a.get() == action; });
}

// ---- Scheduler ---------------------------------------------------------------------------------

void Node::update(double) {}

void Node::scheduleUpdate() {
    // Makes repeated calls harmless, so update() is not run twice per step.
    if (isUpdateScheduled()) {
        return;
    }
    timers_.push_back(Director::getInstance().getScheduler().addNodeEntry(
        this, [this](double dt) { update(dt); }, 0, 0, 0, {}, true));
}

void Node::unscheduleUpdate() {
    auto& scheduler = Director::getInstance().getScheduler();
    std::erase_if(timers_, [&](const std::shared_ptr<ScheduleEntry>& e) {
        if (e->isUpdate) {
            scheduler.unschedule(e->id);
            return true;
        }
        return false;
    });
}

bool Node::isUpdateScheduled() const {
    // An entry can be marked removed while still in the list, so presence alone does not mean it
    // is scheduled.
    return std::any_of(timers_.begin(), timers_.end(),
                       [](const std::shared_ptr<ScheduleEntry>& e) { return e->isUpdate && !e->removed; });
}

void Node::schedule(std::function<void(double)> fn, double interval, const std::string& key) {
    schedule(std::move(fn), interval, 0, 0, key);
}

void Node::schedule(std::function<void(double)> fn, double interval, unsigned repeat, double delay,
                    const std::string& key) {
    // A key names one timer per node: scheduling it again replaces the earlier one. The sweep
    // after it drops finished entries, so the list does not grow with each use.
    unschedule(key);
    std::erase_if(timers_, [](const std::shared_ptr<ScheduleEntry>& e) { return e->removed; });
    timers_.push_back(Director::getInstance().getScheduler().addNodeEntry(this, std::move(fn), interval,
                                                                          repeat, delay, key, false));
}

void Node::scheduleOnce(std::function<void(double)> fn, double delay, const std::string& key) {
    schedule(std::move(fn), 0, 1, delay, key);
}

void Node::unschedule(const std::string& key) {
    auto& scheduler = Director::getInstance().getScheduler();
    std::erase_if(timers_, [&](const std::shared_ptr<ScheduleEntry>& e) {
        // Update entries are passed over whatever the key; only unscheduleUpdate() or a full clear
        // ends them.
        if (!e->isUpdate && e->key == key) {
            scheduler.unschedule(e->id);
            return true;
        }
        return false;
    });
}

bool Node::isScheduled(const std::string& key) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const std::shared_ptr<ScheduleEntry>& e) {
        return !e->isUpdate && e->key == key && !e->removed;
    });
}

void Node::unscheduleAllCallbacks() {
    auto& scheduler = Director::getInstance().getScheduler();
    const auto all = std::move(timers_);
    timers_.clear();
    for (const auto& e : all) {
        scheduler.unschedule(e->id);
    }
}

// ---- Copying -----------------------------------------------------------------------------------

Node::Ptr Node::clone() const {
    Ptr copy = cloneSelf();
    for (const auto& c : children_) {
        // Calls the base insertion by name to bypass overrides; a class with its own bookkeeping,
        // like ListView, overrides clone(). Walking in sorted order gives the copies rising
        // arrival numbers, so equal z orders keep their sequence.
        copy->Node::insertChild(c->clone());
    }
    return copy;
}

// Copies the node without its children. A derived class overrides it to build its own type, or
// clone() would return a plain Node.
Node::Ptr Node::cloneSelf() const {
    auto n = std::make_shared<Node>();
    n->copyNodeState(*this);
    return n;
}

// Leaves out what ties a node to its place and time: parent, children, running state, actions,
// timers, listeners and the event handler. The size is assigned directly, so
// onContentSizeChanged() does not run. A new look or layout field must be added here to survive
// cloning.
void Node::copyNodeState(const Node& o) {
    name_ = o.name_;
    tag_ = o.tag_;
    localZ_ = o.localZ_;
    position_ = o.position_;
    anchor_ = o.anchor_;
    size_ = o.size_;
    scaleX_ = o.scaleX_;
    scaleY_ = o.scaleY_;
    rotation_ = o.rotation_;
    visible_ = o.visible_;
    orbit_ = o.orbit_;
    opacity_ = o.opacity_;
    color_ = o.color_;
    cascadeOpacity_ = o.cascadeOpacity_;
    cascadeColor_ = o.cascadeColor_;
    userData_ = o.userData_;
    customText_ = o.customText_;
    layoutData_ = o.layoutData_;
}

} // namespace engine

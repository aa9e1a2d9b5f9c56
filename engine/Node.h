#pragma once

#include "engine/Math.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Action;
class EventListener;
class Scene;
struct ScheduleEntry;

// Life-cycle events of a node, in the order a node meets them.
enum class NodeEvent { Enter, EnterTransitionFinish, ExitTransitionStart, Exit, Cleanup };
const char* nodeEventName(NodeEvent event);

// Camera angles and radius stored by OrbitCamera (no projection is computed).
struct OrbitState {
    float radius = 0;
    float angleZ = 0;
    float angleX = 0;
};

// What a layout file and the layout pass keep on a node: the id by which its file's timeline
// addresses it, whether it is the root of a loaded file (a timeline binds within its own file's nodes)
// and, for a file inlined into another, its id in that other file; and the placement relative to the
// parent's content size that the layout pass applies (engine/LayoutPass.h).
struct NodeLayoutData {
    int layoutId = -1;
    bool fileRoot = false;
    int includeId = -1;
    std::optional<float> percentX, percentY;          // position as a fraction of the parent's size
    std::optional<float> percentWidth, percentHeight; // content size as a fraction of the parent's size
};

// A node of the scene graph. Nodes are always owned through std::shared_ptr: make them with create()
// (or std::make_shared for subclasses); a parent holds its children, and anything that must not keep a
// node alive holds a std::weak_ptr.
//
// Children are kept ordered by (local z, arrival). Drawing order is: children with negative z, the
// node itself, then the other children; touch priority is the reverse of that.
//
// Life cycle (see docs/engine.md): a node that joins the running scene gets Enter and then, once its
// scene's transition has finished, EnterTransitionFinish; a node leaving it gets ExitTransitionStart and
// Exit, then Cleanup when the removal cleans up. Within a subtree children get each event before their
// parent. Cleanup discards the node's actions, scheduler entries and event listeners.
class Node : public std::enable_shared_from_this<Node> {
public:
    using Ptr = std::shared_ptr<Node>;
    using EventHandler = std::function<void(NodeEvent)>;
    static constexpr int kInvalidTag = -1;

    static std::shared_ptr<Node> create();

    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- Tree -------------------------------------------------------------------------------------
    // addChild(child) keeps the child's own local z; the other forms set it (and the name or tag).
    // A child that already has a parent is refused with a log line.
    void addChild(const Ptr& child);
    void addChild(const Ptr& child, int localZOrder);
    void addChild(const Ptr& child, int localZOrder, int tag);
    void addChild(const Ptr& child, int localZOrder, const std::string& name);

    void removeFromParent(bool cleanup = true);
    void removeFromParentAndCleanup(bool cleanup) { removeFromParent(cleanup); }
    virtual void removeChild(const Ptr& child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren(bool cleanup = true);
    void removeAllChildrenWithCleanup(bool cleanup) { removeAllChildren(cleanup); }

    Node* getParent() const { return parent_; }
    Ptr getParentPtr() const;
    const std::vector<Ptr>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }

    // Direct children only, first match in child order.
    // Containers that hold their children in an inner node (scroll views) look there.
    virtual Ptr getChildByName(const std::string& name) const;
    virtual Ptr getChildByTag(int tag) const;
    template <class T>
    std::shared_ptr<T> getChildByName(const std::string& name) const {
        return std::dynamic_pointer_cast<T>(getChildByName(name));
    }
    template <class T>
    std::shared_ptr<T> getChildByTag(int tag) const {
        return std::dynamic_pointer_cast<T>(getChildByTag(tag));
    }
    // Depth-first (pre-order) search of the whole subtree below this node.
    Ptr findDescendantByName(const std::string& name) const;
    Ptr findDescendantByTag(int tag) const;

    // Re-sorts the parent's children at once; a node whose z changes goes last among its new equals.
    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZ_; }

    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    // The scene this node is part of (walking up), or null.
    Scene* getScene() const;

    // ---- Geometry ---------------------------------------------------------------------------------
    void setPosition(Vec2 position) { position_ = position; }
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    void setPositionX(float x) { setPosition(Vec2{x, position_.y}); }
    void setPositionY(float y) { setPosition(Vec2{position_.x, y}); }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    // Anchor as a fraction of the content size.
    void setAnchorPoint(Vec2 anchor) { anchor_ = anchor; }
    Vec2 getAnchorPoint() const { return anchor_; }
    Vec2 getAnchorPointInPoints() const { return {anchor_.x * size_.width, anchor_.y * size_.height}; }

    // Subclasses that lay out their content react in onContentSizeChanged().
    void setContentSize(Size size);
    Size getContentSize() const { return size_; }

    // Negative scales mirror the node.
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) {
        scaleX_ = sx;
        scaleY_ = sy;
    }
    void setScaleX(float sx) { scaleX_ = sx; }
    void setScaleY(float sy) { scaleY_ = sy; }
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    // Degrees; positive turns clockwise.
    void setRotation(float degrees) { rotation_ = degrees; }
    float getRotation() const { return rotation_; }

    virtual void setVisible(bool visible);
    bool isVisible() const { return visible_; }
    // This node and all its ancestors visible.
    bool isVisibleInTree() const;

    // parent space ← node space: translate(position) × rotate × scale × translate(−anchor × size).
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    // None when the world transform is singular (a zero scale somewhere up the tree).
    std::optional<AffineTransform> getWorldToNodeTransform() const;

    // The content rectangle transformed into the parent's space (axis-aligned bounds).
    Rect getBoundingBox() const;

    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    // Relative to the anchor point instead of the bottom-left corner.
    Vec2 convertToNodeSpaceAR(Vec2 worldPoint) const;
    Vec2 convertToWorldSpaceAR(Vec2 nodePoint) const;

    // Whether a world point falls on the node's content rectangle (edges included).
    bool hitTest(Vec2 worldPoint) const;

    void setOrbitState(const OrbitState& state) { orbit_ = state; }
    const OrbitState& getOrbitState() const { return orbit_; }

    // ---- Look -------------------------------------------------------------------------------------
    // Opacity 0..255 (values outside are clamped; round fractional values with roundToByte, as
    // FadeTo does). With cascading on, this node's displayed opacity
    // and colour pass on to its children: child displayed = child own × parent displayed / 255.
    virtual void setOpacity(int opacity);
    uint8_t getOpacity() const { return opacity_; }
    uint8_t getDisplayedOpacity() const;
    virtual void setColor(Color3B color);
    Color3B getColor() const { return color_; }
    Color3B getDisplayedColor() const;
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeColorEnabled(bool on) { cascadeColor_ = on; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    // ---- Data -------------------------------------------------------------------------------------
    void setUserData(std::any data) { userData_ = std::move(data); }
    const std::any& getUserData() const { return userData_; }
    std::any& getUserData() { return userData_; }
    template <class T>
    const T* getUserDataAs() const {
        return std::any_cast<T>(&userData_);
    }
    // The custom text a layout file gives a node.
    void setCustomText(std::string text) { customText_ = std::move(text); }
    const std::string& getCustomText() const { return customText_; }
    // Layout-file id, file-root mark and percent placement; copied by clone().
    NodeLayoutData& layoutData() { return layoutData_; }
    const NodeLayoutData& layoutData() const { return layoutData_; }

    // ---- Life cycle -------------------------------------------------------------------------------
    // True between Enter and Exit.
    bool isRunning() const { return running_; }
    // Whether this node has had EnterTransitionFinish since it last entered.
    bool isTransitionFinished() const { return transitionFinished_; }
    // One optional handler, called after the matching virtual hook.
    void setOnNodeEvent(EventHandler handler) { eventHandler_ = std::move(handler); }

    // ---- Actions ----------------------------------------------------------------------------------
    // Starts the action on this node (never synchronously: its first update comes in an action pass)
    // and returns it as the handle. An action already running elsewhere is cloned first.
    std::shared_ptr<Action> runAction(std::shared_ptr<Action> action);
    void stopAction(const std::shared_ptr<Action>& action);
    void stopActionByTag(int tag);
    void stopAllActions();
    // The first running action with the tag, or null.
    std::shared_ptr<Action> getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // ---- Scheduler --------------------------------------------------------------------------------
    // Per-step update: calls update(dt) every step while the node runs.
    void scheduleUpdate();
    void unscheduleUpdate();
    bool isUpdateScheduled() const;
    virtual void update(double dt);
    // Keyed timers: fire while the node runs, dropped at its cleanup. repeat 0 means forever; delay
    // sets the first due time (otherwise the interval). Scheduling an existing key replaces its entry.
    void schedule(std::function<void(double)> fn, double interval, const std::string& key);
    void schedule(std::function<void(double)> fn, double interval, unsigned repeat, double delay,
                  const std::string& key);
    void scheduleOnce(std::function<void(double)> fn, double delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();

    // Walks this subtree in drawing order (negative-z children, the node, then the other children),
    // over copies of the child lists. Nodes that draw their children differently override it.
    virtual void visitInDrawOrder(const std::function<void(Node&)>& fn);

    // ---- Copying ----------------------------------------------------------------------------------
    // A deep copy of this subtree: node types, names, tags, z, geometry, look, flags, user data and
    // custom text. Not copied: actions, scheduler entries, listeners, handlers. Node types with inner
    // children of their own may override it.
    virtual Ptr clone() const;

protected:
    // Life-cycle hooks, with no-op defaults.
    virtual void onEnter() {}
    virtual void onEnterTransitionFinish() {}
    virtual void onExitTransitionStart() {}
    virtual void onExit() {}
    virtual void onCleanup() {}

    // Called after the content size changed.
    virtual void onContentSizeChanged() {}

    // The single insertion point of every addChild form; containers that hold their children in an
    // inner node override it. The child's z, name and tag are already set.
    virtual void insertChild(const Ptr& child);

    // Clone support: make a fresh node of this node's own type with its own state (children are
    // copied by clone()). Subclasses override it as
    //   auto n = std::make_shared<MyNode>(); n->copyNodeState(*this); n->extra_ = extra_; return n;
    virtual Ptr cloneSelf() const;
    void copyNodeState(const Node& other);

private:
    friend class Director;
    friend class EventDispatcher;
    friend class ActionManager;

    void enterTree();
    void finishEnterTransition();
    void startExitTransition();
    void exitTree();
    void cleanupTree();
    void fire(NodeEvent event);
    void detachChild(const Ptr& child, bool cleanup);
    void insertSorted(const Ptr& child);
    void forgetAction(const Action* action);
    void dropOwnedResources();
    void abandonTree();

    Node* parent_ = nullptr;
    std::vector<Ptr> children_;
    int localZ_ = 0;
    uint64_t arrival_ = 0;
    std::string name_;
    int tag_ = kInvalidTag;

    Vec2 position_;
    Vec2 anchor_;
    Size size_;
    float scaleX_ = 1;
    float scaleY_ = 1;
    float rotation_ = 0;
    bool visible_ = true;
    OrbitState orbit_;

    uint8_t opacity_ = 255;
    Color3B color_;
    bool cascadeOpacity_ = false;
    bool cascadeColor_ = false;

    std::any userData_;
    std::string customText_;
    NodeLayoutData layoutData_;

    bool running_ = false;
    bool transitionFinished_ = false;
    bool exitTransitionStarted_ = false;
    EventHandler eventHandler_;

    std::vector<std::shared_ptr<Action>> actions_;
    std::vector<std::shared_ptr<ScheduleEntry>> timers_;
    std::vector<std::shared_ptr<EventListener>> listeners_;
};

// Whether a world point falls on the node's content rectangle (touch handlers' hit test).
inline bool hitTest(const Node& node, Vec2 worldPoint) {
    return node.hitTest(worldPoint);
}

} // namespace engine

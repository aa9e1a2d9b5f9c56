/*
 * Keeps the registered listeners in one list and calls the right ones, in order, for touches,
 * keys, custom events and app state notices. Input first waits in a queue; processQueuedInput
 * empties it and passes each event to a dispatch method or to the node with the text focus. A
 * dispatch works on a snapshot of its targets, taken before the first call, so handlers may add
 * and remove listeners while it runs. Removal only marks a listener as removed, and its slot is
 * erased by endDispatch once no dispatch is under way. A touch also keeps a list of claimants
 * between its phases, which removal, cancelling and exiting nodes all shorten.
 */
#include "engine/EventDispatcher.h"

#include "engine/Director.h"
#include "engine/Guard.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Scene.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {

std::shared_ptr<EventListenerTouchOneByOne> EventListenerTouchOneByOne::create() {
    // Plain new, because the constructor is protected and make_shared could not reach it.
    return std::shared_ptr<EventListenerTouchOneByOne>(new EventListenerTouchOneByOne());
}

std::shared_ptr<EventListenerKeyboard> EventListenerKeyboard::create() {
    return std::shared_ptr<EventListenerKeyboard>(new EventListenerKeyboard());
}

std::shared_ptr<EventListenerCustom> EventListenerCustom::create(std::string eventName, Callback callback) {
    return std::shared_ptr<EventListenerCustom>(
        new EventListenerCustom(std::move(eventName), std::move(callback)));
}

// ---- Registration ------------------------------------------------------------------------------

void EventDispatcher::registerListener(const std::shared_ptr<EventListener>& listener) {
    // A listener removed and added again may still have its old slot: it must not be called twice.
    std::erase(listeners_, listener);
    // Resetting both flags lets a removed listener be registered again through the same handle.
    // The fresh serial puts it behind listeners of equal fixed priority that were already there.
    listener->registered_ = true;
    listener->removed_ = false;
    listener->serial_ = nextSerial_++;
    listeners_.push_back(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(const std::shared_ptr<EventListener>& listener,
                                                             Node* node) {
    if (!listener || !node) {
        log(LogLevel::Error, "scene-graph listener without a listener or node");
        return;
    }
    // A listener has room for one node and one priority, so it must be removed before it can be
    // registered elsewhere.
    if (listener->isRegistered()) {
        log(LogLevel::Error, "listener registered twice");
        return;
    }
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    // A node-bound listener sits in two lists: the node's own list gives its place in the drawing
    // order, and the dispatcher's list tells collect that the scene tree needs walking at all.
    node->listeners_.push_back(listener);
    registerListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(const std::shared_ptr<EventListener>& listener,
                                                        int priority) {
    if (!listener) {
        return;
    }
    if (listener->isRegistered()) {
        log(LogLevel::Error, "listener registered twice");
        return;
    }
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    registerListener(listener);
}

void EventDispatcher::removeEventListener(const std::shared_ptr<EventListener>& listener) {
    if (!listener || !listener->isRegistered()) {
        return;
    }
    // The flag takes effect at once: a dispatch in progress still has this listener in its
    // snapshot, and skips it because isRegistered is now false.
    listener->removed_ = true;
    if (Node* node = listener->node_) {
        std::erase(node->listeners_, listener);
        listener->node_ = nullptr;
    }
    // A removed claimant gets no further phase of the current touch, not even cancelled.
    std::erase(claimants_, listener);
    dirty_ = true;
    endDispatch();
}

void EventDispatcher::removeEventListenersForNode(Node* node) {
    if (!node) {
        return;
    }
    // A copy, because each removal erases from the node's own list.
    const auto own = node->listeners_;
    for (const auto& l : own) {
        removeEventListener(l);
    }
}

void EventDispatcher::removeAllEventListeners() {
    // A copy, because outside a dispatch each removal compacts listeners_ straight away.
    const auto all = listeners_;
    for (const auto& l : all) {
        removeEventListener(l);
    }
}

void EventDispatcher::endDispatch() {
    // Dispatches nest. If a touch handler sends a custom event, the depth goes from 1 to 2; the
    // inner end brings it back to 1 and erases nothing, and the touch dispatch then reaches 0 and
    // compacts both lists once.
    if (dispatchDepth_ == 0 && dirty_) {
        dirty_ = false;
        std::erase_if(listeners_, [](const std::shared_ptr<EventListener>& l) { return !l->isRegistered(); });
        std::erase_if(appState_, [](const std::shared_ptr<AppStateEntry>& e) { return e->removed; });
    }
}

// ---- Ordering ----------------------------------------------------------------------------------

// Appends the node-bound listeners of the subtree in reverse drawing order: children of z >= 0 from
// the last, the node itself, then the children of negative z from the last.
void EventDispatcher::collectTopMostFirst(const Node& node, EventListener::Type type, const std::string* name,
                                          std::vector<std::shared_ptr<EventListener>>& out) {
    const auto& children = node.getChildren();
    // The index is shared by both loops, and the split relies on the children being sorted by z.
    // With children of z -1, 0 and 2, the first loop visits 2 and 0 and stops at -1, then the
    // node's own listeners are added, and the last loop visits -1.
    size_t i = children.size();
    while (i > 0 && children[i - 1]->getLocalZOrder() >= 0) {
        collectTopMostFirst(*children[--i], type, name, out);
    }
    for (const auto& l : node.listeners_) {
        if (l->getType() != type || !l->isRegistered() || !l->isEnabled()) {
            continue;
        }
        // The cast holds because a name is passed only together with the Custom type.
        if (name && static_cast<const EventListenerCustom&>(*l).getEventName() != *name) {
            continue;
        }
        out.push_back(l);
    }
    while (i > 0) {
        collectTopMostFirst(*children[--i], type, name, out);
    }
}

std::vector<std::shared_ptr<EventListener>>
EventDispatcher::collect(EventListener::Type type, const std::string* name, bool includeOutgoingScene) {
    std::vector<std::shared_ptr<EventListener>> below;
    std::vector<std::shared_ptr<EventListener>> above;
    bool anyNodeBound = false;
    for (const auto& l : listeners_) {
        if (!l->isRegistered()) {
            // A slot that outlived its listener's removal is skipped here and marked for the next
            // endDispatch to erase.
            dirty_ = true;
            continue;
        }
        if (l->getType() != type || !l->isEnabled()) {
            continue;
        }
        if (name && static_cast<const EventListenerCustom&>(*l).getEventName() != *name) {
            continue;
        }
        // Node-bound listeners are only noted here, since their order comes from the tree. Without
        // one the scene walk is skipped.
        if (l->node_) {
            anyNodeBound = true;
        } else if (l->fixedPriority_ < 0) {
            below.push_back(l);
        } else {
            above.push_back(l);
        }
    }
    auto byPriority = [](const std::shared_ptr<EventListener>& a, const std::shared_ptr<EventListener>& b) {
        // std::sort does not keep equal elements in order, so the serial settles ties. Priorities
        // 5, 5 and 2 with serials 1, 4 and 9 come out as serials 9, 1, 4.
        return a->fixedPriority_ != b->fixedPriority_ ? a->fixedPriority_ < b->fixedPriority_
                                                      : a->serial_ < b->serial_;
    };
    std::sort(below.begin(), below.end(), byPriority);
    std::sort(above.begin(), above.end(), byPriority);

    std::vector<std::shared_ptr<EventListener>> out = std::move(below);
    if (anyNodeBound) {
        Director& director = Director::getInstance();
        // Only nodes reachable from a scene are visited, so a listener whose node is outside the
        // tree is not collected.
        if (const auto& running = director.getRunningScene()) {
            collectTopMostFirst(*running, type, name, out);
        }
        // Custom events ask for the outgoing scene too, and its listeners come after those of the
        // running one. Touches and keys do not reach it.
        if (includeOutgoingScene) {
            if (const auto& outgoing = director.getOutgoingScene()) {
                collectTopMostFirst(*outgoing, type, name, out);
            }
        }
    }
    out.insert(out.end(), above.begin(), above.end());
    return out;
}

bool EventDispatcher::callable(const EventListener& l) {
    // Asked again right before a call, since an earlier handler in the same dispatch may have
    // removed or disabled this listener or stopped its node. A fixed-priority listener has no node
    // to check.
    return l.isRegistered() && l.isEnabled() && (!l.node_ || l.node_->isRunning());
}

// ---- Custom events -----------------------------------------------------------------------------

std::shared_ptr<EventListenerCustom> EventDispatcher::addCustomListener(const std::string& name,
                                                                        EventListenerCustom::Callback fn,
                                                                        int fixedPriority) {
    auto l = EventListenerCustom::create(name, std::move(fn));
    addEventListenerWithFixedPriority(l, fixedPriority);
    return l;
}

std::shared_ptr<EventListenerCustom>
EventDispatcher::addCustomListener(const std::string& name, EventListenerCustom::Callback fn, Node* node) {
    auto l = EventListenerCustom::create(name, std::move(fn));
    // With a null node the registration logs an error, and the returned handle stays unregistered.
    addEventListenerWithSceneGraphPriority(l, node);
    return l;
}

void EventDispatcher::removeCustomListeners(const std::string& name) {
    const auto all = listeners_;
    for (const auto& l : all) {
        if (l->getType() == EventListener::Type::Custom &&
            static_cast<const EventListenerCustom&>(*l).getEventName() == name) {
            removeEventListener(l);
        }
    }
}

void EventDispatcher::dispatchCustomEvent(const std::string& name) {
    // The event keeps only a pointer to its data, so one static null value serves all events sent
    // without any.
    static const nlohmann::json kNull;
    dispatchCustomEvent(name, kNull);
}

void EventDispatcher::dispatchCustomEvent(const std::string& name, const nlohmann::json& data,
                                          std::any userData) {
    const auto targets = collect(EventListener::Type::Custom, &name, true);
    if (targets.empty()) {
        return;
    }
    // The event lives only for this call and points to the caller's JSON. A listener that needs
    // the data later must copy it.
    const EventCustom event(name, data, std::move(userData));
    ++dispatchDepth_;
    for (const auto& l : targets) {
        if (!callable(*l)) {
            continue;
        }
        auto& custom = static_cast<EventListenerCustom&>(*l);
        if (custom.callback_) {
            guarded("custom event listener", [&] { custom.callback_(event); });
        }
    }
    --dispatchDepth_;
    endDispatch();
}

// ---- Background and foreground -----------------------------------------------------------------

EventDispatcher::AppStateHandle EventDispatcher::addAppStateListener(std::function<void(bool)> fn) {
    // The entry is shared so that the list and a running dispatch's snapshot see the same removed
    // flag.
    auto e = std::make_shared<AppStateEntry>();
    e->id = nextAppState_++;
    e->fn = std::move(fn);
    appState_.push_back(e);
    return e->id;
}

void EventDispatcher::removeAppStateListener(AppStateHandle handle) {
    for (auto& e : appState_) {
        if (e->id == handle) {
            // Marked rather than erased, which keeps this loop valid and stops a notice already on
            // its way. An unknown handle changes nothing.
            e->removed = true;
            dirty_ = true;
        }
    }
    endDispatch();
}

void EventDispatcher::dispatchAppState(bool foreground) {
    // A listener added by one of these calls is not in the copy and first hears the next notice.
    const auto targets = appState_;
    ++dispatchDepth_;
    for (const auto& e : targets) {
        if (!e->removed && e->fn) {
            guarded("background notice listener", [&] { e->fn(foreground); });
        }
    }
    --dispatchDepth_;
    endDispatch();
}

// ---- Input -------------------------------------------------------------------------------------

EventDispatcher::InputEvent EventDispatcher::InputEvent::of(Kind kind, Vec2 location) {
    InputEvent e;
    e.kind = kind;
    e.location = location;
    return e;
}

void EventDispatcher::queueTouchDown(Vec2 p) {
    queue_.push_back(InputEvent::of(InputEvent::Kind::Down, p));
}
void EventDispatcher::queueTouchMove(Vec2 p) {
    queue_.push_back(InputEvent::of(InputEvent::Kind::Move, p));
}
void EventDispatcher::queueTouchUp(Vec2 p) {
    queue_.push_back(InputEvent::of(InputEvent::Kind::Up, p));
}
void EventDispatcher::queueKey(KeyCode key, bool pressed) {
    InputEvent e = InputEvent::of(InputEvent::Kind::Key, {});
    e.key = key;
    e.pressed = pressed;
    queue_.push_back(std::move(e));
}

void EventDispatcher::queueText(const std::string& utf8) {
    InputEvent e = InputEvent::of(InputEvent::Kind::Text, {});
    e.text = utf8;
    queue_.push_back(std::move(e));
}

void EventDispatcher::queueEditKey(EditKey key) {
    InputEvent e = InputEvent::of(InputEvent::Kind::EditKey, {});
    e.editKey = key;
    queue_.push_back(std::move(e));
}

void EventDispatcher::setTextFocus(Node* node) {
    // Only a weak reference is kept, so the focus does not keep the node alive. Null clears it.
    textFocus_ = node ? node->weak_from_this() : std::weak_ptr<Node>();
}

Node* EventDispatcher::getTextFocus() const {
    // The strong reference ends on return, so the pointer is good only while something else owns
    // the node.
    return textFocus_.lock().get();
}

void EventDispatcher::processQueuedInput(bool drop) {
    std::vector<InputEvent> batch;
    // Swapping the queue out means that input queued by a handler waits for the next call instead
    // of extending this batch. Dropping discards what was queued but leaves a touch in progress
    // active; cancelActiveTouch ends that.
    batch.swap(queue_);
    if (drop) {
        return;
    }
    for (const InputEvent& e : batch) {
        switch (e.kind) {
        case InputEvent::Kind::Down:
            dispatchTouchBegan(e.location);
            break;
        case InputEvent::Kind::Move:
            dispatchTouchMoved(e.location);
            break;
        case InputEvent::Kind::Up:
            dispatchTouchEnded(e.location);
            break;
        case InputEvent::Kind::Key:
            dispatchKey(e.key, e.pressed);
            break;
        case InputEvent::Kind::Text:
        case InputEvent::Kind::EditKey:
            // The focus is looked up for each event, so text that follows a tap in the same batch
            // goes to the box that the tap focused. The lock keeps the node alive during the call;
            // without a running target the text is lost.
            if (const std::shared_ptr<Node> focus = textFocus_.lock()) {
                if (auto* target = dynamic_cast<TextInputTarget*>(focus.get()); target && focus->isRunning()) {
                    guarded("text input", [&] {
                        if (e.kind == InputEvent::Kind::Text) {
                            target->insertText(e.text);
                        } else {
                            target->editKey(e.editKey);
                        }
                    });
                }
            }
            break;
        }
    }
}

void EventDispatcher::dispatchTouchBegan(Vec2 location) {
    if (touchActive_) {
        return; // single touch: a second finger is ignored
    }
    touchActive_ = true;
    // All three positions start equal, so the delta is zero while began is handled.
    touch_.location_ = touch_.start_ = touch_.previous_ = location;
    claimants_.clear();
    const auto targets = collect(EventListener::Type::Touch, nullptr, false);
    ++dispatchDepth_;
    for (const auto& l : targets) {
        if (!callable(*l)) {
            continue;
        }
        auto touchListener = std::static_pointer_cast<EventListenerTouchOneByOne>(l);
        bool claimed = false;
        if (touchListener->onTouchBegan) {
            guarded("touch listener", [&] { claimed = touchListener->onTouchBegan(touch_); });
        }
        // The handler may itself have cancelled the touch or removed its listener, and such a
        // claim is not recorded.
        if (claimed && touchActive_ && touchListener->isRegistered()) {
            claimants_.push_back(touchListener);
            // Swallowing counts only together with a claim, and listeners asked earlier keep
            // theirs. If A claims without swallowing and B claims and swallows, both get the later
            // phases and C below them is never asked.
            if (touchListener->isSwallowTouches()) {
                break;
            }
        }
    }
    --dispatchDepth_;
    endDispatch();
}

void EventDispatcher::dispatchTouchMoved(Vec2 location) {
    if (!touchActive_) {
        return;
    }
    // The old position must be saved before it is overwritten. Moving from (10, 10) to (13, 14)
    // gives a delta of (3, 4).
    touch_.previous_ = touch_.location_;
    touch_.location_ = location;
    const auto targets = claimants_;
    ++dispatchDepth_;
    for (const auto& l : targets) {
        // The copy keeps the loop valid, while the lookup in the live list leaves out a claimant
        // that an earlier handler caused to be dropped, by cancelling the touch or by making its
        // node exit.
        if (callable(*l) && l->onTouchMoved &&
            std::find(claimants_.begin(), claimants_.end(), l) != claimants_.end()) {
            guarded("touch listener", [&] { l->onTouchMoved(touch_); });
        }
    }
    --dispatchDepth_;
    endDispatch();
}

void EventDispatcher::dispatchTouchEnded(Vec2 location) {
    if (!touchActive_) {
        return;
    }
    touch_.previous_ = touch_.location_;
    touch_.location_ = location;
    const auto targets = claimants_;
    ++dispatchDepth_;
    for (const auto& l : targets) {
        if (callable(*l) && l->onTouchEnded &&
            std::find(claimants_.begin(), claimants_.end(), l) != claimants_.end()) {
            guarded("touch listener", [&] { l->onTouchEnded(touch_); });
        }
    }
    --dispatchDepth_;
    // Cleared only after the loop, because the loop checks each target against the live claimants.
    claimants_.clear();
    touchActive_ = false;
    endDispatch();
}

void EventDispatcher::cancelActiveTouch() {
    if (!touchActive_) {
        return;
    }
    const auto targets = claimants_;
    // The state is cleared before the handlers run, so a handler that cancels again finds no
    // active touch and nobody is told twice.
    claimants_.clear();
    touchActive_ = false;
    ++dispatchDepth_;
    for (const auto& l : targets) {
        // Unlike the other phases this does not ask callable: a claimant that was disabled, or
        // whose node has stopped, still learns that its touch is over.
        if (l->isRegistered() && l->onTouchCancelled) {
            guarded("touch listener", [&] { l->onTouchCancelled(touch_); });
        }
    }
    --dispatchDepth_;
    endDispatch();
}

void EventDispatcher::nodeExited(Node* node) {
    if (!touchActive_ || claimants_.empty()) {
        return;
    }
    std::vector<std::shared_ptr<EventListenerTouchOneByOne>> cancelled;
    // Claims are taken out first and the handlers run afterwards, since a handler may change
    // claimants_ while it would still be walked. The touch itself stays active for the remaining
    // claimants.
    std::erase_if(claimants_, [&](const std::shared_ptr<EventListenerTouchOneByOne>& l) {
        if (l->node_ == node) {
            cancelled.push_back(l);
            return true;
        }
        return false;
    });
    ++dispatchDepth_;
    for (const auto& l : cancelled) {
        if (l->onTouchCancelled) {
            guarded("touch listener", [&] { l->onTouchCancelled(touch_); });
        }
    }
    --dispatchDepth_;
    endDispatch();
}

void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
    const auto targets = collect(EventListener::Type::Keyboard, nullptr, false);
    ++dispatchDepth_;
    for (const auto& l : targets) {
        if (!callable(*l)) {
            continue;
        }
        auto& keyboard = static_cast<EventListenerKeyboard&>(*l);
        // Keys have no claiming: each callable keyboard listener gets every press and release, and
        // one without the matching handler is passed over.
        const auto& fn = pressed ? keyboard.onKeyPressed : keyboard.onKeyReleased;
        if (fn) {
            guarded("key listener", [&] { fn(key); });
        }
    }
    --dispatchDepth_;
    endDispatch();
}

void EventDispatcher::clear() {
    for (auto& l : listeners_) {
        // Marking each listener makes handles held elsewhere report unregistered, so they can be
        // registered again. Taking them out of their nodes' lists keeps later walks of the tree
        // from meeting them.
        l->removed_ = true;
        if (Node* node = l->node_) {
            std::erase(node->listeners_, l);
            l->node_ = nullptr;
        }
    }
    listeners_.clear();
    appState_.clear();
    queue_.clear();
    // The touch is forgotten without any cancelled call; use cancelActiveTouch first where
    // claimants must be told.
    claimants_.clear();
    touchActive_ = false;
    dirty_ = false;
    textFocus_.reset();
}

} // namespace engine

#pragma once

#include "engine/Event.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Node;

// Delivers touches, keys, custom events and the application's background/foreground notices.
// Owned by the Director.
//
// Order of listeners: fixed priorities below zero (ascending), then scene-graph listeners top-most
// first (reverse drawing order of the running scene), then fixed priorities of zero and above
// (ascending); ties go by registration. Listeners are called whatever their node's visibility.
// A listener added during a dispatch waits for the next one; a removed listener is never called again.
class EventDispatcher {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // ---- Registration ------------------------------------------------------------------------------
    // Active while the node runs; removed at the node's cleanup.
    void addEventListenerWithSceneGraphPriority(const std::shared_ptr<EventListener>& listener, Node* node);
    // Active until removed.
    void addEventListenerWithFixedPriority(const std::shared_ptr<EventListener>& listener, int priority);
    void removeEventListener(const std::shared_ptr<EventListener>& listener);
    void removeEventListenersForNode(Node* node);
    void removeAllEventListeners();

    // ---- Custom events -----------------------------------------------------------------------------
    std::shared_ptr<EventListenerCustom>
    addCustomListener(const std::string& name, EventListenerCustom::Callback fn, int fixedPriority);
    std::shared_ptr<EventListenerCustom> addCustomListener(const std::string& name,
                                                           EventListenerCustom::Callback fn, Node* node);
    void removeCustomListeners(const std::string& name);
    // Synchronous.
    void dispatchCustomEvent(const std::string& name);
    void dispatchCustomEvent(const std::string& name, const nlohmann::json& data, std::any userData = {});

    // ---- Background and foreground -----------------------------------------------------------------
    using AppStateHandle = uint64_t;
    // fn(false) on going to the background, fn(true) on coming back.
    AppStateHandle addAppStateListener(std::function<void(bool foreground)> fn);
    void removeAppStateListener(AppStateHandle handle);
    void dispatchAppState(bool foreground);

    // ---- Input -------------------------------------------------------------------------------------
    // Queued for the input phase of the next step (design coordinates).
    void queueTouchDown(Vec2 location);
    void queueTouchMove(Vec2 location);
    void queueTouchUp(Vec2 location);
    void queueKey(KeyCode key, bool pressed);
    // Typed text and editing keys, for the node that has the text focus.
    void queueText(const std::string& utf8);
    void queueEditKey(EditKey key);

    // The node that takes typed text (it must be a TextInputTarget), or null. Not owned: the focus
    // goes when the node goes.
    void setTextFocus(Node* node);
    Node* getTextFocus() const;

    // The input phase: delivers every queued event in order, or drops them all.
    void processQueuedInput(bool drop);
    // Sends cancelled to the claimants of the touch in progress and ends it.
    void cancelActiveTouch();
    bool isTouchActive() const { return touchActive_; }

    // Direct delivery (the input phase uses these).
    void dispatchTouchBegan(Vec2 location);
    void dispatchTouchMoved(Vec2 location);
    void dispatchTouchEnded(Vec2 location);
    void dispatchKey(KeyCode key, bool pressed);

    // Called by a node as it exits: its claimants of the current touch get cancelled.
    void nodeExited(Node* node);

    // Drops every listener, queued input and touch state (tests and restarts).
    void clear();

private:
    struct InputEvent {
        enum class Kind { Down, Move, Up, Key, Text, EditKey } kind = Kind::Down;
        Vec2 location;
        KeyCode key = KeyCode::None;
        bool pressed = false;
        std::string text;
        EditKey editKey = EditKey::Enter;
        static InputEvent of(Kind kind, Vec2 location);
    };
    struct AppStateEntry {
        AppStateHandle id;
        std::function<void(bool)> fn;
        bool removed = false;
    };

    void registerListener(const std::shared_ptr<EventListener>& listener);
    // Listeners of a type (and custom name) in dispatch order, registered and enabled.
    std::vector<std::shared_ptr<EventListener>> collect(EventListener::Type type, const std::string* name,
                                                        bool includeOutgoingScene);
    static void collectTopMostFirst(const Node& node, EventListener::Type type, const std::string* name,
                                    std::vector<std::shared_ptr<EventListener>>& out);
    static bool callable(const EventListener& l);
    void endDispatch();

    std::vector<std::shared_ptr<EventListener>> listeners_;
    uint64_t nextSerial_ = 1;
    int dispatchDepth_ = 0;
    bool dirty_ = false;

    std::vector<std::shared_ptr<AppStateEntry>> appState_;
    AppStateHandle nextAppState_ = 1;

    std::vector<InputEvent> queue_;
    Touch touch_;
    bool touchActive_ = false;
    std::vector<std::shared_ptr<EventListenerTouchOneByOne>> claimants_;
    std::weak_ptr<Node> textFocus_;
};

} // namespace engine

#pragma once

#include "engine/Math.h"

#include <nlohmann/json_fwd.hpp>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Node;

// One touch, in design coordinates.
class Touch {
public:
    Vec2 getLocation() const { return location_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getDelta() const { return location_ - previous_; }
    int getId() const { return id_; }

private:
    friend class EventDispatcher;
    Vec2 location_;
    Vec2 start_;
    Vec2 previous_;
    int id_ = 0;
};

// Keys the client listens for: the back key (Escape on the desktop) and the menu key.
enum class KeyCode { None, Back, Menu };

// Editing keys of a focused text box (from the desktop keyboard or tests); they go to the box only,
// never to keyboard listeners.
enum class EditKey { Backspace, Enter };

// What takes typed text: the edit box or text field being edited. The event dispatcher delivers text
// input to the one that has the focus.
class TextInputTarget {
public:
    virtual ~TextInputTarget() = default;
    virtual void insertText(const std::string& utf8) = 0;
    virtual void editKey(EditKey key) = 0;
    // Another box takes the focus, or a touch began outside this one.
    virtual void endEditing() = 0;
};

// A custom event: its name, JSON data and an optional value of any type.
class EventCustom {
public:
    EventCustom(std::string name, const nlohmann::json& data, std::any userData)
        : name_(std::move(name))
        , data_(&data)
        , userData_(std::move(userData)) {}
    const std::string& getEventName() const { return name_; }
    const nlohmann::json& getData() const { return *data_; }
    const std::any& getUserData() const { return userData_; }

private:
    std::string name_;
    const nlohmann::json* data_;
    std::any userData_;
};

// Base of the listeners. A listener is registered either with a node (scene-graph priority: active
// while the node runs, removed at the node's cleanup) or with a fixed priority (active until removed).
// The dispatcher holds it; the returned shared pointer is the handle.
class EventListener : public std::enable_shared_from_this<EventListener> {
public:
    enum class Type { Touch, Keyboard, Custom };

    virtual ~EventListener() = default;
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    Type getType() const { return type_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // The node of a scene-graph listener (null for fixed priority, and once removed).
    Node* getNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }
    bool isRegistered() const { return registered_ && !removed_; }

protected:
    explicit EventListener(Type type)
        : type_(type) {}

private:
    friend class EventDispatcher;
    friend class Node;

    Type type_;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
    bool enabled_ = true;
    bool registered_ = false;
    bool removed_ = false;
    uint64_t serial_ = 0;
};

// Single-touch listener. began returns whether it claims the touch; only claimants get the later
// phases. A swallowing claimant hides the touch from the listeners below it.
class EventListenerTouchOneByOne : public EventListener {
public:
    static std::shared_ptr<EventListenerTouchOneByOne> create();

    std::function<bool(const Touch&)> onTouchBegan;
    std::function<void(const Touch&)> onTouchMoved;
    std::function<void(const Touch&)> onTouchEnded;
    std::function<void(const Touch&)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }

protected:
    EventListenerTouchOneByOne()
        : EventListener(Type::Touch) {}

private:
    bool swallow_ = false;
};

class EventListenerKeyboard : public EventListener {
public:
    static std::shared_ptr<EventListenerKeyboard> create();

    std::function<void(KeyCode)> onKeyPressed;
    std::function<void(KeyCode)> onKeyReleased;

protected:
    EventListenerKeyboard()
        : EventListener(Type::Keyboard) {}
};

class EventListenerCustom : public EventListener {
public:
    using Callback = std::function<void(const EventCustom&)>;
    static std::shared_ptr<EventListenerCustom> create(std::string eventName, Callback callback);

    const std::string& getEventName() const { return name_; }

protected:
    EventListenerCustom(std::string name, Callback cb)
        : EventListener(Type::Custom)
        , name_(std::move(name))
        , callback_(std::move(cb)) {}

private:
    friend class EventDispatcher;
    std::string name_;
    Callback callback_;
};

} // namespace engine

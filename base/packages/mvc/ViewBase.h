#pragma once

#include "engine/Node.h"
#include "engine/Widget.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace base {

class AppBase;
class ViewBase;

// One entry of a view's resource binding: the child of the resource node with that name, the view
// field that receives it (optional), and the view operations its touch events call (only the event
// "touch" is wired).
struct ResourceEvent {
    std::string event;
    std::function<void(ViewBase& view, engine::Widget* sender, engine::Widget::TouchEventType type)> method;
};
struct ResourceBinding {
    std::string child;
    std::function<void(ViewBase& view, const engine::Node::Ptr& child)> varname;
    std::vector<ResourceEvent> events;
};

namespace detail {
template <class M>
struct DeclaringClass;
template <class C, class R>
struct DeclaringClass<R (C::*)() const> {
    using type = C;
};
// Whether V itself (not a base of it) declares RESOURCE_FILENAME / RESOURCE_BINDING.
template <class V>
constexpr bool declaresResourceFile() {
    if constexpr (requires { &V::RESOURCE_FILENAME; }) {
        return std::is_same_v<typename DeclaringClass<decltype(&V::RESOURCE_FILENAME)>::type, V>;
    }
    return false;
}
template <class V>
constexpr bool declaresResourceBinding() {
    if constexpr (requires { &V::RESOURCE_BINDING; }) {
        return std::is_same_v<typename DeclaringClass<decltype(&V::RESOURCE_BINDING)>::type, V>;
    }
    return false;
}
} // namespace detail

// The base of every scene view: an engine node that knows its application object and its name, and
// that receives its node events as calls of onEnter, onExit, onEnterTransitionFinish and
// onExitTransitionStart (the engine's node hooks).
class ViewBase : public engine::Node {
public:
    using Ptr = std::shared_ptr<ViewBase>;

    ViewBase(AppBase& app, std::string name);

    // Makes a view of type V as the framework does for every view: when V's own class declares
    //   std::string RESOURCE_FILENAME() const
    // its layout file becomes the resource node, and when it also declares
    //   std::vector<ResourceBinding> RESOURCE_BINDING() const
    // the named children are bound; then onCreate runs. Declarations inherited from a base view do
    // not count. Throws std::runtime_error when the layout file cannot be loaded.
    template <class V>
    static std::shared_ptr<V> make(AppBase& app, const std::string& name) {
        auto view = std::make_shared<V>(app, name);
        if constexpr (detail::declaresResourceFile<V>()) {
            view->createResoueceNode(view->V::RESOURCE_FILENAME());
            if constexpr (detail::declaresResourceBinding<V>()) {
                view->createResoueceBinding(view->V::RESOURCE_BINDING());
            }
        }
        view->construct();
        return view;
    }

    AppBase& getApp() const { return *app_; }
    // The application object, kept alive by its views.
    const std::shared_ptr<AppBase>& getAppPtr() const { return app_; }
    const std::string& getName() const { return name_; }
    const engine::Node::Ptr& getResourceNode() const { return resourceNode_; }

    // Loads a layout file as the view's resource node, replacing an earlier one. Throws
    // std::runtime_error "ViewBase:createResoueceNode() - load resouce node from file "<file>" failed".
    void createResoueceNode(const std::string& file);
    // Binds children of the resource node by name (direct children only). Throws std::runtime_error
    // "ViewBase:createResoueceBinding() - not load resource node" without a resource node.
    void createResoueceBinding(const std::vector<ResourceBinding>& binding);

    // Puts the view into a new scene named after it and runs that scene: at once without a transition
    // name, or with "FADE" over `time` seconds.
    std::shared_ptr<ViewBase> showWithScene(const std::optional<std::string>& transition = std::nullopt,
                                            double time = 0);

    // Optional hooks of the waiting popup that connections call on the running scene's view; the base
    // versions report that the view has none.
    virtual bool showPopWait() { return false; }
    virtual bool dismissPopWait() { return false; }

protected:
    // The view's own construction, run once at the end of construct(); the default does nothing.
    virtual void onCreate() {}

private:
    void construct();

    std::shared_ptr<AppBase> app_;
    std::string name_;
    engine::Node::Ptr resourceNode_;
};

} // namespace base

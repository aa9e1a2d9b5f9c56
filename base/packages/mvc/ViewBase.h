#pragma once

#include "engine/Node.h"

#include <memory>
#include <optional>
#include <string>

namespace base {

class AppBase;

// The base of every scene view: an engine node that knows its application object and its name, and
// that receives its node events as calls of onEnter, onExit, onEnterTransitionFinish and
// onExitTransitionStart (the engine's node hooks).
class ViewBase : public engine::Node {
public:
    using Ptr = std::shared_ptr<ViewBase>;

    ViewBase(AppBase& app, std::string name);

    // Makes a view of type V and runs its onCreate, as the framework does for every view.
    template <class V>
    static std::shared_ptr<V> make(AppBase& app, const std::string& name) {
        auto view = std::make_shared<V>(app, name);
        view->construct();
        return view;
    }

    AppBase& getApp() const { return *app_; }
    // The application object, kept alive by its views.
    const std::shared_ptr<AppBase>& getAppPtr() const { return app_; }
    const std::string& getName() const { return name_; }
    const engine::Node::Ptr& getResourceNode() const { return resourceNode_; }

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

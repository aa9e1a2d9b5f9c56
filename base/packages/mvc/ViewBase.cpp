/*
 * Builds a view's node tree from a layout file, wires its children and puts the view into a scene.
 * ViewBase::make() sets the order: constructor, resource node, binding, then construct(). Binding
 * events and showWithScene() use shared_from_this(), so they need a view already owned by a
 * shared_ptr and cannot run in a constructor.
 */
#include "base/packages/mvc/ViewBase.h"

#include "base/packages/mvc/AppBase.h"
#include "engine/CSLoader.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Transition.h"

#include <fmt/format.h>

#include <stdexcept>

namespace base {
ViewBase::ViewBase(AppBase& app, std::string name)
    : app_(app.weak_from_this().lock())
    , name_(std::move(name)) {
    // Also empty while the application object is still inside its own constructor. Such a view
    // does not keep the object alive, so the object must outlive it.
    if (!app_) {
        // An application object that is not shared (a test's own): held without ownership.
        app_ = std::shared_ptr<AppBase>(std::shared_ptr<AppBase>(), &app);
    }
}

void ViewBase::construct() {
    onCreate();
}

void ViewBase::createResoueceNode(const std::string& file) {
    if (resourceNode_) {
        // The old node goes before the new one is loaded, so a failed load leaves the view without
        // a resource node.
        resourceNode_->removeFromParent();
        resourceNode_.reset();
    }
    auto node = engine::CSLoader::createNode(file);
    if (!node) {
        throw std::runtime_error(
            fmt::format("ViewBase:createResoueceNode() - load resouce node from file \"{}\" failed", file));
    }
    resourceNode_ = node;
    addChild(node);
}

void ViewBase::createResoueceBinding(const std::vector<ResourceBinding>& binding) {
    if (!resourceNode_) {
        throw std::runtime_error("ViewBase:createResoueceBinding() - not load resource node");
    }
    for (const auto& entry : binding) {
        auto child = resourceNode_->getChildByName(entry.child);
        if (entry.varname) {
            entry.varname(*this, child);
        }
        // A child that is no Widget has still reached varname above; only its events are skipped.
        auto widget = std::dynamic_pointer_cast<engine::Widget>(child);
        for (const auto& event : entry.events) {
            if (event.event != "touch" || !event.method || !widget) {
                continue;
            }
            // Held weakly because the view owns the widget and the widget its listener; a shared
            // pointer here would close a cycle. The method is copied, as the binding list may be
            // gone by the first touch.
            std::weak_ptr<ViewBase> weak = std::static_pointer_cast<ViewBase>(shared_from_this());
            widget->addTouchEventListener(
                [weak, method = event.method](engine::Widget* sender, engine::Widget::TouchEventType type) {
                    if (auto view = weak.lock()) {
                        method(*view, sender, type);
                    }
                });
        }
    }
}

std::shared_ptr<ViewBase> ViewBase::showWithScene(const std::optional<std::string>& transition, double time) {
    setVisible(true);
    auto scene = engine::Scene::create();
    scene->setName(name_);
    auto self = std::static_pointer_cast<ViewBase>(shared_from_this());
    scene->setView(std::weak_ptr<ViewBase>(self));
    scene->addChild(self);
    auto& director = engine::Director::getInstance();
    // Any other transition name is ignored together with time, and the scene is replaced directly.
    if (transition && *transition == "FADE") {
        director.replaceScene(engine::TransitionFade::create(time, scene));
    } else {
        director.replaceScene(scene);
    }
    return self;
}

} // namespace base

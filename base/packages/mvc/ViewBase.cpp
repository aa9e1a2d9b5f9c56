#include "base/packages/mvc/ViewBase.h"

#include "base/packages/mvc/AppBase.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Transition.h"

#include <fmt/format.h>

#include <stdexcept>

namespace base {
ViewBase::ViewBase(AppBase& app, std::string name)
    : app_(app.weak_from_this().lock())
    , name_(std::move(name)) {
    if (!app_) {
        // An application object that is not shared (a test's own): held without ownership.
        app_ = std::shared_ptr<AppBase>(std::shared_ptr<AppBase>(), &app);
    }
}

void ViewBase::construct() {
    onCreate();
}

std::shared_ptr<ViewBase> ViewBase::showWithScene(const std::optional<std::string>& transition, double time) {
    setVisible(true);
    auto scene = engine::Scene::create();
    scene->setName(name_);
    auto self = std::static_pointer_cast<ViewBase>(shared_from_this());
    scene->setView(std::weak_ptr<ViewBase>(self));
    scene->addChild(self);
    auto& director = engine::Director::getInstance();
    if (transition && *transition == "FADE") {
        director.replaceScene(engine::TransitionFade::create(time, scene));
    } else {
        director.replaceScene(scene);
    }
    return self;
}

} // namespace base

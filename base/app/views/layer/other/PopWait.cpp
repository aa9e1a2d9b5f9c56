/*
 * Builds a layer that covers the visible area and claims the touches that reach it. Both factories
 * take the same path: size and colour the layer, register its touch listener, add the spinner or
 * overlay as a child, and return it unattached. The caller then attaches it with show, and later
 * calls dismiss to take it away.
 */
#include "base/app/views/layer/other/PopWait.h"

#include "base/BaseResources.h"
#include "base/app/models/AppDF.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Sprite.h"

#include <limits>

namespace base {
namespace {

std::shared_ptr<PopWait> makeLayer(engine::Color4B color) {
    auto wait = std::make_shared<PopWait>();
    wait->setContentSize(engine::Director::getInstance().getVisibleSize());
    wait->setColor(color.rgb());
    wait->setOpacity(color.a);
    return wait;
}

} // namespace

std::shared_ptr<PopWait> PopWait::create(bool transparent) {
    auto wait = makeLayer(transparent ? engine::Color4B{0, 0, 0, 0} : engine::Color4B{0, 0, 0, 125});
    wait->swallowTouches();
    if (!transparent) {
        const engine::Size size = wait->getContentSize();
        auto spinner =
            engine::Sprite::create(appdf().addbasepath.value_or("") + BaseResources().si_wait_round);
        spinner->setPosition(size.width / 2, size.height / 2);
        // Each 360-degree turn takes 2 s, and the repeat runs for as long as the spinner lives.
        spinner->runAction(engine::RepeatForever::create(engine::RotateBy::create(2, 360)));
        wait->addChild(spinner);
    }
    return wait;
}

std::shared_ptr<PopWait> PopWait::createWithOverlay(std::shared_ptr<engine::Node> overlay) {
    auto wait = makeLayer({0, 0, 0, 0});
    wait->swallowTouches();
    if (overlay) {
        wait->addChild(overlay, std::numeric_limits<int32_t>::max());
    }
    return wait;
}

void PopWait::swallowTouches() {
    listener_ = engine::EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [](const engine::Touch&) {
        // Returning true claims the touch; with swallowing on, listeners behind this layer do not
        // get it.
        return true;
    };
    engine::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_,
                                                                                                this);
}

std::shared_ptr<PopWait> PopWait::show(engine::Node* parent, const std::optional<std::string>& /*text*/) {
    auto self = std::static_pointer_cast<PopWait>(shared_from_this());
    if (parent) {
        parent->addChild(self);
    }
    return self;
}

void PopWait::dismiss() {
    if (_dismiss) {
        return;
    }
    // Set before the removal runs, so isShow turns false at once and a second call queues nothing.
    _dismiss = true;
    runAction(engine::RemoveSelf::create());
}

} // namespace base

/*
 * Lays an invisible touch filter over the table and, on request, a waiting picture. create sizes
 * the layer and installs the filter at once, while the pictures come only with initWaitTip, which
 * places them by the content size that create has set.
 */
#include "client/plaza/views/layer/plaza/TipLayer.h"

#include "engine/Director.h"
#include "engine/Sprite.h"

namespace client {
namespace {

constexpr float kCorner = 100;

} // namespace

std::shared_ptr<TipLayer> TipLayer::create() {
    auto layer = std::make_shared<TipLayer>();
    const engine::Size screen = engine::Director::getInstance().getVisibleSize();
    layer->setContentSize(screen);
    layer->setColor({0, 0, 0});
    layer->setOpacity(0);
    layer->listener_ = engine::EventListenerTouchOneByOne::create();
    layer->listener_->setSwallowTouches(true);
    // Returning true claims the touch, and swallowing then keeps it from what lies below. On a
    // 1280 x 720 screen (600, 300) is claimed, while (1200, 50) lies in the corner and passes.
    layer->listener_->onTouchBegan = [screen](const engine::Touch& touch) {
        const engine::Vec2 p = touch.getLocation();
        const bool upperHalf = p.y > screen.height / 2;
        const bool corner = p.x >= screen.width - kCorner && p.y <= kCorner;
        return !upperHalf && !corner;
    };
    engine::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(
        layer->listener_, layer.get());
    return layer;
}

void TipLayer::initWaitTip() {
    const engine::Size size = getContentSize();
    auto backdrop = engine::Sprite::create("public/waitdi.png");
    backdrop->setPosition(size.width / 2, size.height / 2);
    addChild(backdrop);
    wait_nex_game = engine::Sprite::create("public/wait_nex_gamet.png");
    wait_nex_game->setAnchorPoint({0, 0.5f});
    wait_nex_game->setPosition(size.width / 2 - 300, size.height / 2);
    addChild(wait_nex_game);
}

} // namespace client

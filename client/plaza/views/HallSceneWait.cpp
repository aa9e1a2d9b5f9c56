// The hall's counted waiting popup, shared by every screen while the hall runs, and its broadcast bars.

#include "base/external/ExternalFun.h"
#include "client/app/views/layer/other/PopWait.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/HallScenePrivate.h"
#include "engine/ClippingNode.h"
#include "engine/DrawNode.h"
#include "engine/ImageView.h"
#include "engine/Sprite.h"

#include <nlohmann/json.hpp>

namespace client {

// The count is a function static, so it is shared by all hall objects and outlives each of them.
// The reference lets callers change it in place.
int& HallScene::GlobalPopWaitCount() {
    static int count = 0;
    return count;
}

// Shows are counted and the popup goes when the count falls to zero. Timed shows do not add up:
// the first gives 1 and starts the timer; the second makes 2, takes the pending timer's count back
// to 1 and starts a new timer, so one dismissal is enough.
void HallScene::showPopWait(std::optional<double> timeout, std::optional<int> kind, std::optional<bool> pad) {
    int& count = GlobalPopWaitCount();
    if (count <= 0) {
        count = 0;
        _popWait = PopWait::create(false, kind, pad.value_or(false));
        _popWait->setLocalZOrder(YL::MAX_INT);
        _popWait->show(this);
    }
    count += 1;
    // A pending self-dismissal is replaced: its count is taken back.
    if (d_->waitTimer) {
        stopAction(d_->waitTimer);
        count -= 1;
    }
    // A kind of 1 or more gets no timer, and its popup waits for dismissPopWait.
    if (!kind || *kind < 1) {
        const std::weak_ptr<HallScene> weak = self();
        d_->waitTimer = base::performWithDelay(
            self(),
            [weak] {
                if (auto hall = weak.lock()) {
                    hall->dismissPopWait();
                }
            },
            timeout.value_or(kPopWaitSeconds));
    }
}

bool HallScene::showPopWait() {
    showPopWait(std::nullopt);
    return true;
}

bool HallScene::dismissPopWait() {
    int& count = GlobalPopWaitCount();
    count -= 1;
    // Surplus dismissals stop at zero. The timer is stopped with the popup, or it would later take
    // a count from a popup shown after this one.
    if (count <= 0) {
        count = 0;
        if (d_->waitTimer) {
            stopAction(d_->waitTimer);
        }
        if (_popWait) {
            _popWait->removeFromParent();
            _popWait = nullptr;
            d_->waitTimer = nullptr;
        }
    }
    return true;
}

bool HallScene::setLabaVisible(bool show) {
    if (!_notify) {
        return true;
    }
    const bool on = GlobalSwitch().getValue("plaza_sp_trumpet_bg");
    // Being in the container is what counts here, even for a hidden page. While either page is
    // there, the switch alone decides and the argument has no effect.
    const bool listShown = getPage(YL::SCENE_ROOMLIST) || getPage(YL::SCENE_ROOM);
    _notify->setVisible(listShown ? on : show && on);
    return true;
}

// Makes a copy of the hall's broadcast bar for a game view, with its own clipped marquee. The bar
// is returned without a parent, for the caller to place. Both pointers are null if the hall has no
// bar.
std::pair<std::shared_ptr<BroadcastLayer>, std::shared_ptr<engine::Node>>
HallScene::createLaba(const std::shared_ptr<engine::Node>& gameView) {
    if (!_notify) {
        return {};
    }
    auto bar = _notify->clone();
    // The hall's own clipping area (with the hall's marquee) is no part of the copy.
    bar->removeChildByName("laba_clip");
    const std::string image = "public/gamelababg.png";
    if (auto view = std::dynamic_pointer_cast<engine::ImageView>(bar)) {
        view->setSizeFollowsImage(true);
        view->loadTexture(image);
    } else if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(bar)) {
        sprite->setTexture(image);
    }
    auto trumpet = childOf(bar, "btn_trumpet");
    if (trumpet) {
        trumpet->setPositionX(trumpet->getPositionX() - 90);
    }
    const engine::Size size = bar->getContentSize();
    // The clipping area is 100 narrower than the bar: a bar 800 wide shows the text within 700.
    const float width = size.width - 100;
    auto stencil = engine::DrawNode::create();
    stencil->drawSolidRect({0, 0}, {width, size.height}, {1, 1, 1, 1});
    stencil->setContentSize({width, size.height});
    stencil->setAnchorPoint({0, 0.5f});
    stencil->setPosition(0, size.height / 2);
    auto clip = engine::ClippingNode::create(stencil);
    clip->setName("laba_clip");
    clip->setInverted(false);
    clip->setContentSize({width, size.height});
    clip->setAnchorPoint({0, 0.5f});
    // Read after the trumpet has been moved, so the text area starts 10 to the right of its new
    // place. Without a trumpet the bar's left edge serves.
    const engine::Vec2 at = trumpet ? trumpet->getPosition() : engine::Vec2{0, size.height / 2};
    clip->setPosition(at.x + 10, at.y / 2 + 8);
    bar->addChild(clip);
    auto marquee = BroadcastLayer::create(gameView, bar);
    clip->addChild(marquee);
    gamebroadcast = marquee;
    marquee->setNoticeData(std::make_shared<nlohmann::json>(nlohmann::json::array()));
    return {marquee, bar};
}

} // namespace client

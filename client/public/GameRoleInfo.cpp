/*
 * Shows a player's details with four throw buttons and runs the cooldown that those buttons share.
 * The remaining count lives in yl and not in the popup, so closing or reopening the popup does not
 * restart it. One of two tick functions lowers the count: one also refreshes the open popup and
 * unlocks its buttons, the other runs after a throw, when the popup is closing. Both use a single
 * named node on the running scene, so starting one replaces the other. A weak pointer records the
 * current popup without keeping it alive.
 */
#include "client/public/GameRoleInfo.h"

#include "base/app/models/AppDF.h"
#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/ExternalFunScore.h"
#include "client/external/ExternalFunSound.h"
#include "client/external/ExternalFunText.h"
#include "client/external/HeadSprite.h"
#include "client/plaza/models/yl.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/ProgressTimer.h"
#include "engine/Text.h"
#include "engine/Widget.h"

namespace client {
namespace {

using base::print;

// Being weak, this reads as null once the popup is destroyed, so a tick that comes later finds
// nothing to update.
std::weak_ptr<GameRoleInfo>& currentPopup() {
    static std::weak_ptr<GameRoleInfo> popup;
    return popup;
}

engine::EventDispatcher& dispatcher() {
    return engine::Director::getInstance().getEventDispatcher();
}

// Replaces the running scene's ticker by a new one that calls tick every 0.1 s with itself.
void startTicker(void (*tick)(engine::Node& ticker)) {
    const auto& scene = engine::Director::getInstance().getRunningScene();
    if (!scene) {
        return;
    }
    // Removing the old ticker first keeps a single one on the scene; two would lower the count
    // twice every 0.1 s and halve the cooldown.
    scene->removeChildByName(GameRoleInfo::kTickerName);
    auto ticker = engine::Node::create();
    scene->addChild(ticker, 0, GameRoleInfo::kTickerName);
    ticker->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::DelayTime::create(GameRoleInfo::kTickSeconds),
                                 engine::CallFunc::create([tick](engine::Node* node) {
                                     if (node) {
                                         tick(*node);
                                     }
                                 }))));
}

// Returns a reference, so the ticks and the reset write straight into the shared value in yl.
int& cooldown() {
    return yl().CHAT_WIAT_TIME;
}

} // namespace

GameRoleInfo::Ptr GameRoleInfo::create(const std::shared_ptr<engine::Node>& parent,
                                       const ClientUserItem& user, engine::Vec2 position,
                                       const std::shared_ptr<engine::Node>& rootParent) {
    auto popup = std::make_shared<GameRoleInfo>();
    popup->setContentSize(engine::Director::getInstance().getVisibleSize());
    popup->setColor({0, 0, 0});
    popup->setOpacity(0);
    popup->user_ = user;
    popup->rootParent_ = rootParent ? rootParent : parent;
    // The user must be set before this call, because build() reads the head, name and score from
    // it.
    popup->build(parent, position);
    return popup;
}

GameRoleInfo::Ptr GameRoleInfo::current() {
    return currentPopup().lock();
}

void GameRoleInfo::build(const std::shared_ptr<engine::Node>& parent, engine::Vec2 position) {
    auto self = std::static_pointer_cast<GameRoleInfo>(shared_from_this());
    // Registered before the layout is loaded, so even a popup whose layout fails is the current
    // one until it is closed or cleaned up.
    currentPopup() = self;
    if (parent) {
        parent->addChild(self);
    }
    const auto& files = base::appdf().csb_res;
    const auto file = files.find(kLayoutKey);
    csbNode_ = ExternalFun::loadCSB(file != files.end() ? file->second : "", this);
    if (!csbNode_) {
        print{"GameRoleInfo: no layout"};
        return;
    }
    csbNode_->setPosition(position);
    auto frame = csbNode_->getChildByName("bg_kuang");
    if (!frame) {
        return;
    }

    if (auto headBg = frame->getChildByName("head_bg")) {
        auto head = HeadSprite::create(HeadSprite::NORMAL, HeadRecord::of(user_), kHeadSize);
        head->setPosition(0, 0);
        headBg->addChild(head);
    }
    ExternalFun::transName(user_.szNickName, frame->getChildByName("nick_text"));
    if (auto gold = frame->getChildByName<engine::Text>("role_gold")) {
        gold->setString(ExternalFun::ChangeScore(user_.lScore));
    }

    // The button callbacks are stored in the popup's own child nodes, so they hold it weakly; a
    // strong pointer would make the popup own itself.
    std::weak_ptr<GameRoleInfo> weak = self;
    for (int n = 1; n <= kThrows; ++n) {
        auto button = frame->getChildByName<engine::Widget>("biaoqing_btn" + std::to_string(n));
        if (!button) {
            continue;
        }
        // The tag carries the throw type from 1 to 4, while the ring for the same button is stored
        // at index n - 1.
        button->setTag(n);
        button->addTouchEventListener([weak](engine::Widget* sender, engine::Widget::TouchEventType type) {
            if (auto popup = weak.lock(); popup && type == engine::Widget::TouchEventType::Ended) {
                popup->onThrow(sender->getTag());
            }
        });
        auto ring = engine::ProgressTimer::create(engine::Sprite::create(kRingImage));
        ring->setType(engine::ProgressTimerType::Radial);
        // Mirrored, so that the clockwise sweep shows counter-clockwise.
        ring->setScaleX(-1);
        ring->setPercentage(100);
        const engine::Size size = button->getContentSize();
        ring->setPosition(size.width / 2, size.height / 2);
        button->addChild(ring);
        rings_[static_cast<size_t>(n - 1)] = ring;
    }

    cooling_ = false;
    // Zero counts as well: the first tick takes it to -1, which ends the ticker and unlocks the
    // buttons. With 20 left from an earlier throw, this ticker carries on from 20 and unlocks them
    // after 20 ticks, or about 2 s.
    if (cooldown() >= 0) {
        startOpeningTicker();
    }
    // The rings were created full; this sets them to the real remainder at once instead of at the
    // first tick.
    UpdateTimer();
    ToSpriteOutArea(csbNode_, "bg_kuang", [weak](const std::string& phase) {
        // The locked pointer also keeps the popup alive while close() takes it out of its parent.
        if (auto popup = weak.lock(); popup && phase == "end") {
            popup->close();
        }
    });
}

// Locks the buttons before the ticker starts; tickOpening() is what unlocks them.
void GameRoleInfo::startOpeningTicker() {
    cooling_ = true;
    startTicker([](engine::Node&) { tickOpening(); });
}

void GameRoleInfo::tickOpening() {
    int& count = cooldown();
    --count;
    // Looked up afresh on every tick, since the popup may have closed since the last one. The
    // count goes on falling without it.
    auto popup = current();
    if (count > 0) {
        if (popup) {
            popup->UpdateTimer();
        }
        return;
    }
    if (const auto& scene = engine::Director::getInstance().getRunningScene()) {
        scene->removeChildByName(kTickerName);
    }
    // The last tick may have gone below zero; resetting it here, before UpdateTimer(), keeps the
    // rings at 0 percent and not at a negative value.
    count = 0;
    if (popup) {
        popup->cooling_ = false;
        popup->UpdateTimer();
    }
}

void GameRoleInfo::ResetGameWaitTime() {
    cooldown() = YL::CHAT_WIAT_MAX;
    startTicker([](engine::Node&) { tickAfterThrow(); });
}

// Touches no popup, because onThrow() closes it right after starting this ticker. If a popup opens
// before the count ends, its opening ticker takes this one's place and continues from the same
// count.
void GameRoleInfo::tickAfterThrow() {
    int& count = cooldown();
    --count;
    if (count <= 0) {
        if (const auto& scene = engine::Director::getInstance().getRunningScene()) {
            scene->removeChildByName(kTickerName);
        }
        count = 0;
    }
}

void GameRoleInfo::UpdateTimer() {
    // Both values are cast before dividing, as integer division would give 0 for any count below
    // the maximum. If the maximum were 50, a count of 20 would give 40 percent.
    const float percent = static_cast<float>(cooldown()) / static_cast<float>(YL::CHAT_WIAT_MAX) * 100.0f;
    for (const auto& ring : rings_) {
        if (ring) {
            ring->setPercentage(percent);
        }
    }
}

void GameRoleInfo::onThrow(int type) {
    ExternalFun::playClickEffect();
    // Refused before the host is asked, so a tap during the cooldown neither throws nor restarts
    // the count, and the popup stays open.
    if (cooling_) {
        showToast(this, yl().getLanguage(kCooldownTextKey));
        return;
    }
    // The host is held weakly and found by cast. If it is gone or is of another type, the throw is
    // only logged, yet the cooldown still starts and the popup still closes.
    if (auto* host = dynamic_cast<GameRoleInfoHost*>(rootParent_.lock().get())) {
        host->sendBiaoQingAni(user_.dwUserID, user_.wChairID, type);
    } else {
        print{"GameRoleInfo: nothing performs the throw", type};
    }
    ResetGameWaitTime();
    // Comes last because leaving the parent may release the last owner of this object; no member
    // should be used after it.
    close();
}

void GameRoleInfo::ToSpriteOutArea(const std::shared_ptr<engine::Node>& root, const std::string& name,
                                   std::function<void(const std::string& phase)> handler) {
    auto area = root ? root->getChildByName(name) : nullptr;
    if (!area) {
        return;
    }
    if (outsideListener_) {
        dispatcher().removeEventListener(outsideListener_);
    }
    outsideListener_ = engine::EventListenerTouchOneByOne::create();
    outsideListener_->setSwallowTouches(false);
    std::weak_ptr<engine::Node> weakArea = area;
    outsideListener_->onTouchBegan = [weakArea](const engine::Touch& touch) {
        auto node = weakArea.lock();
        if (!node) {
            return false;
        }
        const engine::Size size = node->getContentSize();
        // The frame's rectangle is used unshifted, and its edges are tested in its own
        // coordinates, so the popup's position on the screen does not matter.
        const engine::Rect inside{0, 0, size.width, size.height};
        return !inside.containsPoint(node->convertToNodeSpace(touch.getLocation()));
    };
    // The listener belongs to the popup, so its callback holds the popup weakly to avoid a cycle;
    // if the popup has gone by the end of the touch, nothing is scheduled.
    std::weak_ptr<engine::Node> weakSelf = shared_from_this();
    outsideListener_->onTouchEnded = [weakSelf, handler](const engine::Touch&) {
        if (auto self = weakSelf.lock()) {
            base::performWithDelay(
                self,
                [handler] {
                    if (handler) {
                        handler("end");
                    }
                },
                kCloseDelay);
        }
    };
    dispatcher().addEventListenerWithSceneGraphPriority(outsideListener_, area.get());
}

void GameRoleInfo::close() {
    // Cleared only if this popup is still the current one; otherwise closing an older popup would
    // unregister a newer one and its rings would stop updating.
    if (current().get() == this) {
        currentPopup().reset();
    }
    removeFromParent();
}

// Unlike close(), this leaves the popup registered as current, so ticks go on updating its rings
// while it is hidden.
void GameRoleInfo::hide() {
    setVisible(false);
}

// Covers a popup that is cleaned up without close(). After close() the check simply fails, as the
// record is already empty.
void GameRoleInfo::onCleanup() {
    engine::LayerColor::onCleanup();
    if (current().get() == this) {
        currentPopup().reset();
    }
}

// The scene becomes the popup's parent, while rootParent stays the receiver of throws; if it is
// null, create() uses the scene for both.
void installGameRoleInfoPopup() {
    HeadInfo::setPopupFactory(
        [](engine::Scene& scene, const ClientUserItem& user, engine::Vec2 position,
           const std::shared_ptr<engine::Node>& rootParent) -> std::shared_ptr<engine::Node> {
            return GameRoleInfo::create(scene.shared_from_this(), user, position, rootParent);
        });
}

} // namespace client

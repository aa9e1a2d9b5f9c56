/*
 * Shows one player's head at a card table and turns a tap on it into the player-info popup. Both
 * create functions end in make, which wraps a finished HeadSprite as the child of a new node.
 * After enableInfoPop the head reports taps to onTouchHead, which has the installed factory build
 * the popup on the running scene. From then on the popup is found by popupName alone, so opening,
 * removing and hiding depend on that name being set and unchanged.
 */
#include "client/external/HeadInfo.h"

#include "base/logger.h"
#include "engine/Director.h"
#include "engine/Scene.h"

namespace client {

namespace {

// A function-local static exists from its first use, so installing the factory does not depend on
// the order in which other statics are set up. It is empty until setPopupFactory runs.
HeadInfo::PopupFactory& popupFactory() {
    static HeadInfo::PopupFactory factory;
    return factory;
}

std::optional<HeadRecord> recordOf(const std::optional<ClientUserItem>& user) {
    if (!user) {
        return std::nullopt;
    }
    return HeadRecord::of(*user);
}

} // namespace

void HeadInfo::setPopupFactory(PopupFactory factory) {
    popupFactory() = std::move(factory);
}

HeadInfo::Made HeadInfo::make(const std::optional<ClientUserItem>& user, HeadSprite::Ptr head,
                              const std::shared_ptr<engine::Node>& rootParent) {
    auto node = std::make_shared<HeadInfo>();
    node->m_useritem = user;
    node->m_head = head;
    node->_rootParent = rootParent;
    node->m_popPos = node->getInfoLayerPos();
    node->m_popAnchor = node->getInfoLayerAnchor();
    node->addChild(head);
    return {node, head};
}

HeadInfo::Made HeadInfo::createNormal(const std::optional<ClientUserItem>& user, float size,
                                      const std::shared_ptr<engine::Node>& rootParent) {
    return make(user, HeadSprite::create(HeadSprite::NORMAL, recordOf(user), size), rootParent);
}

HeadInfo::Made HeadInfo::createClip(const std::optional<ClientUserItem>& user, float size,
                                    const std::string& stencil,
                                    const std::shared_ptr<engine::Node>& rootParent) {
    return make(user, HeadSprite::create(HeadSprite::CLIP, recordOf(user), size, stencil), rootParent);
}

void HeadInfo::setRootParent(const std::shared_ptr<engine::Node>& rootParent) {
    _rootParent = rootParent;
}

void HeadInfo::updateHead(const std::optional<ClientUserItem>& user) {
    if (!user) {
        return;
    }
    m_useritem = user;
    m_head->updateHead(HeadRecord::of(*user));
}

// For a 1000 by 500 window this gives (110, 130).
engine::Vec2 HeadInfo::getInfoLayerPos() const {
    const auto size = engine::Director::getInstance().getWinSize();
    return {size.width * 0.11f, size.height * 0.26f};
}

void HeadInfo::enableInfoPop(bool enable, std::optional<engine::Vec2> position,
                             std::optional<engine::Vec2> anchor) {
    m_popPos = position.value_or(getInfoLayerPos());
    m_popAnchor = anchor.value_or(getInfoLayerAnchor());
    // The head stores this callback and this node owns the head, so a strong pointer here would
    // form a cycle that keeps both alive.
    std::weak_ptr<HeadInfo> weak = std::static_pointer_cast<HeadInfo>(shared_from_this());
    m_head->registerInfoPop(enable, [weak] {
        if (auto self = weak.lock()) {
            self->onTouchHead();
        }
    });
    if (!enable) {
        if (const auto& scene = engine::Director::getInstance().getRunningScene()) {
            if (auto popup = scene->getChildByName(popupName())) {
                popup->removeFromParent();
            }
        }
    }
}

void HeadInfo::enableHeadFrame(bool enable, const std::optional<HeadFrameParam>& param) {
    m_head->enableHeadFrame(enable, param);
}

void HeadInfo::onTouchHead() {
    const auto& scene = engine::Director::getInstance().getRunningScene();
    if (!scene || scene->getChildByName(popupName())) {
        return;
    }
    if (!popupFactory()) {
        base::print{"player info popup is not available"};
        return;
    }
    // The root parent is held weakly, so a parent that is gone by now reaches the factory as null.
    auto popup = popupFactory()(*scene, m_useritem.value_or(ClientUserItem{}), m_popPos, _rootParent.lock());
    if (popup) {
        popup->setName(popupName());
    }
}

void HeadInfo::onExit() {
    const auto& scene = engine::Director::getInstance().getRunningScene();
    if (!scene) {
        return;
    }
    if (auto popup = scene->getChildByName(popupName())) {
        // A popup that does not implement HidablePopup is left as it is.
        if (auto* hidable = dynamic_cast<HidablePopup*>(popup.get())) {
            hidable->hide();
        }
    }
}

} // namespace client

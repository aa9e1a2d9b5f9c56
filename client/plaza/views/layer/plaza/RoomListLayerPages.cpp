// The game list's operations that no control reaches: the jackpot number of kind 119, the kind-100
// room view, and the cycling page view with the pages cloned from its share templates.

#include "base/app/MyApp.h"
#include "base/logger.h"
#include "client/external/ExternalFunLayout.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/layer/plaza/HallPages.h"
#include "client/plaza/views/layer/plaza/RoomListLayerEx.h"
#include "client/plaza/views/layer/room/RoomLayer.h"
#include "client/public/ScrollDigital.h"
#include "engine/Armature.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/PageView.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"
#include "engine/UrlOpener.h"
#include "engine/Widget.h"

#include <fmt/printf.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace client {
namespace {

constexpr int kJackpotKind = 119; // fruitslot
constexpr int kLandKind = 100;    // land
constexpr float kJackpotSpacing = 27.5f;
constexpr float kJackpotScale = 0.8f;
constexpr float kLandNodeY = 53;
constexpr const char* kLandNodeName = "landnode";
constexpr const char* kPointOff = "plaza/plazz/pointl.png";
constexpr const char* kPointOn = "plaza/plazz/pointh.png";
constexpr const char* kCopyArmature = "datingdonghua_fenxiangyingdajiang";
constexpr const char* kAgentAnimations[] = {"quanmingdaili", "chouma", "shangmianzt", "xiamianzt"};
constexpr const char* kKefuAnimation = "plaza/Aram/KeFuContact/zaixiankf.csb";
constexpr int kPageCount = 3;

// The value cut toward zero to two decimals.
double preciseDecimal(double value) {
    // Truncation rather than rounding: 1234.567 becomes 123456.7, then 123456, then 1234.56, so a
    // positive value is not shown as more than it is.
    return std::trunc(value * 100) / 100;
}

// The first button below the node (the node itself included), depth first.
std::shared_ptr<engine::Button> firstButton(const std::shared_ptr<engine::Node>& node) {
    // The node must not be null: the cast accepts a null pointer, but the walk over the children
    // dereferences it.
    if (auto button = std::dynamic_pointer_cast<engine::Button>(node)) {
        return button;
    }
    for (const auto& child : node->getChildren()) {
        if (auto button = firstButton(child)) {
            return button;
        }
    }
    return nullptr;
}

} // namespace

// ---- Jackpot number ---------------------------------------------------------------------------------

std::shared_ptr<engine::Node> RoomListLayer::iconSpecilCreate(int kind, const nlohmann::json&) {
    if (kind != kJackpotKind) {
        return nullptr;
    }
    auto number = ScrollDigital::create(preciseDecimal(hall_->getJackPotNum() / 1000), kJackpotSpacing);
    // iconSpecilAdd looks for this tag to tell whether a tile already has its number.
    number->setTag(kJackpotTag);
    return number;
}

void RoomListLayer::iconSpecilAdd(int kind, const nlohmann::json& table,
                                  const std::shared_ptr<engine::Node>& tile) {
    // Repeated calls are harmless, but the number from the first call stays as it was and is not
    // recomputed from the current jackpot.
    if (!tile || tile->getChildByTag(kJackpotTag)) {
        return;
    }
    auto number = iconSpecilCreate(kind, table);
    if (!number) {
        return;
    }
    const auto size = tile->getContentSize();
    number->setPosition(size.width / 2, size.height / 2);
    number->setScale(kJackpotScale);
    number->setVisible(false);
    tile->addChild(number);
}

// ---- Kind 100 ---------------------------------------------------------------------------------------

void RoomListLayer::onlyshow100() {
    // The parent is null while the layer is not attached; then only the list view is switched and
    // no room view is added or removed.
    auto* panel = getParent();
    if (!GlobalUserItem().onlyShowLand) {
        if (m_listView) {
            m_listView->setVisible(true);
        }
        if (panel) {
            if (auto land = panel->getChildByName(kLandNodeName)) {
                land->removeFromParent();
            }
        }
        return;
    }
    if (m_listView) {
        m_listView->setVisible(false);
    }
    // The name doubles as the check for an existing room view, so a second call does not stack
    // another one on the panel.
    if (!panel || panel->getChildByName(kLandNodeName)) {
        return;
    }
    // The entry stays null when there is no app or no game of that kind, and the room view is
    // still requested with it. The loop does not stop at a match, so the last one wins, and the
    // entry is a copy that does not follow later changes to the app's list.
    std::shared_ptr<base::GameListItem> entry;
    if (const auto app = hall_->getApp()) {
        for (const auto& game : app->_gameList) {
            if (game.gameid == kLandKind) {
                entry = std::make_shared<base::GameListItem>(game);
            }
        }
    }
    auto land = roomstrip::RoomLayer::create(hall_, entry);
    if (!land) {
        return;
    }
    land->setPositionY(kLandNodeY);
    land->setName(kLandNodeName);
    panel->addChild(land);
}

// ---- The cycling page view --------------------------------------------------------------------------

void RoomListLayer::initCyclePageview() {
    // A repeated call replaces the earlier view; its dots are replaced by initPagePoint at the
    // end.
    if (m_pageView) {
        m_pageView->removeFromParent();
    }
    m_pageView = engine::PageView::create();
    const auto visible = engine::Director::getInstance().getVisibleSize();
    // Half the visible size, offset by a quarter: on 1280 by 720 the view is 640 by 360 at (320,
    // 180).
    m_pageView->setContentSize({visible.width / 2, visible.height / 2});
    m_pageView->setPosition(visible.width / 4, visible.height / 4);
    addChild(m_pageView);
    // A clone is null when its template is not set, and addPageItem skips it, so the view can hold
    // fewer than three pages. With all templates set, the list order gives the indexes: download
    // 0, copy 1, agent 2.
    for (const auto& page : {clone_toDownGameWeb(), clone_copyLayer(), clone_AngentLayer()}) {
        addPageItem(page);
    }
    // The layer holds the page view, so a strong pointer in the view's listener would form a cycle
    // and keep both alive. shared_from_this also requires that a shared pointer already owns the
    // layer, which rules out calling this from the constructor.
    std::weak_ptr<RoomListLayer> weak = std::static_pointer_cast<RoomListLayer>(shared_from_this());
    m_pageView->addEventListener([weak](engine::PageView* view, engine::PageView::EventType) {
        if (auto self = weak.lock()) {
            self->selectPageBall(view->getCurrentPageIndex());
        }
    });
    // Runs after the pages are added because it makes one dot per page present. A page added later
    // gets its dot only when initPagePoint runs again.
    initPagePoint();
}

void RoomListLayer::addPageItem(const std::shared_ptr<engine::Node>& page) {
    // Without a page view the page is dropped, so initCyclePageview has to come before the add
    // operations that end here.
    if (m_pageView && page) {
        m_pageView->addPage(page);
    }
}

void RoomListLayer::initPagePoint() {
    // The old dots are children of the layer as well as entries in the vector, so they are
    // detached before the vector is cleared.
    for (const auto& point : m_pagePoints) {
        point->removeFromParent();
    }
    m_pagePoints.clear();
    if (!m_pageView) {
        return;
    }
    const size_t count = m_pageView->getPageCount();
    const float pitch = count == 1 ? 20.0f : 30.0f;
    // Takes the view's position as its left edge; the dots are then centred on the middle of its
    // width.
    const float centre = m_pageView->getPositionX() + m_pageView->getContentSize().width / 2;
    const float y = m_pageView->getPositionY() - 20;
    for (size_t i = 0; i < count; ++i) {
        auto point = engine::Sprite::create(kPointOff);
        // Spreads the row evenly about the centre: with centre 640, three pages give 610, 640 and
        // 670, and two give 625 and 655.
        point->setPosition(centre + (static_cast<float>(i) - static_cast<float>(count - 1) / 2) * pitch, y);
        point->setName("pagePoint_" + std::to_string(i));
        addChild(point);
        m_pagePoints.push_back(point);
    }
    // Lights the current page's dot at once instead of waiting for the first page event.
    selectPageBall(m_pageView->getCurrentPageIndex());
}

void RoomListLayer::selectPageBall(long index) {
    for (size_t i = 0; i < m_pagePoints.size(); ++i) {
        // An index that matches no dot turns them all off.
        m_pagePoints[i]->setTexture(static_cast<long>(i) == index ? kPointOn : kPointOff);
    }
}

void RoomListLayer::playNextPage() {
    if (!m_pageView || m_pageView->getPageCount() == 0) {
        return;
    }
    // The zero check above keeps the modulo valid. With two pages the cycle is 0, 1, 0; pages past
    // the third are left out, so index 2 of five goes back to 0.
    const long pages = std::min<long>(kPageCount, static_cast<long>(m_pageView->getPageCount()));
    const long next = (m_pageView->getCurrentPageIndex() + 1) % pages;
    m_pageView->scrollToPage(static_cast<size_t>(next));
}

std::shared_ptr<engine::Node> RoomListLayer::clone_toDownGameWeb() {
    if (!shareTemplates.downGameWeb) {
        return nullptr;
    }
    auto page = shareTemplates.downGameWeb->clone();
    if (auto button = firstButton(page)) {
        // The address is read at the click, so a configuration set after cloning is still used.
        // The handler captures nothing and does not depend on the layer's lifetime.
        button->addClickEventListener([](engine::Widget*) {
            const auto& config = GlobalUserItem().URLconfig;
            const auto url = config ? json::text(*config, "downurl") : std::nullopt;
            if (url && !url->empty()) {
                engine::openURL(*url);
            }
        });
    }
    return page;
}

std::shared_ptr<engine::Node> RoomListLayer::clone_copyLayer() {
    if (!shareTemplates.copyLayer) {
        return nullptr;
    }
    auto page = shareTemplates.copyLayer->clone();
    // The armature is optional: if it cannot be made, the page is returned without it.
    if (auto armature = engine::Armature::create(kCopyArmature)) {
        const auto size = page->getContentSize();
        armature->setPosition(size.width / 2, size.height / 2);
        armature->playWithIndex(0);
        page->addChild(armature);
    }
    return page;
}

void RoomListLayer::add_copyLayer() {
    addPageItem(clone_copyLayer());
}

std::shared_ptr<engine::Node> RoomListLayer::clone_AngentLayer() {
    if (!shareTemplates.agentLayer) {
        return nullptr;
    }
    auto page = shareTemplates.agentLayer->clone();
    std::string folder = "plaza/Aram/angent/";
    if (const auto app = hall_->getApp()) {
        // A type of 3 selects "plaza/Aram/angent_3/"; when the lookup yields nothing, the default
        // folder stays.
        if (const auto type = json::integer(app->serverConfig(), "agentIconType", 0, 1000000)) {
            folder = fmt::sprintf("plaza/Aram/angent_%d/", *type);
        }
    }
    const auto size = page->getContentSize();
    for (const char* name : kAgentAnimations) {
        auto skeleton =
            engine::SkeletonAnimation::createWithJsonFile(folder + name + ".json", folder + name + ".atlas");
        // A skeleton that fails to load is skipped, and the others still go on the page.
        if (!skeleton) {
            continue;
        }
        const auto animations = skeleton->getAnimationNames();
        // Plays whichever animation the skeleton lists first; the check is needed because front()
        // on an empty list is undefined.
        if (!animations.empty()) {
            skeleton->setAnimation(0, animations.front(), true);
        }
        skeleton->setName(name);
        skeleton->setPosition(size.width / 2, size.height / 2);
        page->addChild(skeleton);
    }
    return page;
}

void RoomListLayer::addShareAgent() {
    addPageItem(clone_AngentLayer());
}

void RoomListLayer::add_kefuContactLayer() {
    if (!shareTemplates.kefuContact) {
        return;
    }
    auto page = shareTemplates.kefuContact->clone();
    // Layout and timeline may each fail to load; the page is added either way, just without the
    // motion.
    if (auto animation = ExternalFun::loadCSB(kKefuAnimation, page.get())) {
        if (auto timeline = ExternalFun::loadTimeLine(kKefuAnimation)) {
            animation->runAction(timeline);
            timeline->gotoFrameAndPlay(0, true);
        }
    }
    addPageItem(page);
}

} // namespace client

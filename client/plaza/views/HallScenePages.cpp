// The hall's page stack: one page at a time in the page container, the stack of page ids, the
// transitions, what each switch does to the bars, the connections and the data, back navigation and
// the way out of the hall.

#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/models/GameFrameEngine.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/HallScenePrivate.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/UserDefault.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace client {

using base::print;

// The page id doubles as the child tag that getTagLayer sets, so a page is found here only while
// its layer sits in the container. Null also covers a hall without a container.
std::shared_ptr<engine::Node> HallScene::getPage(int page) const {
    return panel ? panel->getChildByTag(page) : nullptr;
}

std::optional<int> HallScene::topPage() const {
    if (_sceneRecord.empty()) {
        return std::nullopt;
    }
    return _sceneRecord.back();
}

void HallScene::setBackKey(bool on) {
    if (d_->backKeyListener) {
        d_->backKeyListener->setEnabled(on);
    }
}

void HallScene::onChangeShowMode(int page) {
    onChangeShowMode(std::optional<int>(page));
}

// Without a page the stack is popped. With one it is pushed, or the stack is cut back to it when
// it is already inside: {ROOMLIST, SHOP, BANK} asked for ROOMLIST becomes {ROOMLIST} with isNew
// false, so the pages slide as on a way back. The stack changes before the layer is built; a null
// layer ends in ExitClient.
void HallScene::onChangeShowMode(std::optional<int> page, std::any param,
                                 std::shared_ptr<base::GameListItem> game) {
    // 1.
    const std::optional<int> oldTop = topPage();
    base::dismissTouchFilter();
    // A slide that is cut short never reaches its own clean-up, and the slot holds just the newest
    // filter, so the earlier one has to go before showPage raises another.
    if (auto filter = d_->slideFilter.lock()) {
        filter->removeFromParent();
    }
    // 2. The stack.
    int target = 0;
    bool isNew = false;
    if (!page) {
        // With one page or none there is nothing to go back to. The stack is left as it is,
        // because ExitClient can decline and the hall then goes on with the same page.
        if (_sceneRecord.size() < 2) {
            ExitClient();
            return;
        }
        const int removed = _sceneRecord.back();
        _sceneRecord.pop_back();
        target = _sceneRecord.back();
        // Leaving a game leads through the room page even if it was not under the game: {ROOMLIST,
        // GAME} becomes {ROOMLIST, ROOM}.
        if (removed == YL::SCENE_GAME && target != YL::SCENE_ROOM) {
            _sceneRecord.push_back(YL::SCENE_ROOM);
            target = YL::SCENE_ROOM;
        }
    } else {
        target = *page;
        const auto it = std::find(_sceneRecord.begin(), _sceneRecord.end(), target);
        if (it == _sceneRecord.end()) {
            _sceneRecord.push_back(target);
            isNew = true;
        } else if (it + 1 == _sceneRecord.end()) {
            return; // already on top: nothing at all
        } else {
            // Everything above the target is dropped in one go. The old top's layer is dealt with
            // in step 4.
            _sceneRecord.erase(it + 1, _sceneRecord.end());
        }
    }
    // 3.
    auto layer = getTagLayer(target, param, std::move(game));
    // 4. The old top leaves.
    if (oldTop) {
        if (auto old = getPage(*oldTop)) {
            // The old top may still be sliding in. The end of that slide would turn the back key
            // on and remove the filter in the middle of the new slide.
            old->stopAllActions();
            // This can hide the list even when it is the target itself; showPage makes it visible
            // again in that case.
            if (*oldTop != YL::SCENE_ROOM && target != YL::SCENE_ROOM) {
                if (auto list = m_gameListLayer.lock()) {
                    list->setVisible(false);
                }
            }
            if (target == YL::SCENE_GAME || *oldTop == YL::SCENE_GAME) {
                // A game page over the shop: the shop goes too, like any page a game page replaces.
                old->removeFromParent();
            } else if (*oldTop == YL::SCENE_ROOM) {
                old->setVisible(false);
            } else if (target != YL::SCENE_ROOM) {
                // Going forward, the old page moves out to the left and stays in the container, so
                // that the room list can be reused later. Going back, it moves out to the right
                // and is removed once it is there.
                const float x = isNew ? -static_cast<float>(YL::WIDTH) : static_cast<float>(YL::WIDTH);
                if (isNew) {
                    old->runAction(engine::MoveTo::create(kSlideSeconds, {x, 0}));
                } else {
                    old->runAction(engine::Sequence::create(engine::MoveTo::create(kSlideSeconds, {x, 0}),
                                                            engine::RemoveSelf::create()));
                }
            }
        }
    }
    // 5. The target shows.
    if (!layer) {
        print{"dst_layer is nil"};
        ExitClient();
        return;
    }
    showPage(target, oldTop, isNew, layer);
    // 6.
    if (target == YL::SCENE_GAME) {
        if (auto frame = std::dynamic_pointer_cast<ViewFrame>(layer)) {
            _gameFrame->setViewFrame(frame);
        }
    }
    // 7.
    slideBars(target);
    // 8.
    updateInfomation();
    queryUserScoreInfo(nullptr, true);
    // 9. The logon connection is closed while a game shows, and opened again otherwise.
    auto& user = GlobalUserItem();
    user.bEnterGame = target == YL::SCENE_GAME;
    auto& logon = ClientFrame::getInstance();
    if (user.bEnterGame) {
        logon.onCloseSocket();
    } else if (!logon.isConnected()) {
        // Logging on again is limited to a closed connection, so a switch between ordinary pages
        // keeps the one that is open.
        logon.reSetAndLogin();
    }
    // 10.
    if (target == YL::SCENE_ROOMLIST) {
        user.dwServerRule = 0;
    } else if (target == YL::SCENE_ROOM) {
        refreshRoomList();
    } else if (target == YL::SCENE_Recharge) {
        sendTradableScore();
    }
}

// The cases are tried in order: the game, the room page, any page reached from the room page, a
// layer that is not in the container yet, and last the room list that is still there. Just the
// fourth slides its layer in; the others show it at once.
void HallScene::showPage(int target, std::optional<int> oldTop, bool isNew,
                         const std::shared_ptr<engine::Node>& layer) {
    const std::weak_ptr<HallScene> weak = self();
    if (target == YL::SCENE_GAME) {
        setBackKey(false);
        if (!layer->getParent()) {
            panel->addChild(layer);
        }
        // The back key stays off for 0.1 second after the game page is added, so a press in that
        // moment does not leave the game just entered. The hall is held weakly because it may be
        // gone when the delay ends.
        base::performWithDelay(
            self(),
            [weak] {
                if (auto hall = weak.lock()) {
                    hall->setBackKey(true);
                }
            },
            0.1);
        engine::UserDefault::getInstance().setBool(kHadEnterGame, true);
        return;
    }
    if (target == YL::SCENE_ROOM) {
        if (!layer->getParent()) {
            panel->addChild(layer);
        }
        layer->setVisible(true);
        // Step 4 leaves the old page alone when the room page is the target, so a shop it was
        // opened from is removed here.
        if (oldTop == YL::SCENE_SHOP) {
            if (auto shop = getPage(YL::SCENE_SHOP)) {
                shop->removeFromParent();
            }
        }
        return;
    }
    if (oldTop == YL::SCENE_ROOM) {
        if (!layer->getParent()) {
            panel->addChild(layer);
        }
        layer->setVisible(true);
        // The list may have slid out to the left on an earlier switch and would still be at
        // -WIDTH, so its place is reset along with its visibility.
        if (target == YL::SCENE_ROOMLIST) {
            layer->setPosition(0, 0);
            layer->setScale(1);
        }
        return;
    }
    if (!layer->getParent()) {
        // Slides in: touches are blocked and the back key is off until it is in place.
        engine::Node* filterParent = getScene() ? nullptr : this;
        d_->slideFilter = base::popupTouchFilter(2, false, std::nullopt, filterParent);
        setBackKey(false);
        // The side mirrors the old top's move in step 4: a new page comes from the right while the
        // old one leaves to the left, and a returned one comes from the left.
        layer->setPosition(isNew ? static_cast<float>(YL::WIDTH) : -static_cast<float>(YL::WIDTH), 0);
        // A game list made anew (the old one went with a game page entered from it) was hidden with
        // the old top's leaving; the page that slides in shows.
        layer->setVisible(true);
        panel->addChild(layer);
        // The layer holds the action and the action holds the callback, so a strong pointer here
        // would let the layer keep itself alive while the slide runs.
        std::weak_ptr<engine::Node> weakLayer = layer;
        layer->runAction(engine::Sequence::create(
            engine::MoveTo::create(kSlideSeconds, {0, 0}), engine::CallFunc::create([weak, weakLayer] {
                auto hall = weak.lock();
                if (!hall) {
                    return;
                }
                if (auto page = weakLayer.lock()) {
                    if (auto* screen = dynamic_cast<HallScreen*>(page.get())) {
                        screen->onSceneAniFinish();
                    }
                }
                hall->setBackKey(true);
                if (auto filter = hall->d_->slideFilter.lock()) {
                    filter->removeFromParent();
                }
                base::dismissTouchFilter();
            })));
        return;
    }
    // The list is still in the container, so it does not slide: it is put back to the origin at
    // once while the old page moves off to the right.
    if (target == YL::SCENE_ROOMLIST) {
        layer->setPosition(0, 0);
        layer->setVisible(true);
        layer->setScale(1);
    }
}

void HallScene::slideBars(int target) {
    // Slides from an earlier switch are stopped first; otherwise two moves would pull the same bar
    // to different places. A bar the layout lacks is null and skipped.
    for (const auto& bar : {_AreaTop, _AreaBottom, panel_left, panel_right}) {
        if (bar) {
            bar->stopAllActions();
        }
    }
    if (target != YL::SCENE_ROOMLIST && target != YL::SCENE_GAMELIST) {
        // Passing false does not always hide the broadcast bar: setLabaVisible ignores the
        // argument while a room list or room page is in the container.
        setLabaVisible(false);
        return;
    }
    if (target == YL::SCENE_ROOMLIST && !GlobalUserItem().onlyShowLand) {
        reSetGameSearchPath(curgameid);
    }
    const engine::Size screen = engine::Director::getInstance().getVisibleSize();
    if (_AreaTop) {
        _AreaTop->runAction(engine::MoveTo::create(kSlideSeconds, {0, screen.height}));
    }
    if (_AreaBottom) {
        // The bottom bar is in place with the room list, and 250 lower with the other list page.
        const float y = target == YL::SCENE_ROOMLIST ? 0.0f : -250.0f;
        _AreaBottom->runAction(engine::MoveTo::create(kSlideSeconds, {0, y}));
    }
    setLabaVisible(true);
    if (panel_right) {
        panel_right->runAction(engine::MoveTo::create(kSlideSeconds, {screen.width, screen.height / 2}));
    }
    if (panel_left) {
        panel_left->runAction(engine::MoveTo::create(kSlideSeconds, {0, screen.height / 2}));
    }
}

// Returns the layer tagged with the page id. Apart from a reused room list it has no parent yet,
// which is how showPage tells that it must add it. Null means that the id has no layer or the data
// for it is missing, and onChangeShowMode then tries to leave the hall.
std::shared_ptr<engine::Node> HallScene::getTagLayer(int page, const std::any& param,
                                                     std::shared_ptr<base::GameListItem> game) {
    const auto hall = self();
    ScreenArgs args;
    args.param = param;
    args.game = game;
    std::shared_ptr<engine::Node> layer;
    if (page != YL::SCENE_ROOMLIST && page != YL::SCENE_ROOM) {
        // A page that slid out to the left and is returned to is made anew: the old layer goes, so the
        // page container holds one layer per page id.
        while (auto stale = getPage(page)) {
            stale->removeFromParent();
        }
    }
    switch (page) {
    case YL::SCENE_ROOMLIST: {
        RefreshmoveBottomBtn();
        auto living = m_gameListLayer.lock();
        // A list still in the container is reused with its state. The weak pointer alone is not
        // enough, since a list may be alive without a parent; then a new one is made.
        if (living && living->getParent()) {
            living->setVisible(true);
            layer = living;
        } else {
            layer = createScreen(clientModule(screens::RoomListLayer), hall, args);
            m_gameListLayer = layer;
        }
        break;
    }
    case YL::SCENE_ROOM: {
        // Going back passes no game, so the entry stored by the last visit is used. A game that is
        // passed in wins and is stored for the next time.
        auto entry = game ? game : gameInfo;
        if (!entry) {
            hallToast(yl().getLanguage("loading_fail"), 1);
            return nullptr;
        }
        gameInfo = entry;
        panel->removeChildByName("landnode");
        // The room page is built anew on each visit. The one that step 4 merely hid is removed
        // first, so that the tag stays unique.
        while (auto earlier = getPage(YL::SCENE_ROOM)) {
            earlier->removeFromParent();
        }
        args.game = entry;
        layer = createScreen(clientModule(screens::RoomLayer), hall, args);
        break;
    }
    case YL::SCENE_GAME: {
        // The entered room's record must be set before the switch to the game page; without it
        // there is a toast and no layer.
        const auto info = GlobalUserItem().m_tabEnterGame;
        if (!info) {
            hallToast(yl().getLanguage("room_maintenance"), 4);
            return nullptr;
        }
        addGameSearchpath();
        const int id = info->entry ? info->entry->gameid : curgameid.value_or(0);
        // The ids are copied out first, so the loop that resets the paths does not walk the map
        // while it may be changed.
        std::vector<int> others;
        for (const auto& [other, folder] : _gameSearPathList) {
            if (other != id) {
                others.push_back(other);
            }
        }
        for (int other : others) {
            reSetGameSearchPath(other);
        }
        saveEnterCountWithRoomid(GlobalUserItem().nCurRoomID);
        layer = createGameLayer(gameModule(id), _gameFrame, hall, enterCallFun);
        break;
    }
    case YL::SCENE_GAMENOTICE:
        layer = createScreen(clientModule(screens::NoticeLayer), hall, args);
        break;
    case YL::SCENE_Recharge:
        layer = createScreen(clientModule(screens::ExchangeLayer), hall, args);
        break;
    case YL::SCENE_SHOP:
        layer = createScreen(clientModule(screens::ShopLayer), hall, args);
        break;
    case YL::SCENE_BANK:
        layer = createScreen(clientModule(screens::BankLayer), hall, args);
        break;
    case YL::SCENE_TUIGUAN:
        requestSpreadUrl();
        layer = createScreen(clientModule(screens::AgentsLayer), hall, args);
        break;
    case YL::SCENE_KEFU:
        layer = createScreen(clientModule(screens::KeFuLayer), hall, args);
        break;
    case YL::SCENE_NOTICE:
        // The notice and binding pages share one layer module; this flag is what tells them apart.
        args.flag = true;
        layer = createScreen(clientModule(screens::BindingLayer), hall, args);
        break;
    case YL::SCENE_BINDING:
        layer = createScreen(clientModule(screens::BindingLayer), hall, args);
        break;
    case YL::SCENE_FEEDBACK:
        layer = createScreen(clientModule(screens::FeedbackLayer), hall, args);
        break;
    case YL::SCENE_FEEDBACKLIST:
        // The feedback list uses the feedback layer too and overwrites the caller's param to
        // select it.
        args.param = static_cast<int>(YL::SCENE_FEEDBACKLIST);
        layer = createScreen(clientModule(screens::FeedbackLayer), hall, args);
        break;
    default:
        // SCENE_GAMELIST, SCENE_FRIEND (whose layer this client does not have) and any other id.
        break;
    }
    if (layer) {
        layer->setTag(page);
    }
    return layer;
}

// The result is true in all cases, also when back navigation is switched off and nothing happens.
// From the room page the stack is cut to the room list rather than popped, so pages between the
// two are skipped: {ROOMLIST, SHOP, ROOM} becomes {ROOMLIST}.
bool HallScene::onKeyBack() {
    if (!m_bEnableKeyBack) {
        return true;
    }
    auto& user = GlobalUserItem();
    const auto top = topPage();
    if (top == YL::SCENE_ROOM) {
        onChangeShowMode(YL::SCENE_ROOMLIST);
    } else if (top == YL::SCENE_GAME) {
        user.nCurCGameId = std::nullopt;
        onChangeShowMode(user.bNoroomList || user.onlyShowLand ? YL::SCENE_ROOMLIST : YL::SCENE_ROOM);
        updateInfomation();
        // Cleared after the switch, because the choice of the target above reads it.
        user.bNoroomList = false;
    } else {
        onChangeShowMode(std::nullopt);
    }
    return true;
}

// The page on top is asked first, and a true result ends the matter. Otherwise the hall's own
// onKeyBack runs. While the waiting popup is up the key is ignored.
void HallScene::onDeviceBack() {
    if (_popWait) {
        return;
    }
    if (const auto top = topPage()) {
        if (auto layer = getPage(*top)) {
            if (auto* frame = dynamic_cast<ViewFrame*>(layer.get())) {
                if (frame->onKeyBack()) {
                    return;
                }
            } else if (auto* screen = dynamic_cast<HallScreen*>(layer.get()); screen && screen->onKeyBack()) {
                return;
            }
        }
    }
    onKeyBack();
}

// This can end without leaving: a running game download gives just a toast, and a scene that
// cannot be entered gives the back key back. Callers must not count on the hall being gone
// afterwards.
void HallScene::ExitClient() {
    auto& user = GlobalUserItem();
    if (user.bIsGameListDownload) {
        hallToast(yl().getLanguage("update_game_tip2"), 2);
        return;
    }
    setBackKey(false);
    user.nCurRoomIndex = -1;
    updateEnterGameInfo(nullptr);
    // With this off, LogonScene's onQuickLogon and autoLogin show the logon view instead of
    // logging the player straight back in.
    yl().CAN_JUMP_LOGONSCENE = false;
    try {
        getApp().enterSceneEx(base::appdf().CLIENT_SRC + "plaza.views.LogonScene", "FADE", 1);
    } catch (const std::exception& e) {
        print{"HallScene: the logon scene cannot be entered:", e.what()};
        // The player stays in the hall: back navigation works again.
        setBackKey(true);
    }
}

} // namespace client

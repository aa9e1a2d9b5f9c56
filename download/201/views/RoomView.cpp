/*
 * Shows a game's rooms as a scrolling strip of buttons and starts the chosen one. create sorts and
 * stores the rooms, then calls build, which clones one layout button per shown room and tags it
 * with its place in m_roomData. A touch reaches ThreePanelCB, which turns the tag back into a room
 * for onEnterGame; that checks the score, records the choice in the global user item and asks the
 * hall to start. The layout and animation methods look nodes up by name and skip missing ones.
 */
#include "download/201/views/RoomView.h"

#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/ExternalFunScore.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/yl.h"
#include "engine/Actions.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/Ease.h"
#include "engine/ScrollView.h"
#include "engine/Text.h"

#include <fmt/printf.h>

#include <algorithm>

namespace game201 {
namespace {

using base::print;
using client::YL;

constexpr const char* kLayoutKey = "roomLayer";
constexpr const char* kTiles[] = {"btn_1", "btn_2", "btn_3"};

std::shared_ptr<engine::ActionInterval> eased(std::shared_ptr<engine::ActionInterval> action) {
    return engine::EaseExponentialInOut::create(std::move(action));
}

} // namespace

// Sorts the caller's own vector in place, equal ids keeping their order, then stores a copy. build
// comes last because it reads m_roomData and calls shared_from_this, which needs a shared_ptr to
// own the layer already.
RoomLayer::Ptr RoomLayer::create(const std::weak_ptr<RoomViewHall>& scene,
                                 std::vector<client::GameServerItem>& roomls) {
    std::stable_sort(roomls.begin(), roomls.end(),
                     [](const client::GameServerItem& a, const client::GameServerItem& b) {
                         return a.wSortID < b.wSortID;
                     });
    auto layer = std::make_shared<RoomLayer>();
    layer->setContentSize(engine::Director::getInstance().getVisibleSize());
    layer->scene_ = scene;
    layer->m_roomData = roomls;
    layer->build();
    return layer;
}

std::shared_ptr<engine::Node> RoomLayer::node(const std::string& name) const {
    return root_ ? root_->getChildByName(name) : nullptr;
}

void RoomLayer::build() {
    const auto& files = base::appdf().csb_res;
    const auto file = files.find(kLayoutKey);
    auto csb = client::ExternalFun::loadCSB(file != files.end() ? file->second : "", this);
    root_ = csb ? csb->getChildByName("root") : nullptr;
    if (!root_) {
        print{"RoomLayer: no layout"};
        return;
    }
    // The listeners hold the layer weakly: it owns the widgets and they own the listeners, so a
    // shared capture would form a cycle that keeps it alive.
    std::weak_ptr<RoomLayer> weak = std::static_pointer_cast<RoomLayer>(shared_from_this());
    if (auto panel = std::dynamic_pointer_cast<engine::Widget>(node("panel"))) {
        panel->addClickEventListener([weak](engine::Widget*) {
            if (auto self = weak.lock()) {
                if (auto hall = self->getRootNode()) {
                    hall->onChangeShowMode(YL::SCENE_ROOMLIST);
                }
            }
        });
    }

    scrollView_ = std::dynamic_pointer_cast<engine::ScrollView>(node("scrollView"));
    auto item = std::dynamic_pointer_cast<engine::Widget>(node("btn_item"));
    // The casts give null for a missing node and for one of the wrong type, so one test covers
    // both.
    if (!scrollView_ || !item) {
        return;
    }
    scrollView_->setInnerContainerSize(
        {kFirstButtonX * 2 + kButtonStep * static_cast<float>(m_roomData.size()), kStripHeight});

    // The practice room (lowest sort id) alone, or every room but it.
    const bool all = client::GlobalSwitch().getValue("roomlist");
    // With five rooms, the switch on gives indices 1 to 4 and off gives index 0 alone. An empty
    // list runs no pass either way, since last is then 0.
    size_t first = all ? 1 : 0;
    size_t last = all ? m_roomData.size() : std::min<size_t>(1, m_roomData.size());
    int shown = 0;
    for (size_t index = first; index < last; ++index) {
        const auto& room = m_roomData[index];
        auto button = std::dynamic_pointer_cast<engine::Widget>(item->clone());
        if (!button) {
            continue;
        }
        if (auto label = button->getChildByName<engine::Text>("label")) {
            label->setString(base::numberToText(room.lCellScore));
        }
        if (auto score = button->getChildByName<engine::Text>("txt_score")) {
            score->setString(base::numberToText(room.lEnterScore));
        }
        for (const char* hidden : {"shade", "sp_lock"}) {
            if (auto child = button->getChildByName(hidden)) {
                child->setVisible(false);
            }
        }
        button->setVisible(true);
        button->setAnchorPoint({0, 0.5f});
        button->setPosition(kFirstButtonX + static_cast<float>(shown) * kButtonStep, kButtonY);
        // The tag is the room's index plus one, not its slot: when the first room is left out, the
        // button in slot 0 has tag 2 and leads back to m_roomData[1].
        button->setTag(static_cast<int>(index) + 1);
        button->addTouchEventListener([weak](engine::Widget* sender, engine::Widget::TouchEventType type) {
            if (auto self = weak.lock()) {
                self->ThreePanelCB(sender, type);
            }
        });
        scrollView_->addChild(button);
        ++shown;
    }
}

void RoomLayer::ThreePanelCB(engine::Widget* button, engine::Widget::TouchEventType event) {
    switch (event) {
    case engine::Widget::TouchEventType::Began:
        button->setScale(static_cast<float>(YL::btscale));
        break;
    case engine::Widget::TouchEventType::Canceled:
        button->setScale(1);
        break;
    case engine::Widget::TouchEventType::Ended: {
        button->setScale(1);
        const int index = button->getTag();
        // The range is checked before the subtraction, as a tag of 0 would wrap to a huge index.
        if (index >= 1 && static_cast<size_t>(index) <= m_roomData.size()) {
            const client::GameServerItem room = m_roomData[static_cast<size_t>(index - 1)];
            onEnterGame(room, true);
        }
        break;
    }
    case engine::Widget::TouchEventType::Moved:
        break;
    }
}

void RoomLayer::onEnterGame(const client::GameServerItem& room, bool quickStart) {
    auto hall = getRootNode();
    auto& user = client::GlobalUserItem();
    // Holding exactly the entry score is enough: with an entry of 1000, 999 is refused and 1000
    // goes on. A refusal returns before the user item or m_bQuickStart changes.
    if (room.lEnterScore > user.lUserScore) {
        std::string text = client::yl().getLanguage("room_join_tips_1");
        try {
            text = fmt::sprintf(text, client::ExternalFun::ChangeScore(room.lEnterScore));
        } catch (const std::exception&) {
            // A language text that is not a format is shown as it stands.
        }
        if (hall) {
            hall->onLogonRoomGoldFail(text);
        }
        return;
    }
    m_bQuickStart = quickStart;
    // The choice is recorded before onStartGame runs, so code called from there finds the new
    // room. A room without an index is stored as -1.
    user.nCurRoomIndex = room._nRoomIndex.value_or(-1);
    user.nCurGameKind = room.wKindID;
    user.nCurRoomID = room.wServerID;
    if (hall) {
        hall->setRetryTime(0);
        hall->onStartGame();
    }
}

void RoomLayer::updateEnterGameInfo(const std::shared_ptr<client::EnterGameInfo>& info) {
    if (auto hall = getRootNode()) {
        hall->updateEnterGameInfo(info);
    }
}

// Each autoScaleUI result replaces the one before, so the value comes from the last node found,
// scrollView when present. Gives 1 when none is found.
float RoomLayer::fitScale() {
    float scale = 1;
    for (const char* name : {"btn_1", "btn_2", "btn_3", "bg_scrollView", "scrollView"}) {
        if (auto target = node(name)) {
            scale = client::ExternalFun::autoScaleUI(target);
        }
    }
    return scale;
}

void RoomLayer::autoScale() {
    const float scale = fitScale();
    if (scale <= 0) {
        return;
    }
    const engine::Size screen = engine::Director::getInstance().getVisibleSize();
    float stripHeight = kStripHeight;
    for (const char* name : {"bg_scrollView", "scrollView"}) {
        if (auto target = node(name)) {
            const float height = target->getContentSize().height;
            // Dividing by the scale makes the scaled strip span the screen: 1280 at scale 0.8
            // gives 1600, and 1600 times 0.8 is 1280.
            target->setContentSize({screen.width / scale, height});
            if (std::string(name) == "scrollView") {
                stripHeight = height;
            }
        }
    }
    for (const char* name : kTiles) {
        if (auto tile = node(name)) {
            // Midway between the strip's scaled height and the screen top: height 720 with a
            // 200-high strip at scale 1 gives 720 - 520 / 2 = 460.
            tile->setPositionY(screen.height - (screen.height - stripHeight * scale) / 2);
        }
    }
}

void RoomLayer::showAni() {
    const float scale = fitScale();
    const engine::Size screen = engine::Director::getInstance().getVisibleSize();
    for (const char* name : {"scrollView", "bg_scrollView"}) {
        if (auto target = node(name)) {
            target->setVisible(true);
            // Starting from kHiddenY whatever the last position keeps the slide to y 0 the same
            // each time.
            target->setPositionY(kHiddenY);
            if (scale > 0) {
                target->setContentSize({screen.width / scale, target->getContentSize().height});
            }
            target->runAction(eased(engine::MoveTo::create(kMoveSeconds, {0, 0})));
        }
    }
    for (const char* name : kTiles) {
        if (auto tile = node(name)) {
            // MoveBy is relative, so the tiles drift unless each showAni is followed by one
            // hideAni.
            tile->runAction(eased(engine::Spawn::create(engine::MoveBy::create(kMoveSeconds, {0, kTileRise}),
                                                        engine::ScaleTo::create(kMoveSeconds, scale))));
        }
    }
    if (auto panel = node("panel")) {
        panel->setOpacity(0);
        panel->setVisible(true);
        panel->runAction(eased(engine::FadeTo::create(kMoveSeconds, kBackdropOpacity)));
    }
}

void RoomLayer::hideAni() {
    for (const char* name : kTiles) {
        if (auto tile = node(name)) {
            // Takes back showAni's rise by the same distance and returns the scale to 1.
            tile->runAction(eased(engine::Spawn::create(engine::MoveBy::create(kMoveSeconds, {0, -kTileRise}),
                                                        engine::ScaleTo::create(kMoveSeconds, 1))));
        }
    }
    for (const char* name : {"scrollView", "bg_scrollView"}) {
        if (auto target = node(name)) {
            target->runAction(eased(engine::MoveTo::create(kMoveSeconds, {0, kHiddenY})));
        }
    }
    if (auto panel = node("panel")) {
        panel->setOpacity(engine::roundToByte(kBackdropOpacity));
        panel->setVisible(true);
        panel->runAction(eased(engine::FadeTo::create(kMoveSeconds, 0)));
    }
}

} // namespace game201

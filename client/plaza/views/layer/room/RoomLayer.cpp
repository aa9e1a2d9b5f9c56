/*
 * Builds a horizontal strip of room buttons from a layout and lets a button enter its room. create
 * runs build once, which stacks the layout's nodes, sorts the entry's rooms into rooms_ and clones
 * a template button for each room to show. Releasing a button stores the room's roomid in the
 * global user item and calls onEnterGame, which either reports too little gold to the hall or
 * records the chosen room and has the hall start the game. The two animations move the same named
 * nodes of root_, so they need a build that succeeded.
 */
#include "client/plaza/views/layer/room/RoomLayer.h"

#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "base/external/ExternalFunFit.h"
#include "base/logger.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/ExternalFunScore.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/layer/plaza/HallPages.h"
#include "client/plaza/views/layer/room/GameRooms.h"
#include "engine/Actions.h"
#include "engine/Ease.h"
#include "engine/ImageView.h"
#include "engine/ScrollView.h"
#include "engine/Text.h"
#include "engine/Widget.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <map>
#include <utility>

namespace client::roomstrip {

using base::print;

namespace {

// The tiles of the strip's layout by the kind they stand for.
const std::map<int, std::string>& tileNames() {
    // Built once, on the first call. The map iterates by ascending kind, which is also the order
    // in which tiles() returns the tiles.
    static const std::map<int, std::string> names = {
        {YL::tp, "btn_1"}, {YL::tp_joker, "btn_2"}, {YL::tp_ak47, "btn_3"}, {YL::rummy, "btn_4"}};
    return names;
}

// Accepts either text class a layout may use. A null node or one of another class is left alone,
// so lookups can be passed in unchecked.
void setText(const std::shared_ptr<engine::Node>& node, const std::string& text) {
    if (auto t = std::dynamic_pointer_cast<engine::Text>(node)) {
        t->setString(text);
    } else if (auto l = std::dynamic_pointer_cast<engine::Label>(node)) {
        l->setString(text);
    }
}

constexpr float kHiddenY = -400;
constexpr float kTileRise = 120;
constexpr double kAniSeconds = 0.5;

} // namespace

RoomLayer::Ptr RoomLayer::create(std::shared_ptr<HallPages> hall, std::shared_ptr<base::GameListItem> entry) {
    // Building is a separate step because build calls shared_from_this, which works only once a
    // shared pointer owns the layer; the constructor is too early for that.
    auto layer = std::make_shared<RoomLayer>(std::move(hall), std::move(entry));
    if (!layer->build()) {
        return nullptr;
    }
    return layer;
}

RoomLayer::RoomLayer(std::shared_ptr<HallPages> hall, std::shared_ptr<base::GameListItem> entry)
    : hall_(std::move(hall))
    , entry_(std::move(entry)) {}

bool RoomLayer::build() {
    const auto& layouts = base::appdf().csb_res;
    const auto file = layouts.find(kLayoutKey);
    // The path comes from csb_res when the key is there; otherwise the fixed path is used.
    auto top =
        ExternalFun::loadCSB(file != layouts.end() ? file->second : "plaza/quindalo_gameroom.csb", this);
    root_ = top ? top->getChildByName("root") : nullptr;
    if (!root_) {
        print{"room strip: the layout has no root"};
        return false;
    }
    const int kind = entry_ ? entry_->gameid : 0;

    // Drawing order from the bottom: the other tiles, the backdrop, the entry's tile, the strip.
    for (const auto& [tileKind, name] : tileNames()) {
        if (auto tile = root_->getChildByName(name)) {
            tile->setLocalZOrder(tileKind == kind ? 3 : 1);
        }
    }
    // The listeners belong to nodes inside this layer. A strong pointer captured in them would
    // form a cycle and keep the layer alive for good.
    std::weak_ptr<RoomLayer> weak = std::static_pointer_cast<RoomLayer>(shared_from_this());
    if (auto panel = root_->getChildByName<engine::Widget>("panel")) {
        panel->setLocalZOrder(2);
        panel->setTouchEnabled(true);
        panel->addTouchEventListener([weak](engine::Widget*, engine::Widget::TouchEventType type) {
            // The page changes as soon as the panel is pressed, without waiting for the release.
            if (type != engine::Widget::TouchEventType::Began) {
                return;
            }
            if (auto self = weak.lock()) {
                self->hall_->onChangeShowMode(YL::SCENE_ROOMLIST);
            }
        });
    }
    auto background = root_->getChildByName("bg_scrollView");
    if (background) {
        background->setLocalZOrder(4);
        if (auto image = std::dynamic_pointer_cast<engine::ImageView>(background)) {
            // Any other kind, or no entry at all, keeps the picture set in the layout.
            if (kind == YL::tp) {
                image->loadTexture("plaza/plazzNew/bg_scrollView2.png");
            } else if (kind == YL::tp_joker) {
                image->loadTexture("plaza/plazzNew/bg_scrollView.png");
            }
        }
    }

    if (entry_) {
        rooms_ = sortedRooms(*entry_);
    }
    auto strip = root_->getChildByName<engine::ScrollView>("scrollView");
    auto item = root_->getChildByName("btn_item");
    if (!strip || !item) {
        print{"room strip: the layout has no strip or button template"};
        // Still a success: the caller gets a layer without room buttons. Only a missing root makes
        // create return null.
        return true;
    }
    strip->setLocalZOrder(5);
    // Both margins plus one pitch for each room: three rooms give 20 * 2 + 260 * 3 = 820.
    strip->setInnerContainerSize(
        {kFirstButtonX * 2 + kButtonPitch * static_cast<float>(rooms_.size()), kStripHeight});
    // Clears the strip before filling it. The template is held by item and found under root_, so
    // it is still there to clone.
    strip->removeAllChildren();
    // With the switch off only the first room is shown. With it on the first room is left out and
    // the others move one slot to the left, so room 1 takes slot 0 at x 20 and room 2 takes slot 1
    // at x 280.
    if (!GlobalSwitch().getValue("roomlist")) {
        if (!rooms_.empty()) {
            addRoomButton(strip, item, 0, 0);
        }
    } else {
        for (size_t i = 1; i < rooms_.size(); ++i) {
            addRoomButton(strip, item, i, i - 1);
        }
    }
    return true;
}

void RoomLayer::addRoomButton(const std::shared_ptr<engine::Node>& strip,
                              const std::shared_ptr<engine::Node>& item, size_t roomIndex, size_t slot) {
    const GameServerItem& room = rooms_[roomIndex];
    auto button = std::dynamic_pointer_cast<engine::Widget>(item->clone());
    if (!button) {
        print{"room strip: the button template is not a widget"};
        return;
    }
    setText(button->getChildByName("label"), base::numberToText(room.lCellScore));
    setText(button->getChildByName("txt_score"), base::numberToText(room.lEnterScore));
    for (const char* name : {"shade", "sp_lock"}) {
        if (auto node = button->getChildByName(name)) {
            node->setVisible(false);
        }
    }
    button->setVisible(true);
    button->setName("");
    // The tag is the one-based position in rooms_, which differs from the slot when the first room
    // is left out.
    button->setTag(static_cast<int>(roomIndex) + 1);
    // With the anchor at the left middle, x is the button's left edge, so slot 2 starts at 20 +
    // 260 * 2 = 540.
    button->setAnchorPoint({0, 0.5f});
    button->setPosition(kFirstButtonX + kButtonPitch * static_cast<float>(slot), kButtonY);

    // Rooms from the HTTP room list carry no game id.
    std::optional<long long> roomid;
    if (entry_ && entry_->roomls && entry_->roomls->is_array()) {
        // rooms_ holds only readable rooms while roomls may hold others too, so the index has to
        // be matched by counting readable records. If the second of three records is unreadable,
        // room index 1 is the third record. This relies on sortedRooms having put roomls into the
        // order of rooms_.
        size_t readable = 0;
        for (const auto& r : *entry_->roomls) {
            if (!GameServerItem::onInitFromHTTP(&r)) {
                continue;
            }
            if (readable++ == roomIndex) {
                // The full integer range is passed so that no id is turned away for its size.
                roomid = json::integer(r, "roomid", std::numeric_limits<long long>::min(),
                                       std::numeric_limits<long long>::max());
                break;
            }
        }
    }
    std::weak_ptr<RoomLayer> weak = std::static_pointer_cast<RoomLayer>(shared_from_this());
    // The room and its id are captured by value, so the listener does not depend on the lifetime
    // of rooms_. A press scales the button, and both ways of ending the touch restore it, but only
    // Ended enters the room.
    button->addTouchEventListener(
        [weak, room, roomid](engine::Widget* sender, engine::Widget::TouchEventType type) {
            using Type = engine::Widget::TouchEventType;
            if (type == Type::Began) {
                sender->setScale(static_cast<float>(YL::btscale));
            } else if (type == Type::Canceled) {
                sender->setScale(1);
            } else if (type == Type::Ended) {
                sender->setScale(1);
                if (auto self = weak.lock()) {
                    // Set before onEnterGame because that call may start the game at once. A room
                    // without an id overwrites the one left by an earlier choice with an empty
                    // value.
                    GlobalUserItem().nCurCGameId = roomid;
                    self->onEnterGame(room, true);
                }
            }
        });
    strip->addChild(button);
}

void RoomLayer::onEnterGame(const GameServerItem& room, bool /*quick*/) {
    auto& user = GlobalUserItem();
    // A score equal to the minimum is enough: with a minimum of 500, a score of 499 is refused and
    // 500 gets in. A refusal leaves the current room fields unchanged.
    if (room.lEnterScore > user.lUserScore) {
        hall_->onLogonRoomGoldFail(fillPlaceholder(yl().getLanguage("room_join_tips_1"),
                                                   ExternalFun::ChangeScore(room.lEnterScore)));
        return;
    }
    // onStartGame takes no arguments, so the choice has to be in the global user item before the
    // call. A room without an index counts as the first.
    user.nCurRoomIndex = room._nRoomIndex.value_or(1);
    user.nCurGameKind = room.wKindID;
    user.nCurRoomID = room.wServerID;
    hall_->onStartGame();
}

std::vector<std::shared_ptr<engine::Node>> RoomLayer::tiles() const {
    std::vector<std::shared_ptr<engine::Node>> out;
    for (const auto& [kind, name] : tileNames()) {
        // Tiles absent from the layout are skipped, so callers can use each returned pointer
        // without a check.
        if (auto tile = root_->getChildByName(name)) {
            out.push_back(tile);
        }
    }
    return out;
}

void RoomLayer::showAni() {
    auto strip = root_->getChildByName("scrollView");
    auto background = root_->getChildByName("bg_scrollView");
    const float scale = base::autoScaleUI(strip);
    for (const auto& node : {strip, background}) {
        if (!node) {
            continue;
        }
        node->setVisible(true);
        // Each run starts from the hidden height, wherever the node was before, and ends at the
        // origin.
        node->setPositionY(kHiddenY);
        node->runAction(engine::EaseExponentialInOut::create(engine::MoveTo::create(kAniSeconds, {0, 0})));
    }
    for (const auto& tile : tiles()) {
        // The target is measured from the tile's present position, so showAni and hideAni have to
        // alternate: a tile at y 100 rises to 220, and hideAni brings it from 220 back to 100.
        const auto at = tile->getPosition();
        tile->runAction(engine::EaseExponentialInOut::create(
            engine::Spawn::create(engine::MoveTo::create(kAniSeconds, {at.x, at.y + kTileRise}),
                                  engine::ScaleTo::create(kAniSeconds, scale))));
    }
    if (auto panel = root_->getChildByName("panel")) {
        // Made transparent before it is made visible, so the panel does not flash at its old
        // opacity before the fade.
        panel->setOpacity(0);
        panel->setVisible(true);
        panel->runAction(
            engine::EaseExponentialInOut::create(engine::FadeTo::create(kAniSeconds, kPanelOpacity)));
    }
}

void RoomLayer::hideAni() {
    for (const auto& tile : tiles()) {
        const auto at = tile->getPosition();
        tile->runAction(engine::EaseExponentialInOut::create(
            engine::Spawn::create(engine::MoveTo::create(kAniSeconds, {at.x, at.y - kTileRise}),
                                  engine::ScaleTo::create(kAniSeconds, 1.0f))));
    }
    for (const char* name : {"scrollView", "bg_scrollView"}) {
        if (auto node = root_->getChildByName(name)) {
            node->runAction(
                engine::EaseExponentialInOut::create(engine::MoveTo::create(kAniSeconds, {0, kHiddenY})));
        }
    }
    if (auto panel = root_->getChildByName("panel")) {
        // The fade out starts from a fixed opacity, 209 after the cast drops the fraction, and
        // does not depend on how far an earlier fade got.
        panel->setOpacity(static_cast<int>(kPanelOpacity));
        panel->setVisible(true);
        panel->runAction(engine::EaseExponentialInOut::create(engine::FadeTo::create(kAniSeconds, 0)));
    }
}

} // namespace client::roomstrip

/*
 * Shows a game's rooms as a table under two tabs, one for the practice room and one for the
 * others. build loads the layout, splits the sorted rooms into practice_ and cash_, and creates a
 * table whose callbacks lead back to this layer. selectGameRoom copies one of the two lists into
 * the view state and reloads the table, whose rows are then filled from that copy. A row's button
 * calls onEnterGame, which checks the user's gold and records the chosen room before the hall
 * starts the game.
 */
#include "client/plaza/views/layer/room/RoomLayerEx.h"

#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/ExternalFunScore.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/layer/plaza/HallPages.h"
#include "client/plaza/views/layer/room/GameRooms.h"
#include "engine/Button.h"
#include "engine/Label.h"
#include "engine/Sprite.h"

#include <utility>

namespace client::roomex {

using base::print;

namespace {

constexpr const char* kRoomImages = "plaza/plazz/roomLayer/";

// Number 3 gives "plaza/plazz/roomLayer/room_image3.png".
std::string roomImage(int n) {
    return std::string(kRoomImages) + "room_image" + std::to_string(n) + ".png";
}

// Like the two helpers after it, this ignores a null node, so callers can pass in the result of a
// name lookup even when the layout lacks that node.
void setPicture(const std::shared_ptr<engine::Node>& node, const std::string& file) {
    if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(node)) {
        sprite->setTexture(file);
    }
}

void setEnabled(const std::shared_ptr<engine::Node>& node, bool enabled) {
    if (auto widget = std::dynamic_pointer_cast<engine::Widget>(node)) {
        widget->setEnabled(enabled);
    }
}

void showNode(const std::shared_ptr<engine::Node>& node, bool visible) {
    if (node) {
        node->setVisible(visible);
    }
}

std::shared_ptr<engine::Label> rowText(const std::string& name, const std::string& text, float x) {
    auto label = engine::Label::createWithSystemFont(text, "Arial", 20);
    label->setName(name);
    label->setPosition(x, RoomLayer::kRowHeight / 2);
    return label;
}

} // namespace

RoomLayer::Ptr RoomLayer::create(std::shared_ptr<HallPages> hall, std::shared_ptr<base::GameListItem> entry) {
    // The layer must already be owned by a shared pointer when build runs, because build calls
    // shared_from_this.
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
    auto root =
        ExternalFun::loadCSB(file != layouts.end() ? file->second : "plaza/quindalo_gameroomEx.csb", this);
    if (!root) {
        return false;
    }
    bg_ = root->getChildByName("bg");
    if (!bg_) {
        print{"room page: the layout has no bg"};
        return false;
    }
    std::weak_ptr<RoomLayer> weak = std::static_pointer_cast<RoomLayer>(shared_from_this());
    // The helper captures by reference and is for use within build only; the listener it installs
    // holds copies. Handlers receive the layer as an argument, so they need not capture it and
    // cannot keep it alive. A button missing from the layout is skipped.
    auto onClick = [&](const char* name, std::function<void(RoomLayer&)> fn) {
        if (auto button = bg_->getChildByName<engine::Widget>(name)) {
            button->addClickEventListener([weak, fn = std::move(fn)](engine::Widget*) {
                if (auto self = weak.lock()) {
                    fn(*self);
                }
            });
        }
    };
    onClick("BtnClose", [](RoomLayer& self) { self.hall_->onChangeShowMode(YL::SCENE_ROOMLIST); });
    onClick("BtnRoom_1", [](RoomLayer& self) { self.selectGameRoom(false); });
    onClick("BtnRoom_2", [](RoomLayer& self) { self.selectGameRoom(true); });

    if (entry_ && entry_->GameName == kSpecialTitleGame) {
        if (auto title = bg_->getChildByName("RoomName")) {
            setPicture(title, roomImage(11));
            title->setContentSize({159, 39});
        }
    }

    if (entry_) {
        rooms_ = sortedRooms(*entry_);
    }
    // The room with the lowest sort id is the practice room, so four rooms split into one and
    // three. The check also protects begin() + 1, which is invalid on an empty vector; both lists
    // then stay empty.
    if (!rooms_.empty()) {
        practice_.push_back(rooms_.front());
        cash_.assign(rooms_.begin() + 1, rooms_.end());
    }

    auto panel = bg_->getChildByName("Panel_2");
    const engine::Size viewSize = panel ? panel->getContentSize() : engine::Size{kRowWidth, 0};
    // The layer owns the table and the table owns these callbacks, so they hold the layer weakly
    // to avoid a cycle. Once the layer is gone they answer with an empty size, no cell and a count
    // of zero.
    engine::TableView::DataSource source;
    source.cellSize = [weak](engine::TableView* table, long idx) {
        auto self = weak.lock();
        return self ? self->cellSizeForTable(table, idx) : engine::Size{};
    };
    source.cellAtIndex = [weak](engine::TableView* table, long idx) {
        auto self = weak.lock();
        return self ? self->tableCellAtIndex(table, idx) : nullptr;
    };
    source.numberOfCells = [weak](engine::TableView* table) {
        auto self = weak.lock();
        return self ? self->numberOfCellsInTableView(table) : 0L;
    };
    // The table has to exist before the first selectGameRoom, which reloads it without a null
    // check.
    table_ = engine::TableView::create(std::move(source), viewSize);
    table_->setName("room_table");
    table_->setPosition(0, 0);
    if (panel) {
        panel->addChild(table_);
    } else {
        bg_->addChild(table_);
    }

    if (!GlobalSwitch().getValue("roomlist")) {
        // Store-review edition: the practice room alone, its tab centred and both tabs inert.
        selectGameRoom(true);
        // This must come after selectGameRoom(true), which enables the first tab's button.
        setEnabled(bg_->getChildByName("BtnRoom_1"), false);
        setEnabled(bg_->getChildByName("BtnRoom_2"), false);
        for (const char* name : {"BtnRoom_1", "SpRoomName_1", "SpRoomBg_1"}) {
            showNode(bg_->getChildByName(name), false);
        }
        for (const char* name : {"BtnRoom_2", "SpRoomName_2", "SpRoomBg_2"}) {
            if (auto node = bg_->getChildByName(name)) {
                node->setPositionX(static_cast<float>(YL::WIDTH) / 2);
            }
        }
    } else {
        selectGameRoom(false);
    }
    return true;
}

// Switches the tab. The flag, the rows and their count are all set before the reload, because the
// table's callbacks and fillRow read them; reloading earlier would show the previous tab's rows.
void RoomLayer::selectGameRoom(bool practice) {
    mRoomViewFree = practice;
    mRoomViewData = practice ? practice_ : cash_;
    // Despite its name this is the number of rows, which numberOfCellsInTableView returns.
    mRoomViewIndex = static_cast<long>(mRoomViewData.size());
    table_->reloadData();

    setPicture(bg_->getChildByName("SpRoomName_1"), roomImage(practice ? 2 : 1));
    setPicture(bg_->getChildByName("SpRoomName_2"), roomImage(practice ? 8 : 7));
    // The chosen tab's button is disabled and the other enabled, so a tap can only switch to the
    // tab that is not showing.
    setEnabled(bg_->getChildByName("BtnRoom_1"), practice);
    setEnabled(bg_->getChildByName("BtnRoom_2"), !practice);
    showNode(bg_->getChildByName("SpRoomBg_1"), !practice);
    showNode(bg_->getChildByName("SpRoomBg_2"), practice);
}

engine::Size RoomLayer::cellSizeForTable(engine::TableView* /*table*/, long /*idx*/) const {
    return {kRowWidth, kRowHeight};
}

long RoomLayer::numberOfCellsInTableView(engine::TableView* /*table*/) const {
    return mRoomViewIndex;
}

std::shared_ptr<engine::TableViewCell> RoomLayer::tableCellAtIndex(engine::TableView* table, long idx) {
    auto cell = table->dequeueCell();
    if (cell) {
        // A reused cell still carries the texts and button of its former row; without this the new
        // ones would be drawn over them.
        cell->removeAllChildren();
    } else {
        cell = engine::TableViewCell::create();
    }
    // An index outside the current list gives an empty cell and not a null one.
    if (idx >= 0 && idx < static_cast<long>(mRoomViewData.size())) {
        fillRow(*cell, mRoomViewData[static_cast<size_t>(idx)]);
    }
    return cell;
}

std::string RoomLayer::amount(double value) const {
    const std::string text = base::numberToText(value);
    // The unit is put in front only while the switch is on; otherwise the bare number is shown.
    return GlobalSwitch().getValue("roomlist") ? std::string(YL::UNIT) + text : text;
}

void RoomLayer::fillRow(engine::TableViewCell& cell, const GameServerItem& room) {
    cell.setContentSize({kRowWidth, kRowHeight});
    cell.addChild(rowText("room_name", room.szServerName, 90));
    cell.addChild(rowText("room_players", "5", 230));
    cell.addChild(rowText("room_cell", amount(room.lCellScore), 370));
    // The practice tab shows "Free" here, whatever minimum the room record holds.
    cell.addChild(rowText("room_enter", mRoomViewFree ? "Free" : amount(room.lEnterScore), 510));

    auto enter = engine::Button::create(roomImage(3), roomImage(3), roomImage(4));
    enter->setName("btn_enter");
    enter->setPosition(650, kRowHeight / 2);
    std::weak_ptr<RoomLayer> weak = std::static_pointer_cast<RoomLayer>(shared_from_this());
    // The room is copied into the listener because the reference points into mRoomViewData, which
    // selectGameRoom replaces on each change of tab.
    enter->addClickEventListener([weak, room](engine::Widget*) {
        if (auto self = weak.lock()) {
            self->onEnterGame(room, false);
        }
    });
    cell.addChild(enter);

    auto line = engine::Sprite::create(roomImage(5));
    line->setName("row_line");
    line->setPosition(kRowWidth / 2, 0);
    cell.addChild(line);
}

void RoomLayer::onEnterGame(const GameServerItem& room, bool /*quick*/) {
    auto& user = GlobalUserItem();
    // Having exactly the minimum is enough. A refused entry goes to the hall with the minimum
    // filled into the text, and the user's current room fields stay as they were.
    if (room.lEnterScore > user.lUserScore) {
        hall_->onLogonRoomGoldFail(fillPlaceholder(yl().getLanguage("room_join_tips_1"),
                                                   ExternalFun::ChangeScore(room.lEnterScore)));
        return;
    }
    // These fields carry the choice to onStartGame, which takes no arguments. sortedRooms numbers
    // the rooms it returns, so the fallback to 1 matters only for a room from elsewhere.
    user.nCurRoomIndex = room._nRoomIndex.value_or(1);
    user.nCurGameKind = room.wKindID;
    user.nCurRoomID = room.wServerID;
    hall_->onStartGame();
}

// Touch handler for a widget whose tag is a one-based position in rooms_, the full sorted list and
// not the tab on show. Tag 1 is therefore the practice room, and tags outside the list do nothing.
void RoomLayer::ThreePanelCB(engine::Widget* sender, engine::Widget::TouchEventType type) {
    using Type = engine::Widget::TouchEventType;
    if (!sender) {
        return;
    }
    if (type == Type::Began) {
        sender->setScale(static_cast<float>(YL::btscale));
    } else if (type == Type::Canceled) {
        sender->setScale(1);
    } else if (type == Type::Ended) {
        sender->setScale(1);
        const int index = sender->getTag();
        if (index >= 1 && index <= static_cast<int>(rooms_.size())) {
            // Clears the id an earlier choice may have left, so that it is not taken for this
            // room's.
            GlobalUserItem().nCurCGameId.reset();
            onEnterGame(rooms_[static_cast<size_t>(index - 1)], true);
        }
    }
}

// Only passes the entry on to the hall; the rooms and the table of this page do not change.
void RoomLayer::updateEnterGameInfo(const std::shared_ptr<base::GameListItem>& entry) {
    hall_->updateEnterGameInfo(entry);
}

} // namespace client::roomex

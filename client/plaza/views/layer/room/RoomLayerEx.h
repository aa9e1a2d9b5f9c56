#pragma once

#include "base/app/models/GameListItem.h"
#include "client/plaza/models/GameServerItem.h"
#include "engine/Scene.h"
#include "engine/TableView.h"
#include "engine/Widget.h"

#include <memory>
#include <string>
#include <vector>

namespace client {

class HallPages;

// The room selection page (class RoomLayer of module RoomLayerEx; the room strip layer is another
// module with the same class name, hence the namespace).
namespace roomex {

// A game's rooms in two tabs over a vertical table, one row per room: the cash rooms and the practice
// room (the room with the lowest sort id). A row's enter button checks the player's score against the
// room's entry score and hands the choice to the hall, which logs on to the room.
class RoomLayer : public engine::Layer {
public:
    using Ptr = std::shared_ptr<RoomLayer>;

    static constexpr const char* kModuleName = "client.plaza.views.layer.room.RoomLayerEx";
    static constexpr const char* kLayoutKey = "gameRoomLayerEx";
    static constexpr int BT_FIND = 1;
    static constexpr int BT_LOCK = 2;
    static constexpr float kRowWidth = 744;
    static constexpr float kRowHeight = 60;
    // The entry whose title picture is replaced.
    static constexpr const char* kSpecialTitleGame = "ZevaZavavOzezod";

    // Made by the hall's page stack each time it shows the room page. Null when the layout is missing.
    static Ptr create(std::shared_ptr<HallPages> hall, std::shared_ptr<base::GameListItem> entry);

    RoomLayer(std::shared_ptr<HallPages> hall, std::shared_ptr<base::GameListItem> entry);

    // Shows the practice list (true) or the cash list (false).
    void selectGameRoom(bool practice);

    // The table's data source.
    engine::Size cellSizeForTable(engine::TableView* table, long idx) const;
    std::shared_ptr<engine::TableViewCell> tableCellAtIndex(engine::TableView* table, long idx);
    long numberOfCellsInTableView(engine::TableView* table) const;

    // The entry check and hand-over to the hall.
    void onEnterGame(const GameServerItem& room, bool quick = false);

    // Not reached by any path: the room strip's room-button handler, and forwards to the hall.
    void ThreePanelCB(engine::Widget* sender, engine::Widget::TouchEventType type);
    void updateEnterGameInfo(const std::shared_ptr<base::GameListItem>& entry);
    HallPages& getRootNode() { return *hall_; }

    // Tab state.
    bool mRoomViewFree = false;
    std::vector<GameServerItem> mRoomViewData;
    long mRoomViewIndex = 0;

    const std::vector<GameServerItem>& practiceRooms() const { return practice_; }
    const std::vector<GameServerItem>& cashRooms() const { return cash_; }
    const std::shared_ptr<engine::TableView>& tableView() const { return table_; }
    const std::shared_ptr<engine::Node>& background() const { return bg_; }

private:
    bool build();
    void fillRow(engine::TableViewCell& cell, const GameServerItem& room);
    std::string amount(double value) const;

    std::shared_ptr<HallPages> hall_;
    std::shared_ptr<base::GameListItem> entry_;
    std::shared_ptr<engine::Node> bg_;
    std::shared_ptr<engine::TableView> table_;
    std::vector<GameServerItem> rooms_; // sorted by sort id
    std::vector<GameServerItem> practice_;
    std::vector<GameServerItem> cash_;
};

} // namespace roomex
} // namespace client

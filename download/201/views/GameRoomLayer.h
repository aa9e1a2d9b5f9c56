#pragma once

#include "client/gamemodel/GameModel.h"
#include "engine/Math.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace game201 {

// The table-list parameters of the game: the picture of one table with its number plate, its number
// text (tag 1) and its waiting flag (tag 2), and the places of its five chairs around the picture.
// Nothing in this edition builds a table list from them.
class GameRoomLayer : public client::GameRoomLayerModel {
public:
    static constexpr const char* kTableImage = "game/yule/zhajinhua/res/roomlist/roomtable.png";
    static constexpr const char* kPlateImage = "Room/bg_tablenum.png";
    static constexpr const char* kWaitFlagImage = "Room/flag_waitstatus.png";
    static constexpr int kNumberTag = 1;
    static constexpr int kWaitFlagTag = 2;

    // The table picture (none when its image is missing) and the five chair places.
    std::pair<std::shared_ptr<engine::Node>, std::optional<std::vector<engine::Vec2>>>
    getTableParam() override;
};

} // namespace game201

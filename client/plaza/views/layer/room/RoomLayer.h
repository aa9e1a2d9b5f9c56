#pragma once

#include "base/app/models/GameListItem.h"
#include "client/plaza/models/GameServerItem.h"
#include "engine/Scene.h"

#include <memory>
#include <vector>

namespace client {

class HallPages;

// The room strip layer (class RoomLayer of module RoomLayer; the live room page is module RoomLayerEx,
// with the same class name, hence the namespace).
namespace roomstrip {

// An older room chooser: a horizontal strip of room buttons over the game's tiles. It is loaded with
// the game list; nothing in the client shows it.
class RoomLayer : public engine::Layer {
public:
    using Ptr = std::shared_ptr<RoomLayer>;

    static constexpr const char* kModuleName = "client.plaza.views.layer.room.RoomLayer";
    static constexpr const char* kLayoutKey = "gameRoomLayer";
    static constexpr float kButtonPitch = 260;
    static constexpr float kFirstButtonX = 20;
    static constexpr float kButtonY = 149;
    static constexpr float kStripHeight = 318;
    static constexpr float kPanelOpacity = 209.1f;

    // Null when the layout is missing.
    static Ptr create(std::shared_ptr<HallPages> hall, std::shared_ptr<base::GameListItem> entry);

    RoomLayer(std::shared_ptr<HallPages> hall, std::shared_ptr<base::GameListItem> entry);

    // The entry check and hand-over to the hall, as on the room page.
    void onEnterGame(const GameServerItem& room, bool quick = false);

    // Never called: move the strip in and out.
    void showAni();
    void hideAni();

    const std::shared_ptr<engine::Node>& root() const { return root_; }
    const std::vector<GameServerItem>& rooms() const { return rooms_; }

private:
    bool build();
    void addRoomButton(const std::shared_ptr<engine::Node>& strip, const std::shared_ptr<engine::Node>& item,
                       size_t roomIndex, size_t slot);
    std::vector<std::shared_ptr<engine::Node>> tiles() const;

    std::shared_ptr<HallPages> hall_;
    std::shared_ptr<base::GameListItem> entry_;
    std::shared_ptr<engine::Node> root_;
    std::vector<GameServerItem> rooms_; // sorted by sort id
};

} // namespace roomstrip
} // namespace client

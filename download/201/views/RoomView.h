#pragma once

#include "client/plaza/models/GameServerItem.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "engine/Scene.h"
#include "engine/Widget.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class ScrollView;
}

namespace game201 {

// What the room chooser calls on the hall scene that shows it.
class RoomViewHall {
public:
    virtual ~RoomViewHall() = default;
    // Shows the hall page (SCENE_ROOMLIST of yl: the game list).
    virtual void onChangeShowMode(int page) = 0;
    // The not-enough-gold question, whose confirm opens the shop.
    virtual void onLogonRoomGoldFail(const std::string& text) = 0;
    // The room-logon retry count, set to 0 before a new room logon.
    virtual void setRetryTime(int count) = 0;
    // Logs on to the current room (nCurGameKind / nCurRoomIndex of GlobalUserItem).
    virtual void onStartGame() = 0;
    // Stores the game being entered (m_tabEnterGame of GlobalUserItem).
    virtual void updateEnterGameInfo(const std::shared_ptr<client::EnterGameInfo>& info) = 0;
};

// The game package's room chooser: a horizontal strip of room buttons that slides over the hall, each
// showing a room's cell score and entry score, and that starts the game in the room picked when the
// player's score covers the room's entry score. The rooms are the game-list entry's, sorted by wSortID;
// with the switch "roomlist" off only the first room (the practice room) shows, with it on every room
// but the first. Layout roomLayer of appdf's layout table ("plaza/quindalo_roomlayer.csb"), its child
// "root" with "panel", "scrollView", "bg_scrollView", the template "btn_item" and the tiles "btn_1" to
// "btn_3". Nothing in this edition creates one.
class RoomLayer : public engine::Layer {
public:
    using Ptr = std::shared_ptr<RoomLayer>;

    static constexpr int BT_FIND = 1;
    static constexpr int BT_LOCK = 2;
    static constexpr float kButtonStep = 260;
    static constexpr float kFirstButtonX = 20;
    static constexpr float kButtonY = 149;
    static constexpr float kStripHeight = 318;
    static constexpr float kHiddenY = -400;
    static constexpr float kTileRise = 120;
    static constexpr double kMoveSeconds = 0.5;
    static constexpr double kBackdropOpacity = 209.1;

    // Sorts the rooms in place by wSortID (lowest first), keeps them, and builds the strip.
    static Ptr create(const std::weak_ptr<RoomViewHall>& scene, std::vector<client::GameServerItem>& roomls);

    // The touch handler of every room button: pressed at btscale, back to 1 on cancel and release; a
    // release enters the button's room with quick start.
    void ThreePanelCB(engine::Widget* button, engine::Widget::TouchEventType event);
    // Enters the room (current room of GlobalUserItem, the hall's room logon), or refuses it with the
    // "room_join_tips_1" text in the hall's question when its entry score is above the player's score.
    void onEnterGame(const client::GameServerItem& room, bool quickStart);
    void updateEnterGameInfo(const std::shared_ptr<client::EnterGameInfo>& info);
    std::shared_ptr<RoomViewHall> getRootNode() const { return scene_.lock(); }

    // Fits the strip, its background and the tiles to the screen at once.
    void autoScale();
    // Moves the strip in and out (0.5 s, exponential ease-in-out).
    void showAni();
    void hideAni();

    const std::vector<client::GameServerItem>& rooms() const { return m_roomData; }
    std::shared_ptr<engine::Node> rootNode() const { return root_; }
    std::shared_ptr<engine::ScrollView> strip() const { return scrollView_; }
    std::shared_ptr<engine::Node> node(const std::string& name) const;

    bool m_bQuickStart = false;

private:
    void build();
    float fitScale();

    std::weak_ptr<RoomViewHall> scene_;
    std::vector<client::GameServerItem> m_roomData;
    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::ScrollView> scrollView_;
};

} // namespace game201

#pragma once

#include "client/external/HeadInfo.h"
#include "client/plaza/models/ClientUserItem.h"
#include "engine/Math.h"
#include "engine/Scene.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class EventListenerTouchOneByOne;
class ProgressTimer;
} // namespace engine

namespace client {

// The object that performs an expression throw chosen in the player info popup: the table view.
class GameRoleInfoHost {
public:
    virtual ~GameRoleInfoHost() = default;
    // Throw expression `type` (1 to 4) at the user seated at the chair.
    virtual void sendBiaoQingAni(uint32_t userId, uint16_t chair, int type) = 0;
};

// The small popup that opens over another player's head at a card table: the player's head, nickname
// and score, and four expression throws. A throw goes to the root parent (sendBiaoQingAni) and closes
// the popup; a touch outside the frame closes it 0.1 s after the touch ends (the touch also reaches the
// table below).
//
// All throws share one cooldown, CHAT_WIAT_TIME of yl, counted down in ticks of 0.1 s by a ticker node
// "GameRoleInfoTime" on the running scene, so it outlives the popup and the table; CHAT_WIAT_MAX is its
// full length. While the popup's own ticker counts, a throw is refused with the "chat_tips_5" toast.
// Every opening starts a ticker: with no cooldown running it ends at its first tick, so the buttons
// answer only 0.1 s after the popup opened. At most one popup is current; the ticker updates only it.
//
// Layout GameRoleInfo of appdf's layout table ("GameRoleInfo/quindalo_gameroleinfo.csb"), the frame
// "bg_kuang" with "head_bg", "nick_text", "role_gold" and "biaoqing_btn1" to "biaoqing_btn4".
class GameRoleInfo : public engine::LayerColor, public HidablePopup {
public:
    using Ptr = std::shared_ptr<GameRoleInfo>;

    static constexpr const char* kLayoutKey = "GameRoleInfo";
    static constexpr const char* kTickerName = "GameRoleInfoTime";
    static constexpr const char* kRingImage = "GameRoleInfo/ptimer.png";
    static constexpr const char* kCooldownTextKey = "chat_tips_5";
    static constexpr double kTickSeconds = 0.1;
    static constexpr double kCloseDelay = 0.1;
    static constexpr int kThrows = 4;
    static constexpr float kHeadSize = 100;

    // Builds the popup on the parent (the running scene) with its layout root at the position; throws
    // go to the root parent, the parent when none is given. The root parent must be a GameRoleInfoHost.
    static Ptr create(const std::shared_ptr<engine::Node>& parent, const ClientUserItem& user,
                      engine::Vec2 position, const std::shared_ptr<engine::Node>& rootParent = nullptr);

    // The open popup, if any.
    static Ptr current();

    // Starts the cooldown after a throw: CHAT_WIAT_TIME = CHAT_WIAT_MAX, counted down by a new ticker.
    static void ResetGameWaitTime();
    // Every ring shows CHAT_WIAT_TIME / CHAT_WIAT_MAX of the cooldown left (0 to 100 %).
    void UpdateTimer();
    // Watches touches that begin outside the named widget of the layout root and calls the handler with
    // "end" 0.1 s after such a touch ends, while the popup exists.
    void ToSpriteOutArea(const std::shared_ptr<engine::Node>& root, const std::string& name,
                         std::function<void(const std::string& phase)> handler);

    // Closes the popup (a throw, a touch outside, or the head that opened it).
    void close();
    // HidablePopup: the head that opened it has left; it stays on the scene, hidden.
    void hide() override;

    bool isCoolingDown() const { return cooling_; }
    const ClientUserItem& user() const { return user_; }
    const std::shared_ptr<engine::Node>& layoutRoot() const { return csbNode_; }
    const std::array<std::shared_ptr<engine::ProgressTimer>, kThrows>& rings() const { return rings_; }

protected:
    void onCleanup() override;

private:
    void build(const std::shared_ptr<engine::Node>& parent, engine::Vec2 position);
    void onThrow(int type);
    void startOpeningTicker();
    static void tickOpening();
    static void tickAfterThrow();

    ClientUserItem user_;
    std::weak_ptr<engine::Node> rootParent_;
    std::shared_ptr<engine::Node> csbNode_;
    std::array<std::shared_ptr<engine::ProgressTimer>, kThrows> rings_{};
    std::shared_ptr<engine::EventListenerTouchOneByOne> outsideListener_;
    bool cooling_ = false;
};

// Makes HeadInfo open GameRoleInfo (loading its module first), as the card tables expect.
void installGameRoleInfoPopup();

} // namespace client

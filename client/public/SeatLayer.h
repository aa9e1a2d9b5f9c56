#pragma once

#include "client/plaza/models/ViewFrame.h"
#include "client/public/SitRoleNode.h"
#include "engine/Scene.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace client {

// The seat rule of a many-player table: what taking a seat costs.
struct SitDownConfig {
    int occupyseatType = 0;
    double lOccupySeatConsume = 0; // paid seat: the price
    int enVipIndex = 0;            // VIP seat: the member order needed
    double lOccupySeatFree = 0;    // free seat: the score needed
};

// The game's seat constants.
struct SeatConstants {
    int SEAT_INVALID_INDEX = -1;
    int OCCUPYSEAT_CONSUMETYPE = 0;
    int OCCUPYSEAT_VIPTYPE = 1;
    int OCCUPYSEAT_FREETYPE = 2;
};

// What the seat strip needs of the table that hosts it.
class SeatLayerHost {
public:
    virtual ~SeatLayerHost() = default;
    // The local user's record, if any.
    virtual UserItemPtr getMeUserItem() = 0;
    // The user at a chair of the own table, if any.
    virtual UserItemPtr GetTableUserItem(uint16_t chair) = 0;
    // Asks the server for the seat (counted from 0) for the own chair.
    virtual void sendSitDown(int seatIndex, uint16_t chair) = 0;
    // The seat rule (m_tabSitDownConfig).
    virtual const SitDownConfig& sitDownConfig() const = 0;
    // The node of the user seated at each seat, by seat number 1 to 6 (m_tabSitDownUser); a node that is
    // a SeatUser answers with the nickname.
    virtual std::map<int, std::shared_ptr<engine::Node>>& sitDownUsers() = 0;
    virtual SeatConstants seatConstants() const { return {}; }
};

// The strip of six seats of a many-player betting table, down the two sides of the screen: seats 1 and
// 2 (SitRoleNode) above, seats 3 to 6 (SitRoleNode2) below, each numbered with its seat number. It
// seats the players the host reports and holds the rules by which the local player asks for a seat
// (paid, VIP or free). Nothing in this edition creates one.
class SeatLayer : public engine::Layer {
public:
    using Ptr = std::shared_ptr<SeatLayer>;

    static constexpr int kSeats = 6;

    // Builds and places the six seats; the places are fitted to a screen lower than the design (moved
    // up instead of down with the upward flag).
    static Ptr create(const std::weak_ptr<SeatLayerHost>& scene, bool upward = false);

    // The seat's score; missing scores and seats outside 1 to 6 are ignored.
    void updateScore(std::optional<int> seat, std::optional<double> score);
    // The score change of seat index + 1 (index counted from 0), when that seat exists.
    void showNumberAct(int seatIndex, const UserItemPtr& user, double change);
    void shakechair(int seat);
    // The strip's own request does nothing: the host's sendSitDown asks the server.
    void sendSitDown(int seat);
    // Empties every seat, then seats the user at each listed chair (position i is seat i + 1) that is not
    // INVALID_CHAIR and whom the host knows, without blinking.
    void onGetSitDownInfo(const std::vector<uint16_t>& chairs);
    // reSet of seats 1 to 6 in order, stopping at the first that does not exist.
    void resetSitDown();
    // Seats the user; the local user's seat becomes m_nSelfSitIdx.
    void onGetSitDown(int seat, const UserItemPtr& user, bool blink = false);
    // Removes the node of the user at seat index + 1 (index counted from 0) from the host's list and from
    // the screen; nothing for SEAT_INVALID_INDEX or none.
    void onGetSitDownLeave(std::optional<int> seatIndex);
    // The local player asks for the seat (toasts, a question for a paid seat, or the request).
    void onSitDownClick(int seat);

    // The seat node (1 to 6), or none.
    SitRoleNode::Ptr seat(int seat) const;

    std::vector<engine::Vec2> seatpos;
    std::vector<engine::Vec2> seatgoldpos;
    std::optional<int> m_nSelfSitIdx;

private:
    void build(bool upward);
    void ask(int seat, uint16_t chair);

    std::weak_ptr<SeatLayerHost> scene_;
    std::array<SitRoleNode::Ptr, kSeats> seats_{};
};

} // namespace client

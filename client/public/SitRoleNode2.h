#pragma once

#include "client/public/SitRoleNode.h"

namespace client {

// Seats 3 to 6: a rank badge, no score.
class SitRoleNode2 : public SitRoleNode {
public:
    using Ptr = std::shared_ptr<SitRoleNode2>;

    // Seat 3 to 6 of the layer; its badge shows the rank seat - 1.
    static Ptr create(const std::weak_ptr<SeatLayer>& layer, int seat);

    // Shows "sit_rank_<number>.png" on the badge and makes it visible.
    void setRankNu(int number);
    void updateScore(std::optional<double> score) override;
    bool isUpperSeat() const override { return false; }

    const std::shared_ptr<engine::Node>& rankBadge() const { return rankBg_; }
    const std::shared_ptr<engine::Sprite>& rankNumber() const { return rankNu_; }

protected:
    void build() override;
    const char* layoutKey() const override { return "SitRoleNode2"; }

private:
    std::shared_ptr<engine::Node> rankBg_;
    std::shared_ptr<engine::Sprite> rankNu_;
};

} // namespace client

/*
 * Adds a rank badge to the seat that SitRoleNode builds and makes the score update do nothing, so
 * gameEndScoreChange writes no score here.
 */
#include "client/public/SitRoleNode2.h"

#include "engine/Sprite.h"

namespace client {

SitRoleNode2::Ptr SitRoleNode2::create(const std::weak_ptr<SeatLayer>& layer, int seat) {
    auto node = std::make_shared<SitRoleNode2>();
    node->init(layer, seat);
    return node;
}

void SitRoleNode2::build() {
    // The base build must come first, since it finds playerInfo_.
    SitRoleNode::build();
    if (!playerInfo_) {
        return;
    }
    rankBg_ = playerInfo_->getChildByName("img_bg");
    rankNu_ = rankBg_ ? rankBg_->getChildByName<engine::Sprite>("img_nu") : nullptr;
    // Seat 3 shows sit_rank_2.png and seat 6 sit_rank_5.png.
    setRankNu(m_nIndex - 1);
}

void SitRoleNode2::setRankNu(int number) {
    if (rankNu_) {
        rankNu_->setSpriteFrame("sit_rank_" + std::to_string(number) + ".png");
    }
    if (rankBg_) {
        rankBg_->setVisible(true);
    }
}

void SitRoleNode2::updateScore(std::optional<double> /*score*/) {}

} // namespace client

#pragma once

#include "client/external/HeadInfo.h"
#include "client/plaza/models/ViewFrame.h"
#include "engine/Armature.h"
#include "engine/Node.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Label;
class Sprite;
class Text;
} // namespace engine

namespace client {

class SeatLayer;

// A node that stands for a seated user and answers with the user's nickname.
class SeatUser {
public:
    virtual ~SeatUser() = default;
    virtual const std::string& getNickName() const = 0;
};

// A seat of the many-player seat strip (SeatLayer): head, nickname and, on the two upper seats, the
// score, and a score change that rises at the end of a hand. Seats 1 and 2 are SitRoleNode (layout
// SitRoleNode of appdf's layout table, "GamePublic/quindalo_sitrole.csb"), with two looping effects of
// the armature "bairenniuniu_touxiangteiao"; seats 3 to 6 are SitRoleNode2 ("GamePublic/
// quindalo_sitrole2.csb"), with a rank badge and no score. The host loads the armature.
//
// The layout's "player_info" holds "player_btn", "head_bg", "name_text" (the place of the nickname
// label) and, on seats 1 and 2, "score_text"; on seats 3 to 6 the badge "img_bg" with "img_nu".
class SitRoleNode : public engine::Node, public SeatUser {
public:
    using Ptr = std::shared_ptr<SitRoleNode>;

    static constexpr const char* kArmature = "bairenniuniu_touxiangteiao";
    static constexpr const char* kDefaultHead = "public/default_head.png";
    static constexpr const char* kEmptyName = "昵称";
    static constexpr float kHeadSize = 140;
    static constexpr int kAreas = 4;
    static constexpr size_t kScoreMaxChars = 18;
    static constexpr size_t kScoreCutChars = 11;
    // The rise of a score change: 55 up in 0.8 s, 1 s still, 1 s fading: gone after 2.8 s.
    static constexpr double kChangeSeconds = 2.8;

    // Seat 1 or 2 of the layer.
    static Ptr create(const std::weak_ptr<SeatLayer>& layer, int seat);

    int getIndex() const { return m_nIndex; }
    std::optional<uint16_t> getChair() const { return m_wChair; }
    const std::string& getNickName() const override { return m_szNickName; }
    // Seats 1 and 2 (this class) show a score; seats 3 to 6 (SitRoleNode2) a rank badge.
    virtual bool isUpperSeat() const { return true; }

    // Seats the user (a face id outside 0 to 9 is set to 0 in the record itself); nothing without one.
    // The blink asked for has no picture in this strip.
    void onSitDown(const UserItemPtr& user, bool blink = false);
    // Seats 1 and 2 write the score; a text of more than 18 characters shows its first 11 and "...".
    virtual void updateScore(std::optional<double> score);
    // The rising score change at the end of a hand (nothing for 0 or an empty seat); for a gain the win
    // and star effects show until it goes.
    void gameEndScoreChange(const UserItemPtr& user, double change);
    // Moves 30 right and back (seats above 3: left first), 0.05 s each; ignored while a shake runs.
    void shakechair(int seat);
    // Empties the seat: nickname, score, head and chair.
    void reSet();
    // The banker mark: no picture of this strip shows one.
    void updateBanker(bool shown);

    void clearJettonScore();
    double getJettonScoreWithArea(int area) const;
    const std::array<double, kAreas>& getJettonScore() const { return m_lJettonScore; }

    // Parts, for the host and tests.
    const std::shared_ptr<engine::Node>& playerInfo() const { return playerInfo_; }
    const std::shared_ptr<engine::Sprite>& headBg() const { return headBg_; }
    const std::shared_ptr<engine::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<engine::Text>& scoreText() const { return scoreText_; }
    const HeadInfo::Ptr& head() const { return head_; }
    const engine::Armature::Ptr& winEffect() const { return winEffect_; }
    const engine::Armature::Ptr& starEffect() const { return starEffect_; }
    // The score change showing last, while it shows.
    std::shared_ptr<engine::Node> scoreChange() const { return scoreChange_.lock(); }

    static constexpr int kShakeTag = 0x5EA7;

protected:
    void init(const std::weak_ptr<SeatLayer>& layer, int seat);
    virtual void build();
    virtual const char* layoutKey() const { return "SitRoleNode"; }
    void writeScore(std::optional<double> score);

    std::weak_ptr<SeatLayer> layer_;
    int m_nIndex = 0;
    std::optional<uint16_t> m_wChair;
    std::string m_szNickName;
    std::array<double, kAreas> m_lJettonScore{};

    std::shared_ptr<engine::Node> csbNode_;
    std::shared_ptr<engine::Node> playerInfo_;
    std::shared_ptr<engine::Sprite> headBg_;
    std::shared_ptr<engine::Label> nameLabel_;
    std::shared_ptr<engine::Text> scoreText_;
    HeadInfo::Ptr head_;
    engine::Armature::Ptr winEffect_;
    engine::Armature::Ptr starEffect_;
    std::weak_ptr<engine::Node> scoreChange_;
};

} // namespace client

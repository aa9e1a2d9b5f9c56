/*
 * Builds one seat from its layout and keeps the picture in step with the user who sits there. The
 * build step finds the parts that the later methods write to; a part that was not found stays null
 * and its step is skipped. Sitting down records the chair and reSet clears it, and a score change
 * rises only while a chair is recorded. The lower seats differ through overrides of the virtual
 * methods called here.
 */
#include "client/public/SitRoleNode.h"

#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/external/ExternalFunScore.h"
#include "client/external/ExternalFunText.h"
#include "engine/Actions.h"
#include "engine/CSLoader.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Text.h"

#include <cmath>

namespace client {
namespace {

using base::print;

constexpr float kNameFontSize = 20;
constexpr engine::Vec2 kEffectPlace{51.5f, 101.5f};
constexpr engine::Vec2 kHeadPlace{48, 48};
constexpr float kShakeDistance = 30;
constexpr double kShakeSeconds = 0.05;

// The score change: glyphs 26 x 39 from "." on; the rise, the pause and the fade of its background, and
// the number's own late fade.
constexpr int kGlyphWidth = 26;
constexpr int kGlyphHeight = 39;
constexpr float kNumberScale = 0.8f;
constexpr float kRise = 55;
constexpr double kRiseSeconds = 0.8;
constexpr double kStillSeconds = 1;
constexpr double kFadeSeconds = 1;
// Both waits start together: the background is gone at 0.8 + 1 + 1 = 2.8 s and takes the number
// with it, 0.3 s into the number's own 1.9 s fade.
constexpr double kNumberWait = 2.5;
constexpr double kNumberFade = 1.9;

std::string layoutFile(const char* key) {
    const auto& files = base::appdf().csb_res;
    const auto found = files.find(key);
    return found != files.end() ? found->second : "";
}

engine::Armature::Ptr effect(const std::shared_ptr<engine::Node>& parent, bool visible) {
    auto armature = engine::Armature::create(SitRoleNode::kArmature);
    if (!armature) {
        return nullptr;
    }
    armature->setPosition(kEffectPlace);
    armature->setVisible(visible);
    parent->addChild(armature);
    return armature;
}

} // namespace

SitRoleNode::Ptr SitRoleNode::create(const std::weak_ptr<SeatLayer>& layer, int seat) {
    auto node = std::make_shared<SitRoleNode>();
    node->init(layer, seat);
    return node;
}

// Runs on the finished object, since virtual calls from a constructor would not reach the
// overrides in SitRoleNode2. The seat number is set before build, which reads it to choose the
// loops and the badge.
void SitRoleNode::init(const std::weak_ptr<SeatLayer>& layer, int seat) {
    layer_ = layer;
    m_nIndex = seat;
    build();
}

void SitRoleNode::build() {
    csbNode_ = engine::CSLoader::createNode(layoutFile(layoutKey()));
    if (!csbNode_) {
        print{"SitRoleNode: no layout", layoutKey()};
        return;
    }
    addChild(csbNode_);
    playerInfo_ = csbNode_->getChildByName("player_info");
    if (!playerInfo_) {
        return;
    }
    headBg_ = playerInfo_->getChildByName<engine::Sprite>("head_bg");
    scoreText_ = playerInfo_->getChildByName<engine::Text>("score_text");
    if (auto place = playerInfo_->getChildByName("name_text")) {
        nameLabel_ = engine::Label::createWithSystemFont(kEmptyName, "Arial", kNameFontSize);
        nameLabel_->setAnchorPoint({0.5f, 0.5f});
        nameLabel_->setPosition(place->getPosition() + engine::Vec2{0, isUpperSeat() ? 0.0f : 2.0f});
        playerInfo_->addChild(nameLabel_);
    }
    winEffect_ = effect(playerInfo_, false);
    starEffect_ = effect(playerInfo_, false);
    // Seat 1 loops Animation3_2 and Animation3_1, seat 2 Animation2_2 and Animation2_1. No pointer
    // is kept, as no method here changes them later.
    if (m_nIndex == 1 || m_nIndex == 2) {
        const std::string round = m_nIndex == 1 ? "Animation3" : "Animation2";
        for (const char* part : {"_2", "_1"}) {
            if (auto loop = effect(playerInfo_, true)) {
                loop->play(round + part, true);
            }
        }
    }
}

void SitRoleNode::onSitDown(const UserItemPtr& user, bool /*blink*/) {
    if (!user) {
        return;
    }
    m_wChair = user->wChairID;
    m_szNickName = user->szNickName;
    m_lJettonScore.fill(0);
    // The id becomes part of the frame name, as in Avatar7.png, so it is bounded before the
    // lookup.
    if (user->wFaceID > 9) {
        user->wFaceID = 0;
    }
    const auto frame = engine::SpriteFrameCache::getInstance().getSpriteFrame(
        "Avatar" + std::to_string(user->wFaceID) + ".png");
    auto made = HeadInfo::createNormal(*user, kHeadSize);
    made.node->setPosition(kHeadPlace);
    if (frame && headBg_) {
        headBg_->setSpriteFrame(frame);
        // The earlier head goes first, so that a user who replaces another does not leave two
        // heads on the seat.
        if (head_) {
            head_->removeFromParent();
        }
        headBg_->addChild(made.node);
        head_ = made.node;
    }
    if (nameLabel_) {
        ExternalFun::transName(user->szNickName, nameLabel_);
    }
    writeScore(user->lScore);
}

// Shared by onSitDown and updateScore. Without a score the shown text stays as it is. A text of 18
// characters stays whole, while one of 19 becomes 11 plus three dots, 14 in all.
void SitRoleNode::writeScore(std::optional<double> score) {
    if (!score || !scoreText_ || !isUpperSeat()) {
        return;
    }
    std::string text = ExternalFun::ChangeScore(*score);
    if (text.size() > kScoreMaxChars) {
        text = text.substr(0, kScoreCutChars) + "...";
    }
    scoreText_->setString(text);
}

void SitRoleNode::updateScore(std::optional<double> score) {
    writeScore(score);
}

// The score is refreshed first, even when the change is 0; without a user the text stays. The rise
// itself depends on the recorded chair, not on the user passed in.
void SitRoleNode::gameEndScoreChange(const UserItemPtr& user, double change) {
    updateScore(user ? std::optional<double>(user->lScore) : std::nullopt);
    if (change == 0 || !m_wChair || !playerInfo_) {
        return;
    }
    // Lower seats drop a change that is still showing before the next one; on upper seats both may
    // show together.
    if (!isUpperSeat()) {
        if (auto earlier = scoreChange_.lock()) {
            earlier->removeFromParent();
        }
    }
    const bool gain = change > 0;
    // Glyph cells count from "." as cell 0, so "/" is cell 1, the digits 0 to 9 are cells 2 to 11
    // and ":" is cell 12. The sign is dropped here because the choice of pictures tells gain from
    // loss.
    const std::string text = "/" + ExternalFun::ChangeScore(std::fabs(change)) + ":";
    auto background = engine::Sprite::create(gain ? "image/shuzi3.png" : "image/shuzi4.png");
    auto number = engine::LabelAtlas::create(
        text, gain ? "image/ui_win_count.png" : "image/ui_lose_count.png", kGlyphWidth, kGlyphHeight, ".");
    const engine::Size size = background->getContentSize();
    number->setPosition(size.width / 2, size.height / 2);
    number->setScale(kNumberScale);
    background->addChild(number);
    background->setOpacity(255);
    background->setPosition(isUpperSeat() ? engine::Vec2{40, 110} : engine::Vec2{60, 90});
    playerInfo_->addChild(background);
    scoreChange_ = background;

    // Weak pointers keep the action from holding the armatures alive; lock gives null for one that
    // is gone.
    std::weak_ptr<engine::Armature> win = winEffect_;
    std::weak_ptr<engine::Armature> star = starEffect_;
    background->runAction(engine::Sequence::create(
        engine::MoveBy::create(kRiseSeconds, {0, kRise}), engine::DelayTime::create(kStillSeconds),
        engine::FadeOut::create(kFadeSeconds), engine::CallFunc::create([win, star] {
            for (const auto& weak : {win, star}) {
                if (auto armature = weak.lock()) {
                    armature->gotoAndPause(0);
                    armature->setVisible(false);
                }
            }
        }),
        engine::RemoveSelf::create()));
    number->runAction(engine::Sequence::create(engine::DelayTime::create(kNumberWait),
                                               engine::FadeOut::create(kNumberFade)));

    if (winEffect_) {
        winEffect_->setVisible(gain);
        winEffect_->play("Animation1_2");
    }
    if (starEffect_) {
        starEffect_->setVisible(gain);
        starEffect_->play("Animation1_1");
    }
}

// The two moves cancel out, +30 then -30 for seat 3 and -30 then +30 for seat 4, so the seat ends
// where it began. The tag lets a later call find the running shake.
void SitRoleNode::shakechair(int seat) {
    if (getActionByTag(kShakeTag)) {
        return;
    }
    const float direction = seat > 3 ? -1.0f : 1.0f;
    auto shake =
        engine::Sequence::create(engine::MoveBy::create(kShakeSeconds, {direction * kShakeDistance, 0}),
                                 engine::MoveBy::create(kShakeSeconds, {-direction * kShakeDistance, 0}));
    shake->setTag(kShakeTag);
    runAction(shake);
}

void SitRoleNode::reSet() {
    if (nameLabel_) {
        nameLabel_->setString("");
    }
    if (scoreText_ && isUpperSeat()) {
        scoreText_->setString("");
    }
    if (headBg_) {
        headBg_->setTexture(kDefaultHead);
    }
    if (head_) {
        head_->removeFromParent();
        head_.reset();
    }
    m_wChair.reset();
}

void SitRoleNode::updateBanker(bool /*shown*/) {}

void SitRoleNode::clearJettonScore() {
    m_lJettonScore.fill(0);
}

// Areas count from 1: area 1 reads entry 0 and area 4 entry 3, and a number outside that range
// gives 0.
double SitRoleNode::getJettonScoreWithArea(int area) const {
    if (area < 1 || area > kAreas) {
        return 0;
    }
    return m_lJettonScore[static_cast<size_t>(area - 1)];
}

} // namespace client

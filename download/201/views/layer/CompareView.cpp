/*
 * Plays a comparison of two hands as a chain of timed actions on sprites that are built once and
 * reused. CompareCard puts the parts back to their starting state, fills in the users and starts
 * the clash; the end of the clash calls onClashDone, which lands the loser's mark, breaks the
 * loser's cards and at last runs the stored callback. The winner flag and the callback are kept in
 * members because the later steps run long after CompareCard has returned. Index 0 is the left
 * side and index 1 the right throughout, except for the balls.
 */
#include "download/201/views/layer/CompareView.h"

#include "client/external/HeadSprite.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"

namespace game201 {

namespace {

constexpr const char* kCardBack = "card_back.png";
constexpr const char* kCardBreak = "card_break.png";
constexpr int kBallTag = 1;

std::shared_ptr<engine::Sprite> frameSprite(engine::Node& parent, const std::string& frame, engine::Vec2 at) {
    auto sprite = engine::Sprite::createWithSpriteFrameName(frame);
    sprite->setPosition(at);
    parent.addChild(sprite);
    return sprite;
}

} // namespace

// Tests the user before reading the nickname. The result board uses this function too, with its
// own width, so both overlays name a missing user alike.
std::string overlayName(const client::UserItemPtr& user, double width,
                        const std::optional<client::EllipsisConfig>& config) {
    if (!user) {
        return CompareView::kNoName;
    }
    return client::EllipsisByConfig(user->szNickName, width, config);
}

CompareView::CompareView(std::optional<client::EllipsisConfig> fontConfig)
    : config_(fontConfig) {}

CompareView::Ptr CompareView::create(std::optional<client::EllipsisConfig> fontConfig) {
    auto view = std::make_shared<CompareView>(fontConfig);
    view->setName("CompareView");
    view->build();
    return view;
}

void CompareView::build() {
    // A black veil over the table.
    setContentSize(engine::Director::getInstance().getVisibleSize());
    setColor({0, 0, 0});
    setOpacity(125);
    backdrop = frameSprite(*this, "game_vs_bg.png", kBackdropPos);
    vsMark = frameSprite(*this, "vs.png", kVsPos);
    // Heads and names start with an empty record and the fallback name; CompareCard replaces them.
    for (size_t side = 0; side < 2; ++side) {
        frames[side] = frameSprite(*this, "game_vs_user.png", kFramePos[side]);
        heads[side] = client::HeadSprite::create(client::HeadSprite::NORMAL, client::HeadRecord{}, 120);
        heads[side]->setPosition(kHeadPos[side]);
        addChild(heads[side]);
        names[side] = engine::Label::createWithTTF(kNoName, kFont, kFontSize);
        names[side]->setPosition(kNamePos[side]);
        addChild(names[side]);
        for (size_t i = 0; i < 3; ++i) {
            // With the anchor at the top left corner, the position is that corner: the left hand's
            // cards start at x 345, 371 and 397, the right hand's at 845, 871 and 897, with their
            // top edges at y 365.
            auto card = frameSprite(*this, kCardBack, {kHandX[side] + kCardStep * static_cast<float>(i), kHandY});
            card->setAnchorPoint({0, 1});
            cards[side][i] = card;
        }
    }
    for (size_t i = 0; i < 2; ++i) {
        // The balls are not indexed by side: ball 0 stands on the right (x 928.5) and ball 1 on
        // the left (x 405.5). They are always handled as a pair, so the order does not matter
        // here.
        balls[i] = frameSprite(*this, "game_vs_boll.png", kBallPos[i]);
        balls[i]->setVisible(false);
    }
    clash = frameSprite(*this, "game_ani_vs1.png", kClashPos);
    clash->setVisible(false);
    loseMark = frameSprite(*this, "game_vs_lose.png", kLoseMarkPos[1]);
    loseMark->setVisible(false);
}

void CompareView::CompareCard(const client::UserItemPtr& first, const client::UserItemPtr& second, int, int,
                              bool firstWins, Callback callback) {
    // 1.
    callback_ = std::move(callback);
    // Kept for onClashDone, which picks the loser from it when the clash has ended.
    firstWins_ = firstWins;
    for (auto& hand : cards) {
        for (auto& card : hand) {
            // The last comparison left the loser's cards broken, so both hands go back to the card
            // back.
            card->setSpriteFrame(kCardBack);
        }
    }
    // 2.
    const std::array<client::UserItemPtr, 2> users{first, second};
    for (size_t side = 0; side < 2; ++side) {
        // A missing user shows an empty user's head, not the one of the last comparison.
        heads[side]->updateHead(users[side] ? client::HeadRecord::of(*users[side]) : client::HeadRecord{});
        names[side]->setString(cutName(users[side]));
    }
    // 3.
    setVisible(true);
    // The mark's actions end by running whatever callback is stored. If an earlier comparison is
    // still at that stage, they must stop here, or they would run the new callback too early.
    loseMark->stopAllActions();
    loseMark->setVisible(false);
    clash->stopAllActions();
    clash->setVisible(true);
    for (auto& ball : balls) {
        ball->stopAllActions();
        // A pulse can be stopped at any size between 0.7 and 1, so the scale is put back before
        // the next one starts.
        ball->setScale(1);
        ball->setVisible(true);
    }
    // 4. The clash: every numbered frame the cache holds, twice.
    auto& cache = engine::SpriteFrameCache::getInstance();
    engine::Animation animation;
    animation.delayPerUnit = kClashFrameSeconds;
    animation.loops = kClashLoops;
    // Counting starts at 1 and ends at the first number without a frame, so the numbering must
    // have no gap: with 1, 2 and 4 in the cache, only 1 and 2 play.
    for (int n = 1;; ++n) {
        auto frame = cache.getSpriteFrame("game_ani_vs" + std::to_string(n) + ".png");
        if (!frame) {
            break;
        }
        animation.frames.push_back(frame);
    }
    // The overlay owns the clash sprite, which owns this action. A strong pointer in the action
    // would close a circle of ownership, so it holds a weak one and does nothing once the overlay
    // is gone.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    clash->runAction(engine::Sequence::create(engine::Animate::create(std::move(animation)),
                                              engine::CallFunc::create([weak] {
                                                  if (auto self = weak.lock()) {
                                                      static_cast<CompareView&>(*self).onClashDone();
                                                  }
                                              })));
    // 5.
    for (auto& ball : balls) {
        // One pulse shrinks for 0.3 s and grows for 0.3 s, and repeats until onClashDone or
        // StopCompareCard stops it.
        auto pulse = engine::RepeatForever::create(engine::Sequence::create(
            engine::ScaleTo::create(kBallPulseSeconds, 0.7f), engine::ScaleTo::create(kBallPulseSeconds, 1.0f)));
        pulse->setTag(kBallTag);
        ball->runAction(pulse);
    }
}

void CompareView::onClashDone() {
    // 6.
    clash->stopAllActions();
    clash->setVisible(false);
    for (auto& ball : balls) {
        ball->stopAllActions();
        ball->setVisible(false);
    }
    // The loser's index selects both the mark's place and the hand to break: when the first player
    // wins it is 1, the right side, and the mark lands at x 916.
    const size_t loser = firstWins_ ? 1 : 0;
    loseMark->setPosition(kLoseMarkPos[loser]);
    // Starting values for the landing: the mark shrinks from three times its size to 1 while it
    // fades in from invisible.
    loseMark->setScale(3);
    loseMark->setOpacity(0);
    loseMark->setVisible(true);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    loseMark->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::ScaleTo::create(kMarkSeconds, 1.0f), engine::FadeIn::create(kMarkSeconds)),
        // 7.
        engine::CallFunc::create([weak, loser] {
            if (auto self = weak.lock()) {
                for (auto& card : static_cast<CompareView&>(*self).cards[loser]) {
                    card->setSpriteFrame(kCardBreak);
                }
            }
        }),
        engine::DelayTime::create(kCallbackDelay), engine::CallFunc::create([weak] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // Runs a copy, so the function stays alive even if it starts another comparison and
            // thereby replaces the stored callback.
            auto callback = static_cast<CompareView&>(*self).callback_;
            if (callback) {
                callback();
            }
        })));
}

// Dropping the mark's actions also drops the callback waiting at their end. The veil, heads, names
// and cards stay as they are, so the host must still hide the overlay itself.
void CompareView::StopCompareCard() {
    clash->stopAllActions();
    clash->setVisible(false);
    for (auto& ball : balls) {
        ball->stopAllActions();
        ball->setVisible(false);
    }
    loseMark->stopAllActions();
    loseMark->setVisible(false);
}

std::string CompareView::cutName(const client::UserItemPtr& user) const {
    return overlayName(user, kNameWidth, config_);
}

} // namespace game201

/*
 * Draws a playing card as two children of one layer, a face node and a back sprite above it, and
 * opens it by hiding one and showing the other at the moment both are edge-on. SetCard rebuilds
 * the face's children and leaves visibility alone, so it works while the back is up. The opening
 * sequences run on the card and steer both children from there. close empties the face, so SetCard
 * has to be called again before a later opening has a picture to show.
 */
#include "client/public/Poker.h"

#include "engine/Actions.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"

#include <string>

namespace client {
namespace {

// Sizes the court and joker pictures as well as the suit pips.
constexpr float kPipScale = 0.7f;
constexpr float kGlyphScale = 0.866f;
// Multiplies with the card's own scale: 1.3 x 0.38 draws the card at 0.494 during the reveal.
constexpr float kRevealScale = 1.3f;
constexpr double kRevealGrowSeconds = 0.4;
constexpr double kRevealPause = 0.2;
constexpr double kRevealShrinkSeconds = 0.15;
// The reveal is seen this many degrees off the turning axis.
constexpr float kRevealTilt = 2;
constexpr int kSmallJoker = 14;
constexpr int kBigJoker = 15;

// Binds an action to one child while the surrounding sequence runs on the card, so a single
// sequence can drive the back and then the face.
std::shared_ptr<engine::FiniteTimeAction> on(const std::shared_ptr<engine::Node>& node,
                                             std::shared_ptr<engine::ActionInterval> action) {
    return engine::TargetedAction::create(node, std::move(action));
}

std::shared_ptr<engine::FiniteTimeAction> call(std::function<void()> fn) {
    return engine::CallFunc::create(std::move(fn));
}

// A quarter turn about the vertical axis: from flat to edge-on, or from edge-on to flat.
std::shared_ptr<engine::ActionInterval> turnToEdge(double seconds, float tilt = 0) {
    return engine::OrbitCamera::create(seconds, 1, 0, 0, 90, tilt, 0);
}
std::shared_ptr<engine::ActionInterval> turnToFlat(double seconds, float tilt = 0) {
    // Starts at 270 and not at 90, so that 270 + 90 = 360 leaves the face flat and the right way
    // round; going on from 90 would end at 180, with the face seen from behind.
    return engine::OrbitCamera::create(seconds, 1, 0, 270, 90, tilt, 0);
}

bool isBlackSuit(int suit) {
    return suit == CC_SPADES || suit == CC_CLUBS;
}

const char* pipFrame(int suit) {
    switch (suit) {
    case CC_SPADES:
        return "poker_mht.png";
    case CC_HEARTS:
        return "poker_mhx.png";
    case CC_CLUBS:
        return "poker_myh.png";
    case CC_DIAMONDS:
        return "poker_mfk.png";
    default:
        return "";
    }
}

} // namespace

TPoker::Ptr TPoker::create() {
    auto card = std::make_shared<TPoker>();
    card->build();
    return card;
}

void TPoker::build() {
    setColor({0, 0, 0});
    setOpacity(0);
    setAnchorPoint({0, 0});
    setScale(kCardScale);
    face_ = engine::Node::create();
    face_->setAnchorPoint({0, 0});
    // Neither child is hidden here: the face is merely covered by the back, which is why the
    // animated openings hide it before the back starts to turn.
    addChild(face_, 0);
    back_ = engine::Sprite::createWithSpriteFrameName(kBackFrame);
    back_->setPosition(0, 0);
    addChild(back_, 1);
}

void TPoker::addPart(const std::shared_ptr<engine::Sprite>& part, engine::Vec2 position, float scale) {
    part->setPosition(position);
    part->setScale(scale);
    face_->addChild(part);
}

// For hearts (3) and value 12 the pip is poker_mhx.png, the colour digit is 2 and the stem
// poker_122, giving the picture poker_122_bk.png and the glyph poker_122.png.
void TPoker::SetCard(int suit, int value) {
    face_->removeAllChildren();
    addPart(engine::Sprite::createWithSpriteFrameName(kBlankFrame), {0, 0}, 1);
    if (suit == CC_WANG) {
        if (value != kSmallJoker && value != kBigJoker) {
            return;
        }
        // Value 14 gives poker_141 and value 15 gives poker_142.
        const std::string joker = "poker_14" + std::to_string(value - kSmallJoker + 1);
        addPart(engine::Sprite::createWithSpriteFrameName(joker + "_bk.png"), {0, 0}, kPipScale);
        addPart(engine::Sprite::createWithSpriteFrameName(joker + ".png"), {-110, 40}, kGlyphScale);
        return;
    }
    // Jokers have returned above, so this stops the remaining numbers before pipFrame could answer
    // with an empty frame name.
    if (suit < CC_DIAMONDS || suit > CC_SPADES) {
        return;
    }
    addPart(engine::Sprite::createWithSpriteFrameName(pipFrame(suit)), {-90, 25}, kPipScale);
    const std::string colour = isBlackSuit(suit) ? "1" : "2";
    const std::string stem = "poker_" + std::to_string(value) + colour;
    if (value >= 11 && value <= 13) {
        addPart(engine::Sprite::createWithSpriteFrameName(stem + "_bk.png"), {70, -92}, kPipScale);
    }
    // The range test comes first, so the cache is asked only for values 1 to 13. The other parts
    // are created without such a lookup and rely on their frames being loaded.
    if (value >= 1 && value <= 13 && engine::SpriteFrameCache::getInstance().getSpriteFrame(stem + ".png")) {
        addPart(engine::Sprite::createWithSpriteFrameName(stem + ".png"), {-95, 120}, kGlyphScale);
    }
}

// An action run directly on the face or the back is not among the card's own actions, so each of
// the three is stopped.
void TPoker::stopMovements() {
    stopAllActions();
    face_->stopAllActions();
    back_->stopAllActions();
}

void TPoker::open(bool animated) {
    if (!animated) {
        face_->setVisible(true);
        back_->setVisible(false);
        return;
    }
    face_->setVisible(false);
    stopMovements();
    runAction(GetOpenAction());
}

void TPoker::open2(bool animated) {
    if (!animated) {
        face_->setVisible(true);
        back_->setVisible(false);
        return;
    }
    face_->setVisible(false);
    stopMovements();
    runAction(GetOpenAction2());
}

void TPoker::close() {
    stopMovements();
    face_->removeAllChildren();
    // A finished turn leaves the back edge-on, and the reveal also leaves it at 1.3. Both are
    // undone before it is shown, and after the stop, so that no running action can overwrite them.
    back_->setOrbitState({});
    back_->setScale(1);
    back_->setVisible(true);
}

std::shared_ptr<engine::Action> TPoker::GetOpenAction(double duration) {
    std::weak_ptr<engine::Node> back = back_;
    std::weak_ptr<engine::Node> face = face_;
    // The callbacks copy this helper because they run after the method has returned; a child that
    // is gone by then is skipped.
    auto setVisible = [](const std::weak_ptr<engine::Node>& weak, bool visible) {
        if (auto node = weak.lock()) {
            node->setVisible(visible);
        }
    };
    return engine::Sequence::create(std::vector<std::shared_ptr<engine::FiniteTimeAction>>{
        call([=] { setVisible(back, true); }),
        on(back_, turnToEdge(duration)),
        call([=] {
            // The back has just turned 90 degrees and the face starts at 270, so both are edge-on
            // and the exchange is not noticed.
            setVisible(back, false);
            setVisible(face, true);
        }),
        on(face_, turnToFlat(duration)),
    });
}

// With the default duration the reveal takes 0.4 + 0.6 + 0.35 = 1.35 s. The back is made visible
// after its growth, so the growth is seen only if the back was already showing, as after build or
// close.
std::shared_ptr<engine::Action> TPoker::GetOpenAction2(double duration) {
    std::weak_ptr<engine::Node> back = back_;
    std::weak_ptr<engine::Node> face = face_;
    return engine::Sequence::create(std::vector<std::shared_ptr<engine::FiniteTimeAction>>{
        on(back_, engine::ScaleTo::create(kRevealGrowSeconds, kRevealScale)),
        call([back] {
            if (auto node = back.lock()) {
                node->setVisible(true);
            }
        }),
        on(back_, turnToEdge(duration, kRevealTilt)),
        call([back, face] {
            if (auto node = back.lock()) {
                node->setVisible(false);
            }
            if (auto node = face.lock()) {
                // The face takes over the size the back has grown to, so the card does not jump at
                // the exchange; the last step brings the face back to 1.
                node->setScale(kRevealScale);
                node->setVisible(true);
            }
        }),
        on(face_, turnToFlat(duration, kRevealTilt)),
        on(face_, engine::Sequence::create(engine::DelayTime::create(kRevealPause),
                                           engine::ScaleTo::create(kRevealShrinkSeconds, 1))),
    });
}

} // namespace client

/*
 * Builds a card from a face layer with a back sprite above it and moves it between back up,
 * flipping and face up. Opening swaps the visibility of the two parts; closing empties the face
 * layer and brings the back to the front again. SetCard has to come before open, because a new or
 * closed card has no face sprites to show. In an animated open, beopen turns true only in the
 * flip's last step, while inopen marks the time until then.
 */
#include "download/201/models/Poker.h"

#include "engine/Actions.h"
#include "engine/Sprite.h"
#include "native/QrNode.h"

#include <string>

namespace game201 {
namespace {

// Face layers: the blank face lowest, the mask above it, the picture on top.
constexpr int kBlankZ = 0;
constexpr int kMaskZ = 1;
constexpr int kArtZ = 2;

// Lets one sequence running on the card drive its back and its face, which are separate nodes.
std::shared_ptr<engine::FiniteTimeAction> on(const std::shared_ptr<engine::Node>& node,
                                             std::shared_ptr<engine::ActionInterval> action) {
    return engine::TargetedAction::create(node, std::move(action));
}

void setShown(const std::weak_ptr<engine::Node>& weak, bool shown) {
    if (auto node = weak.lock()) {
        node->setVisible(shown);
    }
}

// Radius 1 and both angles 0: the part faces the viewer squarely.
constexpr engine::OrbitState kFlat{1, 0, 0};

} // namespace

TPoker::Ptr TPoker::create() {
    auto card = std::make_shared<TPoker>();
    card->build();
    return card;
}

void TPoker::build() {
    setContentSize({0, 0});
    setAnchorPoint({0, 0});
    FronFace = engine::Layer::create();
    FronFace->setName("FronFace");
    FronFace->setContentSize({0, 0});
    FronFace->setAnchorPoint({0, 0});
    addChild(FronFace, 0);
    BackSpr = engine::Sprite::createWithSpriteFrameName(kBackFrame);
    BackSpr->setName("BackSpr");
    addChild(BackSpr, 1);
}

std::string TPoker::faceFrame(int suit, int value) {
    // Jokers are picked by value, whatever the suit. Other cards join both numbers: suit 4 and
    // value 1 give poker_4_1.png.
    if (value == 14) {
        return "poker_141_bk.png";
    }
    if (value == 15) {
        return "poker_142_bk.png";
    }
    return "poker_" + std::to_string(suit) + "_" + std::to_string(value) + ".png";
}

void TPoker::SetCard(int suit, int value) {
    // An earlier mask goes with the old face, so cardMask has to be called after SetCard.
    FronFace->removeAllChildren();
    MaskSpr = nullptr;
    FronFace->addChild(engine::Sprite::createWithSpriteFrameName(kBlankFrame), kBlankZ);
    FrontSpr = engine::Sprite::createWithSpriteFrameName(faceFrame(suit, value));
    FronFace->addChild(FrontSpr, kArtZ);
    // The grey filter lay on the sprites just removed; the new ones start without it.
    if (ingray) {
        gray();
    }
}

void TPoker::open(bool animated, std::function<void()> callback) {
    if (beopen) {
        if (callback) {
            callback();
        }
        FronFace->setVisible(true);
        BackSpr->setVisible(false);
        return;
    }
    if (animated) {
        inopen = true;
        FronFace->setVisible(false);
        FronFace->stopAllActions();
        BackSpr->stopAllActions();
        // A second animated open during a flip starts over, and the first call's callback is
        // dropped with its sequence.
        stopAllActions();
        runAction(GetOpenAction(std::move(callback)));
        return;
    }
    FronFace->setVisible(true);
    BackSpr->setVisible(false);
    beopen = true;
    inopen = false;
}

// The back turns from 0 to -90 degrees and the face from -270 to -360, so the face starts edge-on
// where the back vanished and ends flat. With the default half time the flip takes 0.3 seconds.
// The steps hold the nodes weakly, and the callback runs even if the card is gone by then.
std::shared_ptr<engine::Action> TPoker::GetOpenAction(std::function<void()> callback, double halfTime) {
    std::weak_ptr<engine::Node> back = BackSpr;
    std::weak_ptr<engine::Node> face = FronFace;
    std::weak_ptr<engine::Node> self = weak_from_this();
    return engine::Sequence::create(std::vector<std::shared_ptr<engine::FiniteTimeAction>>{
        engine::CallFunc::create([back] { setShown(back, true); }),
        on(BackSpr, engine::OrbitCamera::create(halfTime, 1, 0, 0, -90, 0, 0)),
        engine::CallFunc::create([back] { setShown(back, false); }),
        engine::CallFunc::create([face] { setShown(face, true); }),
        on(FronFace, engine::OrbitCamera::create(halfTime, 1, 0, -270, -90, 0, 0)),
        engine::CallFunc::create([self, callback = std::move(callback)] {
            if (auto node = self.lock()) {
                auto& card = static_cast<TPoker&>(*node);
                card.beopen = true;
                card.inopen = false;
            }
            if (callback) {
                callback();
            }
        }),
    });
}

void TPoker::close() {
    beopen = false;
    ingray = false;
    FronFace->removeAllChildren();
    FrontSpr = nullptr;
    MaskSpr = nullptr;
    // A finished flip leaves the back at -90 degrees; without this reset it would be visible but
    // edge-on.
    BackSpr->setOrbitState(kFlat);
    FronFace->setOrbitState(kFlat);
    BackSpr->setVisible(true);
    FronFace->setVisible(true);
}

void TPoker::gray() {
    // The flag outlives the sprites: SetCard reads it to grey the next face.
    ingray = true;
    native::convertToGraySprite(FronFace);
    native::convertToGraySprite(BackSpr);
}

void TPoker::normal() {
    ingray = false;
    if (BackSpr) {
        native::convertToNormalSprite(FronFace);
        native::convertToNormalSprite(BackSpr);
        FronFace->setOpacity(255);
    }
}

void TPoker::cardMask() {
    MaskSpr = engine::Sprite::createWithSpriteFrameName(kMaskFrame);
    FronFace->addChild(MaskSpr, kMaskZ);
}

} // namespace game201

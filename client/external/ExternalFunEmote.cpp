/*
 * Shows short-lived animations on a parent node, throws props along a curve, slides nodes in and
 * out sideways and runs one waiting strip. Ids are turned into armature names by two tables, and
 * the description is loaded through addArmatureCache before placeArmature puts the animation on
 * the parent. showBiaoQing runs a flight whose last step is landProp, which plays the arrival and
 * schedules the removals. Delayed calls hold nodes weakly, so a node may vanish before its timer
 * fires. The waiting strip is the state kept between calls: showWaitingTip fills it, waitNextGame
 * animates it and closeWaitingTip clears it.
 */
#include "client/external/ExternalFunEmote.h"

#include "base/NumberText.h"
#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "client/external/ExternalFunAnimation.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/layer/plaza/TipLayer.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/SpriteFrameCache.h"

#include <array>
#include <cmath>

namespace client::ExternalFun {
namespace {

using base::print;

// The position is the mapping: id 201 plays the first entry and 212 the twelfth, so reordering
// changes what an id shows.
constexpr std::array<const char*, 12> kEmojiNames = {
    "daxiao_biaoqingdonghua",   "hanyan_biaoqingdonghua",       "fanzao_biaoqingdonghua",
    "dahaqian_biaoqingdonghua", "shaogaoxiang_biaoqingdonghua", "liukoushui_biaoqingdonghua",
    "yaobaiqi_biaoqingdonghua", "damuzhi_biaoqingdonghua",      "fanu_biaoqingdonghua",
    "jiong_biaoqingdonghua",    "shihua_biaoqingdonghua",       "yun_biaoqingdonghua",
};
// Position is the prop id, counted from 1. showBiaoQing and landProp treat single ids specially,
// so a reordering has to be carried into both.
constexpr std::array<const char*, 4> kPropNames = {
    "jianjiaoji_mofabiaoqing",
    "meiguihua_mofabiaoqing",
    "pijiu_mofabiaoqing",
    "tuoxie_mofabiaoqing",
};

// The range covers as many ids as kEmojiNames has entries; change them together, since a number
// past the table gives an empty name.
constexpr int kEmojiFirst = 201;
constexpr int kEmojiLast = 212;
constexpr int kSheetFrames = 12;
// 12 frames at 0.15 s make one round of 1.8 s.
constexpr double kSheetFrameSeconds = 0.15;
constexpr const char* kEmojiSheet = "plist/emoji.plist";

// Prop arrivals: when the flier goes and how long an arrival plays, in seconds after landing.
constexpr double kArrivalSeconds = 2;
// Also the time after which the flier of prop 4 is removed, while its arrival is still playing.
constexpr double kFirstPropPause = 1;
// One above kSecondArrivalZOrder, so that of prop 1's two arrivals Animation2 is drawn over
// Animation3.
constexpr int kArrivalZOrder = 999;
constexpr int kSecondArrivalZOrder = 998;

constexpr float kSitdownSlide = 400;
constexpr double kSitdownSeconds = 0.4;
constexpr float kSitdownTolerance = 5;

// The waiting strip.
constexpr int kWaitSteps = 4;
constexpr float kWaitBaseWidth = 645;
constexpr float kWaitStepWidth = 20;
constexpr float kWaitHeight = 78;
// Lets the strip's cycle be found and stopped without touching other actions on the sprite.
constexpr int kWaitActionTag = 0x7A17;

// Both pointers are weak: when the scene takes the strip down with it, they lock to null and the
// next showWaitingTip builds a new one.
struct WaitingTip {
    std::weak_ptr<engine::Sprite> sprite;
    std::weak_ptr<engine::Node> layer;
};
WaitingTip& waitingTip() {
    static WaitingTip tip;
    return tip;
}

// Does nothing for a node already destroyed, so several timers may name the same one.
void removeNode(const std::weak_ptr<engine::Node>& weak) {
    if (auto node = weak.lock()) {
        node->removeFromParent();
    }
}

// The armature of the file placed as addArmatureWithCustomNode places it, at the z-order; the running
// actions of a reused node are stopped first, so that it starts over.
engine::Armature::Ptr placeArmature(const std::string& name, const std::shared_ptr<engine::Node>& parent,
                                    const std::string& animation, engine::Vec2 position, int zOrder) {
    // The parent must not be null here; the callers check it. The lookup uses the naming rule of
    // addArmatureWithCustomNode, so it finds the very node that call would reuse. Without the
    // stop, a flight left from an earlier throw would run on beside the new one.
    if (auto reused = parent->getChildByName(name + animation)) {
        reused->stopAllActions();
    }
    auto [armature, player] = addArmatureWithCustomNode(name, parent, animation, position);
    if (armature) {
        armature->setLocalZOrder(zOrder);
    }
    return armature;
}

// Plays the prop's arrival once the flier has landed at `to`.
void landProp(int id, const std::weak_ptr<engine::Armature>& weakFlier,
              const std::weak_ptr<engine::Node>& weakParent, engine::Vec2 to) {
    // The parent may have been destroyed during the flight; there is then nowhere to play an
    // arrival.
    auto parent = weakParent.lock();
    if (!parent) {
        return;
    }
    const std::string name = propArmatureName(id);
    std::weak_ptr<engine::Node> flierNode = weakFlier;
    switch (id) {
    case 1:
        // Prop 1 rests for 1 s, then the flier gives way to two arrivals of 2 s each, so all is
        // gone about 3 s after landing. The timer sits on the parent because the flier is removed
        // when it fires.
        base::performWithDelay(
            parent,
            [flierNode, weakParent, name, to] {
                removeNode(flierNode);
                // Locked again, since the parent can disappear during the pause.
                auto owner = weakParent.lock();
                if (!owner) {
                    return;
                }
                const std::pair<const char*, int> arrivals[] = {{"Animation2", kArrivalZOrder},
                                                                {"Animation3", kSecondArrivalZOrder}};
                for (const auto& [animation, z] : arrivals) {
                    if (auto arrival = placeArmature(name, owner, animation, to, z)) {
                        std::weak_ptr<engine::Node> weak = arrival;
                        base::performWithDelay(
                            arrival, [weak] { removeNode(weak); }, kArrivalSeconds);
                    }
                }
            },
            kFirstPropPause);
        break;
    case 2:
    case 3:
        // Props 2 and 3 have no separate arrival: the flier, held on frame 1 since take-off, now
        // plays on the spot and is removed after 2 s.
        if (auto flier = weakFlier.lock()) {
            flier->gotoAndPlay(1);
        }
        base::performWithDelay(
            parent, [flierNode] { removeNode(flierNode); }, kArrivalSeconds);
        break;
    case 4: {
        // Prop 4 flew as Animation2, so Animation1 has a different child name and does not reuse
        // the flier. The arrival starts at once; the flier goes after 1 s and the arrival after 2
        // s. If no armature could be made, the weak pointer is empty and its removal does nothing.
        std::weak_ptr<engine::Node> arrival = placeArmature(name, parent, "Animation1", to, kArrivalZOrder);
        base::performWithDelay(
            parent, [flierNode] { removeNode(flierNode); }, kFirstPropPause);
        base::performWithDelay(
            parent,
            [flierNode, arrival] {
                removeNode(flierNode);
                removeNode(arrival);
            },
            kArrivalSeconds);
        break;
    }
    default:
        break;
    }
}

} // namespace

// Counts from 1, so 12 reads index 11. Numbers outside the table give "", which emojiArmatureFile
// passes on.
std::string emojiArmatureName(int n) {
    return n >= 1 && n <= static_cast<int>(kEmojiNames.size()) ? kEmojiNames[static_cast<size_t>(n - 1)] : "";
}

// Ids outside 1 to 4 give "", which showBiaoQing takes as an unknown prop.
std::string propArmatureName(int id) {
    return id >= 1 && id <= static_cast<int>(kPropNames.size()) ? kPropNames[static_cast<size_t>(id - 1)]
                                                                : "";
}

// An empty name stays empty instead of becoming a path with blank parts. For 12 the result is
// "Armature/Emoji/yun_biaoqingdonghua/yun_biaoqingdonghua.ExportJson".
std::string emojiArmatureFile(int n) {
    const std::string name = emojiArmatureName(n);
    return name.empty() ? "" : "Armature/Emoji/" + name + "/" + name + ".ExportJson";
}

std::string propArmatureFile(int id) {
    const std::string name = propArmatureName(id);
    return name.empty() ? "" : "Armature/biaoqing/" + name + "/" + name + ".ExportJson";
}

// Built from the position alone, so code that knows where a sprite was placed can look it up by
// name on the parent.
std::string emojiExName(engine::Vec2 position) {
    return "showEmojiEx" + base::numberToText(static_cast<double>(position.x)) +
           base::numberToText(static_cast<double>(position.y));
}

engine::Armature::Ptr showEmoji(int id, const std::shared_ptr<engine::Node>& parent, engine::Vec2 position) {
    if (id < kEmojiFirst || id > kEmojiLast || !parent) {
        return nullptr;
    }
    const int n = id - kEmojiFirst + 1;
    const std::string name = emojiArmatureName(n);
    print{"ExternalFun.showEmoji", n, "armstr====", name};
    // Has to come before the placing, which needs the description to be loaded.
    addArmatureCache({emojiArmatureFile(n)});
    auto armature = placeArmature(name, parent, "Animation1", position, kEmoteZOrder);
    if (!armature) {
        return nullptr;
    }
    std::weak_ptr<engine::Node> weak = armature;
    base::performWithDelay(
        armature,
        [weak] {
            print{"ExternalFun.showEmoji performWithDelay run>>>>"};
            removeNode(weak);
        },
        kEmojiSeconds);
    return armature;
}

engine::Sprite::Ptr showEmojiEx(int id, const std::shared_ptr<engine::Node>& parent, engine::Vec2 position) {
    if (id < kEmojiFirst || id > kEmojiLast || !parent) {
        return nullptr;
    }
    const int n = id - kEmojiFirst + 1;
    auto& frames = engine::SpriteFrameCache::getInstance();
    frames.addSpriteFrames(kEmojiSheet);
    // Id 203 gives n = 3 and frames "bq_3_1.png" to "bq_3_12.png".
    const std::string prefix = "bq_" + std::to_string(n) + "_";
    auto sprite = engine::Sprite::createWithSpriteFrameName(prefix + "1.png");
    sprite->setPosition(position);
    // Adds a new sprite on each call, unlike showEmoji, which reuses the child of the same name.
    parent->addChild(sprite, kEmoteZOrder, emojiExName(position));

    engine::Animation animation;
    animation.delayPerUnit = kSheetFrameSeconds;
    // A frame absent from the sheet is left out, which shortens the round; with none found the
    // sprite keeps its first picture without an action.
    for (int k = 1; k <= kSheetFrames; ++k) {
        if (auto frame = frames.getSpriteFrame(prefix + std::to_string(k) + ".png")) {
            animation.frames.push_back(frame);
        }
    }
    if (!animation.frames.empty()) {
        sprite->runAction(engine::RepeatForever::create(engine::Animate::create(std::move(animation))));
    }
    std::weak_ptr<engine::Node> weak = sprite;
    base::performWithDelay(
        sprite, [weak] { removeNode(weak); }, kEmojiSeconds);
    return sprite;
}

engine::Armature::Ptr showBiaoQing(int id, const std::shared_ptr<engine::Node>& parent, engine::Vec2 from,
                                   engine::Vec2 to) {
    const std::string name = propArmatureName(id);
    if (name.empty() || !parent) {
        return nullptr;
    }
    if (GlobalUserItem().bSoundAble) {
        engine::AudioEngine::getInstance().playEffect("GameChatSound/ani" + std::to_string(id) + ".mp3");
    }
    addArmatureCache({propArmatureFile(id)});
    // Prop 4 flies as Animation2 because landProp plays Animation1 as its arrival.
    auto flier = placeArmature(name, parent, id == 4 ? "Animation2" : "Animation1", from, kEmoteZOrder);
    if (!flier) {
        return nullptr;
    }
    // Held on the first frame during the flight; landProp starts the playback on landing.
    if (id == 2 || id == 3) {
        flier->gotoAndPause(1);
    }
    // The flier owns the action and the action owns the callback, so a strong pointer in it would
    // make the flier hold itself.
    std::weak_ptr<engine::Armature> weakFlier = flier;
    std::weak_ptr<engine::Node> weakParent = parent;
    flier->runAction(
        engine::Sequence::create(getMoveBezierAction(from, to, kPropFlightHeight, kPropFlightSeconds),
                                 engine::CallFunc::create([id, weakFlier, weakParent, to] {
                                     landProp(id, weakFlier, weakParent, to);
                                 })));
    return flier;
}

std::shared_ptr<engine::BezierTo> getMoveBezierAction(engine::Vec2 from, engine::Vec2 to, float height,
                                                      double seconds) {
    // The control points lie at one and two thirds of the way across, at half and full height
    // above the start. From (0,0) to (300,0) with height 200 they are (100,100) and (200,200); the
    // curve itself stays lower, at y = 112.5 halfway. A throw to the left works too, as dx is then
    // negative.
    const float dx = (to.x - from.x) / 3;
    engine::BezierConfig config;
    config.controlPoint1 = {from.x + dx, from.y + height / 2};
    config.controlPoint2 = {from.x + 2 * dx, from.y + height};
    config.endPosition = to;
    return engine::BezierTo::create(seconds, config);
}

void addSitdownAnimal(const std::shared_ptr<engine::Node>& node, engine::Vec2 begpos, double a, double b,
                      bool leaving, std::function<void()> done) {
    if (!node) {
        return;
    }
    node->stopAllActions();
    // With b < a the outer point lies 400 to the right, otherwise 400 to the left. For begpos.x =
    // 500 and b < a, arriving runs from 900 to 500 and leaving from 500 to 900.
    const float offset = b < a ? kSitdownSlide : -kSitdownSlide;
    const float target = leaving ? begpos.x + offset : begpos.x;
    // Compares where the node stands now with where it should end. Within 5 units the call ends
    // here, without a move and without running done.
    if (std::fabs(node->getPositionX() - target) <= kSitdownTolerance) {
        print{"addSitdownAnimal: start and end agree", node->getPositionX(), target};
        return;
    }
    // Sets the start of the slide, so the node jumps there first, wherever an interrupted move had
    // left it.
    node->setPositionX(leaving ? begpos.x : begpos.x + offset);
    auto move = engine::MoveTo::create(kSitdownSeconds, {target, begpos.y});
    if (done) {
        node->runAction(engine::Sequence::create(move, engine::CallFunc::create(std::move(done))));
    } else {
        node->runAction(move);
    }
}

void showWaitingTip(const std::shared_ptr<engine::Node>& parent, int zOrder) {
    auto& tip = waitingTip();
    auto sprite = tip.sprite.lock();
    // A living strip is reused where it is; parent and zOrder matter only when a new one is built.
    if (!sprite) {
        std::shared_ptr<engine::Node> owner = parent;
        if (!owner) {
            owner = engine::Director::getInstance().getRunningScene();
        }
        if (!owner) {
            return;
        }
        auto layer = TipLayer::create();
        owner->addChild(layer, zOrder);
        layer->initWaitTip();
        tip.layer = layer;
        // Read after initWaitTip has run; the test below covers a layer that still has no strip.
        tip.sprite = layer->wait_nex_game;
        sprite = layer->wait_nex_game;
        if (!sprite) {
            return;
        }
    }
    // Must precede waitNextGame, which starts nothing on an invisible strip.
    sprite->setVisible(true);
    waitNextGame(1);
}

namespace {

// Widens the visible part of the texture by 20 a step: 645, 665, 685, then 705 for step 4.
void showWaitStep(engine::Sprite& sprite, int step) {
    sprite.setTextureRect(
        {0, 0, kWaitBaseWidth + static_cast<float>(step - 1) * kWaitStepWidth, kWaitHeight});
}

} // namespace

void waitNextGame(int step) {
    auto sprite = waitingTip().sprite.lock();
    if (!sprite) {
        return;
    }
    // A strip shown again starts over instead of running a second cycle beside the first.
    sprite->stopActionByTag(kWaitActionTag);
    // The old cycle has been stopped by now, so calling this on a hidden strip just ends its
    // animation.
    if (!sprite->isVisible()) {
        return;
    }
    showWaitStep(*sprite, step);
    // One repeating action, so that the steps stay 1 s apart whatever the frame rate.
    auto current = std::make_shared<int>(step);
    // The counter is shared with the callback and lives as long as the action. The sprite comes in
    // as the callback's argument, so the action holds no pointer to its own node.
    auto cycle = engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(1), engine::CallFunc::create([current](engine::Node* node) {
            auto* picture = dynamic_cast<engine::Sprite*>(node);
            if (!picture) {
                return;
            }
            // Hiding the strip is enough to end the cycle at its next tick; showing it again needs
            // a new waitNextGame, which showWaitingTip makes.
            if (!picture->isVisible()) {
                picture->stopActionByTag(kWaitActionTag);
                return;
            }
            *current = *current % kWaitSteps + 1;
            // The counter has just moved on through 1, 2, 3, 4 and back to 1, as 4 % 4 + 1 is 1.
            showWaitStep(*picture, *current);
        })));
    // The tag belongs on the outer action, the one run on the sprite, because that is what
    // stopActionByTag looks for.
    cycle->setTag(kWaitActionTag);
    sprite->runAction(cycle);
}

void closeWaitingTip() {
    auto& tip = waitingTip();
    if (auto sprite = tip.sprite.lock()) {
        sprite->removeFromParent();
        removeNode(tip.layer);
    }
    // Clearing both pointers makes waitingTipSprite answer null even if other code still holds the
    // sprite.
    tip = WaitingTip{};
}

engine::Sprite::Ptr waitingTipSprite() {
    return waitingTip().sprite.lock();
}

// The answer is true or no value; false is not returned, so callers must test for a value rather
// than compare with false.
std::optional<bool> isWebGame(int kind) {
    if (kind == YL::football) {
        return true;
    }
    return std::nullopt;
}

// False for the kinds listed in GAME_TYPE_BAIREN and for buyu, true for the rest.
bool enterGameAction(int kind) {
    return !(yl().GAME_TYPE_BAIREN.contains(kind) || kind == YL::buyu);
}

} // namespace client::ExternalFun

// The table's animations: the deal, the chips of a bet, the pot to the winners, the show's VS, the
// result effects and score floats of a hand's end, the action tips over a seat and the all-in effect.

#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "client/external/ExternalFunAnimation.h"
#include "client/external/ExternalFunScore.h"
#include "client/external/ExternalFunSound.h"
#include "client/plaza/models/yl.h"
#include "download/201/views/GameLayer.h"
#include "download/201/views/layer/GameViewLayer.h"
#include "engine/Actions.h"
#include "engine/Armature.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "native/QrNode.h"

#include <cmath>

namespace game201 {

using base::print;
namespace ExternalFun = client::ExternalFun;

namespace {

// Seconds between the starts of two deals: a card of order 4 leaves the deck after 0.4 and, with
// the flight of 0.25, lands at 0.65.
constexpr double kDealStep = 0.1;
constexpr double kDealFlight = 0.25;
// Counted from the call of SendCard, not from the landing of the card, so it does not grow with
// the order.
constexpr double kDealCompletion = 1;
constexpr engine::Vec2 kDeck{667, 545};
constexpr double kChipFlight = 0.2;
constexpr double kChipStagger = 0.01;
constexpr float kChipScale = 1.2f;

// The VS times count in seconds from toCompareCard and must stay in this order: the result shows
// at 2.5, the heads start back at 4.5 and arrive at 5 after kVsMove, and the flag drops at 6, once
// the table's own cards are back.
constexpr double kVsWin = 2.5;
constexpr double kVsReturn = 4.5;
constexpr double kVsMove = 0.5;
constexpr double kVsFlagOff = 6;
constexpr float kVsCardScale = 0.52f;
constexpr engine::Vec2 kLeftHeadStage{210, 385};
constexpr engine::Vec2 kRightHeadStage{1084, 345};

// How long the local win or lose effect waits when a hand ends while inCompareCard is set.
constexpr double kResultDelayDuringVs = 1.5;

engine::Vec2 centre() {
    const engine::Size size = engine::Director::getInstance().getVisibleSize();
    return {size.width / 2, size.height / 2};
}

// The offset of VS card i (0 to 2) from its head, for a head on the left (seats 1 to 3) or the right.
engine::Vec2 compareCardOffset(bool left, size_t i) {
    // The cards lie on the side of the head that faces the table's middle: 130, 165 and 200 for a
    // left head, -200, -165 and -130 for a right one.
    return {(left ? 130.0f : -200.0f) + 35.0f * static_cast<float>(i), 0};
}

// A chip's worth is given in cells, the table's base score, so the same four pictures serve any
// stake.
struct ChipKind {
    const char* frame;
    double cells;
};
// Must stay sorted from large to small: PlayerJetton takes the first kind that fits the rest and
// falls back to the last entry.
constexpr ChipKind kChips[] = {
    {"ui_chip_bet_4.png", 10},
    {"ui_chip_bet_3.png", 5},
    {"ui_chip_bet_2.png", 2},
    {"ui_chip_bet_1.png", 1},
};

} // namespace

// --- The deal -----------------------------------------------------------------------------------------

void GameViewLayer::SendCard(std::optional<uint16_t> viewSeat, std::optional<int> index, bool animate, bool last,
                             int order, std::function<void()> completion) {
    // 1.
    if (!viewSeat || !index || *index < 1 || *index > 3 || !validSeat(*viewSeat)) {
        return;
    }
    const uint16_t seat = *viewSeat;
    // 2.
    const double delay = animate ? kDealStep * order : 0;
    // 3.
    auto& record = userCard[seat - 1];
    // Without a card area nothing is dealt and the completion is not scheduled either.
    if (!record.area) {
        return;
    }
    record.area->setVisible(true);
    // 4.
    if (last && seat == MY_VIEWID && completion) {
        // Only the local seat's last card carries the completion. It is scheduled before the card
        // sprite is looked up, so the hand goes on even if that sprite is missing.
        base::performWithDelay(shared_from_this(), completion, kDealCompletion);
    }
    // 5.
    const size_t slot = static_cast<size_t>(*index - 1);
    auto card = record.card[slot];
    if (!card) {
        return;
    }
    // A flight left over from an earlier deal would pull the card on to its end, so it is stopped
    // before the card is put back on the deck.
    card->stopAllActions();
    card->close();
    card->setVisible(true);
    prepareDealtCard(seat, *index, *card);
    const CardPlace place = record.place[slot];
    // Cards dealt earlier lie higher in the pile: order 0 gets 100, order 3 gets 97. The next line
    // also sets each card 2 units lower than the one before, so order 3 starts at y 539 instead of
    // 545.
    card->setLocalZOrder(100 - order);
    card->setPosition(record.area->convertToNodeSpace({kDeck.x, kDeck.y - 2.0f * static_cast<float>(order)}));
    // On the deck the card is upright and at full size; the flight below brings it to the scale
    // and rotation of its place.
    card->setScale(1);
    card->setRotation(0);
    // 6.
    std::weak_ptr<engine::Node> area = record.area;
    // The card owns its actions and they own their callbacks, so a strong pointer to the card in
    // here would keep it alive through itself.
    std::weak_ptr<engine::Node> weakCard = card;
    // The slot number 1 to 3 becomes the final depth, so a landed hand overlaps in slot order
    // whatever the deal order was.
    const int z = *index;
    // With animate false only the stagger is dropped: the delay is 0, but the sound and the flight
    // of 0.25 seconds still run.
    card->runAction(engine::Sequence::create(std::vector<std::shared_ptr<engine::FiniteTimeAction>>{
        engine::DelayTime::create(delay),
        engine::CallFunc::create([area] {
            ExternalFun::playSoundEffect("SEND_CARD");
            if (auto node = area.lock()) {
                // The whole area is raised, since a card's own depth counts only among its
                // siblings; otherwise the flying card could pass beneath other seats. The last
                // callback lowers the area again.
                node->setLocalZOrder(client::YL::MAX_INT);
            }
        }),
        engine::Spawn::create(engine::ScaleTo::create(kDealFlight, place.scaleX, place.scaleY),
                              engine::MoveTo::create(kDealFlight, place.position),
                              engine::RotateTo::create(kDealFlight, place.rotation)),
        engine::CallFunc::create([area, weakCard, z] {
            if (auto node = weakCard.lock()) {
                node->setLocalZOrder(z);
            }
            if (auto node = area.lock()) {
                node->setLocalZOrder(z);
            }
        }),
    }));
}

// --- Chips --------------------------------------------------------------------------------------------

void GameViewLayer::PlayerJetton(uint16_t viewSeat, std::optional<double> amount, bool placed) {
    // 1.
    if (!amount || !m_lCellScore || !nodeChipPool) {
        return;
    }
    const double cell = *m_lCellScore;
    // 2. Largest chips first; an amount that is no multiple of the cell ends with one whole 1-cell chip.
    std::vector<const ChipKind*> chips;
    // Greedy split: with a cell of 10, an amount of 180 gives chips of 100, 50, 20 and 10. An
    // amount of zero or less gives no chip. At kMaxChipsPerBet the split stops and the remainder
    // is not drawn, so the chips on the table are no exact record of the bet.
    double rest = *amount;
    while (rest > 0 && static_cast<int>(chips.size()) < kMaxChipsPerBet) {
        const ChipKind* kind = &kChips[3];
        for (const auto& k : kChips) {
            if (k.cells * cell <= rest) {
                kind = &k;
                break;
            }
        }
        chips.push_back(kind);
        rest -= kind->cells * cell;
    }
    auto pot = node_bet ? node_bet->getChildByName("panel_bet") : nullptr;
    // This position is used below as one in nodeChipPool without conversion, so the pool and the
    // parent of panel_bet have to share the same coordinates. Without the panel the chips gather
    // around the screen's centre.
    const engine::Vec2 potAt = pot ? pot->getPosition() : centre();
    const engine::Size potSize = pot ? pot->getContentSize() : engine::Size{1, 1};
    // The seat's chip point is a world position, hence the conversion. For an invalid seat the
    // chips start in the pot itself.
    const engine::Vec2 start = validSeat(viewSeat) ? nodeChipPool->convertToNodeSpace(chipPoints()[viewSeat - 1])
                                                   : potAt;
    auto& random = engine::Random::getInstance();
    for (const ChipKind* kind : chips) {
        // 3.
        auto chip = engine::Sprite::createWithSpriteFrameName(kind->frame);
        chip->setScale(kChipScale);
        auto label = engine::Label::createWithTTF(ExternalFun::ChangeScore(kind->cells * cell), kFont, 18);
        label->setTextColor({148, 148, 148, 255});
        label->setPosition(22, 23);
        chip->addChild(label);
        nodeChipPool->addChild(chip);
        // 4.
        const int w = std::max(1, static_cast<int>(potSize.width));
        const int h = std::max(1, static_cast<int>(potSize.height));
        // Spreads the chips over the panel, taking its position as its middle: at x 667 with a
        // width of 300 they land from 518 to 817.
        const engine::Vec2 target{potAt.x - potSize.width / 2 + static_cast<float>(random.integer(1, w)),
                                  potAt.y - potSize.height / 2 + static_cast<float>(random.integer(1, h))};
        // 5.
        if (placed) {
            // A chip already placed appears at its target at once; the others fly there from the
            // seat.
            chip->setPosition(target);
        } else {
            chip->setPosition(start);
            chip->runAction(engine::MoveTo::create(kChipFlight, target));
        }
    }
}

// Shares the chips in the pool among the winners by their rates, in the order of the list, and
// removes each chip when it arrives. The split is only visual: it counts sprites, not their
// values.
void GameViewLayer::WinTheChip(const std::vector<Winner>& winners) {
    // 1.
    if (winners.empty() || !nodeChipPool) {
        return;
    }
    // 2.
    const auto chips = nodeChipPool->getChildren();
    const size_t n = chips.size();
    size_t current = 0;
    // The number, from 1, of the chip at hand within the current winner's share; the loop compares
    // it with the rate before sending the chip.
    size_t count = 1;
    // 3.
    for (size_t i = 1; i <= n; ++i) {
        // With 10 chips and rates 0.25 and 0.75, chips 1 and 2 go to the first winner; chip 3
        // gives 0.3, above 0.25, and moves on to the second. The last winner takes whatever is
        // left, so rates that add up to less than 1 leave no chip behind.
        if (static_cast<double>(count) / static_cast<double>(n) > winners[current].rate &&
            current + 1 < winners.size()) {
            ++current;
            count = 1;
        }
        ++count;
        const uint16_t seat = winners[current].viewid;
        // Seat positions are in node_player's space, so they go through world space to reach the
        // pool's.
        const engine::Vec2 target = nodeChipPool->convertToNodeSpace(
            node_player ? node_player->convertToWorldSpace(seatPosition(seat)) : seatPosition(seat));
        // The last chip in the pool leaves first, without delay, and the first one last: with 50
        // chips it starts after 0.49 seconds.
        chips[i - 1]->runAction(engine::Sequence::create(engine::DelayTime::create(kChipStagger * static_cast<double>(n - i)),
                                                         engine::MoveTo::create(kChipFlight, target),
                                                         engine::RemoveSelf::create()));
    }
}

// --- The VS of a show -----------------------------------------------------------------------------------

void GameViewLayer::initCompareHeadCard(const CompareRecord& record) {
    auto make = [this](const client::UserItemPtr& user, engine::Vec2 at, bool left) {
        CompareHead head;
        std::optional<client::ClientUserItem> who;
        if (user) {
            who = *user;
        }
        // Without a user an empty optional is passed and the head is built all the same, so both
        // sides of the VS exist.
        auto made = client::HeadInfo::createClip(who, 110, "image/loading01.png", selfPtr());
        head.node = made.node;
        head.face = made.head ? made.head->m_spRender : nullptr;
        head.node->setPosition(at);
        auto frame = engine::Sprite::create("image/txk1.png");
        // Tag 20 is how compareStepReturn finds the frame again to hide it.
        head.node->addChild(frame, 1, 20);
        for (size_t i = 0; i < head.card.size(); ++i) {
            auto card = TPoker::create();
            card->setScale(kVsCardScale);
            card->setPosition(compareCardOffset(left, i));
            head.node->addChild(card, 2);
            head.card[i] = card;
        }
        armatureLayer->addChild(head.node, 2);
        return head;
    };
    // A head that no longer has a parent was taken off the layer and is built anew; one still
    // attached is reused with the face it already has. Index 0 of the record is the left side,
    // index 1 the right.
    if (!left_head || !left_head->node || !left_head->node->getParent()) {
        left_head = make(record.faceidList[0], seatPoints()[0], true);
    }
    if (!right_head || !right_head->node || !right_head->node->getParent()) {
        right_head = make(record.faceidList[1], seatPoints()[3], false);
    }
}

// Turns up the cards that are known. A 0 in the hand, or a hand shorter than three, leaves the
// sprite as it is.
void GameViewLayer::fillCompareCards(CompareHead& head, const GameLogic::CardList& hand) {
    for (size_t i = 0; i < head.card.size() && i < hand.size(); ++i) {
        if (hand[i] == 0 || !head.card[i]) {
            continue;
        }
        // SetCard expects the colour one higher than getCardColor returns it.
        head.card[i]->SetCard(GameLogic::getCardColor(hand[i]) + 1, GameLogic::getCardValue(hand[i]));
        head.card[i]->open(false);
        head.card[i]->setVisible(true);
    }
}

// Puts both players on stage and schedules the later steps on this node. Both seats are checked
// here because every step uses them, less one, as an index without checking again.
void GameViewLayer::toCompareCard(const CompareRecord& record) {
    if (!armatureLayer || !validSeat(record.chairid[0]) || !validSeat(record.chairid[1])) {
        return;
    }
    // 1.
    initCompareHeadCard(record);
    // Set until the step at kVsFlagOff; gameEndScoreChange reads it to hold back the result
    // effect.
    inCompareCard = true;
    ExternalFun::addArmatureWithCustomNode("VS", armatureLayer, "vs", centre());
    ExternalFun::playSoundEffect("bipai");
    // Side 1 is left and 2 is right. A winside that matches neither seat counts as left.
    const int winningSide = record.winside == record.chairid[1] ? 2 : 1;
    left_head->node->setPosition(seatPoints()[record.chairid[0] - 1]);
    right_head->node->setPosition(seatPoints()[record.chairid[1] - 1]);
    if (record.carddata) {
        fillCompareCards(*left_head, (*record.carddata)[0]);
        fillCompareCards(*right_head, (*record.carddata)[1]);
    }
    // The two hands would otherwise show twice, at the seats and on the stage; compareStepBack
    // shows the areas again.
    for (uint16_t seat : record.chairid) {
        if (auto& area = userCard[seat - 1].area) {
            area->setVisible(false);
        }
    }
    left_head->node->setPosition(kLeftHeadStage);
    right_head->node->setPosition(kRightHeadStage);
    // 2. to 5.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The steps hold the view weakly, so a table closed during the VS is not kept alive and the
    // step does nothing. The next one takes the record by copy, as the caller's reference may be
    // gone by then.
    base::performWithDelay(
        shared_from_this(),
        [weak, winningSide] {
            if (auto node = weak.lock()) {
                static_cast<GameViewLayer&>(*node).compareStepWin(winningSide);
            }
        },
        kVsWin);
    base::performWithDelay(
        shared_from_this(),
        [weak, record] {
            if (auto node = weak.lock()) {
                static_cast<GameViewLayer&>(*node).compareStepReturn(record);
            }
        },
        kVsReturn);
    base::performWithDelay(
        shared_from_this(),
        [weak] {
            if (auto node = weak.lock()) {
                auto& view = static_cast<GameViewLayer&>(*node);
                view.inCompareCard = false;
                view.clearEffectLayer();
            }
        },
        kVsFlagOff);
}

void GameViewLayer::compareStepWin(int winningSide) {
    const bool leftWins = winningSide == 1;
    // The win effect sits above the winner's stage point, by 80 on the left (385 to 465) and 90 on
    // the right (345 to 435); the lose effect sits exactly on the loser's.
    const auto win = ExternalFun::addArmatureWithCustomNode(
        "VS", armatureLayer, "win", leftWins ? engine::Vec2{210, 465} : engine::Vec2{1084, 435});
    const auto lose = ExternalFun::addArmatureWithCustomNode(
        "VS", armatureLayer, "lose", leftWins ? engine::Vec2{1084, 345} : engine::Vec2{210, 385});
    if (win.first) {
        win.first->setLocalZOrder(10);
        win.first->setSpeedScale(2);
    }
    if (lose.first) {
        lose.first->setLocalZOrder(100);
        lose.first->setSpeedScale(2);
    }
    auto& loser = leftWins ? right_head : left_head;
    if (!loser || !loser->node) {
        return;
    }
    auto mark = engine::Sprite::create("cmp_lose.png");
    // 165 is the offset of the middle card from its head, so the mark is centred on the loser's
    // hand: to the left of a right head, to the right of a left one.
    mark->setPosition(leftWins ? -165.0f : 165.0f, 0);
    loser->node->addChild(mark, 3);
    for (auto& card : loser->card) {
        if (card) {
            card->gray();
        }
    }
    if (loser->face) {
        native::convertToGraySprite(loser->face);
    }
    // The label becomes a child of the VS armature, so it disappears together with it. If the
    // armature is already gone, no label is drawn.
    if (auto vs = armatureLayer->getChildByName("VSvs")) {
        auto label = engine::Sprite::create(leftWins ? "lose_right.png" : "lose_left.png");
        const engine::Vec2 origin = vs->getAnchorPointInPoints();
        label->setPosition(leftWins ? engine::Vec2{origin.x + 309, origin.y - 32} : engine::Vec2{origin.x - 316, origin.y + 8});
        vs->addChild(label, 2);
    }
}

void GameViewLayer::compareStepReturn(const CompareRecord& record) {
    if (!left_head || !left_head->node || !left_head->node->getParent()) {
        clearEffectLayer();
        return;
    }
    // Faces and frames are hidden so that only the cards travel back to the seats.
    for (auto* head : {&*left_head, &*right_head}) {
        if (head->face) {
            head->face->setVisible(false);
        }
        if (head->node) {
            if (auto frame = head->node->getChildByTag(20)) {
                frame->setVisible(false);
            }
        }
    }
    std::weak_ptr<engine::Node> weak = weak_from_this();
    for (size_t side = 0; side < 2; ++side) {
        auto& head = side == 0 ? *left_head : *right_head;
        if (!head.node) {
            continue;
        }
        const uint16_t seat = record.chairid[side];
        auto move = engine::MoveTo::create(kVsMove, seatPoints()[seat - 1]);
        // Both heads move for the same time, so one callback, on the right head, is enough to end
        // the step; on both it would run twice.
        if (side == 1) {
            head.node->runAction(engine::Sequence::create(move, engine::CallFunc::create([weak, record] {
                                                              if (auto node = weak.lock()) {
                                                                  static_cast<GameViewLayer&>(*node).compareStepBack(record);
                                                              }
                                                          })));
        } else {
            head.node->runAction(move);
        }
        for (size_t i = 0; i < head.card.size(); ++i) {
            if (head.card[i]) {
                // On the way the cards take the offsets of the seat they return to, not of the
                // stage side. A left head going to seat 4 moves its first card from 130 to -200.
                head.card[i]->runAction(engine::MoveTo::create(kVsMove, compareCardOffset(seat <= 3, i)));
            }
        }
    }
}

void GameViewLayer::compareStepBack(const CompareRecord& record) {
    // The copies on stage go first, then the real hands show, so that no hand is seen twice.
    clearEffectLayer();
    for (uint16_t seat : record.chairid) {
        if (auto& area = userCard[seat - 1].area) {
            area->setVisible(true);
        }
        if (auto& panel = nodePlayer[seat - 1].panel) {
            panel->setVisible(true);
        }
    }
    ExternalFun::playSoundEffect("bplk");
}

void GameViewLayer::resetCompareCard() {
    for (auto* head : {left_head ? &*left_head : nullptr, right_head ? &*right_head : nullptr}) {
        if (!head) {
            continue;
        }
        const bool left = head == &*left_head;
        for (size_t i = 0; i < head->card.size(); ++i) {
            if (head->card[i]) {
                head->card[i]->setPosition(compareCardOffset(left, i));
                head->card[i]->setScale(0.28f);
            }
        }
    }
}

// --- A hand's end ----------------------------------------------------------------------------------

void GameViewLayer::gameEndScoreChange(uint16_t viewSeat, double change) {
    // 1.
    if (change == 0 || !validSeat(viewSeat)) {
        // An unchanged score gives neither an effect nor a float.
        return;
    }
    // 2.
    if (viewSeat == MY_VIEWID) {
        std::weak_ptr<engine::Node> weak = weak_from_this();
        // The effect may run later than this call, so the view and its layer are looked up when it
        // runs, not captured now.
        auto effect = [weak, win = change > 0] {
            auto node = weak.lock();
            if (!node) {
                return;
            }
            auto& view = static_cast<GameViewLayer&>(*node);
            if (!view.armatureLayer2) {
                return;
            }
            if (win) {
                ExternalFun::playSoundEffect("win");
                ExternalFun::addArmatureWithCustomNode("WIIN", view.armatureLayer2, "Animation1", centre());
            } else {
                auto lose = engine::Sprite::create("lose_img.png");
                lose->setName("lose_img");
                lose->setPosition(centre());
                view.armatureLayer2->addChild(lose, 10);
                lose->runAction(engine::FadeOut::create(2));
            }
        };
        // Only the effect waits for the VS; the score float below starts at once in either case.
        if (inCompareCard) {
            base::performWithDelay(shared_from_this(), effect, kResultDelayDuringVs);
        } else {
            effect();
        }
    }
    // 3.
    auto& layer = m_UserHead[viewSeat - 1].aniLayer;
    if (!layer) {
        return;
    }
    // A float still rising at this seat is dropped, so two results do not overlap.
    layer->removeAllChildren();
    const bool win = change > 0;
    auto background = engine::Sprite::create(win ? "image/shuzi3.png" : "image/shuzi4.png");
    background->setName("score_float");
    background->setScale(0.8f);
    // The atlas starts at ".", so "/" is its second cell, the digits follow from the third and ":"
    // comes right after 9. The sign is taken off with fabs; the choice of pictures tells a gain
    // from a loss.
    auto digits = engine::LabelAtlas::create("/" + ExternalFun::ChangeScore(std::fabs(change)) + ":",
                                             win ? "image/ui_win_count.png" : "image/ui_lose_count.png", 26, 39, ".");
    digits->setAnchorPoint({0.5f, 0.5f});
    const engine::Size size = background->getContentSize();
    digits->setPosition(size.width / 2, size.height / 2);
    background->addChild(digits);
    layer->addChild(background);
    // 4.
    std::weak_ptr<engine::Node> weakLayer = layer;
    // Rises for 0.8 seconds, stays for 1 and fades for 1; at 2.8 the layer is emptied, which takes
    // the digits away too.
    background->runAction(engine::Sequence::create(std::vector<std::shared_ptr<engine::FiniteTimeAction>>{
        engine::MoveBy::create(0.8, {0, 55}),
        engine::DelayTime::create(1),
        engine::FadeOut::create(1),
        engine::CallFunc::create([weakLayer] {
            if (auto node = weakLayer.lock()) {
                node->removeAllChildren();
            }
        }),
    }));
    digits->runAction(engine::Sequence::create(engine::DelayTime::create(2.5), engine::FadeOut::create(1.9)));
}

// --- Tips and the all-in effect ---------------------------------------------------------------------------

void GameViewLayer::runAddTimesAnimate(uint16_t viewSeat, const std::string& tip) {
    if (!validSeat(viewSeat)) {
        return;
    }
    auto& head = m_UserHead[viewSeat - 1];
    if (!head.tip_bg || !head.tip_lab) {
        return;
    }
    // The last tip ended faded to 0 but still visible, so the opacity has to be restored on both
    // nodes, not just the visibility.
    head.tip_bg->setVisible(true);
    head.tip_bg->setOpacity(255);
    head.tip_lab->setOpacity(255);
    head.tip_lab->setTexture(tip + ".png");
    // The cast gives both entries one pointer type, which the braced list needs.
    for (const auto& node : {head.tip_bg, std::static_pointer_cast<engine::Node>(head.tip_lab)}) {
        node->runAction(engine::Sequence::create(engine::DelayTime::create(1), engine::FadeOut::create(1)));
    }
}

void GameViewLayer::showAllInArmature() {
    if (!armatureLayer) {
        return;
    }
    auto [node, animation] = ExternalFun::addArmatureWithCustomNode("QY", armatureLayer, "Animation1", centre());
    (void)animation;
    // Kept so that the effect can still be reached after this call.
    allinArmature = node;
}

} // namespace game201

/*
 * Adapts the Teen Patti table view to the Joker table through hooks it overrides. afterBuild()
 * sets up the introduction panel from the layout and the device's stored flag, initTop() puts the
 * title in before the base fills the bar, and the two card hooks decide which faces the deal and a
 * show display.
 */
#include "download/211/views/layer/GameViewLayer.h"

#include "base/external/ExternalFunLayout.h"
#include "download/211/views/GameLayer.h"
#include "engine/Text.h"
#include "engine/UserDefault.h"

#include <array>

namespace game211 {

namespace GameLogic = game201::GameLogic;

GameViewLayer::Ptr GameViewLayer::create(const std::shared_ptr<GameLayer>& scene) {
    auto view = std::make_shared<GameViewLayer>(scene);
    view->setName("GameViewLayer");
    return view;
}

GameViewLayer::GameViewLayer(const std::shared_ptr<GameLayer>& scene)
    : game201::GameViewLayer(scene) {}

void GameViewLayer::afterBuild() {
    showFirstLayer();
}

void GameViewLayer::initTop() {
    if (auto title = std::dynamic_pointer_cast<engine::Text>(
            child(child(child(m_scbNode, "top_Panel"), "img_gameName"), "text_game"))) {
        title->setString(kTitle);
    }
    game201::GameViewLayer::initTop();
}

void GameViewLayer::showFirstLayer() {
    auto& store = engine::UserDefault::getInstance();
    panel_first = child(m_scbNode, "panel_first");
    if (panel_first) {
        panel_first->setVisible(!store.getBool(kFirstPlayKey, false));
        base::playOpenLayerAnimation(child(panel_first, "img"));
        // The handlers hold the view weakly, so buttons inside the view do not keep it alive and a
        // late press does nothing.
        std::weak_ptr<engine::Node> weak = weak_from_this();
        auto hide = [weak] {
            if (auto node = weak.lock()) {
                if (auto& panel = static_cast<GameViewLayer&>(*node).panel_first) {
                    panel->setVisible(false);
                }
            }
        };
        auto img = child(panel_first, "img");
        wirePlainButton(child(img, "btn_close"), hide);
        wirePlainButton(child(img, "btn_ok"), hide);
    }
    // Set up once per device, whether or not the player closes it.
    store.setBool(kFirstPlayKey, true);
}

void GameViewLayer::prepareDealtCard(uint16_t viewSeat, int index, game201::TPoker& card) {
    // Cards are counted from 1 here; the other seats and cards are left untouched.
    if (viewSeat != MY_VIEWID || index != 1) {
        return;
    }
    card.SetCard(GameLogic::getCardColor(kDealtJoker) + 1, GameLogic::getCardValue(kDealtJoker));
    card.open(false);
}

void GameViewLayer::fillCompareCards(CompareHead& head, const GameLogic::CardList& hand) {
    if (hand.size() < 3) {
        return;
    }
    // Slot 1 shows the third card, with the mask; slots 2 and 3 the first and the second.
    const std::array<uint8_t, 3> laidOut{hand[2], hand[0], hand[1]};
    for (size_t slot = 0; slot < laidOut.size(); ++slot) {
        const uint8_t byte = laidOut[slot];
        auto& card = head.card[slot];
        // An empty byte leaves its slot as it was, and in the first slot that skips the mask too.
        if (byte == 0 || !card) {
            continue;
        }
        card->SetCard(GameLogic::getCardColor(byte) + 1, GameLogic::getCardValue(byte));
        card->open(false);
        card->setVisible(true);
        if (slot == 0) {
            card->cardMask();
        }
    }
}

} // namespace game211

#pragma once

#include "download/201/views/layer/GameViewLayer.h"

#include <memory>

namespace game211 {

class GameLayer;

// The table screen of the Joker table: the Teen Patti table view with the game's name in its top bar,
// an introduction panel on the first table built on the device, the local player's first card dealt
// face up as the big joker, and a show's hands laid out last card first with the mask on that card.
class GameViewLayer : public game201::GameViewLayer {
public:
    using Ptr = std::shared_ptr<GameViewLayer>;

    // The key-value store's mark of a device that has seen the introduction panel.
    static constexpr const char* kFirstPlayKey = "first_Play_Teenpatti_Joker_211";
    static constexpr const char* kTitle = "Joker";
    // The card the local player's first card shows at the deal: the big joker.
    static constexpr uint8_t kDealtJoker = 0x4F;

    static Ptr create(const std::shared_ptr<GameLayer>& scene);
    explicit GameViewLayer(const std::shared_ptr<GameLayer>& scene);

    // Sets up the introduction panel: shown while the device has not seen it, with the pop-in of its
    // body either way; its close and OK buttons hide it. The device counts as having seen it at once.
    void showFirstLayer();

    NodePtr panel_first;

protected:
    void afterBuild() override;
    void initTop() override;
    void prepareDealtCard(uint16_t viewSeat, int index, game201::TPoker& card) override;
    void fillCompareCards(CompareHead& head, const game201::GameLogic::CardList& hand) override;
};

} // namespace game211

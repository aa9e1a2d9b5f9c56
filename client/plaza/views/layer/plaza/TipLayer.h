#pragma once

#include "engine/Scene.h"

#include <memory>

namespace engine {
class EventListenerTouchOneByOne;
class Sprite;
} // namespace engine

namespace client {

// The waiting-tip overlay over a table: fully transparent and of the screen's size. It blocks touches
// in the lower half of the screen except in the 100 x 100 corner at the bottom right; touches above the
// middle, and in that corner, reach what lies below.
class TipLayer : public engine::LayerColor {
public:
    static std::shared_ptr<TipLayer> create();

    // Adds the backdrop "public/waitdi.png" at the screen centre and the picture
    // "public/wait_nex_gamet.png" (anchor (0, 0.5)) 300 left of the centre, kept in wait_nex_game.
    void initWaitTip();

    std::shared_ptr<engine::Sprite> wait_nex_game;

private:
    std::shared_ptr<engine::EventListenerTouchOneByOne> listener_;
};

} // namespace client

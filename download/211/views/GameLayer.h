#pragma once

#include "download/201/views/GameLayer.h"
#include "download/211/header/CMD_Game.h"

#include <memory>

namespace game211 {

class GameViewLayer;

// The controller of one Joker table: the Teen Patti controller, with its own view, its texts from the
// kind 211 package, and a show outcome without a number of rounds setting the round counter to 0.
class GameLayer : public game201::GameLayer {
public:
    using Ptr = std::shared_ptr<GameLayer>;

    static Ptr create(std::shared_ptr<client::GameFrameEngine> gameFrame,
                      std::shared_ptr<client::HallScene> hall, EnterCallback enterCallback);

    GameLayer(std::shared_ptr<client::GameFrameEngine> gameFrame, std::weak_ptr<client::GameHall> scene,
              std::weak_ptr<client::HallScene> hallScene, EnterCallback enterCallback);

    std::shared_ptr<engine::Node> CreateView() override;
    std::shared_ptr<GameViewLayer> jokerView() const;

protected:
    std::optional<int> showOutcomeTurns(const game201::Record& record) const override;
};

} // namespace game211

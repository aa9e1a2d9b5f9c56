/*
 * Builds the Joker table's controller on top of the Teen Patti one, passing its own kind number to
 * the base. create() splits one hall scene into two weak pointers for the constructor, and
 * CreateView() adds the view to the controller before loading its resources.
 */
#include "download/211/views/GameLayer.h"

#include "client/plaza/views/HallScene.h"
#include "download/201/models/GameMessages.h"
#include "download/211/views/layer/GameViewLayer.h"

namespace game211 {

GameLayer::Ptr GameLayer::create(std::shared_ptr<client::GameFrameEngine> gameFrame,
                                 std::shared_ptr<client::HallScene> hall, EnterCallback enterCallback) {
    std::weak_ptr<client::GameHall> asHall = hall;
    std::weak_ptr<client::HallScene> asScene = hall;
    return client::GameModel::create<GameLayer>(std::move(gameFrame), asHall, asScene,
                                                std::move(enterCallback));
}

GameLayer::GameLayer(std::shared_ptr<client::GameFrameEngine> gameFrame,
                     std::weak_ptr<client::GameHall> scene, std::weak_ptr<client::HallScene> hallScene,
                     EnterCallback enterCallback)
    : game201::GameLayer(std::move(gameFrame), std::move(scene), std::move(hallScene),
                         std::move(enterCallback), tp211::KIND_ID) {}

std::shared_ptr<engine::Node> GameLayer::CreateView() {
    // shared_from_this() works only once a shared_ptr owns the controller, so this cannot be
    // called from the constructor.
    auto view = GameViewLayer::create(std::static_pointer_cast<GameLayer>(shared_from_this()));
    addChild(view);
    view->loadResource();
    return view;
}

std::shared_ptr<GameViewLayer> GameLayer::jokerView() const {
    // Null while there is no view, or when the view is of another type.
    return std::dynamic_pointer_cast<GameViewLayer>(view());
}

std::optional<int> GameLayer::showOutcomeTurns(const game201::Record& record) const {
    // As a bet does: a count that is not a number is round 0.
    return static_cast<int>(game201::number(record, "cbGameTurns").value_or(0));
}

} // namespace game211

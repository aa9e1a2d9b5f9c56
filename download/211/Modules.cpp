/*
 * Registers one factory under the Joker table's kind number; each call builds this package's
 * controller and moves the frame, the hall and the enter callback into it.
 */
#include "download/211/Modules.h"

#include "download/211/views/GameLayer.h"

namespace game211 {

void registerGameModules() {
    game201::registerTableModules(tp211::KIND_ID, [](std::shared_ptr<client::GameFrameEngine> gameFrame,
                                                     std::shared_ptr<client::HallScene> hall,
                                                     std::function<void(int)> enterCallback) {
        return GameLayer::create(std::move(gameFrame), std::move(hall), std::move(enterCallback));
    });
}

} // namespace game211

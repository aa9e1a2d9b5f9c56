#pragma once

#include <memory>

namespace client {

class HallPages;
class HallScene;

// Registers the game-list page, the room selection page and the room strip layer under their module
// names, each with the factory the hall's page stack makes it with.
void registerGameListModules();

// The hall as its game-list and room pages reach it.
std::shared_ptr<HallPages> hallPages(const std::shared_ptr<HallScene>& hall);

} // namespace client

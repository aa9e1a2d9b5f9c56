#pragma once

namespace client {

// Registers the game-list page, the room selection page and the room strip layer under their module
// names.
void registerGameListModules();

} // namespace client

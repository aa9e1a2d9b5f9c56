#pragma once

// localplatform for the table benchmarks: started with the built packages and a launch file, its
// Teen Patti rooms at the pace and table size a benchmark asks for.

#include "localplatform/Platform.h"
#include "localplatform/game/GameServer.h"

#include <chrono>
#include <vector>

namespace benchsupport {

// Hands that stand still once dealt: no turn, bot move or result pause runs out while a benchmark
// measures; a hand starts a second after the table fills.
inline localplatform::GameTiming stillTiming() {
    using namespace std::chrono_literals;
    localplatform::GameTiming still;
    still.turnTime = 600s;
    still.botDelay = 600s;
    still.resultPause = 600s;
    still.startCountdown = 1s;
    return still;
}

// Starts the platform on `config` (its data folder, and a seed where one is given) and returns its
// Teen Patti rooms, each with the timing and the number of players at a table.
inline std::vector<localplatform::GameServer*> startTablePlatform(localplatform::Platform& platform,
                                                                  localplatform::Config config,
                                                                  const localplatform::GameTiming& timing,
                                                                  int players) {
    config.packagesRoot = MORVANDEL_PACKAGES_DIR;
    config.writeLaunchFile = true;
    platform.start(config);
    std::vector<localplatform::GameServer*> rooms;
    for (size_t i = 0; i < platform.gameServerCount(); ++i) {
        if (auto* room = platform.game(i); room && room->room().wKindID == 201) {
            room->setTiming(timing);
            room->setTablePlayers(players);
            rooms.push_back(room);
        }
    }
    return rooms;
}

} // namespace benchsupport

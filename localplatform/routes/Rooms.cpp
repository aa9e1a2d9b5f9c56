// The room list: every room of every game kind, on the game servers of this platform.
#include "localplatform/Platform.h"
#include "localplatform/routes/Routes.h"
#include "localplatform/routes/Support.h"

namespace localplatform::routes {

void registerRoomRoutes(Platform& p, HttpServer& http) {
    http.route("getroominfo", [&p](const HttpRequest&) {
        json rooms = json::array();
        auto row = p.store().prepare("SELECT server_id, kind_id, sort_id, name, cell_score, enter_score, "
                                     "game_server FROM rooms ORDER BY kind_id, sort_id, server_id");
        while (row.step()) {
            const int64_t server = row.integer(6);
            // A room on a game server this platform does not run is not offered.
            if (server < 0 || static_cast<size_t>(server) >= p.gameServerCount()) {
                continue;
            }
            rooms.push_back({{"wServerID", row.integer(0)},
                             {"wKindID", row.integer(1)},
                             {"wSortID", row.integer(2)},
                             {"szServerName", row.text(3)},
                             {"lCellScore", amount(row.real(4))},
                             {"lEnterScore", amount(row.real(5))},
                             {"szServerAddr", p.config().host},
                             {"wServerPort", p.gamePort(static_cast<size_t>(server))}});
        }
        return json{{"code", 0}, {"msg", ""}, {"data", std::move(rooms)}};
    });
}

} // namespace localplatform::routes

#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace base {

// One game of the start-up reply's game list, as the launcher records it.
struct GameListItem {
    std::string KindID;          // the kind id as sent, a text ("201")
    int gameid = 0;              // the kind id as a number
    int status = 0;              // 0 open, anything else under maintenance
    std::string GameName;        // display name
    std::string KindName;        // module prefix of the game in lower case, ending with "."
    std::string Module;          // package folder: KindName with every "." replaced by "/"
    std::string KindVersion;     // client version of the kind, as sent
    double ServerResVersion = 0; // newest package version of the game
    std::string Type;            // "download" then the part of KindName before its first "."
    bool Active = false;         // whether the package folder exists in the writable folder
    // The game's rooms, added by the logon scene and the hall (a JSON list of room entries).
    std::shared_ptr<nlohmann::json> roomls;
};

} // namespace base
